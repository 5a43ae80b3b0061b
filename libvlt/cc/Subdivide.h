#pragma once

// Hook called after a cell of a complex was split, so that per-cell data can follow.

#include "cc/CCIndex.h"
#include "cc/SplitStructG.h"

#include <vector>

namespace vlt {

class CCStructure;

// No virtual destructor: hooks are owned by value or by their concrete type, never deleted
// through this base.
class Subdivide
{
public:
  // dim: dimension of the split cell. For an edge split a and b are its ends (in the order of the
  // edge's bounds) and s the position of the new vertex from a (0) to b (1); for a face or volume
  // split a and b are UNDEF and s is the share of the parent that goes to the second child.
  virtual void splitCellUpdate(unsigned short /*dim*/, const CCStructure& /*cs*/,
                               const ccf::SplitStructG<CCIndex>& /*ss*/, CCIndex /*a*/ = CCIndex(),
                               CCIndex /*b*/ = CCIndex(), double /*s*/ = 0.5)
  {
  }

  // One split of a batch, with the arguments splitCellUpdate takes.
  struct SplitRecord {
    ccf::SplitStructG<CCIndex> ss;
    CCIndex a, b;
    double s;
  };
  // Many splits of one dimension made together, in order. None of them reads a cell another one
  // makes, and the splits of one parent follow one another, so a hook may handle them side by
  // side; this one calls splitCellUpdate for each in turn.
  virtual void splitCellsUpdate(unsigned short dim, const CCStructure& cs, const std::vector<SplitRecord>& splits)
  {
    for(const SplitRecord& r : splits)
      splitCellUpdate(dim, cs, r.ss, r.a, r.b, r.s);
  }
};

} // namespace vlt

#pragma once

// Hook called after a cell of a complex was split, so that per-cell data can follow.

#include "cc/CCIndex.h"
#include "cc/SplitStructG.h"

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
};

} // namespace vlt

#pragma once

// A chain of cells, one per dimension, each in the boundary of the next, grown between two given
// cells, with the flips the chain determines. Used to decide incidence.

#include "cc/CCIndex.h"
#include "cc/Flip.h"
#include "cc/RO.h"

#include <map>
#include <vector>

namespace vlt {

class CCStructureInterface;

namespace ccf {

class FlipTowerG
{
public:
  // The chain starts with a and b (of different dimensions; INFTY counts as top dimension).
  FlipTowerG(const CCStructureInterface& cs, CCIndex a, CCIndex b);

  bool failed() const noexcept { return failure; }
  const std::map<unsigned short, CCIndex>& cells() const noexcept { return chain; }
  const std::vector<Flip>& flipList() const noexcept { return flips; }

  // Fills the dimensions strictly between two entries of the chain; sets the failure flag when no
  // chain of faces joins them. Throws std::invalid_argument when either entry is missing.
  void fillCellsBetween(unsigned short first, unsigned short last);
  // Looks up every flip whose joint, facet and interior the chain fixes; sets the failure flag when
  // one of them does not exist.
  void fillDeterminedFlips();
  // Looks up the flip with the chain's cell of dimension dim as facet (and the neighbouring chain
  // cells where known); true when it exists.
  bool fillFlip(unsigned short dim);
  // Orientation of the chain's cell of dimension dim in its cell of dimension dim + 1 (TOP above
  // the top dimension), filling the dimensions up to the next set entry first. Throws
  // std::runtime_error on a failed chain and std::invalid_argument when dim is unset.
  RO ro(unsigned short dim);

private:
  Flip pattern(unsigned short dim) const;

  const CCStructureInterface* cs;
  bool failure = false;
  std::map<unsigned short, CCIndex> chain;
  std::vector<Flip> flips;
};

} // namespace ccf
} // namespace vlt

#pragma once

// The record of one split (or merge) of a cell.

#include "cc/CCIndex.h"

namespace vlt {
namespace ccf {

template <typename Index>
struct SplitStructG
{
  Index parent;   // the cell that is split (or the new cell of a merge)
  Index membrane; // the separating cell, one dimension lower
  Index childP;   // the child in whose boundary the membrane lies positively
  Index childN;   // the child in whose boundary the membrane lies negatively

  constexpr SplitStructG() noexcept = default;
  constexpr explicit SplitStructG(Index p, Index m = Index(), Index cp = Index(), Index cn = Index()) noexcept
    : parent(p), membrane(m), childP(cp), childN(cn)
  {
  }
};

} // namespace ccf
} // namespace vlt

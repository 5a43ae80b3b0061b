#pragma once

#include "geom/Vector.h"

#include <QtGlobal>

#include <type_traits>

namespace vlt {

// The per-cell record of a mesh's index attribute. Trivially copyable with a fixed 64-byte layout,
// so its payload is the record's bytes. A new record is all zero: position and normal 0, measure
// 0, label 0, not selected, so a cell without a record adds nothing to sums over cells.
struct CCIndexData {
  Vector<3, double> pos;
  Vector<3, double> nrml;
  double measure = 0.0;
  qint32 label = 0;
  bool selected = false;
  unsigned char padding[3] = {0, 0, 0};

  void clearPadding() { padding[0] = padding[1] = padding[2] = 0; }

  // Member-wise; doubles compare as doubles, so a NaN field makes two records differ.
  bool operator==(const CCIndexData& other) const
  {
    return pos == other.pos && nrml == other.nrml && measure == other.measure && label == other.label
           && selected == other.selected;
  }
  bool operator!=(const CCIndexData& other) const { return !(*this == other); }
};

static_assert(sizeof(CCIndexData) == 64, "the index record is 64 bytes");
static_assert(std::is_trivially_copyable<CCIndexData>::value, "the index record copies as bytes");
static_assert(std::is_standard_layout<CCIndexData>::value, "the index record has a fixed layout");

// Sets the selected flag atomically and tells whether this call changed it, so that a cell reached
// by several threads is changed (and listed) once.
inline bool testAndSetSelected(CCIndexData& data, bool selected)
{
  static_assert(sizeof(bool) == 1, "the flag is one byte");
  const unsigned char want = selected ? 1 : 0;
  return __atomic_exchange_n(reinterpret_cast<unsigned char*>(&data.selected), want, __ATOMIC_ACQ_REL) != want;
}

}

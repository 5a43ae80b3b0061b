#pragma once

// Damaged copies of a sound file for the reader tests: cut short, with bytes flipped, or with a
// field overwritten. Each copy says what was done to it, for the failure message. And what a
// reader may let through of them.

#include "ComplexWalk.h"

#include "cc/CCIndexData.h"
#include "data/AttrMap.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace vlt::test {

struct Damaged {
  std::string what;
  QByteArray bytes;
};

// The file cut to `count` lengths spread from 0 to one byte short of the whole.
inline std::vector<Damaged> cutCopies(const QByteArray& sound, int count)
{
  std::vector<Damaged> out;
  const qint64 last = std::max(0, sound.size() - 1);
  for(int k = 0; k < count; ++k) {
    const int at = int(last * k / std::max(1, count - 1));
    out.push_back({"cut to " + std::to_string(at) + " bytes", sound.left(at)});
  }
  return out;
}

// One copy per byte in [from, to), that byte exclusive-ored with mask.
inline std::vector<Damaged> flippedCopies(const QByteArray& sound, int from, int to, unsigned char mask)
{
  std::vector<Damaged> out;
  for(int at = std::max(0, from); at < std::min(to, int(sound.size())); ++at) {
    QByteArray b = sound;
    b[at] = char(static_cast<unsigned char>(b[at]) ^ mask);
    out.push_back({"byte " + std::to_string(at) + " flipped by " + std::to_string(mask), b});
  }
  return out;
}

// A copy with the raw bytes of value written at offset `at`.
template <typename T> QByteArray patched(QByteArray bytes, int at, const T& value)
{
  static_assert(std::is_trivially_copyable_v<T>);
  const int size = int(sizeof(T));
  if(at < 0 || at > bytes.size() - size)
    throw std::out_of_range("patched: offset " + std::to_string(at) + " outside the bytes");
  bytes.replace(at, size, QByteArray(reinterpret_cast<const char*>(&value), size));
  return bytes;
}

// A copy with the first `from` replaced by `to` (texts of a header).
inline QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
  const int at = bytes.indexOf(from);
  return at < 0 ? bytes : bytes.replace(at, from.size(), to);
}

// What a reader lets through: a complex that passes the walk, every vertex at a finite position.
inline void expectUsable(const CCStructureInterface& cs, const AttrMap<CCIndex, CCIndexData>& index)
{
  EXPECT_NO_THROW(walkEveryCell(cs));
  for(CCIndex v : cs.cellsOfDimension(0))
    for(int k = 0; k < 3; ++k)
      EXPECT_TRUE(std::isfinite(index[v].pos[k])) << to_string(v);
}

}

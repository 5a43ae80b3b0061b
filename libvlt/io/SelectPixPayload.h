#pragma once

// The two attributes in which the window leaves the pixels selected on a stack for a process:
// "#SelectPixSize#" (key -> width and height) and "#SelectPixData#" (key -> RGB triples).

#include "data/Attributes.h"
#include "geom/Vector.h"
#include "io/AttrPayload.h"

#include <vector>

namespace vlt {

using SelectPixColors = std::vector<Vector<3, unsigned char>>;

// Width and height: two signed 32-bit values.
inline bool readAttr(Vector<2, int>& value, const QByteArray& bytes, std::size_t& pos)
{
  return readPODVector(value[0], 2, bytes, pos);
}
inline bool writeAttr(const Vector<2, int>& value, QByteArray& bytes) { return writePODVector(value[0], 2, bytes); }

// A colour sequence: 32-bit count, then the triples. The count is checked against the bytes left
// before anything is sized from it.
inline bool readAttr(SelectPixColors& value, const QByteArray& bytes, std::size_t& pos)
{
  static_assert(sizeof(Vector<3, unsigned char>) == 3, "triples are copied as packed bytes");
  quint32 n = 0;
  readPOD(n, bytes, pos);
  if(!payload::fits(pos, std::size_t(n) * 3, std::size_t(bytes.size())))
    payload::fail("ReadPODVector Error reading past end of attribute");
  value.resize(n);
  if(n > 0)
    readPODVector(value[0], n, bytes, pos);
  return true;
}
inline bool writeAttr(const SelectPixColors& value, QByteArray& bytes)
{
  writePOD(quint32(value.size()), bytes);
  if(!value.empty())
    writePODVector(value[0], value.size(), bytes);
  return true;
}

template <>
struct PayloadFixedSize<Vector<2, int>> : std::true_type {};

extern template class Attributes::Attribute<QString, Vector<2, int>>;
extern template class Attributes::Attribute<QString, SelectPixColors>;

}

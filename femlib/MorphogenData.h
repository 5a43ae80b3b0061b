#pragma once

// The records of the finite-element morphogen model in a mesh's attribute store: the
// concentration of every vertex, its fixed (Dirichlet) value, and the scalar elements keyed by
// their face or volume. Stored forms, little-endian: a concentration is its double (8 bytes); a
// Dirichlet record is the 32-bit flag, 4 filler bytes written as zero, then the value (16 bytes);
// an element is its node vertices as unsigned 64-bit indices (24, 48 and 32 bytes for the
// triangle, wedge and tetra). Entries equal to the map's default are not written, except
// elements, which are always written. The attribute templates are compiled once, in
// VLTProcessFemMorphogen.cpp.

#include "FemElement.h"

#include "data/Attributes.h"
#include "io/AttrPayload.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vlt::fem {

// The morphogen concentration of a vertex: the solver's nodal value.
struct MorphogenData
{
  double value = 0;
};

// A vertex held at a prescribed concentration when `dirichlet` is not zero.
struct MorphogenDirichlet
{
  std::uint32_t dirichlet = 0;
  double value = 0;
};

// A NaN never equals anything, so such an entry is always written.
inline bool operator==(const MorphogenData& a, const MorphogenData& b) { return a.value == b.value; }
inline bool operator==(const MorphogenDirichlet& a, const MorphogenDirichlet& b)
{
  return a.dirichlet == b.dirichlet && a.value == b.value;
}

using MorphogenTriangle = Triangle3<Point1d>;
using MorphogenWedge = Wedge6<Point1d>;
using MorphogenTetra = Tetra4<Point1d>;

using MorphogenAttr = AttrMap<CCIndex, MorphogenData>;
using MorphogenDirichletAttr = AttrMap<CCIndex, MorphogenDirichlet>;

// Short records throw "ReadChar Error reading past end of attribute", short vertex lists
// "ReadPOD Error reading past end of attribute".
bool readAttr(MorphogenData& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const MorphogenData& value, QByteArray& bytes);
bool readAttr(MorphogenDirichlet& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const MorphogenDirichlet& value, QByteArray& bytes);
// Elements read back with their vertices and no cached pointer.
bool readAttr(MorphogenTriangle& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const MorphogenTriangle& value, QByteArray& bytes);
bool payloadEqual(const MorphogenTriangle& a, const MorphogenTriangle& b);
bool readAttr(MorphogenWedge& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const MorphogenWedge& value, QByteArray& bytes);
bool payloadEqual(const MorphogenWedge& a, const MorphogenWedge& b);
bool readAttr(MorphogenTetra& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const MorphogenTetra& value, QByteArray& bytes);
bool payloadEqual(const MorphogenTetra& a, const MorphogenTetra& b);

} // namespace vlt::fem

namespace vlt {

template <> struct PayloadFixedSize<fem::MorphogenData> : std::true_type {};
template <> struct PayloadFixedSize<fem::MorphogenDirichlet> : std::true_type {};
template <> struct PayloadFixedSize<fem::MorphogenTriangle> : std::true_type {};
template <> struct PayloadFixedSize<fem::MorphogenWedge> : std::true_type {};
template <> struct PayloadFixedSize<fem::MorphogenTetra> : std::true_type {};

extern template class Attributes::Attribute<CCIndex, fem::MorphogenData>;
extern template class Attributes::Attribute<CCIndex, fem::MorphogenDirichlet>;
extern template class Attributes::Attribute<CCIndex, fem::MorphogenTriangle>;
extern template class Attributes::Attribute<CCIndex, fem::MorphogenWedge>;
extern template class Attributes::Attribute<CCIndex, fem::MorphogenTetra>;

} // namespace vlt

#pragma once

// The attribute types of the finite-element records in a mesh's attribute store, and the stored
// form of the material, growth and condition records (the element records keep theirs beside
// their classes). Every record is a fixed image at fixed offsets, little-endian; bytes no field
// uses are written as zero and never read, so equal maps give equal payloads. The attribute
// templates are compiled once, in FemAttributes.cpp.

#include "ElasticTetra4.h"
#include "ElasticTriangle3.h"
#include "ElasticWedge6.h"
#include "FemConditions.h"
#include "FemGrowth.h"
#include "FemMaterial.h"

#include "data/Attributes.h"
#include "io/AttrPayload.h"

#include <QByteArray>

#include <cstddef>
#include <type_traits>

namespace vlt::fem {

// 40 bytes: 8 reserved, E1E3, E2, Poisson, label, 4 reserved. A short payload throws
// "ReadChar Error reading past end of attribute".
bool readAttr(TransIsoMaterial& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const TransIsoMaterial& value, QByteArray& bytes);
// 32 bytes: 8 reserved, c1, c2, label, 4 reserved.
bool readAttr(NeoHookeanMaterial& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const NeoHookeanMaterial& value, QByteArray& bytes);
// 80 bytes: the nine rates and thresholds, label, 4 reserved (the leading part of GrowthExt's).
bool readAttr(Growth& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const Growth& value, QByteArray& bytes);
// 104 bytes: the nine rates and thresholds, label, 4 reserved, the three KOrt values.
bool readAttr(GrowthExt& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const GrowthExt& value, QByteArray& bytes);
// 16 bytes: value, label, 4 reserved.
bool readAttr(Pressure& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const Pressure& value, QByteArray& bytes);
bool readAttr(PressureEdge& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const PressureEdge& value, QByteArray& bytes);
// 40 bytes: direction x, y, z, amount, label, 4 reserved.
bool readAttr(Neumann& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const Neumann& value, QByteArray& bytes);
// 12 bytes: the x, y and z flags.
bool readAttr(Dirichlet& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const Dirichlet& value, QByteArray& bytes);
// 8 bytes: label, the mark as 0 or 1 (any non-zero byte reads as set), 3 reserved.
bool readAttr(Indentation& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const Indentation& value, QByteArray& bytes);

} // namespace vlt::fem

namespace vlt {

template <> struct PayloadFixedSize<fem::TransIsoMaterial> : std::true_type {};
template <> struct PayloadFixedSize<fem::NeoHookeanMaterial> : std::true_type {};
template <> struct PayloadFixedSize<fem::Growth> : std::true_type {};
template <> struct PayloadFixedSize<fem::GrowthExt> : std::true_type {};
template <> struct PayloadFixedSize<fem::Pressure> : std::true_type {};
template <> struct PayloadFixedSize<fem::PressureEdge> : std::true_type {};
template <> struct PayloadFixedSize<fem::Neumann> : std::true_type {};
template <> struct PayloadFixedSize<fem::Dirichlet> : std::true_type {};
template <> struct PayloadFixedSize<fem::Indentation> : std::true_type {};
template <> struct PayloadFixedSize<fem::ElasticTriangle3> : std::true_type {};
template <> struct PayloadFixedSize<fem::ElasticWedge6> : std::true_type {};
template <> struct PayloadFixedSize<fem::ElasticTetra4> : std::true_type {};

extern template class Attributes::Attribute<CCIndex, fem::TransIsoMaterial>;
extern template class Attributes::Attribute<CCIndex, fem::NeoHookeanMaterial>;
extern template class Attributes::Attribute<CCIndex, fem::Growth>;
extern template class Attributes::Attribute<CCIndex, fem::GrowthExt>;
extern template class Attributes::Attribute<CCIndex, fem::Pressure>;
extern template class Attributes::Attribute<CCIndex, fem::PressureEdge>;
extern template class Attributes::Attribute<CCIndex, fem::Neumann>;
extern template class Attributes::Attribute<CCIndex, fem::Dirichlet>;
extern template class Attributes::Attribute<CCIndex, fem::Indentation>;
extern template class Attributes::Attribute<CCIndex, fem::ElasticTriangle3>;
extern template class Attributes::Attribute<CCIndex, fem::ElasticWedge6>;
extern template class Attributes::Attribute<CCIndex, fem::ElasticTetra4>;
// Named counters ("IndentStep", "ExtensometerStep"): a UTF-8 key with its 32-bit byte length,
// then the value; always decoded entry by entry.
extern template class Attributes::Attribute<QString, int>;

} // namespace vlt

#include "FemAttributes.h"

#include "data/AttributesImpl.h"


#include <cstring>
#include <type_traits>

namespace vlt::fem {

namespace {

// A record's stored image: zeroed, so the bytes no field uses are written as zero.
template <std::size_t S> struct Image
{
  char bytes[S] = {};

  template <typename T> void put(std::size_t at, const T& v)
  {
    static_assert(std::is_trivially_copyable<T>::value, "fields are copied as bytes");
    std::memcpy(bytes + at, &v, sizeof v);
  }
  void put(std::size_t at, bool v) { bytes[at] = v ? 1 : 0; }
  template <typename T> void get(std::size_t at, T& v) const { std::memcpy(&v, bytes + at, sizeof v); }
  // Any byte but 0 is true: a damaged byte must not become a bool holding it.
  void get(std::size_t at, bool& v) const { v = bytes[at] != 0; }

  // Plain records are read as one value, materials as raw bytes (each with its own message).
  void readPlain(const QByteArray& in, std::size_t& pos) { readPOD(*this, in, pos); }
  void readRaw(const QByteArray& in, std::size_t& pos) { readChar(bytes, S, in, pos); }
};

// Only the listed fields are taken from the image into the target: the reserved bytes, and
// among them a material's 8 leading bytes where the in-memory record keeps its object header,
// never reach it. A short payload throws before any field is set.
template <std::size_t S, typename Record, typename Fields>
bool readImage(Record& value, const QByteArray& bytes, std::size_t& pos,
               void (Image<S>::*reader)(const QByteArray&, std::size_t&), Fields fields)
{
  Image<S> im;
  (im.*reader)(bytes, pos);
  fields(value, [&](std::size_t at, auto& field) { im.get(at, field); });
  return true;
}

template <std::size_t S, typename Record, typename Fields>
bool writeImage(const Record& value, QByteArray& bytes, Fields fields)
{
  Image<S> im;
  fields(value, [&](std::size_t at, const auto& field) { im.put(at, field); });
  return writeChar(im.bytes, S, bytes);
}

// The fields of each record with their offsets in the image.
const auto transIsoFields = [](auto& m, auto op) {
  op(8, m.youngE1E3);
  op(16, m.youngE2);
  op(24, m.poisson);
  op(32, m.label);
};
const auto neoHookeanFields = [](auto& m, auto op) {
  op(8, m.c1);
  op(16, m.c2);
  op(24, m.label);
};
// The isotropic threshold comes before the directional ones; the KOrt values of the extended
// record follow the label's 8-byte slot.
const auto growthFields = [](auto& g, auto op) {
  op(0, g.kPar);
  op(8, g.kPer);
  op(16, g.kIso);
  op(24, g.kParStrain);
  op(32, g.kPerStrain);
  op(40, g.kIsoStrain);
  op(48, g.kIsoStrainThresh);
  op(56, g.kParStrainThresh);
  op(64, g.kPerStrainThresh);
  op(72, g.label);
};
const auto growthExtFields = [](auto& g, auto op) {
  growthFields(g, op);
  op(80, g.kOrt);
  op(88, g.kOrtStrain);
  op(96, g.kOrtStrainThresh);
};
const auto pressureFields = [](auto& p, auto op) {
  op(0, p.value);
  op(8, p.label);
};
const auto neumannFields = [](auto& n, auto op) {
  op(0, n.direction);
  op(24, n.amount);
  op(32, n.label);
};
const auto dirichletFields = [](auto& d, auto op) { op(0, d.fixed); };
const auto indentationFields = [](auto& i, auto op) {
  op(0, i.label);
  op(4, i.indenterFace);
};

} // namespace

#define VLT_FEM_RECORD_IMAGE(Record, size, reader, fields)                                                         \
  bool readAttr(Record& value, const QByteArray& bytes, std::size_t& pos)                                          \
  {                                                                                                                \
    return readImage<size>(value, bytes, pos, &Image<size>::reader, fields);                                       \
  }                                                                                                                \
  bool writeAttr(const Record& value, QByteArray& bytes) { return writeImage<size>(value, bytes, fields); }

VLT_FEM_RECORD_IMAGE(TransIsoMaterial, 40, readRaw, transIsoFields)
VLT_FEM_RECORD_IMAGE(NeoHookeanMaterial, 32, readRaw, neoHookeanFields)
VLT_FEM_RECORD_IMAGE(Growth, 80, readPlain, growthFields)
VLT_FEM_RECORD_IMAGE(GrowthExt, 104, readPlain, growthExtFields)
VLT_FEM_RECORD_IMAGE(Pressure, 16, readPlain, pressureFields)
VLT_FEM_RECORD_IMAGE(PressureEdge, 16, readPlain, pressureFields)
VLT_FEM_RECORD_IMAGE(Neumann, 40, readPlain, neumannFields)
VLT_FEM_RECORD_IMAGE(Dirichlet, 12, readPlain, dirichletFields)
VLT_FEM_RECORD_IMAGE(Indentation, 8, readPlain, indentationFields)

#undef VLT_FEM_RECORD_IMAGE

} // namespace vlt::fem

namespace vlt {

static_assert(sizeof(Point3d) == 24 && sizeof(Point3i) == 12, "vectors are stored as their components");

template class Attributes::Attribute<CCIndex, fem::TransIsoMaterial>;
template class Attributes::Attribute<CCIndex, fem::NeoHookeanMaterial>;
template class Attributes::Attribute<CCIndex, fem::Growth>;
template class Attributes::Attribute<CCIndex, fem::GrowthExt>;
template class Attributes::Attribute<CCIndex, fem::Pressure>;
template class Attributes::Attribute<CCIndex, fem::PressureEdge>;
template class Attributes::Attribute<CCIndex, fem::Neumann>;
template class Attributes::Attribute<CCIndex, fem::Dirichlet>;
template class Attributes::Attribute<CCIndex, fem::Indentation>;
template class Attributes::Attribute<CCIndex, fem::ElasticTriangle3>;
template class Attributes::Attribute<CCIndex, fem::ElasticWedge6>;
template class Attributes::Attribute<CCIndex, fem::ElasticTetra4>;
template class Attributes::Attribute<QString, int>;

} // namespace vlt

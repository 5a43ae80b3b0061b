#include "FemAttributes.h"

#include "data/AttributesImpl.h"

#include <QtGlobal>

#include <cstring>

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
  template <typename T> void get(std::size_t at, T& v) const { std::memcpy(&v, bytes + at, sizeof v); }

  bool write(QByteArray& out) const { return writeChar(bytes, S, out); }
  // Plain records are read as one value; materials by their raw bytes (each with its message).
  void readPlain(const QByteArray& in, std::size_t& pos) { readPOD(*this, in, pos); }
  void readRaw(const QByteArray& in, std::size_t& pos) { readChar(bytes, S, in, pos); }
};

} // namespace

// Materials: the first 8 bytes are reserved for the object header of the in-memory record, which
// is never taken from a file; only the numbers are copied into the target.
bool readAttr(TransIsoMaterial& value, const QByteArray& bytes, std::size_t& pos)
{
  Image<40> im;
  im.readRaw(bytes, pos);
  im.get(8, value.youngE1E3);
  im.get(16, value.youngE2);
  im.get(24, value.poisson);
  im.get(32, value.materialLabel);
  return true;
}
bool writeAttr(const TransIsoMaterial& value, QByteArray& bytes)
{
  Image<40> im;
  im.put(8, value.youngE1E3);
  im.put(16, value.youngE2);
  im.put(24, value.poisson);
  im.put(32, value.materialLabel);
  return im.write(bytes);
}

bool readAttr(NeoHookeanMaterial& value, const QByteArray& bytes, std::size_t& pos)
{
  Image<32> im;
  im.readRaw(bytes, pos);
  im.get(8, value.cShear);
  im.get(16, value.cVolume);
  im.get(24, value.materialLabel);
  return true;
}
bool writeAttr(const NeoHookeanMaterial& value, QByteArray& bytes)
{
  Image<32> im;
  im.put(8, value.cShear);
  im.put(16, value.cVolume);
  im.put(24, value.materialLabel);
  return im.write(bytes);
}

namespace {
// GrowthExt's fields in stored order: the isotropic threshold before the directional ones, the
// label after the nine doubles, the KOrt values after the label's 8-byte slot.
template <typename G, typename Op> void growthFields(G& g, Op op)
{
  op(0, g.kPar);
  op(8, g.kPer);
  op(16, g.kIso);
  op(24, g.kParStrain);
  op(32, g.kPerStrain);
  op(40, g.kIsoStrain);
  op(48, g.kIsoThresh);
  op(56, g.kParThresh);
  op(64, g.kPerThresh);
  op(72, g.growthLabel);
  op(80, g.kOrt);
  op(88, g.kOrtStrain);
  op(96, g.kOrtThresh);
}
} // namespace

bool readAttr(GrowthExt& value, const QByteArray& bytes, std::size_t& pos)
{
  Image<104> im;
  im.readPlain(bytes, pos);
  growthFields(value, [&](std::size_t at, auto& field) { im.get(at, field); });
  return true;
}
bool writeAttr(const GrowthExt& value, QByteArray& bytes)
{
  Image<104> im;
  growthFields(value, [&](std::size_t at, const auto& field) { im.put(at, field); });
  return im.write(bytes);
}

namespace {
template <typename P> bool readPressure(P& value, const QByteArray& bytes, std::size_t& pos)
{
  Image<16> im;
  im.readPlain(bytes, pos);
  im.get(0, value.value);
  im.get(8, value.label);
  return true;
}
template <typename P> bool writePressure(const P& value, QByteArray& bytes)
{
  Image<16> im;
  im.put(0, value.value);
  im.put(8, value.label);
  return im.write(bytes);
}
} // namespace

bool readAttr(Pressure& value, const QByteArray& bytes, std::size_t& pos) { return readPressure(value, bytes, pos); }
bool writeAttr(const Pressure& value, QByteArray& bytes) { return writePressure(value, bytes); }
bool readAttr(PressureEdge& value, const QByteArray& bytes, std::size_t& pos)
{
  return readPressure(value, bytes, pos);
}
bool writeAttr(const PressureEdge& value, QByteArray& bytes) { return writePressure(value, bytes); }

bool readAttr(Neumann& value, const QByteArray& bytes, std::size_t& pos)
{
  Image<40> im;
  im.readPlain(bytes, pos);
  im.get(0, value.direction);
  im.get(24, value.amount);
  im.get(32, value.label);
  return true;
}
bool writeAttr(const Neumann& value, QByteArray& bytes)
{
  Image<40> im;
  im.put(0, value.direction);
  im.put(24, value.amount);
  im.put(32, value.label);
  return im.write(bytes);
}

bool readAttr(Dirichlet& value, const QByteArray& bytes, std::size_t& pos)
{
  Image<12> im;
  im.readPlain(bytes, pos);
  im.get(0, value.fixed);
  return true;
}
bool writeAttr(const Dirichlet& value, QByteArray& bytes)
{
  Image<12> im;
  im.put(0, value.fixed);
  return im.write(bytes);
}

bool readAttr(Indentation& value, const QByteArray& bytes, std::size_t& pos)
{
  Image<8> im;
  im.readPlain(bytes, pos);
  im.get(0, value.label);
  unsigned char mark = 0;
  im.get(4, mark);
  value.indenterFace = mark != 0;
  return true;
}
bool writeAttr(const Indentation& value, QByteArray& bytes)
{
  Image<8> im;
  im.put(0, value.label);
  im.put(4, static_cast<unsigned char>(value.indenterFace ? 1 : 0));
  return im.write(bytes);
}

} // namespace vlt::fem

namespace vlt {

static_assert(sizeof(Point3d) == 24 && sizeof(Point3i) == 12, "vectors are stored as their components");

template class Attributes::Attribute<CCIndex, fem::TransIsoMaterial>;
template class Attributes::Attribute<CCIndex, fem::NeoHookeanMaterial>;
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

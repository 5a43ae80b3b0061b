/*
 * Pairs a mesh attribute with its colour map for drawing. The makers for signals, heat maps,
 * polarity signals and custom vertex values work out an attribute name, a type name and a colour
 * map name, and vizAttribute turns these into references to the mesh's own maps. Signals and heat
 * maps of doubles first pass through showAsRange, which may change the colour map stored in the
 * mesh, so a call to those makers is not a pure lookup.
 */
#include "data/VizAttribute.h"

#include "data/Attributes.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"

namespace vlt {

template <typename K>
VizAttribute<K> vizAttribute(Mesh& mesh, const QString& attrName, const QString& typeName,
                             const QString& colorMapName)
{
  using Viz = VizAttribute<K>;
  static const QString types[] = {QStringLiteral("Double"), QStringLiteral("Point2d"), QStringLiteral("Point3d"),
                                  QStringLiteral("Colorb"), QStringLiteral("Int")};
  // The index found here selects the case of the switch below, so the order of the table and the
  // order of the cases must stay the same. An index of 5 means that no name matched.
  int type = 0;
  while(type < 5 && typeName != types[type])
    ++type;
  if(type == 5)
    throw QString("Mesh::vizAttribute: Could not understand attribute type %1").arg(typeName);

  // This lookup can add an entry to the mesh, so it comes after the throw: an unknown type name
  // leaves the mesh untouched.
  ColorMap& cm = mesh.attributes.attrMap<QString, ColorMap>(QStringLiteral("#ColorMaps#"), true)[colorMapName];
  Attributes& a = mesh.attributes;
  switch(type) {
  case 0:
    return Viz(std::ref(a.attrMap<K, double>(attrName, true)), cm);
  case 1:
    return Viz(std::ref(a.attrMap<K, Vector<2, double>>(attrName, true)), cm);
  case 2:
    return Viz(std::ref(a.attrMap<K, Vector<3, double>>(attrName, true)), cm);
  case 3:
    return Viz(std::ref(a.attrMap<K, Color<unsigned char>>(attrName, true)), cm);
  default:
    return Viz(std::ref(a.attrMap<K, int>(attrName, true)), cm);
  }
}

// The template's body is visible only here, so a new key type needs an instantiation here and its
// extern line in the header, or callers fail to link.
template VizAttribute<CCIndex> vizAttribute<CCIndex>(Mesh&, const QString&, const QString&, const QString&);
template VizAttribute<int> vizAttribute<int>(Mesh&, const QString&, const QString&, const QString&);
template VizAttribute<ccf::OrientedObject<CCIndex>>
vizAttribute<ccf::OrientedObject<CCIndex>>(Mesh&, const QString&, const QString&, const QString&);

namespace {

// A map of doubles still of the label kind (made by default, or given a ramp's colours without a
// kind) is shown through a range over the display range, or without one over its values.
template <typename K>
void showAsRange(ColorMap& cm, Vector<2, double> bounds, const AttrMap<K, double>& values, const QString& name,
                 const QString& unit)
{
  // A map of another kind, or one that carries a label palette, keeps its look.
  if(cm.type != ColorMap::LABEL || isLabelPalette(cm))
    return;
  // Written as a negated comparison so that NaN bounds also fall back to the values, as an empty
  // range such as (0, 0) does. bounds is a copy, so the mesh's own bounds stay as they are.
  if(!(bounds[0] < bounds[1]))
    bounds = calcBounds(values);
  showValueRange(cm, bounds, name, unit);
}

}

VizAttribute<CCIndex> signalVizAttribute(Mesh& mesh, const QString& signal)
{
  const QString type = mesh.signalType(signal);
  if(type == AttrTypeName<double>::name())
    showAsRange(mesh.signalColorMap(signal), mesh.signalBounds(signal), mesh.signalAttr<double>(signal), signal,
                mesh.signalUnit(signal));
  return vizAttribute<CCIndex>(mesh, Mesh::signalAttrName(signal, type), type, mesh.signalColorMapName(signal));
}

VizAttribute<int> heatVizAttribute(Mesh& mesh, const QString& heat, const QString& labeling)
{
  const QString type = mesh.heatType(heat, labeling);
  if(type == AttrTypeName<double>::name())
    showAsRange(mesh.heatColorMap(heat, labeling), mesh.heatBounds(heat, labeling),
                mesh.heatAttr<double>(heat, labeling), heat, mesh.heatUnit(heat, labeling));
  return vizAttribute<int>(mesh, Mesh::heatAttrName(heat, labeling, type), type,
                           mesh.heatColorMapName(heat, labeling));
}

// Unlike signals and heat maps, doubles get no range here: the colour map is used as it stands.
VizAttribute<ccf::OrientedObject<CCIndex>> polaritySignalVizAttribute(Mesh& mesh, const QString& name)
{
  const QString type = mesh.polaritySignalType(name);
  return vizAttribute<ccf::OrientedObject<CCIndex>>(mesh, Mesh::polaritySignalAttrName(name, type), type,
                                                    mesh.polaritySignalColorMapName(name));
}

VizAttribute<CCIndex> customVertexVizAttribute(Mesh& mesh, const QString& cc, const QString& name)
{
  // The value type is fixed to int, so no type is looked up in the mesh.
  return vizAttribute<CCIndex>(mesh, Mesh::customVertexAttrName(cc, name), AttrTypeName<int>::name(),
                               mesh.customVertexColorMapName(cc, name));
}

}

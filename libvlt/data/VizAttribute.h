#pragma once

#include "cc/CCIndex.h"
#include "cc/OrientedObject.h"
#include "data/AttrMap.h"
#include "data/ColorMap.h"
#include "data/ColorMapLookup.h"
#include "geom/Color.h"
#include "geom/Vector.h"

#include <QString>

#include <functional>
#include <variant>

namespace vlt {

class Mesh;

// A named attribute of a mesh together with the colour map that colours it. It refers to the
// mesh's maps and holds no values, so it lives only as long as one pass over the cells; looking a
// key up never inserts, so many threads may use one at once.
template <typename K>
struct VizAttribute {
  template <typename T>
  using Ref = std::reference_wrapper<AttrMap<K, T>>;
  using Variant = std::variant<Ref<int>, Ref<double>, Ref<Vector<2, double>>, Ref<Vector<3, double>>,
                               Ref<Color<unsigned char>>>;

  // The colour of one key: the stored value's colour, or that of the map's default value.
  struct Visitor {
    const K* key = nullptr;
    const ColorMap* colorMap = nullptr;
    unsigned channel = 0;
    bool found = false;
    Color<unsigned char> color;

    template <typename T>
    void operator()(const Ref<T>& ref)
    {
      const AttrMap<K, T>& map = ref.get();
      const auto it = map.find(*key);
      found = it != map.end();
      colorOf(found ? it->second : map.defaultVal());
    }

  private:
    void colorOf(int v) { color = getColor(*colorMap, channel, v); }
    void colorOf(double v) { color = getColorImpl(*colorMap, channel, 1, &v); }
    template <std::size_t N>
    void colorOf(const Vector<N, double>& v)
    {
      color = getColorImpl(*colorMap, channel, int(N), v.data());
    }
    void colorOf(const Color<unsigned char>& v) { color = getColor(*colorMap, channel, v); }
  };

  VizAttribute(Variant a, ColorMap& cm) : attr(a), colorMap(cm) {}

  // Applies a visitor for key in channel; found tells whether the key has a value.
  Color<unsigned char> color(const K& key, unsigned channel = 0, bool* found = nullptr) const
  {
    Visitor v;
    v.key = &key;
    v.colorMap = &colorMap;
    v.channel = channel;
    std::visit(v, attr);
    if(found)
      *found = v.found;
    return v.color;
  }
  // Whether the key has a value of its own.
  bool has(const K& key) const
  {
    return std::visit([&key](const auto& ref) { return ref.get().count(key) > 0; }, attr);
  }

  Variant attr;
  ColorMap& colorMap;
  ColorMap ownColorMap;
};

// The visualisation attribute of the mesh attribute of that name and value type ("Double",
// "Point2d", "Point3d", "Colorb", "Int"), coloured by the entry of that name in "#ColorMaps#"
// (made with the default colour map when missing). Any other type name throws the QString
// "Mesh::vizAttribute: Could not understand attribute type %1" before anything is made. An
// attribute of that name with other types is replaced by an empty one.
template <typename K>
VizAttribute<K> vizAttribute(Mesh& mesh, const QString& attrName, const QString& typeName,
                             const QString& colorMapName);

// The current-signal and heat-map makers: the named signal keyed by cell and the named heat map
// of a labeling keyed by label, with their colour maps.
VizAttribute<CCIndex> signalVizAttribute(Mesh& mesh, const QString& signal);
VizAttribute<int> heatVizAttribute(Mesh& mesh, const QString& heat, const QString& labeling);
// A polarity signal keyed by oriented edge, and the int custom vertex values of a complex, each
// with its colour map. The polarity signal must exist (its type picks the values).
VizAttribute<ccf::OrientedObject<CCIndex>> polaritySignalVizAttribute(Mesh& mesh, const QString& name);
VizAttribute<CCIndex> customVertexVizAttribute(Mesh& mesh, const QString& cc, const QString& name);

extern template VizAttribute<CCIndex> vizAttribute<CCIndex>(Mesh&, const QString&, const QString&, const QString&);
extern template VizAttribute<int> vizAttribute<int>(Mesh&, const QString&, const QString&, const QString&);
extern template VizAttribute<ccf::OrientedObject<CCIndex>>
vizAttribute<ccf::OrientedObject<CCIndex>>(Mesh&, const QString&, const QString&, const QString&);

}

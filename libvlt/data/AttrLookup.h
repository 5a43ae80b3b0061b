#pragma once

// Reading a mesh's signal and heat-map maps by their type names, without decoding a map that
// still waits as the bytes of a file.

#include "data/Attributes.h"
#include "data/Mesh.h"
#include "geom/Color.h"
#include "geom/Vector.h"

#include <QByteArray>
#include <QString>

namespace vlt {

template <typename T> struct Tag {
  using Type = T;
};

// Calls f(Tag<V>()) with the value type V of a signal or heat map type name; nothing for another name.
template <typename F> void withValueType(const QString& type, F&& f)
{
  if(type == AttrTypeName<double>::name())
    f(Tag<double>());
  else if(type == AttrTypeName<int>::name())
    f(Tag<int>());
  else if(type == AttrTypeName<Vector<2, double>>::name())
    f(Tag<Vector<2, double>>());
  else if(type == AttrTypeName<Vector<3, double>>::name())
    f(Tag<Vector<3, double>>());
  else if(type == AttrTypeName<Color<unsigned char>>::name())
    f(Tag<Color<unsigned char>>());
}

// The payload of an attribute that waits to be decoded, or null.
inline const QByteArray* pendingPayload(const Attributes& attributes, const QString& attr)
{
  const auto it = attributes.attrBytes.find(attr);
  return it == attributes.attrBytes.end() || it->second.isEmpty() ? nullptr : &it->second;
}

// The decoded map of an attribute; null while its payload waits, and for other types.
template <typename K, typename V> const AttrMap<K, V>* decodedMap(const Attributes& attributes, const QString& attr)
{
  const auto it = attributes.attrObjects.find(attr);
  if(it == attributes.attrObjects.end() || !it->second)
    return nullptr;
  const auto* typed = dynamic_cast<const Attributes::Attribute<K, V>*>(it->second.get());
  return typed ? &typed->attrMap() : nullptr;
}

}

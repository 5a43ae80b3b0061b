#pragma once

// Look-ups of a mesh's attribute maps that add no name to the mesh. A process that only reads a
// map, or may still refuse, must not leave an empty map behind: it would be saved with the mesh.

#include "data/Attributes.h"

#include <QString>

#include <type_traits>

namespace vlt::fem {

// The map of that name and types when the store holds the name (its pending bytes decoded as
// attrMap does), else null. An empty name throws as attrMap does.
template <typename K, typename V> AttrMap<K, V>* findAttrMap(Attributes& attributes, const QString& name)
{
  if(!name.isEmpty() && attributes.attrObjects.count(name) == 0)
    return nullptr;
  return &attributes.attrMap<K, V>(name, true);
}

// The store's map when it holds the name, else an empty map of no mesh that all such readers
// share: only for readers that look records up and walk them, and never insert.
template <typename K, typename V> AttrMap<K, V>* attrMapOrNone(Attributes& attributes, const QString& name)
{
  static AttrMap<K, V> none;
  AttrMap<K, V>* found = findAttrMap<K, V>(attributes, name);
  return found ? found : &none;
}

// The store's map when it holds the name, else standIn emptied: a reader's own map, so that
// whatever the reader inserts stays out of the mesh.
template <typename K, typename V>
AttrMap<K, V>* attrMapOr(Attributes& attributes, const QString& name, AttrMap<K, V>& standIn)
{
  if(AttrMap<K, V>* found = findAttrMap<K, V>(attributes, name))
    return found;
  standIn.clear();
  return &standIn;
}

// Binds one of the three map pointers of an element selector (its triangle, wedge and tetrahedron
// members) by element type ("Linear Triangle", "Linear Wedge", "Linear Tetra") to mapOf(tag), the
// tag a null pointer of that member's type; the others become null. False for an empty argument
// or an unknown type, which call mapOf not at all.
template <typename Selector, typename Triangles, typename Wedges, typename Tetras, typename MapOf>
bool bindElementMap(Selector& selector, Triangles Selector::*triangles, Wedges Selector::*wedges,
                    Tetras Selector::*tetras, const QString& elementType, const QString& attrName, MapOf&& mapOf)
{
  selector.*triangles = nullptr;
  selector.*wedges = nullptr;
  selector.*tetras = nullptr;
  if(elementType.isEmpty() || attrName.isEmpty())
    return false;
  if(elementType == "Linear Triangle")
    selector.*triangles = mapOf(Triangles());
  else if(elementType == "Linear Wedge")
    selector.*wedges = mapOf(Wedges());
  else if(elementType == "Linear Tetra")
    selector.*tetras = mapOf(Tetras());
  else
    return false;
  return true;
}

// The record type of a map-pointer tag.
template <typename Tag> using TagRecord = typename std::remove_pointer_t<Tag>::mapped_type;

}

/*
 * Keeps signed cells in a sorted set with one entry per cell, where inserting the opposite sign
 * removes the entry. Insertion, removal and lookup go through find, which is what holds up the
 * one-entry rule.
 */
#include "cc/OrientedSet.h"

#include <iostream>

namespace vlt {
namespace ccf {

OrientedSet::OrientedSet(std::initializer_list<value_type> list)
{
  for(const value_type& o : list)
    insert(o);
}

OrientedSet::const_iterator OrientedSet::find(CCIndex c) const
{
  // POS is the lower orientation, so the bound lands on the cell's entry whichever sign it has.
  auto it = items.lower_bound(value_type(c, POS));
  if(it != items.end() && it->cell == c)
    return it;
  return items.end();
}

void OrientedSet::insert(const value_type& o)
{
  auto it = find(o.cell);
  if(it == items.end()) {
    items.insert(o);
    return;
  }
  if(it->orientation != o.orientation) {
    items.erase(it);
    return;
  }
  std::cerr << "OrientedSet::insert: object " << to_string(o) << " is already in set." << std::endl;
}

bool OrientedSet::erase(CCIndex c)
{
  auto it = find(c);
  if(it == items.end())
    return false;
  items.erase(it);
  return true;
}

OrientedSet OrientedSet::operator*(RO r) const
{
  if(r == POS)
    return *this;
  OrientedSet result;
  // Order depends on the cell alone here, so the negated entries arrive sorted and the end hint
  // fits.
  for(const value_type& o : items)
    result.items.insert(result.items.end(), -o);
  return result;
}

OrientedSet operator-(const OrientedObject<CCIndex>& a, CCIndex b)
{
  OrientedSet s;
  s.insert(a);
  s.insert(OrientedObject<CCIndex>(b, NEG));
  return s;
}

std::string to_string(const OrientedSet& s)
{
  std::string out = "{";
  bool first = true;
  for(const auto& o : s) {
    if(!first)
      out += ", ";
    first = false;
    out += to_string(o);
  }
  return out + "}";
}

std::ostream& operator<<(std::ostream& os, const OrientedSet& s) { return os << to_string(s); }

} // namespace ccf
} // namespace vlt

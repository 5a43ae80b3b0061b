/*
 * Implements the flip operations that work on single fields, and the text form that both the
 * stream operator and the error message of otherFacet() use.
 */
#include "cc/Flip.h"

#include <stdexcept>

namespace vlt {
namespace ccf {

CCIndex Flip::otherFacet(CCIndex c) const
{
  if(c == facet[0])
    return facet[1];
  if(c == facet[1])
    return facet[0];
  throw std::domain_error("otherFacet: " + to_string(c) + " is not a facet of " + to_string(*this));
}

Flip Flip::replaceIndex(CCIndex oldIndex, CCIndex newIndex) const
{
  // The else chain changes at most one field; when oldIndex is in none, the copy comes back
  // unchanged.
  Flip f = *this;
  if(f.interior == oldIndex)
    f.interior = newIndex;
  else if(f.joint == oldIndex)
    f.joint = newIndex;
  else if(f.facet[0] == oldIndex)
    f.facet[0] = newIndex;
  else if(f.facet[1] == oldIndex)
    f.facet[1] = newIndex;
  return f;
}

std::string to_string(const Flip& f)
{
  return "<" + to_string(f.joint) + " , " + to_string(f.facet[0]) + " | " + to_string(f.facet[1]) + " , " +
         to_string(f.interior) + ">";
}

std::ostream& operator<<(std::ostream& os, const Flip& f) { return os << to_string(f); }

} // namespace ccf
} // namespace vlt

/*
 * Defines the map root's virtual destructor out of line, in one place.
 */
#include "data/AttrMap.h"

namespace vlt {

AttrMapBase::~AttrMapBase() = default;

}

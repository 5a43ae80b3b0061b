// The selected-pixel attribute types, compiled once so their type information is unique across
// the program and the process libraries.

#include "io/SelectPixPayload.h"

#include "data/AttributesImpl.h"

namespace vlt {

template class Attributes::Attribute<QString, Vector<2, int>>;
template class Attributes::Attribute<QString, SelectPixColors>;

}

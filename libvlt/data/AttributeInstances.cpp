// The attribute types of the layer, compiled once here so their type information is unique
// across libraries (the store tells types apart with dynamic_cast).

#include "data/AttributesImpl.h"

namespace vlt {

// An explicit instantiation compiles every member, used or not, so each key and value type here
// needs its hash, payload reader, payload writer and comparison visible through the include. Each
// line pairs with an extern declaration in Attributes.h; an extern without its line here leaves
// users with unresolved symbols.
template class Attributes::Attribute<int, int>;
template class Attributes::Attribute<int, double>;
template class Attributes::Attribute<int, Vector<2, double>>;
template class Attributes::Attribute<int, Vector<3, double>>;
template class Attributes::Attribute<int, Color<unsigned char>>;
template class Attributes::Attribute<int, SymmetricTensor>;
template class Attributes::Attribute<int, QString>;
template class Attributes::Attribute<int, Matrix<2, 3, double>>;
template class Attributes::Attribute<CCIndex, int>;
template class Attributes::Attribute<CCIndex, double>;
template class Attributes::Attribute<CCIndex, Vector<2, double>>;
template class Attributes::Attribute<CCIndex, Vector<3, double>>;
template class Attributes::Attribute<CCIndex, Color<unsigned char>>;
template class Attributes::Attribute<CCIndex, SymmetricTensor>;
// The parallel decode is requested by attribute name, "CCIndexData", not by this value type: the
// same types under another name decode sequentially.
template class Attributes::Attribute<CCIndex, CCIndexData>;
template class Attributes::Attribute<QString, bool>;
template class Attributes::Attribute<QString, QByteArray>;
template class Attributes::Attribute<QString, ColorMap>;
template class Attributes::Attribute<QString, double>;
// These keys take the general AttrMapHash, so std::hash must be specialised for them.
template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, int>;
template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, double>;
template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, Vector<2, double>>;
template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, Vector<3, double>>;
template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, Color<unsigned char>>;

}

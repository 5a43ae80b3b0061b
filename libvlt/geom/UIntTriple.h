#pragma once

#include "geom/Vector.h"

#include <cstdint>

namespace vlt {

// Three unsigned 32-bit numbers: an entry of a render position map or of a face record.
using UIntTriple = Vector<3, std::uint32_t>;

static_assert(sizeof(UIntTriple) == 12, "a triple is three 32-bit numbers");

}

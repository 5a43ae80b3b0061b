#include "algo/Labels.h"

#include "data/AttrMap.h"

namespace vlt {

int getLabel(int label, const AttrMap<int, int>* map) { return map ? (*map)[label] : label; }

} // namespace vlt

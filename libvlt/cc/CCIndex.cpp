#include "cc/CCIndex.h"

namespace vlt {

CCIndexCounter CCIndexFactory;

} // namespace vlt

// Sanitizer build only. Mesa unloads its driver when the last display closes, before the leak check
// at exit: the blocks that the driver's own globals still held then look leaked, with stacks in a
// library that is no longer there, which no suppression can name. Loaded once more here and never
// unloaded, the driver keeps them reachable.

#include <dlfcn.h>

namespace {
[[maybe_unused]] const void* const keptDriver = dlopen(VLT_GL_DRIVER, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
} // namespace

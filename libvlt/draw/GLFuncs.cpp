/*
 * Holds the shared function pointer, null until someone sets it.
 */
#include "draw/GLFuncs.h"

namespace vlt {

QOpenGLFunctions_3_0* glfuncs = nullptr;

}

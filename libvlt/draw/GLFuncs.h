#pragma once

class QOpenGLFunctions_3_0;

namespace vlt {

// The OpenGL 3.0 functions of the viewer's context. Set by the viewer once it has a context and
// null before; every GL user outside the viewer skips its GL work while it is null, so the data it
// prepares can be checked without a display. Tests may point it at their own context's functions.
extern QOpenGLFunctions_3_0* glfuncs;

}

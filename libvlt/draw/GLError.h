#pragma once

class QString;

namespace vlt {

// Reads one pending OpenGL error and, when there is one, writes it with the step text to standard
// error. Never stops the caller. Does nothing without `glfuncs`.
void reportGLError(const QString& text, const char* file, int line);

}

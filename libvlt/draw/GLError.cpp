/*
 * Reports the next pending OpenGL error on standard error, naming the caller's step, file and
 * line.
 */
#include "draw/GLError.h"

#include "draw/GLFuncs.h"

#include <QOpenGLFunctions_3_0>
#include <QString>

#include <GL/glu.h>

#include <iostream>

namespace vlt {

void reportGLError(const QString& text, const char* file, int line)
{
  if(!glfuncs)
    return;
  // Reading an error also clears it; others still pending wait for later calls.
  const GLenum code = glfuncs->glGetError();
  if(code == GL_NO_ERROR)
    return;
  std::cerr << "OpenGL error in file " << file << " on line " << line
            << " for command : " << text.toStdString() << std::endl;
  if(const GLubyte* s = gluErrorString(code))
    std::cerr << reinterpret_cast<const char*>(s) << std::endl;
}

}

// The parts of ImgData that the main window uses to make a data object and to query it for
// running processes.

#include "draw/ImgData.h"

#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "draw/GLFuncs.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_0>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlt {

void ImgData::initialize(QWidget*, const QString& newName)
{
  name = newName;
  stack = new Stack(newName);
  mesh = new Mesh(newName);
  mesh->setStack(stack);
}

// The box holds the three minima, then the three maxima, in the mesh's own coordinates. It covers
// the vertices of all complexes, shown or not, and stays all zero when none has a finite position.
void ImgData::updateMeshBBox()
{
  meshBBox = {{0, 0, 0, 0, 0, 0}};
  if(!mesh)
    return;
  const double inf = std::numeric_limits<double>::infinity();
  // Starts inside out so that the first vertex sets both ends: a lone vertex at (1, 2, 3) gives
  // {1, 2, 3, 1, 2, 3}.
  std::array<double, 6> box{{inf, inf, inf, -inf, -inf, -inf}};
  bool any = false;
  AttrMap<CCIndex, CCIndexData>& index = mesh->indexAttr();
  for(const auto& entry : mesh->ccStructures()) {
    if(!entry.second)
      continue;
    for(const CCIndex v : entry.second->cellsOfDimension(0)) {
      const auto it = index.find(v);
      if(it == index.end())
        continue;
      const Vector<3, double>& p = it->second.pos;
      if(!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        continue;
      for(size_t a = 0; a < 3; ++a) {
        box[a] = std::min(box[a], p[a]);
        box[a + 3] = std::max(box[a + 3], p[a]);
      }
      any = true;
    }
  }
  if(any)
    meshBBox = box;
}

// Reads back the viewport's pixels, bottom row first, and returns their width and height. Without
// a context or with an empty viewport it returns (0, 0) and leaves colours empty.
Vector<2, int> ImgData::getSelectPix(const QString&, std::vector<Vector<3, unsigned char>>& colours)
{
  colours.clear();
  QOpenGLFunctions_3_0* gl = glfuncs;
  if(!gl || !QOpenGLContext::currentContext())
    return Vector<2, int>(0, 0);
  GLint viewport[4] = {0, 0, 0, 0};
  gl->glGetIntegerv(GL_VIEWPORT, viewport);
  const int w = std::max(viewport[2], 0), h = std::max(viewport[3], 0);
  if(w == 0 || h == 0)
    return Vector<2, int>(0, 0);
  static_assert(sizeof(Vector<3, unsigned char>) == 3, "triples are read as packed bytes");
  colours.resize(size_t(w) * size_t(h));
  // Rows must be packed without padding: at width 5 a row is 15 bytes, but an alignment of 4 would
  // write 16 and run past the vector. GL's default of 4 is put back afterwards.
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl->glReadPixels(viewport[0], viewport[1], w, h, GL_RGB, GL_UNSIGNED_BYTE, colours.data());
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return Vector<2, int>(w, h);
}

}

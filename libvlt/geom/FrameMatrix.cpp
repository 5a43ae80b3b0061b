/*
 * Copies frame placements to and from matrices, swapping between column-after-column storage and
 * m(i, j).
 */
#include "geom/FrameMatrix.h"

#include <QGLViewer/frame.h>

namespace vlt {

Matrix<4, 4, double> frameMatrix(const qglviewer::Frame& frame)
{
  double gl[16];
  frame.getWorldMatrix(gl);
  Matrix<4, 4, double> m;
  for(size_t i = 0; i < 4; ++i)
    for(size_t j = 0; j < 4; ++j)
      m(i, j) = gl[4 * j + i];
  return m;
}

void setFrameMatrix(qglviewer::Frame& frame, const Matrix<4, 4, double>& m)
{
  Matrix<4, 4, double> local = m;
  Matrix<4, 4, double> toReference;
  // World placement is reference * local, hence the inverse on the left; without a reference frame
  // m is already local.
  if(frame.referenceFrame() && inverse(frameMatrix(*frame.referenceFrame()), toReference))
    local = toReference * m;
  double gl[16];
  for(size_t i = 0; i < 4; ++i)
    for(size_t j = 0; j < 4; ++j)
      gl[4 * j + i] = local(i, j);
  frame.setFromMatrix(gl);
}

}

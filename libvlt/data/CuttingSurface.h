#pragma once

#include <QGLViewer/manipulatedFrame.h>

#include <array>
#include <vector>

namespace vlt {

// The cutting surface shared by the viewer and the processes: a plane, or three orthogonal planes,
// in its own frame, textured by the stacks it crosses.
class CuttingSurface {
public:
  enum Mode { Plane = 0, ThreeAxis = 1, BezierSurface = 2 };

  int mode = Plane;
  bool grid = false;     // draw the outline
  bool drawCut = false;  // shown at all
  bool changed = false;
  bool modified = false;
  // Half extents along the frame's x, y and z, in micrometres.
  std::array<double, 3> size{{250.0, 250.0, 250.0}};
  qglviewer::ManipulatedFrame frame;
  std::array<double, 3> sceneBoundingBox{{500.0, 500.0, 500.0}};
  // The control points of the Bezier surface, nu x nv of them row after row, in the frame's
  // coordinates; the viewer's tools select and drag them while the grid is shown.
  int nu = 0, nv = 0;
  std::vector<qglviewer::Vec> ctrlPoints;
};

}

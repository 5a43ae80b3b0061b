#pragma once

#include "data/Bezier.h"
#include "geom/Vector.h"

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
  // The Bezier surface, in the frame's coordinates; the viewer's tools select and drag its
  // control points while the grid is shown.
  Bezier bezier;

  // Steps along the longer side of a sampled plane.
  int gridIntervals = 100;

  // The surface at parameters (u, v) in [0, 1]², in the frame's coordinates. The plane (and the
  // three-axis cut's plane across its frame's z axis) runs from -size to +size along x with u and
  // along y with v, at z = 0; the Bezier mode evaluates `bezier`.
  Vector<3, double> evalCoord(double u, double v) const;

  // The surface sampled as a grid of rows x cols points, row after row, in the coordinates of the
  // given frame. A plane is sampled at gridIntervals steps along its longer side and at steps of
  // about the same length along the other; rows step along the surface frame's x axis and columns
  // along its y axis, so the two triangles the cutting-surface mesh makes of a grid cell face the
  // way the drawn plane does. The three-axis cut gives the plane across its frame's z axis (three
  // crossing planes are no single grid). The Bezier mode samples `bezier` the same way, rows along
  // u and columns along v, with its size (sizeX, sizeY) in place of the plane's (equal steps when
  // it has no size). A plane without extent, and a Bezier without its full grid of at least 2 x 2
  // control points, give no points and 0 x 0.
  void getSurfPoints(const qglviewer::Frame& target, std::vector<Vector<3, double>>& points, int& rows,
                     int& cols) const;
};

}

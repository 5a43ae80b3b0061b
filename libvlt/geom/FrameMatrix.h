#pragma once

// The one conversion between a frame of the scene and a matrix. Frames store their placement as
// OpenGL does (16 numbers, column after column, translation in the 13th to 15th); everything else
// works with the mathematical matrix: it maps frame coordinates to world coordinates with the
// point as a column (x, y, z, 1), so the translation is column 3 and m(i, j) is row i, column j.
// Code that reads or writes such a matrix row after row takes m itself; code that needs the
// OpenGL order takes its transpose.

#include "geom/Matrix.h"

namespace qglviewer {
class Frame;
}

namespace vlt {

// Frame coordinates to world coordinates, through every reference frame above it.
Matrix<4, 4, double> frameMatrix(const qglviewer::Frame& frame);

// Places the frame so that frameMatrix(frame) becomes m (up to rounding); a frame with a
// reference frame gets the matching placement relative to it. The upper-left 3 x 3 block must be
// a rotation and the last row (0, 0, 0, 1) (scaled by a positive factor at most): a frame holds a
// rigid motion only, other matrices are taken as the frame's own conversion would take them.
void setFrameMatrix(qglviewer::Frame& frame, const Matrix<4, 4, double>& m);

}

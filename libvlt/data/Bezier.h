#pragma once

#include <QGLViewer/vec.h>

#include <QString>

#include <vector>

namespace vlt {

// A Bezier surface patch: ctrlX x ctrlY control points, row after row (index x + ctrlX * y), in the
// cutting surface's frame, with the physical size it spans and the number of lines drawn along
// each axis.
//
// File form (the section format of parameter files):
//   [Bezier]
//   CtrlX: <n>   CtrlY: <n>   SizeX: <um>   SizeY: <um>   LinesX: <n>   LinesY: <n>
//   Point: x y z      (ctrlX * ctrlY lines, in index order)
class Bezier {
public:
  unsigned ctrlX = 0, ctrlY = 0;
  double sizeX = 0.0, sizeY = 0.0;
  unsigned linesX = 2, linesY = 2;
  std::vector<qglviewer::Vec> ctrlPoints;

  // Places the control points as a flat grid over the size, centred at the origin. False, with
  // nothing changed, when a count is below 2 or the grid would be too large to hold.
  bool initBez();

  // Reads the whole surface; it is replaced only when the file holds a complete, consistent one
  // (counts of at least 2, finite sizes, exactly the named number of finite points). False with
  // the reason in error otherwise.
  bool loadBezier(const QString& fileName, QString* error = nullptr);
  // Writes the whole surface; the old file stays when writing fails.
  bool saveBezier(const QString& fileName, QString* error = nullptr) const;

  friend bool operator==(const Bezier& a, const Bezier& b);
};

}

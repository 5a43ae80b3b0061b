#pragma once

#include <QString>

#include <QGLViewer/vec.h>

#include <set>
#include <vector>

class QTextStream;

namespace vlt {

class CuttingSurface;
class Parms;
class ImgData;
class Shader;

// Drawing of the cutting surface: its outline and its planes coloured by one data object's stack.
class CutSurf {
public:
  explicit CutSurf(CuttingSurface* cut = nullptr) : cut(cut) {}

  CuttingSurface* cut;
  std::set<unsigned> selectedCtrlPoints;

  void clearSelect() { selectedCtrlPoints.clear(); }
  // Back to one plane through the origin, half extents `radius`, not shown.
  void reset(double radius);

  // The surface's section of the view file: mode, flags, half extents and frame.
  void writeParms(QTextStream& out, const QString& section) const;
  void readParms(const Parms& parms, const QString& section);

  // The outline of the planes, when the surface is shown with its grid on.
  void drawCutSurfGrid() const;
  // The planes textured by `data`'s stack with the volume-surface program of that data object.
  void drawCutSurfPlane(ImgData* data, bool select, Shader& volumeSurf) const;
  // The parameters t >= 0, in increasing order, at which the line origin + t direction (world
  // coordinates) meets the drawn planes within their extents; none while the surface is not
  // drawn (hidden, or a Bezier surface).
  std::vector<double> rayHits(const qglviewer::Vec& origin, const qglviewer::Vec& direction) const;
};

}

#pragma once

#include <QColor>
#include <QString>

#include <vector>

class QGLViewer;
class QTextStream;

namespace vlt {

class Parms;

// A vertical colour ramp at the side of the view with its value range and label.
class Colorbar {
public:
  void setBounds(double min, double max)
  {
    vmin = min;
    vmax = max;
  }

  bool shown = true;
  double vmin = 0.0, vmax = 1.0;
  QString label;
  // Size and place as fractions of the view.
  double width = 0.03, height = 0.4;

  // The ramp of `colors` from bottom (vmin) to top (vmax).
  void draw(QGLViewer* viewer, const std::vector<QColor>& colors) const;

  // The bar's section of the view file (whether it shows and its size); the range and label
  // follow the data shown.
  void writeParms(QTextStream& out, const QString& section) const;
  void readParms(const Parms& parms, const QString& section);
};

}

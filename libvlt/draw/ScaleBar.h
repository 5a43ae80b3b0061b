#pragma once

#include <QColor>
#include <QString>

class QGLViewer;
class QTextStream;

namespace vlt {

class Parms;

// A bar of a round length in the corner of the view, labelled with that length.
class ScaleBar {
public:
  void init(QGLViewer* viewer);

  bool shown = false;
  // Metres per scene unit (the viewer's scene is in micrometres).
  double scale = 1e-6;
  // Width the bar aims at, as a fraction of the view's width.
  double wantedWidth = 0.2;
  QColor color = QColor(255, 255, 255);

  // The round length (in scene units) nearest below `units`: 1, 2 or 5 times a power of ten.
  static double roundLength(double units);
  // The label of a length in scene units, in the unit that keeps its number between 1 and 1000.
  QString label(double units) const;

  void draw(QGLViewer* viewer) const;

  // The bar's section of the view file; reading keeps what the section does not hold.
  void writeParms(QTextStream& out, const QString& section) const;
  void readParms(const Parms& parms, const QString& section);

private:
  QGLViewer* viewer_ = nullptr;
};

}

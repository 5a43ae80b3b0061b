/*
 * Picks a round length that takes up about the wanted share of the view, draws it as a line at the
 * lower right and writes its value just above. `draw` gets the length in scene units from
 * `roundLength` and the text from `label`; the settings it reads are stored and restored by
 * `writeParms` and `readParms`.
 */
#include "draw/ScaleBar.h"

#include "base/Parms.h"
#include "draw/GLFuncs.h"

#include <QGLViewer/qglviewer.h>
#include <QOpenGLFunctions_3_0>
#include <QTextStream>

#include <cmath>

namespace vlt {

void ScaleBar::init(QGLViewer* viewer) { viewer_ = viewer; }

void ScaleBar::writeParms(QTextStream& out, const QString& section) const
{
  out << "[" << section << "]\n";
  out << "Shown: " << (shown ? "true" : "false") << "\n";
  out << "Scale: " << scale << "\n";
  out << "WantedWidth: " << wantedWidth << "\n";
  out << "Color: " << color.name(QColor::HexArgb) << "\n";
  out << "\n";
}

void ScaleBar::readParms(const Parms& parms, const QString& section)
{
  parms(section, "Shown", shown);
  double d = 0;
  // Zero and negative numbers are passed over, so the current value stays.
  if(parms(section, "Scale", d) && d > 0)
    scale = d;
  if(parms(section, "WantedWidth", d) && d > 0)
    wantedWidth = d;
  QString text;
  if(parms(section, "Color", text) && QColor(text).isValid())
    color = QColor(text);
}

double ScaleBar::roundLength(double units)
{
  // The negated test catches NaN as well; `draw` takes the 0 as "no bar".
  if(!(units > 0) || !std::isfinite(units))
    return 0.0;
  const double p = std::pow(10.0, std::floor(std::log10(units)));
  // For 36 units p is 10: 50 is too long, 20 fits and is returned.
  for(double m : {5.0, 2.0, 1.0})
    if(m * p <= units)
      return m * p;
  return p;
}

QString ScaleBar::label(double units) const
{
  const double metres = units * scale;
  const struct {
    double factor;
    const char* name;
  } table[] = {{1.0, "m"}, {1e-3, "mm"}, {1e-6, "\u00b5m"}, {1e-9, "nm"}};
  // Factors fall, so the first match is the largest fitting unit and nm takes the rest: 20 units
  // at scale 1e-6 are 2e-5 m, shown as 20 µm.
  for(const auto& u : table)
    if(metres >= u.factor || u.factor == 1e-9)
      return QString("%1 %2").arg(metres / u.factor, 0, 'g', 6).arg(QString::fromUtf8(u.name));
  return QString();
}

void ScaleBar::draw(QGLViewer* viewer) const
{
  if(!shown || !glfuncs || !viewer)
    return;
  // Scene units per pixel at the pivot point's depth; under perspective the bar is true to scale
  // only there.
  const double perPixel = viewer->camera()->pixelGLRatio(viewer->camera()->pivotPoint());
  if(!(perPixel > 0))
    return;
  const double len = roundLength(wantedWidth * viewer->width() * perPixel);
  if(len <= 0)
    return;
  const double px = len / perPixel;
  const double x1 = viewer->width() - 20, x0 = x1 - px, y = 20;
  auto* gl = glfuncs;
  gl->glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  gl->glDisable(GL_LIGHTING);
  gl->glDisable(GL_DEPTH_TEST);
  viewer->startScreenCoordinatesSystem(true);
  gl->glLineWidth(3.f);
  gl->glColor4f(float(color.redF()), float(color.greenF()), float(color.blueF()), 1.f);
  gl->glBegin(GL_LINES);
  gl->glVertex2d(x0, y);
  gl->glVertex2d(x1, y);
  gl->glEnd();
  viewer->stopScreenCoordinatesSystem();
  gl->glPopAttrib();
  // `drawText` measures y from the top, while the line's y runs up from the bottom.
  viewer->drawText(int(x0), viewer->height() - int(y) - 8, label(len));
}

}

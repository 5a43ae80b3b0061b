/*
 * Draws a ramp of colours as a quad strip near the right edge of the view, then writes the range
 * and the label around it as text. Place and size are worked out from the view on each draw, so
 * the bar follows a resize.
 */
#include "draw/Colorbar.h"

#include "base/Parms.h"
#include "draw/GLFuncs.h"

#include <QGLViewer/qglviewer.h>
#include <QFontMetrics>
#include <QOpenGLFunctions_3_0>
#include <QTextStream>

#include <algorithm>

namespace vlt {

void Colorbar::writeParms(QTextStream& out, const QString& section) const
{
  out << "[" << section << "]\n";
  out << "Shown: " << (shown ? "true" : "false") << "\n";
  out << "Width: " << width << "\n";
  out << "Height: " << height << "\n";
  out << "\n";
}

void Colorbar::readParms(const Parms& parms, const QString& section)
{
  parms(section, "Shown", shown);
  double d = 0;
  // A fraction such as 0 or 1.5 is refused and leaves the old width in place; the height is
  // checked by itself in the same way.
  if(parms(section, "Width", d) && d > 0 && d <= 1)
    width = d;
  if(parms(section, "Height", d) && d > 0 && d <= 1)
    height = d;
}

void Colorbar::draw(QGLViewer* viewer, const std::vector<QColor>& colors) const
{
  if(!shown || !glfuncs || !viewer || colors.empty())
    return;
  const double w = width * viewer->width(), h = height * viewer->height();
  // In a view of 1000 x 500 the default fractions give a bar of 30 x 200 with its left edge at 940
  // and its lower edge at 150.
  const double x0 = viewer->width() - 30 - w, y0 = 0.5 * (viewer->height() - h);
  auto* gl = glfuncs;
  gl->glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
  gl->glDisable(GL_LIGHTING);
  gl->glDisable(GL_DEPTH_TEST);
  gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // The flag puts the origin at the lower left with y upwards, so the first colour lands at the
  // bottom.
  viewer->startScreenCoordinatesSystem(true);
  gl->glBegin(GL_QUAD_STRIP);
  const size_t n = colors.size();
  for(size_t i = 0; i < n; ++i) {
    const double t = n > 1 ? double(i) / double(n - 1) : 0.0;
    const QColor& c = colors[i];
    gl->glColor4f(float(c.redF()), float(c.greenF()), float(c.blueF()), 1.f);
    gl->glVertex2d(x0, y0 + t * h);
    gl->glVertex2d(x0 + w, y0 + t * h);
    // A strip needs two pairs of vertices to form a quad, so a single colour gets its upper pair
    // here.
    if(n == 1) {
      gl->glVertex2d(x0, y0 + h);
      gl->glVertex2d(x0 + w, y0 + h);
    }
  }
  gl->glEnd();
  viewer->stopScreenCoordinatesSystem();
  gl->glPopAttrib();
  // The bounds at the bar's ends, to its left so that they never run off the view, and the label
  // over it, ending inside the view.
  const QFontMetrics metrics(viewer->font());
  // Text is placed with y downwards from the top, so the bar's ends are flipped: in the 1000 x 500
  // view top is 150 and bottom is 350.
  const int top = int(viewer->height() - y0 - h), bottom = int(viewer->height() - y0);
  const auto leftOfBar = [&](const QString& text) { return int(x0) - 4 - metrics.horizontalAdvance(text); };
  const QString high = QString::number(vmax, 'g', 4), low = QString::number(vmin, 'g', 4);
  viewer->drawText(leftOfBar(high), top + metrics.ascent(), high);
  viewer->drawText(leftOfBar(low), bottom, low);
  if(!label.isEmpty())
    viewer->drawText(std::min(int(x0), viewer->width() - 4 - metrics.horizontalAdvance(label)), top - 6, label);
}

}

#pragma once

// Shared pieces of the surface-maker tests: a mesh with a standalone camera in the process record,
// contour files, synthesised mouse events and where a point lands on the screen.

#include "StackMesh.h"

#include "algo/Contour.h"
#include "core/ProcessData.h"
#include "data/Stack.h"
#include "geom/Vector.h"

#include <QByteArray>
#include <QFile>
#include <QMouseEvent>
#include <QPoint>

#include <QGLViewer/camera.h>
#include <QGLViewer/manipulatedFrame.h>

#include <gtest/gtest.h>

#include <vector>

namespace vlt::test {

using P3 = Vector<3, double>;

// A mesh on "Stack1" whose record has a camera of 800 x 600 pixels looking along `direction` at a
// scene of the given centre and radius (by default down -z with y up).
struct CameraWorld : StackMesh {
  qglviewer::Camera camera;

  explicit CameraWorld(const P3& center = P3(530, 70, 0), double radius = 600, const P3& direction = P3(0, 0, -1),
                       const P3& up = P3(0, 1, 0))
  {
    setup.processData()->camera = &camera;
    camera.setScreenWidthAndHeight(800, 600);
    camera.setSceneRadius(radius);
    camera.setSceneCenter(qglviewer::Vec(center.x(), center.y(), center.z()));
    camera.setViewDirection(qglviewer::Vec(direction.x(), direction.y(), direction.z()));
    camera.setUpVector(qglviewer::Vec(up.x(), up.y(), up.z()));
    camera.showEntireScene();
    camera.computeProjectionMatrix();
    camera.computeModelViewMatrix();
  }
  ~CameraWorld() { setup.processData()->camera = nullptr; }

  // Screen position (x, y) and depth of a point of the stack's frame.
  P3 screen(const P3& p) const
  {
    const qglviewer::Vec s = camera.projectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), p.z()), &stack.activeFrame());
    return P3(s.x, s.y, s.z);
  }
  QPoint pixel(const P3& p) const
  {
    const P3 s = screen(p);
    return QPoint(qRound(s.x()), qRound(s.y()));
  }
};

inline QMouseEvent mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button)
{
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  return QMouseEvent(type, QPointF(at), button, held, Qt::AltModifier);
}

// A contour file of the points, open or closed.
inline void writeContour(const QString& name, const std::vector<P3>& points, bool closed)
{
  Contour c;
  c.setName("test");
  c.setClosed(closed);
  c.setControlPoints(points);
  ASSERT_TRUE(c.writeToFile(name));
}

inline QByteArray fileBytes(const QString& name)
{
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool near(const P3& a, const P3& b, double tol) { return norm(a - b) <= tol; }

}

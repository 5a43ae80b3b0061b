#pragma once

#include <QObject>

#include <QGLViewer/manipulatedFrame.h>

#include <array>

namespace vlt {

// A clipping slab: two parallel planes `width` apart, centred on the frame's origin, across the
// frame's `normal`. Points between them are kept.
class Clip : public QObject {
  Q_OBJECT
public:
  explicit Clip(int id, QObject* parent = nullptr);

  int id() const { return id_; }

  bool enabled = false;
  bool grid = false;
  float width = 500.f;  // world units
  std::array<float, 3> normal{{1.f, 0.f, 0.f}};
  qglviewer::ManipulatedFrame frame;
  bool changed = false;

  // Plane equations (a, b, c, d) in the frame's coordinates; inside when a x + b y + c z + d >= 0.
  std::array<double, 4> normalFormPos() const;
  std::array<double, 4> normalFormNeg() const;

private:
  int id_;
};

}

#pragma once

#include <QGLViewer/camera.h>
#include <QGLViewer/manipulatedCameraFrame.h>

// The camera's frame: the wheel scales the orthographic view volume instead of moving the camera.
// The zoom is also a property, so code that knows only the viewer library's camera can read it.
class VLTCameraFrame : public qglviewer::ManipulatedCameraFrame {
  Q_OBJECT
  Q_PROPERTY(double zoom MEMBER zoom)
public:
  VLTCameraFrame();
  ~VLTCameraFrame() override;

  // Natural logarithm of the view volume's scale; smaller values magnify.
  double zoom = 0.0;

protected:
  void wheelEvent(QWheelEvent* const event, qglviewer::Camera* const camera) override;
};

// The viewer's orthographic camera with the frame's zoom applied to its view volume.
class VLTCamera : public qglviewer::Camera {
public:
  VLTCamera();
  ~VLTCamera() override;

  VLTCameraFrame* frame;

  void getOrthoWidthHeight(GLdouble& halfWidth, GLdouble& halfHeight) const override;
  void resetZoom() { frame->zoom = 0.0; }
  void fitSphere(const qglviewer::Vec& center, qreal radius);
};

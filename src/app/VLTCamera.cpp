/*
 * Turns the mouse wheel into a scale of the orthographic view volume and leaves the camera in
 * place. The frame's wheelEvent() adds up the zoom as a logarithm, and the camera reads it in
 * getOrthoWidthHeight(). The camera installs its own frame when it is built, and fitSphere()
 * starts again from zoom 0.
 */
#include "VLTCamera.h"

#include "base/Environment.h"

#include <QGLViewer/qglviewer.h>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <iostream>

VLTCameraFrame::VLTCameraFrame() = default;

VLTCameraFrame::~VLTCameraFrame() = default;

void VLTCameraFrame::wheelEvent(QWheelEvent* const event, qglviewer::Camera* const camera)
{
  if(action_ != QGLViewer::ZOOM) {
    qglviewer::ManipulatedCameraFrame::wheelEvent(event, camera);
    return;
  }
  // One notch of 120 at sensitivity 1 takes 0.096 off; exp(-0.096) is about 0.91, so the volume
  // shrinks and the picture grows.
  zoom -= event->angleDelta().y() * wheelSensitivity() * 0.0008;
  if(vlt::DEBUG)
    std::cerr << "  zoom = " << zoom << std::endl;
  Q_EMIT manipulated();
  if(previousConstraint_)
    setConstraint(previousConstraint_);
  // The library keeps flyUpdate() a private slot: reach it by name.
  QTimer::singleShot(400, this, SLOT(flyUpdate()));
  action_ = QGLViewer::NO_MOUSE_ACTION;
}

VLTCamera::VLTCamera()
{
  setType(qglviewer::Camera::ORTHOGRAPHIC);
  frame = new VLTCameraFrame;
  // The library camera keeps the frame it made itself otherwise.
  qglviewer::ManipulatedCameraFrame* const made = qglviewer::Camera::frame();
  // The new frame goes in while the old one still exists, because the camera refers to the old one
  // until then.
  setFrame(frame);
  delete made;
}

VLTCamera::~VLTCamera() = default;

void VLTCamera::getOrthoWidthHeight(GLdouble& halfWidth, GLdouble& halfHeight) const
{
  qglviewer::Camera::getOrthoWidthHeight(halfWidth, halfHeight);
  // Being an exponential, the factor stays above zero for any zoom. At zoom 0 it is 0.5, half the
  // library's size.
  const double s = std::exp(frame->zoom) * 0.5;
  halfWidth *= s;
  halfHeight *= s;
}

void VLTCamera::fitSphere(const qglviewer::Vec& center, qreal radius)
{
  // An earlier zoom would otherwise still scale the fitted view.
  resetZoom();
  qglviewer::Camera::fitSphere(center, radius);
}

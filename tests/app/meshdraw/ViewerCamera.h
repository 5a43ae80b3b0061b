#pragma once

#include "VLTCamera.h"
#include "VexolithViewer.h"

namespace vlt::meshdraw {

// The camera the tests look through: down -z at the origin, about 2 pixels per micrometre.
inline void lookDown(VexolithViewer& viewer)
{
  qglviewer::Camera* cam = viewer.QGLViewer::camera();
  cam->setPosition(qglviewer::Vec(0, 0, 300));
  cam->setViewDirection(qglviewer::Vec(0, 0, -1));
  cam->setUpVector(qglviewer::Vec(0, 1, 0));
  cam->setPivotPoint(qglviewer::Vec(0, 0, 0));
  viewer.camera->frame->zoom = 0.0;
}

}

#pragma once

#include <QGLViewer/camera.h>

// The viewer's camera.
class VLTCamera : public qglviewer::Camera {};

#include "VexolithViewer.h"

VexolithViewer::VexolithViewer(QWidget* parent) : QGLViewer(parent) {}

void VexolithViewer::paintGL()
{
  if(quitting)
    return;
  QGLViewer::paintGL();
}

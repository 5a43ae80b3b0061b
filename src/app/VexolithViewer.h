#pragma once

#include <QGLViewer/qglviewer.h>

class Vexolith;
class VLTCamera;

// The 3D view of the main window. For now it only draws the library's empty scene; it carries what
// the window hands it at construction.
class VexolithViewer : public QGLViewer {
  Q_OBJECT
public:
  explicit VexolithViewer(QWidget* parent = nullptr);

  Vexolith* mainWindow = nullptr;
  // Set when the window closes; nothing is drawn after it.
  bool quitting = false;
  VLTCamera* camera = nullptr;

protected:
  void paintGL() override;
};

// Shows a viewer and runs the event loop: exits with the viewer's code when its GL set-up refuses
// the context (the GL version test runs it under a driver that claims an old version).
#include "VexolithViewer.h"

#include <QApplication>
#include <QMap>
#include <QTimer>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  VexolithViewer viewer;
  const QMap<QString, vlt::ImgData*> none;
  viewer.imgDataMap = &none;
  viewer.resize(64, 64);
  viewer.show();
  QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(0); });  // never hang
  return app.exec();
}

// Data opened into an empty view is in view: the window's refresh fits the camera to the first data
// with an extent, and keeps the user's camera for data opened after it.
#include "../window/WindowTestSupport.h"
#include "MeshDrawFixture.h"

#include "io/Image3D.h"
#include "io/TiffFile.h"

#include <QElapsedTimer>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

class FirstView : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    Colors::instance()->setColor(Colors::Background, background);
    w = makeWindow();
    viewer = VexolithTestAccess::ui(*w).Viewer;
    w->resize(900, 700);
    w->show();
    for(int i = 0; i < 50 && !viewer->isValid(); ++i)
      QApplication::processEvents();
    ASSERT_TRUE(viewer->isValid());
  }
  void TearDown() override
  {
    w.reset();
    WindowTest::TearDown();
  }

  // Opens a file as the command line does and waits for the run and the refresh after it.
  void open(const QString& file, const QString& stack = QString())
  {
    w->autoOpen(file, stack);
    QElapsedTimer t;
    t.start();
    while(VexolithTestAccess::thread(*w) && t.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(VexolithTestAccess::thread(*w)) << "the open did not finish";
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  }

  QImage frame() { return viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888); }

  const QColor background{20, 20, 90};
  std::unique_ptr<Vexolith> w;
  VexolithViewer* viewer = nullptr;
};

// A TIFF volume of bright voxels, sized as a confocal stack with a coarse z step.
QString writeVolume(const QString& path, const Vector<3, unsigned>& size, const Vector<3, float>& step)
{
  HostVector<ushort> voxels(size_t(size[0]) * size[1] * size[2], ushort(50000));
  QString error;
  return saveTIFFImage(path, Image3D(voxels, size, step), &error) ? path : error;
}

}

TEST_F(FirstView, AVolumeOpenedIntoAnEmptyViewIsInViewAndALaterOpenKeepsTheCamera)
{
  const QString file = writeVolume(QDir::current().filePath("first.tif"), {88u, 70u, 33u}, {3.0f, 3.0f, 5.0f});
  ASSERT_TRUE(file.endsWith("first.tif")) << file.toStdString();
  open(file, "Stack1");

  // The volume shows at the centre of the view, and the background all round it.
  QImage img = frame();
  const QPoint centre(img.width() / 2, img.height() / 2);
  EXPECT_FALSE(near(img.pixelColor(centre), background, 8)) << name(img.pixelColor(centre));
  for(const QPoint corner : {QPoint(3, 3), QPoint(img.width() - 4, 3), QPoint(3, img.height() - 4),
                             QPoint(img.width() - 4, img.height() - 4)})
    EXPECT_TRUE(near(img.pixelColor(corner), background, 8)) << corner.x() << "," << corner.y() << ": "
                                                             << name(img.pixelColor(corner));

  // The user moves the camera; a second volume opened now leaves it where the user put it.
  qglviewer::Camera* camera = viewer->QGLViewer::camera();
  camera->setPosition(camera->position() + qglviewer::Vec(40, -25, 0));
  const qglviewer::Vec position = camera->position();
  const qglviewer::Quaternion orientation = camera->orientation();
  open(file, "Stack2");
  EXPECT_LT((camera->position() - position).norm(), 1e-9);
  EXPECT_LT(std::abs(camera->orientation()[0] - orientation[0]) + std::abs(camera->orientation()[3] - orientation[3]),
            1e-9);
}

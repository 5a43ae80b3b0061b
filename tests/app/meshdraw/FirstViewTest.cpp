// Data opened into an empty view is in view: the window's refresh fits the camera to the first data
// with an extent, and keeps the user's camera for data opened after it.
#include "MeshDrawFixture.h"
#include "ShownWindowFixture.h"

#include "io/Image3D.h"
#include "io/TiffFile.h"

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

class FirstView : public ShownWindow {
protected:
  // Opens a file as the command line does and waits for the run and the refresh after it.
  void open(const QString& file, const QString& stack)
  {
    w->autoOpen(file, stack);
    ASSERT_TRUE(waitIdle()) << "the open did not finish";
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  }

  QImage frame() { return viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888); }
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

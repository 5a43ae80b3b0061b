#pragma once

#include "../window/WindowTestSupport.h"

#include "VLTCamera.h"
#include "VexolithViewer.h"

#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/Clip.h"
#include "data/ColorMap.h"
#include "data/Colors.h"
#include "data/LabelColors.h"
#include "draw/ImgData.h"

#include <QFile>
#include <QTextStream>

inline QString readText(const QString& path)
{
  QFile f(path);
  if(!f.open(QIODevice::ReadOnly))
    return QString();
  return QString::fromUtf8(f.readAll());
}

inline void writeText(const QString& path, const QString& text)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

// Puts every shared setting the view file holds back to its value before any file was read.
inline void resetSharedState()
{
  using vlt::ImgData;
  ImgData::Slices = 1014;
  ImgData::SurfOffset = 0.01;
  ImgData::TileCount = 20;
  ImgData::MaxTexSize = vlt::Vector<3, unsigned>(1024u, 1024u, 1024u);
  ImgData::DrawNormals = 0;
  ImgData::DrawOffset = 1;
  ImgData::DrawZeroLabels = 0;
  ImgData::DrawNhbds = 0;
  ImgData::DeleteBadVertex = false;
  ImgData::MeshPointSize = 3;
  ImgData::MeshLineWidth = 1;
  ImgData::SeedVoxels = false;
  ImgData::VoxelEditRadius = 10;
  ImgData::VoxelEditMaxPix = 1024000;
  ImgData::FillVoxels = false;
  vlt::labelColors() = vlt::ColorMap::defaultLabelColors;
}

// Viewer settings unlike the defaults: every key of the viewer's block, the camera at (1, 2, 300)
// looking down -z, and the first two clipping regions.
inline void setViewerState(VexolithViewer& v)
{
  v.drawClipBox = true;
  v.spinning = 250;
  v.flySpeedValue = 0.0125;
  v.brightness = -0.25;
  v.contrast = 1.5;
  v.shininess = 64;
  v.specular = 0.75;
  v.unsharpStrength = 2;
  v.maxNbPeels = 7;
  const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -300, 1};
  v.camera->setFromModelViewMatrix(m);
  v.sceneRadiusSetting = 750;
  v.camera->frame->zoom = -0.5;
  v.clip1->enabled = true;
  v.clip1->width = 250;
  v.clip1->normal = {{0, 0, 1}};
  v.clip1->frame.setPosition(1, 2, 3);
  v.clip2->grid = true;
  v.clip2->width = 100;
  v.clip2->frame.setPosition(4, 5, 6);
  v.clip2->frame.setOrientation(qglviewer::Quaternion(0, 0, 0.6, 0.8));
}

// A window over the processes compiled into the test, with its project file in the test's folder.
class ViewFileTest : public WindowTest {
protected:
  std::unique_ptr<Vexolith> w;
  Ui_MainWindow* ui = nullptr;
  // Each test's own folder, inside the current one.
  QTemporaryDir dir{QDir::current().filePath("test-XXXXXX")};

  void SetUp() override
  {
    WindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    resetSharedState();
    w = makeWindow();
    ui = &VexolithTestAccess::ui(*w);
  }
  void TearDown() override
  {
    w.reset();
    WindowTest::TearDown();
  }

  QString file(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
  QMap<QString, vlt::ProcessDefinition>& saved() { return VexolithTestAccess::saved(*w); }
  QMap<QString, QList<vlt::ProcessDefinition>>& tasks() { return VexolithTestAccess::tasks(*w); }
  // The data files the view last read names for a stack, which its objects take once read.
  vlt::ViewFiles viewFiles(const QString& stack)
  {
    return VexolithTestAccess::setup(*w)->processData()->viewFiles.value(stack);
  }

  // Reads a view file the way loading a view does, returning what went to the error stream.
  QString load(const QString& path)
  {
    ErrCapture err;
    w->setProjectFile(path);
    w->saveProcessesParameters();
    w->readParms();
    return err.text();
  }
};

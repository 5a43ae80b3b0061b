// The meshes of a view are drawn as when each is opened on its own: a view opened at start, by
// File > Open over a running window, or beside a file that did not read draws every mesh it read,
// with its render groups in the mesh panel; a mesh a run without the window saved measures the
// areas it measures when opened by Mesh > Open.
#include "MeshWindowFixture.h"

#include "CCRenderGroupWidget.h"
#include "CCViewWidget.h"

#include "core/ProcessDefinition.h"
#include "data/Stack.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

// A strip moved along y, so that the meshes of two stacks lie apart in the picture.
Geometry movedStrip(int n, double s, double dy)
{
  Geometry g = strip(n, s);
  for(P3& p : g.pos)
    p[1] += dy;
  return g;
}

// Labels 1, 2, ... on the faces, so that every square is drawn and measured.
void labelFaces(Mesh& mesh, const Cells& c)
{
  for(std::size_t k = 0; k < c.faces.size(); ++k)
    mesh.indexAttr()[c.faces[k]].label = int(k) + 1;
}

class ViewMeshes : public MeshWindowFixture {
protected:
  QString file(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }
  Mesh& mesh(const QString& stack) { return *w->getImgData(stack)->mesh; }

  void runQuietly(const QString& process, const QStringList& values)
  {
    ASSERT_TRUE(w->launchProcess(process, values, Process::run_action, false)) << process.toStdString();
    ASSERT_TRUE(waitIdle()) << process.toStdString();
    ASSERT_TRUE(boxes.texts.isEmpty()) << process.toStdString() << ": " << boxes.texts.join("\n").toStdString();
  }

  // The pixels that differ from the background below and above the world line y = split, looking
  // down on the origin.
  std::pair<int, int> lit(double split)
  {
    QCoreApplication::processEvents();
    lookDown(*viewer);
    const QImage img = viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
    const int row = pixelOf(*viewer, 0, split, 0).y();
    std::pair<int, int> n{0, 0};
    // The colour bar at the right is left out.
    for(int y = 0; y < img.height(); ++y)
      for(int x = 0; x < img.width() * 3 / 4; ++x)
        if(!near(img.pixelColor(x, y), background, 10))
          ++(y > row ? n.first : n.second);
    return n;
  }

  // The render groups the mesh panel shows for the current mesh, and whether its Faces row is on.
  QStringList panelGroups(bool& facesOn)
  {
    QCoreApplication::processEvents();
    const CCViewWidget* panel = w->findChild<CCViewWidget*>();
    facesOn = false;
    if(!panel)
      return {};
    const CCRenderGroupWidget* faces = panel->renderGroups().value("Faces", nullptr);
    facesOn = faces && faces->rowEnabled();
    return panel->renderGroups().keys();
  }

  QTemporaryDir dir;
};

}

TEST_F(ViewMeshes, AViewDrawsEveryMeshItReadHoweverItIsOpened)
{
  // Two stacks, each with a labelled strip: Stack1's at the origin, Stack2's above it.
  ASSERT_NE(w->addImgData("Stack2"), nullptr);
  const std::pair<const char*, Geometry> strips[] = {{"Stack1", movedStrip(6, 3, 0)},
                                                     {"Stack2", movedStrip(4, 4, 12)}};
  for(const auto& [stack, g] : strips) {
    Mesh& m = mesh(stack);
    labelFaces(m, buildComplex(m, g));
    m.updateAll("Mesh", true);
  }
  data->surfaceShading = false;
  w->updateStateFromProcess(nullptr, true);
  for(const auto& [stack, g] : strips)
    mesh(stack).drawParms("Mesh").setGroupVisible("Faces", true);
  const std::pair<int, int> drawn = lit(6);
  ASSERT_GT(drawn.first, 1000);
  ASSERT_GT(drawn.second, 1000);
  runQuietly("Mesh/System/Save", {"Stack1", file("one.vltm"), "No"});
  runQuietly("Mesh/System/Save", {"Stack2", file("two.vltm"), "No"});
  runQuietly("Tools/System/Save View", {file("both.vltv")});

  // The same view with Stack2's mesh file gone.
  QFile in(file("both.vltv"));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray text = in.readAll();
  ASSERT_TRUE(text.contains("MeshFile: two.vltm")) << text.toStdString();
  text.replace("MeshFile: two.vltm", "MeshFile: gone.vltm");
  QFile out(file("half.vltv"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text);
  out.close();

  const auto fileOpen = [&](const QString& view) {
    boxes.fileAnswers = {{view, QString()}};
    VexolithTestAccess::ui(*w).actionFileOpen->trigger();
  };
  struct Case {
    const char* way;
    std::function<void()> open;
    bool both;  // whether Stack2's mesh is read
  };
  const Case cases[] = {
    {"at start", [&] { openWindow(); w->fileOpen(file("both.vltv")); }, true},
    {"File > Open over the running window", [&] { fileOpen(file("both.vltv")); }, true},
    {"File > Open of a view with a file that does not read", [&] { fileOpen(file("half.vltv")); }, false},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.way);
    boxes.texts.clear();
    c.open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitIdle());
    if(c.both)
      EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    else
      EXPECT_TRUE(boxes.texts.join("\n").contains("gone.vltm")) << boxes.texts.join("\n").toStdString();
    const std::pair<int, int> seen = lit(6);
    EXPECT_NEAR(seen.first, drawn.first, drawn.first / 20) << "Stack1's mesh";
    if(c.both) {
      EXPECT_NEAR(seen.second, drawn.second, drawn.second / 20) << "Stack2's mesh";
    }
    bool facesOn = false;
    const QStringList groups = panelGroups(facesOn);
    EXPECT_TRUE(facesOn) << groups.join(", ").toStdString();
    EXPECT_GT(groups.size(), 1) << groups.join(", ").toStdString();
  }
}

TEST_F(ViewMeshes, AMeshSavedWithoutTheWindowMeasuresInAViewAsAfterMeshOpen)
{
  // Saved as a run without the window saves it: positions and labels, but no normals, centres or
  // areas. Each square of the strip holds 9 µm².
  const Geometry g = movedStrip(6, 3, 0);
  {
    Mesh headless("Stack1");
    const Cells c = buildComplex(headless, g);
    labelFaces(headless, c);
    for(CCIndex v : c.vertices)
      headless.indexAttr()[v].nrml = P3();
    for(CCIndex f : c.faces) {
      headless.indexAttr()[f].pos = P3();
      headless.indexAttr()[f].nrml = P3();
    }
    QFile out(file("headless.vltm"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(headless.write(out, false)) << headless.lastError().toStdString();
  }
  const QString area = "Mesh/Heat Map/Measures 2D/Geometry/Area";
  const auto measured = [&] {
    boxes.texts.clear();
    runQuietly(area, processes[area].parms);
    std::vector<double> got;
    const AttrMap<int, double>& heat = mesh("Stack1").heatAttr<double>("Area", "Labels");
    for(std::size_t k = 1; k <= g.faces.size(); ++k)
      got.push_back(heat[int(k)]);
    return got;
  };

  runQuietly("Mesh/System/Open", {"Stack1", file("headless.vltm"), "No", "No"});
  const std::vector<double> opened = measured();
  for(double a : opened)
    EXPECT_NEAR(a, 9.0, 1e-9);
  runQuietly("Tools/System/Save View", {file("headless.vltv")});

  const std::pair<const char*, std::function<void()>> ways[] = {
    {"at start", [&] { openWindow(); w->fileOpen(file("headless.vltv")); }},
    // The heat map just made is not saved: the window asks, and the user opens the view anyway.
    {"File > Open over the running window",
     [&] {
       boxes.answer = QMessageBox::Yes;
       boxes.fileAnswers = {{file("headless.vltv"), QString()}};
       VexolithTestAccess::ui(*w).actionFileOpen->trigger();
     }},
  };
  for(const auto& [way, open] : ways) {
    SCOPED_TRACE(way);
    open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(boxes.titles.join("\n").contains("Error")) << boxes.texts.join("\n").toStdString();
    EXPECT_EQ(measured(), opened);
  }
}

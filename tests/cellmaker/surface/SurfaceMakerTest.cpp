// The surface maker on the default contours with the editors of the registry: building, moving on
// drags and rebuilding on release, the double click on the cross-section, the Alt flag, the
// refusals and writing both contours at the end.

#include "SurfaceTestUtil.h"

#include "CellMakerTestUtil.h"

#include "ContourSurfaceGeometry.hpp"
#include "SurfaceMaker.hpp"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

using namespace vlt;
using namespace vlt::test;

namespace {

class SurfaceMakerRun : public ::testing::Test {
protected:
  // Fresh editors for every test: the registry keeps one instance of each class.
  void SetUp() override { reloadAll(); }
  void TearDown() override { reloadAll(); }
  static void reloadAll()
  {
    for(const auto& f : Registration::factories)
      f->reload();
  }

  // The bands map of a surface holds one entry per sample of every ring.
  static std::size_t samples(ContourSurfaceGeometry& g, int rings)
  {
    std::size_t n = 0;
    for(int i = 0; i <= rings; ++i)
      n += std::size_t(g.resAt(i) + 1);
    return n;
  }

  CameraWorld world;
};

void send(SurfaceMaker& m, QEvent::Type type, const QPoint& at, Qt::MouseButton b = Qt::LeftButton)
{
  QMouseEvent e = mouse(type, at, b);
  if(type == QEvent::MouseButtonPress)
    m.mousePressEvent(&e, nullptr);
  else if(type == QEvent::MouseMove)
    m.mouseMoveEvent(&e, nullptr);
  else if(type == QEvent::MouseButtonRelease)
    m.mouseReleaseEvent(&e, nullptr);
  else
    m.mouseDoubleClickEvent(&e, nullptr);
}

// The Alt key as the window system reports it to a window.
void altKey(bool down)
{
  static QWindow window;
  if(down)
    QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier);
  else
    QTest::keyRelease(&window, Qt::Key_Alt, Qt::NoModifier);
  QCoreApplication::processEvents();
}

} // namespace

TEST_F(SurfaceMakerRun, BuildsMovesOnDragsAndRebuildsOnRelease)
{
  MakeContourFiles(world.setup).run();
  SurfaceMaker maker(world.setup);
  maker.setParm("Resolution", "40");
  ASSERT_TRUE(maker.initialize(nullptr));
  ContourEditXY* xy = nullptr;
  ContourEditYZ* yz = nullptr;
  ASSERT_TRUE(maker.getProcess("Tools/Cell Maker/Surface Maker/XY Contour Edit", xy));
  ASSERT_TRUE(maker.getProcess("Tools/Cell Maker/Surface Maker/YZ Contour Edit", yz));
  EXPECT_TRUE(xy->active);
  EXPECT_FALSE(yz->active);
  EXPECT_EQ(world.mesh.ccStructure("XY Contour Curve").cellsOfDimension(0).size(), 41u);
  EXPECT_EQ(world.mesh.ccName(), "Contour Surface");
  for(const qglviewer::MouseGrabber* g : {static_cast<qglviewer::MouseGrabber*>(&maker),
                                           static_cast<qglviewer::MouseGrabber*>(xy),
                                           static_cast<qglviewer::MouseGrabber*>(yz)})
    EXPECT_TRUE(qglviewer::MouseGrabber::MouseGrabberPool().contains(const_cast<qglviewer::MouseGrabber*>(g)));

  ContourSurfaceGeometry& g = *maker.geometry();
  const CCStructure& cs = world.mesh.ccStructure("Contour Surface");
  auto& bands = ContourSurfaceGeometry::bandsMap(world.mesh, "Contour Surface");
  const std::size_t built = bands.size();
  EXPECT_EQ(built, samples(g, 40));
  // Top closed, bottom open: a face on the ring u = 1, none on u = 0.
  bool top = false, bottom = false;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const auto corners = cs.incidentCells(f, 0);
    bool allTop = true, allBottom = true;
    for(CCIndex v : corners) {
      allTop = allTop && world.mesh.indexAttr()[v].pos.x() == 1065;
      allBottom = allBottom && world.mesh.indexAttr()[v].pos.x() == 0;
    }
    top = top || allTop;
    bottom = bottom || allBottom;
  }
  EXPECT_TRUE(top);
  EXPECT_FALSE(bottom);

  // Moving without a pick changes nothing; a pick on the profile and a drag move the vertices
  // only; the release rebuilds with the new ring sizes.
  const std::vector<P3> before = positions(world.mesh, "Contour Surface");
  send(maker, QEvent::MouseMove, QPoint(400, 300));
  EXPECT_EQ(positions(world.mesh, "Contour Surface"), before);
  xy->active = false;
  yz->active = true;
  const P3 picked = xy->contour().getControlPoints()[5];
  send(maker, QEvent::MouseButtonPress, world.pixel(picked));
  EXPECT_TRUE(xy->active);
  EXPECT_FALSE(yz->active);
  send(maker, QEvent::MouseMove, world.pixel(picked) + QPoint(0, -80));
  EXPECT_EQ(cs.cellsOfDimension(0).size(), before.size());
  EXPECT_NE(positions(world.mesh, "Contour Surface"), before);
  EXPECT_EQ(bands.size(), built);
  EXPECT_NE(samples(g, 40), built);
  send(maker, QEvent::MouseButtonRelease, world.pixel(picked) + QPoint(0, -80));
  EXPECT_EQ(bands.size(), samples(g, 40));
  EXPECT_GT(bands.size(), built);

  // A pick on the cross-section makes it the active one.
  send(maker, QEvent::MouseButtonPress, world.pixel(P3(0, -170, -10)));
  EXPECT_TRUE(yz->active);
  EXPECT_FALSE(xy->active);
  send(maker, QEvent::MouseButtonRelease, QPoint());

  // The double click toggles the cross-section whatever its active flag, and keeps the flag.
  yz->active = false;
  send(maker, QEvent::MouseButtonDblClick, QPoint(10, 10));
  EXPECT_FALSE(yz->contour().closed());
  EXPECT_FALSE(yz->active);
  send(maker, QEvent::MouseButtonDblClick, QPoint(10, 10));
  EXPECT_TRUE(yz->contour().closed());

  // The mouse is taken only while Alt was held at the last step.
  maker.checkIfGrabsMouse(0, 0, nullptr);
  EXPECT_FALSE(maker.grabsMouse());
  altKey(true);
  ASSERT_TRUE(maker.step());
  maker.checkIfGrabsMouse(0, 0, nullptr);
  EXPECT_TRUE(maker.grabsMouse());
  EXPECT_FALSE(xy->altHeld());  // a driven editor never grabs on its own
  altKey(false);
  ASSERT_TRUE(maker.step());
  maker.checkIfGrabsMouse(0, 0, nullptr);
  EXPECT_FALSE(maker.grabsMouse());

  // Stopping writes both contours, edited or not, and leaves the pool.
  ASSERT_TRUE(QFile::remove("yzcon.con"));
  ASSERT_TRUE(maker.finalize(nullptr));
  Contour back;
  ASSERT_TRUE(back.readFromFile("xycon.con"));
  EXPECT_EQ(back.getControlPoints(), xy->contour().getControlPoints());
  ASSERT_TRUE(back.readFromFile("yzcon.con"));
  EXPECT_EQ(back.getControlPoints(), yz->contour().getControlPoints());
  EXPECT_FALSE(qglviewer::MouseGrabber::MouseGrabberPool().contains(&maker));
  EXPECT_FALSE(qglviewer::MouseGrabber::MouseGrabberPool().contains(xy));
}

TEST_F(SurfaceMakerRun, ASurfaceThatCannotBeBuiltMakesNoComplex)
{
  MakeContourFiles(world.setup).run();
  // A profile that returns to its start, closed at both ends: its two end rings are one.
  writeContour("xycon.con", {P3(0, 200, 0), P3(1000, 200, 0), P3(1000, 400, 0), P3(0, 400, 0), P3(0, 200, 0)},
               false);
  SurfaceMaker maker(world.setup);
  maker.setParm("Bottom", "Yes");
  const QString text = thrown([&] { maker.initialize(nullptr); });
  EXPECT_TRUE(text.startsWith(maker.name() + "::initialize The surface could not be built: ")) << text.toStdString();
  EXPECT_EQ(maker.geometry(), nullptr);
  EXPECT_FALSE(world.mesh.exists("Contour Surface"));
  EXPECT_NE(world.mesh.ccName(), "Contour Surface");
}

TEST_F(SurfaceMakerRun, Refusals)
{
  MakeContourFiles(world.setup).run();
  SurfaceMaker maker(world.setup);
  const struct {
    const char* parm;
    const char* value;
    const char* message;
  } cases[] = {
    {"XY Editor", "Tools/Cell Maker/Surface Maker/YZ Contour Edit", "Cannot make XY Editor Process"},
    {"XY Editor", "Tools/Cell Maker/Surface Maker/Nothing", "Cannot make XY Editor Process"},
    {"YZ Editor", "Tools/Cell Maker/Surface Maker/Contour Edit", "Cannot make YZ Editor Process"},
    {"Resolution", "0", "Resolution must be a positive integer: 0"},
    {"Scaling", "0", "Scaling must be a non-zero integer: 0"},
    {"Scaling", "2.5", "Parameter 'Scaling' must be a whole number, got '2.5'"},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.value);
    SurfaceMaker m(world.setup);
    m.setParm(c.parm, c.value);
    EXPECT_EQ(thrown([&] { m.initialize(nullptr); }), c.message);
    EXPECT_EQ(m.geometry(), nullptr);
  }
  ASSERT_TRUE(QFile::remove("yzcon.con"));
  EXPECT_EQ(thrown([&] { maker.initialize(nullptr); }), "Cannot open YZ file");
  ASSERT_TRUE(QFile::remove("xycon.con"));
  EXPECT_EQ(thrown([&] { maker.initialize(nullptr); }), "Cannot open XY file");
  world.setup.processData()->meshes.clear();
  EXPECT_EQ(thrown([&] { maker.initialize(nullptr); }), "No mesh selected");
}

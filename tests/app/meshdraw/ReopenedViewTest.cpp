// The picture, the Faces row of the cell-complex panel and the colour bar agree: a view saved with
// a model's signal on its mesh opens again as it was saved, however it is opened; a signal picked
// in the mesh panel's selector is shown at once; a mesh saved where nothing was drawn opens with
// its current signal on its faces.
#include "ModelWindowFixture.h"

#include "CCRenderGroupWidget.h"
#include "CCViewWidget.h"
#include "MeshWidget.h"

#include "data/CalcBounds.h"
#include "data/ColorMapLookup.h"
#include "data/Store.h"
#include "io/Image3D.h"
#include "io/TiffFile.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <functional>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

// What the window shows of the current stack's mesh.
struct Shown {
  QString row;    // the choice of the panel's Faces row; empty while the row is off
  QString faces;  // the Faces choice of the current complex
  QColor left, right;  // the first and the last square of the strip
  Vector<2, double> bar;
  QString label;
  QColor foot, head;  // of the colour bar
};

// The number, from 1, of the square of triangleStrip(6, 3) that holds a face.
double squareOf(Mesh& mesh, CCIndex face) { return std::floor((mesh.indexAttr()[face].pos[0] + 9) / 3) + 1; }

void expectSame(const Shown& got, const Shown& want)
{
  EXPECT_EQ(got.row, want.row);
  EXPECT_EQ(got.faces, want.faces);
  EXPECT_TRUE(near(got.left, want.left, 6)) << name(got.left) << " " << name(want.left);
  EXPECT_TRUE(near(got.right, want.right, 6)) << name(got.right) << " " << name(want.right);
  EXPECT_EQ(got.bar, want.bar);
  EXPECT_EQ(got.label, want.label);
  EXPECT_TRUE(near(got.foot, want.foot, 6)) << name(got.foot) << " " << name(want.foot);
  EXPECT_TRUE(near(got.head, want.head, 6)) << name(got.head) << " " << name(want.head);
}

class ReopenedView : public ModelWindow {
protected:
  QString file(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }
  Mesh& mesh() { return *w->getImgData("Stack1")->mesh; }

  // Runs a process without its dialogs, as the command line does.
  void runQuietly(const QString& process, const QStringList& values)
  {
    ASSERT_TRUE(w->launchProcess(process, values, Process::run_action, false)) << process.toStdString();
    ASSERT_TRUE(waitIdle()) << process.toStdString();
    ASSERT_TRUE(boxes.texts.isEmpty()) << process.toStdString() << ": " << boxes.texts.join("\n").toStdString();
  }

  // The window as the user sees it, looking down on the strip.
  Shown shown(const Geometry& g)
  {
    QCoreApplication::processEvents();
    Shown s;
    const CCViewWidget* panel = w->findChild<CCViewWidget*>();
    const CCRenderGroupWidget* row = panel ? panel->renderGroups().value("Faces", nullptr) : nullptr;
    if(row && row->rowEnabled() && row->ui.visibleName->isChecked())
      s.row = row->currentChoice();
    Mesh& m = mesh();
    s.faces = m.drawParms(m.ccName()).currentRenderChoice("Faces");
    lookDown(*viewer);
    ImgData::colorBar.setBounds(0, 0);
    ImgData::colorBar.label.clear();
    const QImage img = viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
    s.left = img.pixelColor(squarePixel(*viewer, g, 0));
    s.right = img.pixelColor(squarePixel(*viewer, g, g.faces.size() / 2 - 1));
    s.bar = Vector<2, double>(ImgData::colorBar.vmin, ImgData::colorBar.vmax);
    s.label = ImgData::colorBar.label;
    const ColorBarBox box = colorBarBox(*viewer);
    s.foot = img.pixelColor(box.foot);
    s.head = img.pixelColor(box.head);
    return s;
  }

  QTemporaryDir dir;
};

}

TEST_F(ReopenedView, AViewOpensAsItWasSavedHoweverItIsOpened)
{
  // A stack (hidden, so that the mesh shows) and the strip with the model's signal on its faces.
  HostVector<ushort> voxels(8 * 8 * 4, ushort(0));
  ASSERT_TRUE(saveTIFFImage(file("stack.tif"), Image3D(voxels, {8u, 8u, 4u}, {1.0f, 1.0f, 1.0f})));
  w->autoOpen(file("stack.tif"), "Stack1");
  ASSERT_TRUE(waitIdle());
  data->stack->getStore(Stack::MainStore, 0)->hide();
  const Geometry g = triangleStrip(6, 3);
  elementStrip(g);
  ASSERT_FALSE(HasFailure());
  solve("0.04");
  const Shown saved = shown(g);
  ASSERT_EQ(saved.row, "Morphogen");
  ASSERT_EQ(saved.bar, mesh().signalBounds("Morphogen"));
  ASSERT_TRUE(saved.label.startsWith("Morphogen")) << saved.label.toStdString();
  ASSERT_FALSE(near(saved.left, saved.right, 40));
  runQuietly("Mesh/System/Save", {"Stack1", file("strip.vltm"), "No"});
  runQuietly("Tools/System/Save View", {file("strip.vltv")});

  const QString view = file("strip.vltv");
  const std::pair<const char*, std::function<void()>> ways[] = {
    {"File > Open",
     [&] {
       boxes.fileAnswers = {{view, QString()}};
       VexolithTestAccess::ui(*w).actionFileOpen->trigger();
     }},
    {"command line", [&] { w->fileOpen(view); }},
    {"dropped on the window",
     [&] {
       QMimeData mime;
       mime.setUrls({QUrl::fromLocalFile(view)});
       QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
       QCoreApplication::sendEvent(w.get(), &enter);
       ASSERT_TRUE(enter.isAccepted());
       QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
       QCoreApplication::sendEvent(w.get(), &drop);
     }},
  };
  for(const auto& [way, open] : ways) {
    SCOPED_TRACE(way);
    openWindow();
    ASSERT_FALSE(HasFatalFailure());
    open();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    ASSERT_NE(w->getImgData("Stack1"), nullptr);
    EXPECT_EQ(mesh().signal(), "Morphogen");
    expectSame(shown(g), saved);
  }
}

TEST_F(ReopenedView, ASignalPickedInTheSelectorIsShownAtOnce)
{
  const Geometry g = triangleStrip(6, 3);
  const Cells c = elementStrip(g);
  ASSERT_FALSE(HasFailure());
  solve("0.04");
  const Shown morphogen = shown(g);
  ASSERT_EQ(morphogen.row, "Morphogen");

  // A second signal on the faces, rising to the right.
  Mesh& m = mesh();
  AttrMap<CCIndex, double>& other = m.signalAttr<double>("Other");
  for(CCIndex f : c.faces)
    other[f] = squareOf(m, f);
  m.setSignalBounds(calcBounds(other), "Other");
  w->updateStateFromProcess(nullptr, true);
  QComboBox* selector = w->findChild<MeshWidget*>()->ui.signal;
  ASSERT_GE(selector->findText("Other"), 0);

  selector->setCurrentText("Other");
  const Shown picked = shown(g);
  EXPECT_EQ(picked.row, "Other");
  EXPECT_EQ(picked.faces, "Other");
  EXPECT_EQ(picked.bar, m.signalBounds("Other"));
  EXPECT_TRUE(picked.label.startsWith("Other")) << picked.label.toStdString();
  const ColorMap& map = m.signalColorMap("Other");
  const Vector<2, double> ends = m.signalBounds("Other");
  EXPECT_TRUE(near(picked.left, getColorImpl(map, 0, 1, &ends[0]), 20)) << name(picked.left);
  EXPECT_TRUE(near(picked.right, getColorImpl(map, 0, 1, &ends[1]), 20)) << name(picked.right);

  selector->setCurrentText("Morphogen");
  expectSame(shown(g), morphogen);
}

TEST_F(ReopenedView, AMeshSavedWhereNothingWasDrawnOpensWithItsSignalOnItsFaces)
{
  // Made and saved as a run without the window does: no group was ever drawn.
  const Geometry g = triangleStrip(6, 3);
  {
    Mesh headless("Stack1");
    const Cells c = buildComplex(headless, g);
    AttrMap<CCIndex, double>& height = headless.signalAttr<double>("Height");
    for(CCIndex f : c.faces)
      height[f] = squareOf(headless, f);
    headless.setSignal("Height");
    headless.setSignalBounds(calcBounds(height), "Height");
    ASSERT_TRUE(headless.drawParms("Mesh").groupList().isEmpty());
    QFile out(file("headless.vltm"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(headless.write(out, false)) << headless.lastError().toStdString();
  }

  data->surfaceShading = false;
  w->autoOpen(file("headless.vltm"), "Stack1");
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  const Shown s = shown(g);
  EXPECT_EQ(s.row, "Height");
  EXPECT_EQ(s.faces, "Height");
  const Vector<2, double> bounds = mesh().signalBounds("Height");
  EXPECT_EQ(s.bar, bounds);
  EXPECT_TRUE(s.label.startsWith("Height")) << s.label.toStdString();
  const ColorMap& map = mesh().signalColorMap("Height");
  EXPECT_EQ(bounds, (Vector<2, double>(1, 6)));
  EXPECT_TRUE(near(s.left, getColorImpl(map, 0, 1, &bounds[0]), 20)) << name(s.left);
  EXPECT_TRUE(near(s.right, getColorImpl(map, 0, 1, &bounds[1]), 20)) << name(s.right);
}

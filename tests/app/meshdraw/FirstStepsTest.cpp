// The README's first steps through the main window, with the values it gives: the sample stack
// opened, a surface made and its signal projected, the morphogen model run on it, the view saved
// and opened again.
#include "../tools/ToolWindowFixture.h"
#include "CCRenderGroupWidget.h"
#include "CCViewWidget.h"
#include "ImgDataWidget.h"
#include "DialogDriver.h"
#include "PythonOracle.h"
#include "Readme.h"

#include "core/ProcessDefinition.h"

#include <QJsonObject>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

// How long a run of the README may take before it is taken for hung: far beyond what the busiest
// machine needs (the model run takes some two minutes at a load of 75).
constexpr int hung = 20 * 60 * 1000;

// A number the README tells the reader to type, found by the words before it.
QString readmeNumber(const QString& before) { return test::readmeValue(before + " ([0-9]+(?:\\.[0-9]+)?)"); }

class FirstSteps : public ToolWindowFixture {
protected:
  FirstSteps() { libraries = QStringList{VLT_PROCESS_DIR "/libfemmodel.so"}; }

  // Runs the process with its stored values, as pressing Run in the Process tab does.
  void run(const QString& process)
  {
    const ProcessDefinition* def = getProcessDefinition(process);
    ASSERT_NE(def, nullptr) << process.toStdString();
    ASSERT_TRUE(w->launchProcess(process, def->parms, Process::run_action, true)) << process.toStdString();
    ASSERT_TRUE(waitIdle(hung)) << process.toStdString();
    ASSERT_TRUE(boxes.texts.isEmpty()) << process.toStdString() << ": " << boxes.texts.join("\n").toStdString();
  }
  // A value typed into the Process tab's table.
  void set(const QString& process, const QString& parm, const QString& value)
  {
    ProcessDefinition* def = getProcessDefinition(process);
    ASSERT_NE(def, nullptr) << process.toStdString();
    ASSERT_TRUE(def->parmNames.contains(parm)) << parm.toStdString();
    ASSERT_FALSE(value.isEmpty()) << parm.toStdString();
    def->parms[def->parmNames.indexOf(parm)] = value;
  }
  QString path(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }

  QTemporaryDir dir;
};

}

TEST_F(FirstSteps, TheSampleStackToASavedViewWithAModelRun)
{
  const test::OracleResult made = test::runPython("scripts/make-sample-stack", {path("sample/dome.tif")});
  VLT_PYTHON_OR_SKIP(made);
  Ui_MainWindow& ui = VexolithTestAccess::ui(*w);

  // 1. File > Open of the sample.
  boxes.fileAnswers = {{path("sample/dome.tif"), QString()}};
  ui.actionFileOpen->trigger();
  ASSERT_TRUE(waitIdle(hung));
  boxes.titles.clear();
  ASSERT_EQ(data->stack->size(), (Vector<3, unsigned>(128u, 128u, 72u)));

  // 2. A surface fine enough to draw a wall, and the signal of the outer 3 µm projected on it: the
  // faces over the sample's cell walls are brighter than those inside its cells.
  set("Mesh/Creation/Marching Cubes Surface", "Cube Size", readmeNumber("set \"Cube Size\" to"));
  run("Mesh/Creation/Marching Cubes Surface");
  Mesh& mesh = *data->mesh;
  ASSERT_EQ(mesh.ccNames().size(), 1);
  const QString cc = mesh.ccNames().front();
  const CCStructure& cs = mesh.ccStructure(cc);
  ASSERT_GT(cs.cellsOfDimension(2).size(), 500u);
  set("Mesh/Signal/Project Signal", "Min Dist", readmeNumber("set \"Min Dist\" to"));
  set("Mesh/Signal/Project Signal", "Max Dist", readmeNumber("\"Max Dist\" to"));
  run("Mesh/Signal/Project Signal");
  const auto& signal = mesh.signalAttr<double>("Signal");
  QByteArray faceLines;
  double edges = 0;
  std::size_t edgeCount = 0;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    Vector<3, double> centre(0, 0, 0);
    const auto corners = cs.incidentCells(f, 0);
    for(CCIndex v : corners)
      centre += mesh.indexAttr()[v].pos;
    centre /= double(corners.size());
    const Vector<3, double> voxel = data->stack->worldToImage<double>(centre);
    const Vector<3, double>& normal = mesh.indexAttr()[f].nrml;
    faceLines += QString("%1 %2 %3 %4 %5 %6 %7\n")
               .arg(voxel[0]).arg(voxel[1]).arg(voxel[2])
               .arg(normal[0]).arg(normal[1]).arg(normal[2])
               .arg(signal[f])
               .toLatin1();
  }
  for(CCIndex e : cs.cellsOfDimension(1)) {
    const auto ends = cs.incidentCells(e, 0);
    edges += norm(mesh.indexAttr()[*ends.begin()].pos - mesh.indexAttr()[*ends.rbegin()].pos);
    ++edgeCount;
  }
  EXPECT_LT(edges / double(edgeCount), 3.0) << "the faces are finer than the sample's walls are wide";
  const test::OracleResult walls = test::runPython("tests/app/meshdraw/sample_walls.py", {}, faceLines);
  VLT_PYTHON_OR_SKIP(walls);
  const QJsonObject shown = walls.json();
  ASSERT_GT(shown["walls"].toInt(), 1000) << walls.out.toStdString();
  ASSERT_GT(shown["cells"].toInt(), 300) << walls.out.toStdString();
  EXPECT_GT(shown["brighter"].toDouble(), 0.93) << walls.out.toStdString();

  // 3. The model: elements on every face, the top of the dome held at 1, the solver to its steady
  // state, drawn on the surface.
  ui.actionSelectAll->trigger();
  ASSERT_TRUE(waitIdle(hung));
  run("Model/FEM Morphogen/Create Elements");
  ui.actionClearSelection->trigger();
  ASSERT_TRUE(waitIdle(hung));
  const std::vector<CCIndex> vertices = cs.cellsOfDimension(0);
  const auto height = [&](CCIndex v) { return mesh.indexAttr()[v].pos[2]; };
  const auto byHeight = [&](CCIndex a, CCIndex b) { return height(a) < height(b); };
  const CCIndex apex = *std::max_element(vertices.begin(), vertices.end(), byHeight);
  const CCIndex bottom = *std::min_element(vertices.begin(), vertices.end(), byHeight);
  const double top = height(apex);

  // Main > Vertices ticked, the dome turned on its side by a left drag up the view, and an Alt-drag
  // of "Rectangle Select Vertices" over its top.
  CCRenderGroupWidget* verticesRow = ui.imgDataWidget->ui.ccViewWidget->renderGroups().value("Vertices");
  ASSERT_NE(verticesRow, nullptr);
  ASSERT_FALSE(verticesRow->ui.visibleName->isChecked());
  verticesRow->ui.visibleName->click();
  ASSERT_TRUE(mesh.drawParms(cc).isGroupVisible("Vertices"));
  // Two drags up through the middle of the view, each turning the dome by 45 degrees about the
  // screen's horizontal axis.
  const int cx = viewer->width() / 2, cy = viewer->height() / 2, turn = int(0.383 * viewer->height());
  for(int k = 0; k < 2; ++k) {
    send(QEvent::MouseButtonPress, {cx, cy + turn}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseMove, {cx, cy - turn}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseMove, {cx, cy - turn}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);  // at rest: no spin
    send(QEvent::MouseButtonRelease, {cx, cy - turn}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  }
  ASSERT_LT(std::abs(viewer->QGLViewer::camera()->viewDirection().z), 0.05) << "the dome is seen from the side";
  ui.actionRectSelectVertices->trigger();
  ASSERT_EQ(viewer->guiAction, VexolithViewer::RectSelectVertices);
  const auto pixel = [&](CCIndex v, double down) {
    const Vector<3, double> p = mesh.indexAttr()[v].pos;
    const qglviewer::Vec world = data->stackFrame().inverseCoordinatesOf(qglviewer::Vec(p[0], p[1], p[2] - down));
    return pixelOf(*viewer, world.x, world.y, world.z);
  };
  const QPoint crown = pixel(apex, 0), shoulder = pixel(apex, 4);
  ASSERT_LT(crown.y(), shoulder.y()) << "the drag up leaves the dome's top pointing up, as the README says";
  // 60 µm either side of the crown, from above it down to 4 µm below.
  const int wide = 15 * (shoulder.y() - crown.y());
  drag({QPoint(crown.x() - wide, crown.y() - 20), QPoint(crown.x() + wide, shoulder.y())});
  std::size_t held = 0;
  for(CCIndex v : vertices)
    if(mesh.indexAttr()[v].selected) {
      ++held;
      EXPECT_GT(height(v), top - 5) << "only the top is held";
    }
  ASSERT_GT(held, 10u);
  statuses.clear();
  run("Model/FEM Morphogen/Set Dirichlet");
  const QString holds = QString("Model/FEM Morphogen/Set Dirichlet::run Dirichlet conditions set for %1 vertices");
  EXPECT_TRUE(statuses.contains(holds.arg(held))) << statuses.join("\n").toStdString();
  set("Model/FEM Morphogen/Diffusion Derivs", "Decay Constant", readmeNumber("set \"Decay Constant\" to"));
  const QString dt = readmeNumber("in \"Morphogen Solver\" set \"Dt\" and \"Step\" to");
  set("Model/FEM Morphogen/Morphogen Solver", "Dt", dt);
  set("Model/FEM Morphogen/Morphogen Solver", "Step", dt);
  run("Model/FEM Morphogen/Morphogen Solver");
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("Model/FEM Morphogen/Morphogen Solver: step"))
    << w->statusBar()->currentMessage().toStdString();
  ASSERT_EQ(mesh.signal(), "Morphogen");
  const auto& morphogen = mesh.signalAttr<double>("Morphogen");
  EXPECT_NEAR(morphogen[apex], 1.0, 1e-9);
  EXPECT_LT(morphogen[bottom], 0.5) << morphogen[bottom];

  // 4. File > Save As: the view, and the new mesh under the name it offers.
  const std::size_t faces = cs.cellsOfDimension(2).size();
  QString offered;
  test::answerFileDialog(path("sample/dome.vltv"), nullptr,
                         [&] { test::answerFileDialog(path("sample/dome.vltm"), &offered); });
  ui.actionFileSaveAs->trigger();
  ASSERT_TRUE(waitIdle(hung));
  EXPECT_EQ(offered, path("sample/dome.vltm"));
  ASSERT_TRUE(QFile::exists(path("sample/dome.vltm")));
  ASSERT_TRUE(QFile::exists(path("sample/dome.vltv")));

  // ... and opened again: the stack and the mesh with its signal come back.
  w->fileOpen(path("sample/dome.vltv"));
  ASSERT_TRUE(waitIdle(hung));
  ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  Mesh& reopened = *w->getImgData("Stack1")->mesh;
  EXPECT_EQ(w->getImgData("Stack1")->stack->size(), (Vector<3, unsigned>(128u, 128u, 72u)));
  ASSERT_EQ(reopened.ccNames(), QStringList{cc});
  EXPECT_EQ(reopened.ccStructure(cc).cellsOfDimension(2).size(), faces);
  EXPECT_TRUE(reopened.signalExists("Morphogen"));
}

// The sample script's options print its usage or are refused, and either way no file is written:
// a name that looks like an option is never taken for the output.
TEST(SampleStackScript, OptionsPrintTheUsageOrAreRefusedAndWriteNothing)
{
  QTemporaryDir dir;
  const struct {
    QStringList args;
    int code;
    bool onError;  // the text is on standard error
    const char* says;
  } cases[] = {
    {{"--help"}, 0, false, "usage: scripts/make-sample-stack [-h] [file]"},
    {{"-h"}, 0, false, "usage: scripts/make-sample-stack [-h] [file]"},
    {{"--size", "64"}, 2, true, "unrecognized arguments: --size"},
    {{"--", "-dome.tif"}, 2, true, "the file name '-dome.tif' starts with '-'"},
  };
  for(const auto& c : cases) {
    const test::OracleResult r = test::runPython("scripts/make-sample-stack", c.args, {}, 600000, dir.path());
    if(r.code == 77)
      GTEST_SKIP() << "python module missing: " << r.err.toStdString();
    const std::string args = c.args.join(" ").toStdString();
    EXPECT_EQ(r.code, c.code) << args << ": " << r.err.toStdString();
    EXPECT_TRUE((c.onError ? r.err : r.out).contains(c.says))
      << args << ": " << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
      << args;
  }
}


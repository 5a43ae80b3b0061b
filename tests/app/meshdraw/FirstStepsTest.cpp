// The README's first steps through the main window: the sample stack opened, a surface made and
// its signal projected, the morphogen model run on it, the view saved and opened again.
#include "MeshWindowFixture.h"
#include "DialogDriver.h"
#include "PythonOracle.h"

#include "core/ProcessDefinition.h"

#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

class FirstSteps : public MeshWindowFixture {
protected:
  FirstSteps() { libraries = QStringList{VLT_PROCESS_DIR "/libfemmodel.so"}; }

  // Runs the process with its stored values, as pressing Run in the Process tab does.
  void run(const QString& process)
  {
    const ProcessDefinition* def = getProcessDefinition(process);
    ASSERT_NE(def, nullptr) << process.toStdString();
    ASSERT_TRUE(w->launchProcess(process, def->parms, Process::run_action, true)) << process.toStdString();
    ASSERT_TRUE(waitIdle(120000)) << process.toStdString();
    ASSERT_TRUE(boxes.texts.isEmpty()) << process.toStdString() << ": " << boxes.texts.join("\n").toStdString();
  }
  // A value typed into the Process tab's table.
  void set(const QString& process, const QString& parm, const QString& value)
  {
    ProcessDefinition* def = getProcessDefinition(process);
    ASSERT_NE(def, nullptr) << process.toStdString();
    ASSERT_TRUE(def->parmNames.contains(parm)) << parm.toStdString();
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
  ASSERT_TRUE(waitIdle());
  boxes.titles.clear();
  ASSERT_EQ(data->stack->size(), (Vector<3, unsigned>(128u, 128u, 72u)));

  // 2. A surface with its defaults, and the signal projected on it: the cell walls are brighter
  // than the cells.
  run("Mesh/Creation/Marching Cubes Surface");
  Mesh& mesh = *data->mesh;
  ASSERT_EQ(mesh.ccNames().size(), 1);
  const QString cc = mesh.ccNames().front();
  const CCStructure& cs = mesh.ccStructure(cc);
  ASSERT_GT(cs.cellsOfDimension(2).size(), 500u);
  run("Mesh/Signal/Project Signal");
  const Vector<2, double> projected = mesh.signalBounds("Signal");
  EXPECT_GT(projected[1], 1.5 * projected[0]) << projected[0] << " " << projected[1];

  // 3. The model: elements on every face, the top of the dome held at 1, the solver to its steady
  // state, drawn on the surface.
  ui.actionSelectAll->trigger();
  ASSERT_TRUE(waitIdle());
  run("Model/FEM Morphogen/Create Elements");
  ui.actionClearSelection->trigger();
  ASSERT_TRUE(waitIdle());
  const std::vector<CCIndex> vertices = cs.cellsOfDimension(0);
  const auto height = [&](CCIndex v) { return mesh.indexAttr()[v].pos[2]; };
  const double top = height(*std::max_element(vertices.begin(), vertices.end(),
                                              [&](CCIndex a, CCIndex b) { return height(a) < height(b); }));
  std::size_t held = 0;
  for(CCIndex v : vertices)
    if(height(v) > top - 4)
      mesh.indexAttr()[v].selected = true, ++held;
  ASSERT_GT(held, 0u);
  run("Model/FEM Morphogen/Set Dirichlet");
  set("Model/FEM Morphogen/Diffusion Derivs", "Decay Constant", "0.01");
  set("Model/FEM Morphogen/Morphogen Solver", "Dt", "10");
  set("Model/FEM Morphogen/Morphogen Solver", "Step", "10");
  run("Model/FEM Morphogen/Morphogen Solver");
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("Model/FEM Morphogen/Morphogen Solver: step"))
    << w->statusBar()->currentMessage().toStdString();
  ASSERT_EQ(mesh.signal(), "Morphogen");
  const auto& morphogen = mesh.signalAttr<double>("Morphogen");
  const CCIndex bottom = *std::min_element(vertices.begin(), vertices.end(),
                                           [&](CCIndex a, CCIndex b) { return height(a) < height(b); });
  EXPECT_NEAR(morphogen[*std::max_element(vertices.begin(), vertices.end(),
                                          [&](CCIndex a, CCIndex b) { return height(a) < height(b); })],
              1.0, 1e-9);
  EXPECT_LT(morphogen[bottom], 1.0);

  // 4. File > Save As: the view, and the new mesh under the name it offers.
  const std::size_t faces = cs.cellsOfDimension(2).size();
  QString offered;
  test::answerFileDialog(path("sample/dome.vltv"), nullptr,
                         [&] { test::answerFileDialog(path("sample/dome.vltm"), &offered); });
  ui.actionFileSaveAs->trigger();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(offered, path("sample/dome.vltm"));
  ASSERT_TRUE(QFile::exists(path("sample/dome.vltm")));
  ASSERT_TRUE(QFile::exists(path("sample/dome.vltv")));

  // ... and opened again: the stack and the mesh with its signal come back.
  w->fileOpen(path("sample/dome.vltv"));
  ASSERT_TRUE(waitIdle(120000));
  ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  Mesh& reopened = *w->getImgData("Stack1")->mesh;
  EXPECT_EQ(w->getImgData("Stack1")->stack->size(), (Vector<3, unsigned>(128u, 128u, 72u)));
  ASSERT_EQ(reopened.ccNames(), QStringList{cc});
  EXPECT_EQ(reopened.ccStructure(cc).cellsOfDimension(2).size(), faces);
  EXPECT_TRUE(reopened.signalExists("Morphogen"));
}

// A view saved with its mesh and stack in a folder of their own comes back whatever folder the
// program is started in, through the command line and the program's own processes; a view file
// that does not exist is never reported as loaded.

#include "../window/WindowTestSupport.h"

#include "CommandLine.h"
#include "MeshProcessSystem.hpp"
#include "StackProcessSystem.hpp"
#include "TextFile.h"

#include "base/Environment.h"
#include "core/ProcessDefinition.h"
#include "core/ProcessThread.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QElapsedTimer>
#include <QStatusBar>

#include <map>

using namespace vlt;

namespace {

class ViewData : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    ASSERT_TRUE(root.isValid());
    before = QDir::currentPath();
    project = root.filePath("project");
    elsewhere = root.filePath("elsewhere/deeper");
    ASSERT_TRUE(QDir().mkpath(project + "/data"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
  }
  void TearDown() override
  {
    startIn(before);
    WindowTest::TearDown();
  }

  // The program starts in the folder: it is the process's folder and the layer's current path.
  static void startIn(const QString& folder)
  {
    QDir::setCurrent(folder);
    setCurrentPath(folder);
  }

  // Runs a process with its stored values, some replaced by parameter name.
  static bool runProcess(Vexolith& w, const QString& name, const std::map<QString, QString>& replaced)
  {
    const ProcessDefinition* def = getProcessDefinition(name);
    if(!def)
      return false;
    QStringList values = def->parms;
    for(const auto& r : replaced)
      values[def->parmNames.indexOf(r.first)] = r.second;
    return w.launchProcess(name, values, Process::run_action, false) && waitIdle(w);
  }

  // The program as started with one file argument: the command line read, then the view opened.
  std::unique_ptr<Vexolith> openFromCommandLine(const QString& argument, QString& stderrText)
  {
    std::unique_ptr<Vexolith> w = makeWindow();
    ErrCapture err;
    const CommandLine cl = parseCommandLine(QStringList{"Vexolith", argument});
    w->fileOpen(cl.fileName);
    EXPECT_TRUE(waitIdle(*w));
    stderrText = err.text();
    return w;
  }

  static QString statusLine(Vexolith& w)
  {
    QCoreApplication::processEvents();
    return w.statusBar()->currentMessage();
  }

  QTemporaryDir root;
  QString before, project, elsewhere;
};

}

TEST_F(ViewData, ASavedViewComesBackFromEveryStartingFolder)
{
  // Data a user opens and then saves beside the view in project/data, started in project.
  startIn(project);
  SetupProcess host;
  Stack source("S");
  source.setSize(Vector<3, unsigned>(9u, 7u, 5u));
  HostVector<ushort>& voxels = source.getStore("Main")->data();
  for(std::size_t i = 0; i < voxels.size(); ++i)
    voxels[i] = ushort(i * 131 % 4099);
  ASSERT_TRUE(StackSave(host).run(source, *source.getStore("Main"), root.filePath("source.vlts"), 1));
  {
    std::unique_ptr<Vexolith> w = makeWindow();
    w->autoOpen(root.filePath("source.vlts"), "Stack1");
    ASSERT_TRUE(waitIdle(*w));
    w->autoOpen(VLT_FIXTURE_DIR "/meshes/triangle.ply", "Stack1");
    ASSERT_TRUE(waitIdle(*w));
    ASSERT_TRUE(runProcess(*w, "Stack/System/Save",
                           {{"Stack", "Stack1"}, {"Store", "Main"}, {"File Name", "data/cells.vlts"}, {"Compression", "1"}}));
    ASSERT_TRUE(runProcess(*w, "Mesh/System/Save", {{"Stack", "Stack1"}, {"File Name", "data/surf.vltm"}}));
    w->saveView("data/view.vltv");
    ASSERT_TRUE(waitIdle(*w));
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  }
  const QString view = QString::fromUtf8(test::readFile(project + "/data/view.vltv"));
  EXPECT_TRUE(view.contains("\nMeshFile: surf.vltm\n")) << view.toStdString();
  EXPECT_TRUE(view.contains("\nStoreFile: cells.vlts\n")) << view.toStdString();
  const QByteArray mesh = test::readFile(project + "/data/surf.vltm");
  ASSERT_NE(mesh, QByteArray("missing"));
  // A view written before names its files relative to the folder the program ran in.
  QString older = view;
  older.replace("surf.vltm", "data/surf.vltm").replace("cells.vlts", "data/cells.vlts");
  test::writeFile(project + "/data/older.vltv", older.toUtf8());

  struct Case {
    QString folder, argument;
  };
  const Case cases[] = {
    {project, "data/view.vltv"},
    {project + "/data", "view.vltv"},
    {elsewhere, QDir(elsewhere).relativeFilePath(project + "/data/view.vltv")},
    {project, "data/older.vltv"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE((c.folder + ": Vexolith " + c.argument).toStdString());
    startIn(c.folder);
    boxes.texts.clear();
    QString log;
    std::unique_ptr<Vexolith> w = openFromCommandLine(c.argument, log);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    EXPECT_FALSE(log.contains("Cannot open")) << log.toStdString();
    EXPECT_TRUE(statusLine(*w).startsWith("Loaded view file: ")) << statusLine(*w).toStdString();
    SetupProcess* setup = VexolithTestAccess::setup(*w);
    Stack* stack = setup->getStack("Stack1", 0);
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->getStore("Main", 0)->data() == voxels);
    Mesh* back = setup->getMesh("Stack1", 0);
    ASSERT_NE(back, nullptr);
    ASSERT_FALSE(back->ccStructures().empty());
    MeshSave again(*setup);
    ASSERT_TRUE(again.run(*back, root.filePath("again.vltm"), false));
    EXPECT_TRUE(test::readFile(root.filePath("again.vltm")) == mesh);
  }
}

TEST_F(ViewData, AMissingViewIsNeverReportedAsLoaded)
{
  for(const QString& folder : {project, elsewhere}) {
    SCOPED_TRACE(folder.toStdString());
    startIn(folder);
    QString log;
    std::unique_ptr<Vexolith> w = openFromCommandLine("nosuch.vltv", log);
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("nosuch.vltv")));
    EXPECT_FALSE(log.contains("Loaded view file")) << log.toStdString();
    EXPECT_EQ(statusLine(*w), QString("No view file %1: started a new view of that name.")
                                .arg(QDir(folder).filePath("nosuch.vltv")));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  }
}

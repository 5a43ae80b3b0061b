// A view saved with its mesh and stack in a folder of their own comes back whatever folder the
// program is started in, through the command line and the program's own processes; a view file
// that does not exist is never reported as loaded. Saves write the files the view names, wherever
// the program started; a view's file that is missing or does not read is listed and kept in the
// view by later saves.

#include "../window/WindowTestSupport.h"

#include "CommandLine.h"
#include "DialogDriver.h"
#include "MeshProcessSystem.hpp"
#include "MeshProcessSystemImport.hpp"
#include "StackProcessSystem.hpp"
#include "TextFile.h"

#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "core/ProcessDefinition.h"
#include "core/ProcessThread.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>

#include <functional>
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

  // A stack file of the program's own format, as a user's data; returns its voxels.
  static HostVector<ushort> writeStack(const QString& stackFile)
  {
    SetupProcess host;
    Stack source("S");
    source.setSize(Vector<3, unsigned>(9u, 7u, 5u));
    HostVector<ushort>& voxels = source.getStore("Main")->data();
    for(std::size_t i = 0; i < voxels.size(); ++i)
      voxels[i] = ushort(i * 131 % 4099);
    EXPECT_TRUE(StackSave(host).run(source, *source.getStore("Main"), stackFile, 1));
    return voxels;
  }

  // That stack file and a mesh file (a triangle) of the program's own format.
  static void writeData(const QString& stackFile, const QString& meshFile)
  {
    writeStack(stackFile);
    SetupProcess host;
    Mesh* mesh = host.getMesh("S", Process::CreateStack);
    ASSERT_NE(mesh, nullptr);
    MeshImport import(host);
    ASSERT_TRUE(import.run(*mesh, "Imported", VLT_FIXTURE_DIR "/meshes/triangle.ply", false, false, false));
    ASSERT_TRUE(MeshSave(host).run(*mesh, meshFile, false));
  }

  // A view of the version that names st.vlts for Main and me.vltm for the mesh of Stack1.
  static void writeView(const QString& file, const QString& version)
  {
    test::writeFile(file, QString("[Main]\nVLTVersion: %1\n\n[Stack:Stack1]\nStore: Main\nStoreFile: st.vlts\n"
                                  "Store: Work\nStoreFile: \nMeshFile: me.vltm\n")
                            .arg(version)
                            .toUtf8());
  }

  static void trigger(Vexolith& w, QAction* action)
  {
    action->trigger();
    EXPECT_TRUE(waitIdle(w));
  }

  QTemporaryDir root;
  QString before, project, elsewhere;
};

}

TEST_F(ViewData, ASavedViewComesBackFromEveryStartingFolder)
{
  // Data a user opens and then saves beside the view in project/data, started in project.
  startIn(project);
  const HostVector<ushort> voxels = writeStack(root.filePath("source.vlts"));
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
  // An older view names its files relative to the folder the program ran in.
  QString older = view;
  older.replace("surf.vltm", "data/surf.vltm").replace("cells.vlts", "data/cells.vlts");
  older.replace("VLTVersion: 2.0", "VLTVersion: 1.1");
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
    // It says which files it took from there.
    EXPECT_EQ(statusLine(*w).contains(QString("%1/data/cells.vlts for data/cells.vlts").arg(project)),
              c.argument == "data/older.vltv")
      << statusLine(*w).toStdString();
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

// Started in folder A with a view of folder B, named relative to A or by its full path: a save
// writes B's file, the second as the first, and never A's file of the same name; the object goes
// on naming B's file.
TEST_F(ViewData, SavesWriteTheViewsFilesWhateverFolderTheProgramStartedIn)
{
  const QString a = root.filePath("A"), b = root.filePath("B");
  ASSERT_TRUE(QDir().mkpath(a));
  ASSERT_TRUE(QDir().mkpath(b));
  writeData(b + "/st.vlts", b + "/me.vltm");
  ASSERT_FALSE(HasFatalFailure());
  writeView(b + "/view.vltv", "2.0");
  const QByteArray stackBytes = test::readFile(b + "/st.vlts"), meshBytes = test::readFile(b + "/me.vltm");
  for(const char* name : {"st.vlts", "me.vltm"})
    test::writeFile(a + "/" + name, QByteArray("A's own ") + name);

  struct Way {
    const char* what;
    std::function<void(Vexolith&)> save;
    QStringList written;
  };
  const Way ways[] = {
    {"File > Save All", [](Vexolith& w) { trigger(w, VexolithTestAccess::ui(w).actionFileSaveAll); },
     {"st.vlts", "me.vltm"}},
    {"Stack/System/Save without a file name",
     [](Vexolith& w) {
       EXPECT_TRUE(runProcess(w, "Stack/System/Save", {{"Stack", "Stack1"}, {"Store", "Main"}, {"File Name", ""}}));
     },
     {"st.vlts"}},
    {"Mesh/System/Save without a file name",
     [](Vexolith& w) { EXPECT_TRUE(runProcess(w, "Mesh/System/Save", {{"Stack", "Stack1"}, {"File Name", ""}})); },
     {"me.vltm"}},
  };
  for(const QString& argument : {QString("../B/view.vltv"), b + "/view.vltv"})
    for(const Way& way : ways) {
      SCOPED_TRACE((QString("Vexolith ") + argument + ", " + way.what + " twice").toStdString());
      test::writeFile(b + "/st.vlts", stackBytes);
      test::writeFile(b + "/me.vltm", meshBytes);
      startIn(a);
      boxes.texts.clear();
      QString log;
      std::unique_ptr<Vexolith> w = openFromCommandLine(argument, log);
      ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
      SetupProcess* setup = VexolithTestAccess::setup(*w);
      for(int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        for(const QString& name : way.written)
          test::writeFile(b + "/" + name, "stale");
        way.save(*w);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
        for(const QString& name : way.written)
          EXPECT_NE(test::readFile(b + "/" + name), QByteArray("stale")) << name.toStdString();
        for(const char* name : {"st.vlts", "me.vltm"})
          EXPECT_EQ(test::readFile(a + "/" + name), QByteArray("A's own ") + name);
        EXPECT_EQ(QDir(a).absoluteFilePath(setup->getStack("Stack1", 0)->getStore("Main", 0)->file()), b + "/st.vlts");
        EXPECT_EQ(QDir(a).absoluteFilePath(setup->getMesh("Stack1", 0)->file()), b + "/me.vltm");
      }
      const QString view = QString::fromUtf8(test::readFile(b + "/view.vltv"));
      EXPECT_TRUE(view.contains("\nStoreFile: st.vlts\n") && view.contains("\nMeshFile: me.vltm\n")) << view.toStdString();
    }
}

// A view's file that is not where the view says, or does not read, is a failed read listed by its
// name in the view's folder; a file of that name in the folder the program runs in is taken only
// for a view of an older version, which says which file it took. File > Save, Save All and Save
// View then keep naming the files the view could not read, and write none of them. Filled anew
// (a stack read, a new surface), an object names its own new file or none.
TEST_F(ViewData, AViewsMissingOrUnreadableFilesAreListedAndKeptByLaterSaves)
{
  const QString a = root.filePath("A"), b = root.filePath("B");
  ASSERT_TRUE(QDir().mkpath(a));
  ASSERT_TRUE(QDir().mkpath(b));
  writeData(root.filePath("good.vlts"), root.filePath("good.vltm"));
  ASSERT_FALSE(HasFatalFailure());
  const QByteArray goodStack = test::readFile(root.filePath("good.vlts"));
  const QByteArray goodMesh = test::readFile(root.filePath("good.vltm"));
  const QStringList files = {a + "/st.vlts", a + "/me.vltm", b + "/st.vlts", b + "/me.vltm"};

  struct Case {
    const char* what;
    const char* version;
    bool inA, damagedInB;
    // Read from A's files; else nothing is read.
    bool takenFromA;
  };
  const Case cases[] = {
    {"in the folder the program runs in only", "2.0", true, false, false},
    {"damaged in the view's folder", "2.0", false, true, false},
    {"an older view, in the folder the program runs in only", "1.1", true, false, true},
    {"moved away", "2.0", false, false, false},
  };
  std::unique_ptr<Vexolith> w;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for(const QString& file : files)
      QFile::remove(file);
    writeView(b + "/view.vltv", c.version);
    if(c.inA) {
      test::writeFile(a + "/st.vlts", goodStack);
      test::writeFile(a + "/me.vltm", goodMesh);
    }
    if(c.damagedInB) {
      test::writeFile(b + "/st.vlts", "VLTS damaged");
      test::writeFile(b + "/me.vltm", goodMesh.left(goodMesh.size() - 3));
    }
    std::map<QString, QByteArray> before;
    for(const QString& file : files)
      before[file] = test::readFile(file);

    startIn(a);
    boxes.texts.clear();
    QString log;
    w.reset();
    w = openFromCommandLine("../B/view.vltv", log);
    SetupProcess* setup = VexolithTestAccess::setup(*w);
    const Store& main = *setup->getStack("Stack1", 0)->getStore("Main", 0);
    const Mesh& mesh = *setup->getMesh("Stack1", 0);
    if(c.takenFromA) {
      EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
      const QString status = statusLine(*w);
      EXPECT_TRUE(status.contains(QString("%1/st.vlts for st.vlts").arg(a))) << status.toStdString();
      EXPECT_TRUE(status.contains(QString("%1/me.vltm for me.vltm").arg(a))) << status.toStdString();
      EXPECT_FALSE(main.data().empty());
      EXPECT_FALSE(mesh.ccStructures().empty());
    } else {
      EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join("\n").toStdString();
      // Both reads failed, a missing file named where the view says it is.
      const QString listed = boxes.texts.value(0);
      EXPECT_EQ(listed.count("\n  *"), 2) << listed.toStdString();
      EXPECT_EQ(listed.contains(b + "/st.vlts") && listed.contains(b + "/me.vltm"), !c.damagedInB)
        << listed.toStdString();
      EXPECT_FALSE(listed.contains(a + "/")) << listed.toStdString();
      EXPECT_TRUE(main.data().empty());
      EXPECT_TRUE(mesh.ccStructures().empty());
      EXPECT_EQ(main.file(), "");
      EXPECT_EQ(mesh.file(), "");
    }

    const QString stackName = c.takenFromA ? "../A/st.vlts" : "st.vlts";
    const QString meshName = c.takenFromA ? "../A/me.vltm" : "me.vltm";
    const std::pair<const char*, std::function<void()>> saves[] = {
      {"File > Save", [&] { trigger(*w, VexolithTestAccess::ui(*w).actionFileSave); }},
      {"File > Save All", [&] { trigger(*w, VexolithTestAccess::ui(*w).actionFileSaveAll); }},
      {"Save View", [&] { EXPECT_TRUE(runProcess(*w, "Tools/System/Save View", {{"File Name", b + "/view.vltv"}})); }},
    };
    for(const auto& save : saves) {
      SCOPED_TRACE(save.first);
      boxes.texts.clear();
      save.second();
      EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
      const QString view = QString::fromUtf8(test::readFile(b + "/view.vltv"));
      for(const QString& line : {"StackFile: " + stackName, "StoreFile: " + stackName, "MeshFile: " + meshName})
        EXPECT_TRUE(view.contains("\n" + line + "\n")) << line.toStdString() << "\n" << view.toStdString();
      // No save writes a file that no object was read from.
      for(const QString& file : files) {
        if(!c.takenFromA || file.startsWith(b)) {
          EXPECT_EQ(test::readFile(file), before[file]) << file.toStdString();
        }
      }
    }
  }

  // After the view whose files moved away: a stack read into Main names its file, and a new
  // surface names none.
  Vexolith& window = *w;
  window.autoOpen(root.filePath("good.vlts"), "Stack1");
  ASSERT_TRUE(waitIdle(window));
  ASSERT_TRUE(runProcess(window, "Mesh/Creation/Marching Cubes Surface", {{"Cube Size", "1"}, {"Threshold", "1000"}}));
  ASSERT_FALSE(VexolithTestAccess::setup(window)->getMesh("Stack1", 0)->ccStructures().empty());
  trigger(window, VexolithTestAccess::ui(window).actionFileSave);
  const QString view = QString::fromUtf8(test::readFile(b + "/view.vltv"));
  for(const char* line : {"StackFile: ../good.vlts", "StoreFile: ../good.vlts", "MeshFile: "})
    EXPECT_TRUE(view.contains(QString("\n%1\n").arg(line))) << line << "\n" << view.toStdString();
}

// A view whose mesh file is missing or damaged lists that file, and the stack it read is the one
// worked on, as after a view read whole: the status bar names it and a surface is made from it,
// the view opened from the command line or by File > Open.
TEST_F(ViewData, AViewWhoseMeshDoesNotReadLeavesTheStackItReadCurrent)
{
  const QString b = root.filePath("B");
  ASSERT_TRUE(QDir().mkpath(b));
  writeData(b + "/st.vlts", root.filePath("good.vltm"));
  ASSERT_FALSE(HasFatalFailure());
  writeView(b + "/view.vltv", "2.0");
  const QByteArray goodMesh = test::readFile(root.filePath("good.vltm"));

  const std::pair<const char*, std::function<std::unique_ptr<Vexolith>()>> ways[] = {
    {"command line",
     [&] {
       QString log;
       return openFromCommandLine(b + "/view.vltv", log);
     }},
    {"File > Open",
     [&] {
       std::unique_ptr<Vexolith> w = makeWindow();
       boxes.fileAnswers = {{b + "/view.vltv", QString()}};
       trigger(*w, VexolithTestAccess::ui(*w).actionFileOpen);
       return w;
     }},
  };
  const std::pair<const char*, QByteArray> meshFiles[] = {{"missing", QByteArray()},
                                                          {"damaged", goodMesh.left(goodMesh.size() - 3)}};
  for(const auto& way : ways)
    for(const auto& meshFile : meshFiles) {
      SCOPED_TRACE(QString("%1, the mesh file %2").arg(way.first, meshFile.first).toStdString());
      QFile::remove(b + "/me.vltm");
      if(!meshFile.second.isEmpty())
        test::writeFile(b + "/me.vltm", meshFile.second);
      startIn(root.path());
      boxes.texts.clear();
      std::unique_ptr<Vexolith> w = way.second();
      ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join("\n").toStdString();
      EXPECT_EQ(boxes.texts[0].count("\n  *"), 1) << boxes.texts[0].toStdString();
      SetupProcess* setup = VexolithTestAccess::setup(*w);
      ASSERT_FALSE(setup->getStack("Stack1", 0)->getStore("Main", 0)->data().empty());

      EXPECT_EQ(VexolithTestAccess::activeStack(*w)->text(), "Stack1:Main active");
      boxes.texts.clear();
      EXPECT_TRUE(runProcess(*w, "Mesh/Creation/Marching Cubes Surface", {{"Cube Size", "1"}, {"Threshold", "1000"}}));
      EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
      EXPECT_FALSE(setup->getMesh("Stack1", 0)->ccStructures().empty());
    }
}

// A view D opened over a view B, where D's mesh file is missing or damaged or D names none, keeps
// nothing of B's mesh: it is empty and names no file. File > Save then names D's own files only,
// and Save All writes the surface made there into no file of B's.
TEST_F(ViewData, AViewOpenedOverAnotherKeepsNothingOfTheOthersMesh)
{
  const QString b = root.filePath("B"), d = root.filePath("D");
  ASSERT_TRUE(QDir().mkpath(b));
  ASSERT_TRUE(QDir().mkpath(d));
  writeData(b + "/st.vlts", b + "/me.vltm");
  ASSERT_FALSE(HasFatalFailure());
  writeView(b + "/view.vltv", "2.0");
  ASSERT_TRUE(QFile::copy(b + "/st.vlts", d + "/st.vlts"));
  const QByteArray bView = test::readFile(b + "/view.vltv"), bMesh = test::readFile(b + "/me.vltm");

  struct Case {
    const char* what;
    QByteArray meshFile;  // D's me.vltm; none when empty
    bool namesMesh;       // D's view names me.vltm
  };
  const Case cases[] = {
    {"D's mesh file missing", QByteArray(), true},
    {"D's mesh file damaged", bMesh.left(bMesh.size() - 3), true},
    {"D naming no mesh file", QByteArray(), false},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(d + "/me.vltm");
    QFile::remove(d + "/surf.vltm");
    if(!c.meshFile.isEmpty())
      test::writeFile(d + "/me.vltm", c.meshFile);
    writeView(d + "/view.vltv", "2.0");
    if(!c.namesMesh)
      test::writeFile(d + "/view.vltv", QString::fromUtf8(test::readFile(d + "/view.vltv"))
                                          .replace("MeshFile: me.vltm", "MeshFile: ")
                                          .toUtf8());
    startIn(root.path());
    boxes.texts.clear();
    QString log;
    std::unique_ptr<Vexolith> w = openFromCommandLine(b + "/view.vltv", log);
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    SetupProcess* setup = VexolithTestAccess::setup(*w);
    Mesh& mesh = *setup->getMesh("Stack1", 0);
    ASSERT_FALSE(mesh.ccStructures().empty());

    boxes.fileAnswers = {{d + "/view.vltv", QString()}};
    trigger(*w, VexolithTestAccess::ui(*w).actionFileOpen);
    ASSERT_EQ(boxes.texts.size(), c.namesMesh ? 1 : 0) << boxes.texts.join("\n").toStdString();
    EXPECT_TRUE(mesh.ccStructures().empty());
    EXPECT_EQ(mesh.file(), "");

    trigger(*w, VexolithTestAccess::ui(*w).actionFileSave);
    const QString view = QString::fromUtf8(test::readFile(d + "/view.vltv"));
    EXPECT_TRUE(view.contains("\nStoreFile: st.vlts\n")) << view.toStdString();
    EXPECT_TRUE(view.contains(c.namesMesh ? "\nMeshFile: me.vltm\n" : "\nMeshFile: \n")) << view.toStdString();
    EXPECT_FALSE(view.contains("B/")) << view.toStdString();

    // The surface made in D goes where the user says, asked as for any mesh without a file.
    ASSERT_TRUE(runProcess(*w, "Mesh/Creation/Marching Cubes Surface", {{"Cube Size", "1"}, {"Threshold", "1000"}}));
    test::answerFileDialog(d + "/surf.vltm");
    trigger(*w, VexolithTestAccess::ui(*w).actionFileSaveAll);
    EXPECT_TRUE(QFile::exists(d + "/surf.vltm"));
    EXPECT_TRUE(test::readFile(b + "/me.vltm") == bMesh) << "B's mesh file was written";
    EXPECT_TRUE(test::readFile(b + "/view.vltv") == bView) << "B's view file was written";
    boxes.texts.clear();
  }
}

// Load View of a name with no file behind it starts a new view of that name: the stacks the
// window holds stay, with their voxels and files, and the new view names them when saved.
TEST_F(ViewData, ANewViewOfANameWithNoFileKeepsWhatTheWindowHolds)
{
  const QString b = root.filePath("B"), n = root.filePath("N");
  ASSERT_TRUE(QDir().mkpath(b));
  ASSERT_TRUE(QDir().mkpath(n));
  writeData(b + "/st.vlts", b + "/me.vltm");
  ASSERT_FALSE(HasFatalFailure());
  writeView(b + "/view.vltv", "2.0");
  startIn(root.path());
  QString log;
  std::unique_ptr<Vexolith> w = openFromCommandLine(b + "/view.vltv", log);
  SetupProcess* setup = VexolithTestAccess::setup(*w);
  ASSERT_NE(setup->getStack("Stack1", 0), nullptr);
  const HostVector<ushort> voxels = setup->getStack("Stack1", 0)->getStore("Main", 0)->data();
  ASSERT_FALSE(voxels.empty());

  const QString fresh = n + "/new.vltv";
  EXPECT_TRUE(runProcess(*w, "Tools/System/Load View", {{"File Name", fresh}}));
  EXPECT_EQ(statusLine(*w), QString("No view file %1: started a new view of that name.").arg(fresh));
  Stack* stack = setup->getStack("Stack1", 0);
  ASSERT_NE(stack, nullptr);
  EXPECT_TRUE(stack->getStore("Main", 0)->data() == voxels);
  EXPECT_EQ(stack->getStore("Main", 0)->file(), b + "/st.vlts");
  EXPECT_FALSE(setup->getMesh("Stack1", 0)->ccStructures().empty());
}

// B's view has a store and a stack D's view does not name. Opened over B, D's view holds nothing of
// them: File > Save names none of B's files and Save All writes into none. B's view opened over
// itself keeps both, each naming its file.
TEST_F(ViewData, AViewOpenedOverAnotherKeepsNothingOfTheOthersStoresAndStacks)
{
  const QString b = root.filePath("B"), d = root.filePath("D");
  ASSERT_TRUE(QDir().mkpath(b));
  ASSERT_TRUE(QDir().mkpath(d));
  writeData(b + "/st.vlts", b + "/me.vltm");
  ASSERT_FALSE(HasFatalFailure());
  for(const char* name : {"st.vlts", "me.vltm"})
    ASSERT_TRUE(QFile::copy(b + "/" + name, d + "/" + name));
  const QByteArray stack = test::readFile(b + "/st.vlts"), mesh = test::readFile(b + "/me.vltm");
  const QString bView = b + "/view.vltv", dView = d + "/view.vltv";
  const QString bText = "[Main]\nVLTVersion: 2.0\n\n"
                        "[Stack:Stack1]\nStore: Extra\nStoreFile: ex.vlts\nStore: Main\nStoreFile: st.vlts\n"
                        "Store: Work\nStoreFile: \nMeshFile: me.vltm\n\n"
                        "[Stack:Stack2]\nStore: Main\nStoreFile: st2.vlts\nStore: Work\nStoreFile: \n"
                        "MeshFile: me2.vltm\n";
  const QStringList bFiles{"ex.vlts", "st2.vlts", "me2.vltm"};

  const struct {
    const char* what;
    QString opened;
    bool keepsB;
  } cases[] = {{"D's view over B's", dView, false}, {"B's view over itself", bView, true}};
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeFile(bView, bText.toUtf8());
    test::writeFile(b + "/ex.vlts", stack);
    test::writeFile(b + "/st2.vlts", stack);
    test::writeFile(b + "/me2.vltm", mesh);
    writeView(dView, "2.0");
    startIn(root.path());
    boxes.texts.clear();
    QString log;
    std::unique_ptr<Vexolith> w = openFromCommandLine(bView, log);
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    SetupProcess* setup = VexolithTestAccess::setup(*w);
    ASSERT_NE(setup->getStack("Stack2", 0), nullptr);
    ASSERT_TRUE(setup->getStack("Stack1", 0)->hasStore("Extra"));

    boxes.fileAnswers = {{c.opened, QString()}};
    trigger(*w, VexolithTestAccess::ui(*w).actionFileOpen);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    Stack* second = setup->getStack("Stack2", 0);
    EXPECT_EQ(second != nullptr, c.keepsB);
    const Store* extra = setup->getStack("Stack1", 0)->getStore("Extra", 0);
    EXPECT_EQ(extra != nullptr, c.keepsB);
    if(c.keepsB && second && extra) {
      EXPECT_EQ(extra->file(), b + "/ex.vlts");
      EXPECT_FALSE(extra->data().empty());
      EXPECT_EQ(second->getStore("Main", 0)->file(), b + "/st2.vlts");
      EXPECT_EQ(setup->getMesh("Stack2", 0)->file(), b + "/me2.vltm");
      EXPECT_FALSE(setup->getMesh("Stack2", 0)->ccStructures().empty());
    }

    trigger(*w, VexolithTestAccess::ui(*w).actionFileSave);
    const QString view = QString::fromUtf8(test::readFile(c.opened));
    for(const QString& file : bFiles)
      EXPECT_EQ(view.contains(file), c.keepsB) << file.toStdString() << "\n" << view.toStdString();
    EXPECT_EQ(view.contains("[Stack:Stack2]"), c.keepsB) << view.toStdString();
    if(c.keepsB)
      continue;
    EXPECT_FALSE(view.contains("B/")) << view.toStdString();

    // Save All leaves B's files as they are, whatever they now hold.
    for(const QString& file : bFiles)
      test::writeFile(b + "/" + file, "B's own");
    trigger(*w, VexolithTestAccess::ui(*w).actionFileSaveAll);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    for(const QString& file : bFiles)
      EXPECT_TRUE(test::readFile(b + "/" + file) == "B's own") << file.toStdString() << " was written";
    EXPECT_TRUE(test::readFile(bView) == bText.toUtf8()) << "B's view file was written";
  }
}


// A view D opened over a view B keeps nothing of B's stack or mesh: where D's stack file is missing,
// cut short or not named, Stack1 holds no voxels and no grid of B's to draw or size a run against;
// where D's mesh is an imported OBJ or PLY, the mesh holds D's complex alone.
TEST_F(ViewData, AViewOpenedOverAnotherKeepsNothingOfTheOthersStackOrImportedMesh)
{
  const QString b = root.filePath("B"), d = root.filePath("D");
  ASSERT_TRUE(QDir().mkpath(b));
  ASSERT_TRUE(QDir().mkpath(d));
  writeStack(b + "/st.vlts");
  {
    // B's mesh holds a complex of a name no import of D's fills.
    SetupProcess host;
    Mesh* mesh = host.getMesh("S", Process::CreateStack);
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(MeshImport(host).run(*mesh, "B's", VLT_FIXTURE_DIR "/meshes/triangle.ply", false, false, false));
    ASSERT_TRUE(MeshSave(host).run(*mesh, b + "/me.vltm", false));
  }
  writeView(b + "/view.vltv", "2.0");
  const QByteArray stack = test::readFile(b + "/st.vlts");
  // A square of two triangles, against B's single triangle.
  test::writeFile(d + "/sq.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 3 2 4\n");
  test::writeFile(d + "/sq.ply", "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                                 "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
                                 "0 0 0\n1 0 0\n0 1 0\n1 1 0\n3 0 1 2\n3 2 1 3\n");
  struct Case {
    const char* what;
    QByteArray stackFile;  // D's st.vlts; none when empty
    const char* storeFile;
    const char* meshFile;
    const char* complex;  // the mesh holds this one alone, of two faces; none: the mesh is empty
    bool listed;          // a file that did not read is listed
  };
  const Case cases[] = {
    {"D's stack file missing", QByteArray(), "st.vlts", "", nullptr, true},
    {"D's stack file cut short", stack.left(stack.size() / 2), "st.vlts", "", nullptr, true},
    {"D naming no stack file", QByteArray(), "", "", nullptr, false},
    {"D's mesh an OBJ", stack, "st.vlts", "sq.obj", "OBJ Import", false},
    {"D's mesh a PLY", stack, "st.vlts", "sq.ply", "Imported", false},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(d + "/st.vlts");
    if(!c.stackFile.isEmpty())
      test::writeFile(d + "/st.vlts", c.stackFile);
    test::writeFile(d + "/view.vltv", QString("[Main]\nVLTVersion: 2.0\n\n[Stack:Stack1]\nStore: Main\nStoreFile: %1\n"
                                              "Store: Work\nStoreFile: \nMeshFile: %2\n")
                                        .arg(c.storeFile, c.meshFile)
                                        .toUtf8());
    startIn(root.path());
    boxes.texts.clear();
    QString log;
    std::unique_ptr<Vexolith> w = openFromCommandLine(b + "/view.vltv", log);
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    SetupProcess* setup = VexolithTestAccess::setup(*w);
    Stack& s1 = *setup->getStack("Stack1", 0);
    const Mesh& mesh = *setup->getMesh("Stack1", 0);
    ASSERT_FALSE(s1.getStore("Main", 0)->data().empty());
    ASSERT_FALSE(mesh.ccStructures().empty());

    boxes.fileAnswers = {{d + "/view.vltv", QString()}};
    trigger(*w, VexolithTestAccess::ui(*w).actionFileOpen);
    EXPECT_EQ(boxes.texts.size(), c.listed ? 1 : 0) << boxes.texts.join("\n").toStdString();
    if(c.complex) {
      EXPECT_EQ(mesh.ccNames(), QStringList{c.complex});
      EXPECT_EQ(mesh.ccStructures().begin()->second->cellCount(2), 2u);
      EXPECT_EQ(mesh.file(), d + "/" + c.meshFile);
      EXPECT_FALSE(s1.getStore("Main", 0)->data().empty());
      continue;
    }
    EXPECT_TRUE(mesh.ccStructures().empty());
    for(const Store* store : s1.stores())
      EXPECT_TRUE(store->data().empty()) << store->name().toStdString();
    EXPECT_TRUE(s1.empty());
  }
}

#include "MeshProcessSystem.hpp"

#include "DialogDriver.h"

#include "base/Environment.h"
#include "base/Progress.h"
#include "cc/CCStructure.h"
#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/AttributesImpl.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace vlt;

namespace {

QByteArray fileBytes(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

using vlt::test::whenDialogShows;

// A mesh of two triangles with a signal, a heat map and a labeling.
void fill(Mesh& mesh)
{
  std::vector<CCIndex> v, f;
  for(int i = 0; i < 4; ++i)
    v.push_back(CCIndexFactory.getIndex());
  f = {CCIndexFactory.getIndex(), CCIndexFactory.getIndex()};
  TriMeshStructure tm;
  std::string why;
  ASSERT_TRUE(tm.build(v, f, {{0, 1, 2}, {2, 1, 3}}, why));
  mesh.ccStructure("Surface") = CCStructure(std::move(tm));
  for(std::size_t i = 0; i < v.size(); ++i) {
    mesh.indexAttr()[v[i]].pos = Vector<3, double>(double(i), double(i % 2), 0.0);
    mesh.signalAttr<double>("Signal")[v[i]] = 0.5 * double(i);
  }
  mesh.indexAttr()[f[0]].label = 1;
  mesh.indexAttr()[f[1]].label = 2;
  mesh.labelCounter = 2;  // at the largest label, as runs leave it (a read raises it there)
  mesh.heatAttr<double>("Area", "Labels")[1] = 0.5;
  (*mesh.labelMap("Parents"))[2] = 1;
  mesh.signalColorMap("Signal").type = ColorMap::RANGE;
}

class MeshSaveTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    progressClearCancel();
    ASSERT_NE(save.getStack("Stack1", Process::CreateStack), nullptr);
    mesh = save.getMesh("Stack1", Process::CurrentStack);
    fill(*mesh);
  }

  bool saveTo(const QString& file, QString* error = nullptr)
  {
    save.clearErrorMessage();
    try {
      const bool ok = save.run(*mesh, file, false);
      if(error)
        *error = save.errorMessage();
      return ok;
    } catch(const QString& e) {
      if(error)
        *error = e;
      return false;
    }
  }

  SetupProcess setup;
  MeshSave save{setup};
  MeshOpen open{setup};
  Mesh* mesh = nullptr;
};

}

TEST_F(MeshSaveTest, SaveOpenSaveGivesTheSameFile)
{
  ASSERT_TRUE(saveTo("first.vltm"));
  EXPECT_EQ(mesh->file(), "first.vltm");
  ASSERT_TRUE(open.run(*mesh, "first.vltm", false, false)) << open.errorMessage().toStdString();
  EXPECT_EQ(mesh->ccNames(), QStringList({"Surface"}));
  // Decode everything, so the second file is written from the maps themselves.
  for(const QString& name : mesh->signalAttrList())
    mesh->signalAttr<double>(name);
  mesh->indexAttr();
  mesh->heatAttr<double>("Area", "Labels");
  mesh->labelMap("Parents");
  mesh->attributes.attrMap<QString, ColorMap>("#ColorMaps#");
  ASSERT_TRUE(saveTo("second.vltm"));
  EXPECT_TRUE(fileBytes("first.vltm") == fileBytes("second.vltm"));
  EXPECT_EQ(mesh->signalAttr<double>("Signal").size(), 3u);  // the zero value is the default
}

// A save that fails leaves the old file as it was and says why.
TEST_F(MeshSaveTest, FailedSavesKeepTheOldFile)
{
  writeFile("old.vltm", "previous contents");
  writeFile("plain.txt", "a file, not a folder");
  QDir().mkdir("folder.vltm");

  // A cell index the file cannot carry: refused after the writing began.
  mesh->indexAttr()[CCIndex(0x100000009UL)].label = 1;
  QString error;
  EXPECT_FALSE(saveTo("old.vltm", &error));
  EXPECT_TRUE(error.contains("does not fit the mesh file")) << error.toStdString();
  EXPECT_EQ(fileBytes("old.vltm"), QByteArray("previous contents"));
  EXPECT_EQ(mesh->file(), "");
  mesh->indexAttr().erase(CCIndex(0x100000009UL));

  // Folders that cannot hold the file, and a target that is a folder.
  for(const char* target : {"plain.txt/mesh.vltm", "missing/mesh.vltm", "folder.vltm"}) {
    EXPECT_FALSE(saveTo(target, &error)) << target;
    EXPECT_TRUE(error.startsWith("Mesh/System/Save::run  Cannot open output file: ")) << error.toStdString();
  }
  EXPECT_EQ(fileBytes("plain.txt"), QByteArray("a file, not a folder"));
  EXPECT_TRUE(QFileInfo("folder.vltm").isDir());
  EXPECT_EQ(save.actingFile(), "folder.vltm");

  ASSERT_TRUE(saveTo("old.vltm"));
  EXPECT_TRUE(fileBytes("old.vltm").startsWith("VLTM 2.2 "));
}

TEST_F(MeshSaveTest, RecordedFileIsRelativeInsideTheCurrentFolder)
{
  setCurrentPath(QDir::currentPath());
  ASSERT_TRUE(saveTo(QDir::current().absoluteFilePath("inside.vltm")));
  EXPECT_EQ(mesh->file(), "inside.vltm");
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath("outside.vltm");
  ASSERT_TRUE(saveTo(outside));
  EXPECT_EQ(mesh->file(), outside);
  EXPECT_EQ(save.actingFile(), outside);
}

TEST_F(MeshSaveTest, FileNamesAndTheDialog)
{
  // properFile: the suffix of the name (not of a folder) becomes ".vltm".
  const std::pair<const char*, const char*> proper[] = {
    {"a/b.c/mesh", "a/b.c/mesh.vltm"}, {"mesh.ply", "mesh.vltm"}, {"mesh.tar.gz", "mesh.tar.vltm"}, {"mesh", "mesh.vltm"}};
  for(const auto& p : proper)
    EXPECT_EQ(save.properFile(p.first), p.second) << p.first;

  // Without a window the name stays as given.
  save.setParm("File Name", "given.ply");
  ASSERT_TRUE(save.initialize(nullptr));
  EXPECT_EQ(save.parm("File Name"), "given.ply");

  // The dialog shows the name with ".vltm", accepting writes the values back.
  QWidget window;
  const std::pair<const char*, const char*> shown[] = {
    {"mesh.ZRTM", "mesh.vltm"}, {"mesh.VLTM", "mesh.VLTM"}, {"mesh", "mesh.vltm"}};
  for(const auto& s : shown) {
    save.setParm("File Name", s.first);
    save.setParm("Transform", "Yes");
    QString seen;
    bool checked = false;
    whenDialogShows([&](QDialog& d) {
      seen = d.findChild<QLineEdit*>("MeshFile")->text();
      checked = d.findChild<QCheckBox*>("Transform")->isChecked();
      d.findChild<QCheckBox*>("Transform")->setChecked(false);
      d.accept();
    });
    ASSERT_TRUE(save.initialize(&window));
    EXPECT_EQ(seen, s.second);
    EXPECT_TRUE(checked);
    EXPECT_EQ(save.parm("Transform"), "no");
    EXPECT_EQ(save.parm("File Name"), save.properFile(s.second));
  }

  // An empty name offers the mesh's own file, relative to the current folder.
  setCurrentPath(QDir::currentPath());
  mesh->setFile(QDir::current().absoluteFilePath("own.vltm"));
  save.setParm("File Name", "");
  whenDialogShows([](QDialog& d) { d.reject(); });
  EXPECT_FALSE(save.initialize(&window));
  EXPECT_EQ(save.parm("File Name"), "own.vltm");

  // A mesh imported from a file of another format is saved beside it, never over it.
  mesh->setFile(QDir::current().absoluteFilePath("surf.ply"));
  save.setParm("File Name", "");
  ASSERT_TRUE(save.initialize(nullptr));
  EXPECT_EQ(save.parm("File Name"), "surf.vltm");

  // No mesh of that stack.
  save.setParm("Stack", "Nowhere");
  EXPECT_THROW(save.initialize(nullptr), QString);
}

// A mesh without a file is offered one in the dialog: beside its stack's data, else named after
// the stack in the view file's folder, else in the current folder; without a window nothing is
// chosen for the user.
TEST_F(MeshSaveTest, AMeshWithoutAFileIsOfferedOne)
{
  QTemporaryDir dir;
  setCurrentPath(QDir::currentPath());
  Store* main = save.getStack("Stack1", 0)->getStore(Stack::MainStore, Stack::CreateStore);
  struct Case {
    QString storeFile, viewFile, shown;
  };
  const Case cases[] = {
    {dir.filePath("data/cells.tif"), dir.filePath("v.vltv"), dir.filePath("data/cells.vltm")},
    {QString(), dir.filePath("v.vltv"), dir.filePath("Stack1.vltm")},
    {QString(), QString(), "Stack1.vltm"},
  };
  QWidget window;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    main->setFile(c.storeFile);
    setup.processData()->file = c.viewFile;
    mesh->setFile(QString());
    save.setParm("File Name", "");
    QString seen;
    whenDialogShows([&](QDialog& d) {
      seen = d.findChild<QLineEdit*>("MeshFile")->text();
      d.reject();
    });
    EXPECT_FALSE(save.initialize(&window));
    EXPECT_EQ(seen, c.shown);
    ASSERT_TRUE(save.initialize(nullptr));
    EXPECT_EQ(save.parm("File Name"), "");
  }
  setup.processData()->file.clear();
}

TEST_F(MeshSaveTest, OpenDialogWritesYesAndNo)
{
  QWidget window;
  open.setParm("File Name", "");
  mesh->setFile("from.vltm");
  whenDialogShows([](QDialog& d) {
    EXPECT_EQ(d.findChild<QLineEdit*>("MeshFile")->text(), "from.vltm");
    EXPECT_EQ(d.findChild<QLineEdit*>("StackName")->text(), "Stack1");
    d.findChild<QCheckBox*>("Add")->setChecked(true);
    d.findChild<QLineEdit*>("StackName")->setText("Stack2");
    d.accept();
  });
  ASSERT_TRUE(open.initialize(&window));
  EXPECT_EQ(open.parm("File Name"), "from.vltm");
  EXPECT_EQ(open.parm("Stack"), "Stack2");
  EXPECT_EQ(open.parm("Add"), "yes");
  EXPECT_EQ(open.parm("Transform"), "no");
  whenDialogShows([](QDialog& d) { d.reject(); });
  EXPECT_FALSE(open.initialize(&window));
}

// Without a window, the registered processes are found by their menu paths and run headless.
TEST_F(MeshSaveTest, ProcessesRunByName)
{
  Process* saver = setup.getProcess("Mesh/System/Save");
  ASSERT_NE(saver, nullptr);
  saver->setParm("Stack", "Stack1");
  saver->setParm("File Name", "named.vltm");
  ASSERT_TRUE(saver->initialize(nullptr));
  ASSERT_TRUE(saver->run()) << saver->errorMessage().toStdString();

  Process* opener = setup.getProcess("Mesh/System/Open");
  ASSERT_NE(opener, nullptr);
  ASSERT_NE(dynamic_cast<MeshOpen*>(opener), nullptr);
  opener->setParm("Stack", "Stack2");
  opener->setParm("File Name", "named.vltm");
  ASSERT_TRUE(opener->initialize(nullptr));
  ASSERT_TRUE(opener->run()) << opener->errorMessage().toStdString();
  Mesh* second = opener->getMesh("Stack2", Process::CurrentStack);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ccNames(), QStringList({"Surface"}));
  EXPECT_EQ(opener->currentStackName(), "Stack2");
  EXPECT_EQ(second->file(), "named.vltm");
}

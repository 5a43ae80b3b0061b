// Save View, Load View, Quick Save, Snapshot and Load All over a stand-in window and real files.

#include "ToolsTestSupport.h"
#include "ThrownText.h"

#include "MeshProcessSystem.hpp"
#include "MeshProcessSystemImport.hpp"
#include "ToolsProcessSystem.hpp"

#include "CCTestMeshes.h"
#include "DialogDriver.h"
#include "Surfaces.h"

#include "base/Environment.h"
#include "base/Information.h"
#include "cc/CCStructure.h"
#include "core/ProcessDefinition.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "io/Image3D.h"
#include "io/TiffFile.h"

#include <QImage>
#include <QWidget>

using namespace vlt;
using namespace vlt::test;
using vlt::test::answerFileDialog;
using vlt::test::whenDialogShows;

namespace {

class SystemTools : public WithToolWindow {};

// A mesh that holds cells.
void fillCells(Mesh& mesh) { ASSERT_TRUE(cctest::build(mesh.ccStructure("Surface"), cctest::tetrahedron())); }

// The surface as an OBJ file and as an ASCII PLY file.
QByteArray objText(const Surface& surface)
{
  QByteArray text;
  for(const Surface::Point& p : surface.points)
    text += QByteArray("v ") + QByteArray::number(p[0]) + " " + QByteArray::number(p[1]) + " " +
            QByteArray::number(p[2]) + "\n";
  for(const auto& t : surface.triangles)
    text += QByteArray("f ") + QByteArray::number(t[0] + 1) + " " + QByteArray::number(t[1] + 1) + " " +
            QByteArray::number(t[2] + 1) + "\n";
  return text;
}
QByteArray plyText(const Surface& surface)
{
  QByteArray text = "ply\nformat ascii 1.0\nelement vertex " + QByteArray::number(int(surface.points.size())) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                    QByteArray::number(int(surface.triangles.size())) +
                    "\nproperty list uchar int vertex_indices\nend_header\n";
  for(const Surface::Point& p : surface.points)
    text += QByteArray::number(p[0]) + " " + QByteArray::number(p[1]) + " " + QByteArray::number(p[2]) + "\n";
  for(const auto& t : surface.triangles)
    text += "3 " + QByteArray::number(t[0]) + " " + QByteArray::number(t[1]) + " " + QByteArray::number(t[2]) + "\n";
  return text;
}

// The surface as surf.obj and surf.ply in the folder.
void writeSurfaceFiles(const QTemporaryDir& folder, const Surface& surface)
{
  writeFile(folder, "surf.obj", objText(surface));
  writeFile(folder, "surf.ply", plyText(surface));
}

// The cells of each dimension of a complex.
std::vector<unsigned> counts(const CCStructure& cs) { return {cs.cellCount(0), cs.cellCount(1), cs.cellCount(2)}; }

void fill(Stack& stack, unsigned n)
{
  stack.setSize(Vector<3, unsigned>(n, n, 2));
  for(Store* store : stack.stores())
    for(std::size_t i = 0; i < store->data().size(); ++i)
      store->data()[i] = ushort(i * 37);
}

}

TEST_F(SystemTools, SaveViewSuffixesAndRefusals)
{
  SaveViewFile save(setup);
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {{"a", "a.vltv"}, {"A.VLTV", "A.VLTV"}, {"x.zrtv", "x.vltv"}, {"old.ZRTV", "old.vltv"}};
  for(const auto& c : cases) {
    save.setParm("File Name", c.given);
    ASSERT_TRUE(save.initialize(nullptr)) << c.given;
    EXPECT_EQ(save.parm("File Name"), c.stored);
  }
  save.setParm("File Name", "");
  EXPECT_FALSE(save.initialize(nullptr));

  // The typed run refuses an empty name before asking the window; a refused save still shows its
  // status first.
  EXPECT_FALSE(save.run(QString()));
  EXPECT_EQ(save.errorMessage(), "Filename is empty. Cannot save view file.");
  EXPECT_TRUE(window.commands.empty());
  window.refused = {9};
  EXPECT_FALSE(save.run(path("v.vltv")));
  EXPECT_EQ(save.errorMessage(), "Error while saving view file.");
  ASSERT_EQ(window.commands.size(), 1u);
  EXPECT_EQ(window.commands[0].code, 9);
  EXPECT_EQ(window.commands[0].args, QStringList{path("v.vltv")});
}

// Save As with a mesh that holds cells but has no file: the user is asked for its file and offered
// one named after the stack beside the new view; the mesh is written before the view, so the view
// records it. Cancelled, nothing is saved. Without a window, the status line names the mesh.
TEST_F(SystemTools, SaveAsAsksForTheFileOfAMeshWithoutOne)
{
  QStringList statuses;
  Information::init([&statuses](const QString& text, bool) { statuses << text; });
  makeStack("B");
  Mesh* mesh = setup.getMesh("B", 0);
  fillCells(*mesh);
  ASSERT_TRUE(mesh->file().isEmpty());
  QWidget parent;
  SaveViewFile save(setup);

  QString offered;
  answerFileDialog(path("v.vltv"), nullptr, [&] { answerFileDialog(QString(), &offered); });
  EXPECT_FALSE(save.initialize(&parent));
  EXPECT_EQ(offered, path("B.vltm"));

  answerFileDialog(path("v.vltv"), nullptr, [&] { answerFileDialog(path("surface"), nullptr); });
  ASSERT_TRUE(save.initialize(&parent));
  ASSERT_TRUE(save.run()) << save.errorMessage().toStdString();
  EXPECT_TRUE(QFile::exists(path("surface.vltm")));
  EXPECT_EQ(absoluteFilePath(mesh->file()), path("surface.vltm"));
  ASSERT_EQ(window.count(9), 1);
  EXPECT_EQ(window.commands.back().args, QStringList{path("v.vltv")});

  // No window: nothing to ask, and the mesh left out is named.
  window.commands.clear();
  mesh->setFile(QString());
  ASSERT_TRUE(save.run(path("w.vltv")));
  EXPECT_EQ(window.count(9), 1);
  ASSERT_FALSE(statuses.isEmpty());
  EXPECT_EQ(statuses.last(), "Save View did not save the mesh of B (no file name)");
  QuickSaveFile quick(setup);
  setup.processData()->file = path("w.vltv");
  EXPECT_TRUE(quick.run()) << quick.errorMessage().toStdString();
  EXPECT_EQ(statuses.last(), "Save All did not save the mesh of B (no file name)");
  Information::init(nullptr);
}

TEST_F(SystemTools, LoadViewRunsLoadAllAndPassesItsErrors)
{
  LoadViewFile load(setup);
  // The start-up call: an empty name, no status.
  ASSERT_TRUE(load.run(QString())) << load.errorMessage().toStdString();
  ASSERT_EQ(window.commands.size(), 1u);
  EXPECT_EQ(window.commands[0].code, 8);
  EXPECT_EQ(window.commands[0].args, QStringList{""});

  // A refused read stops before anything reloads.
  Stack* s = makeStack("Stack1");
  fill(*s, 3);
  setup.getMesh("Stack1", 0)->setFile(path("gone.vltm"));
  window.refused = {8};
  EXPECT_FALSE(load.run(path("v.vltv")));
  EXPECT_EQ(load.errorMessage(), "Error while loading view file. window refused 8");
  EXPECT_FALSE(s->getStore("Main", 0)->data().empty());

  // Load All's list becomes Load View's error.
  window.refused.clear();
  EXPECT_FALSE(load.run(path("v.vltv")));
  EXPECT_TRUE(load.errorMessage().startsWith("Errors:\n  *")) << load.errorMessage().toStdString();
}

// Without a window nothing can be asked: a changed store whose file is in another format (a raw
// TIFF) is left as it is, as is the view while it has no file name, and one status line says so.
TEST_F(SystemTools, QuickSaveWritesEverythingNamedAndListsFailures)
{
  QStringList statuses;
  Information::init([&statuses](const QString& text, bool) { statuses << text; });
  Stack* b = makeStack("B");
  Stack* a = makeStack("A");
  fill(*a, 4);
  fill(*b, 4);
  a->getStore("Main", 0)->setFile(path("a-main.vlts"));
  a->getStore("Work", 0)->setFile(QString());
  b->getStore("Main", 0)->setFile(path("no-such-folder/b-main.vlts"));
  writeFile(folder, "b-work.tif", "raw bytes");
  b->getStore("Work", 0)->setFile(path("b-work.tif"));
  b->getStore("Work", 0)->changed();
  setup.getMesh("A", 0)->setFile(path("a.vltm"));
  setup.getMesh("B", 0)->setFile(QString());

  QuickSaveFile quick(setup);
  EXPECT_FALSE(quick.run());
  EXPECT_EQ(window.count(9), 0);
  EXPECT_TRUE(QFile::exists(path("a-main.vlts")));
  EXPECT_EQ(readFile(path("b-work.tif")), QByteArray("raw bytes"));
  EXPECT_TRUE(QFile::exists(path("a.vltm")));
  EXPECT_FALSE(QFile::exists(path("b-main.vlts")));
  const QString error = quick.errorMessage();
  EXPECT_TRUE(error.startsWith("Not saved:\n  *store 'B/")) << error.toStdString();
  EXPECT_EQ(error.count("\n  *"), 1) << error.toStdString();
  EXPECT_TRUE(error.contains("no-such-folder/b-main.vlts")) << error.toStdString();
  EXPECT_FALSE(error.contains("''")) << error.toStdString();
  ASSERT_FALSE(statuses.isEmpty());
  EXPECT_EQ(statuses.last(), QString("Save All did not save the view (no view file yet); store B/Work ('%1' is not a "
                                     "Vexolith stack file)")
                               .arg(path("b-work.tif")));

  // Nothing to fail: the view under the current view file, and success.
  b->getStore("Main", 0)->setFile(QString());
  setup.processData()->file = path("current.vltv");
  window.commands.clear();
  EXPECT_TRUE(quick.run()) << quick.errorMessage().toStdString();
  ASSERT_EQ(window.count(9), 1);
  EXPECT_EQ(window.commands[0].args.value(0), path("current.vltv"));
  Information::init(nullptr);
}

TEST_F(SystemTools, QuickSaveSavesTheViewUnderTheCurrentName)
{
  // The values the program holds for Save View (as the window keeps them), not its defaults.
  const QString key = processKey("Tools/System/Save View");
  ProcessDefinition& def = processes[key];
  def.name = "Tools/System/Save View";
  def.parmNames = QStringList{"File Name"};
  def.parms = QStringList{path("current.vltv")};
  QuickSaveFile quick(setup);
  const bool ok = quick.run();
  processes.remove(key);
  EXPECT_TRUE(ok) << quick.errorMessage().toStdString();
  ASSERT_EQ(window.count(9), 1);
  EXPECT_EQ(window.commands[0].args.value(0), path("current.vltv"));
}

TEST_F(SystemTools, SnapshotParametersAndFailures)
{
  TakeSnapshot shot(setup);
  EXPECT_FALSE(shot.run());
  EXPECT_EQ(shot.errorMessage(), "Error, no file name specified.");
  EXPECT_TRUE(window.commands.empty());

  shot.setParm("File Name", path("s.png"));
  shot.setParm("Oversampling", "2.5");
  EXPECT_TRUE(shot.run()) << shot.errorMessage().toStdString();
  ASSERT_EQ(window.count(11), 1);
  EXPECT_EQ(window.commands.back().args, QStringList({path("s.png"), "0", "0", "95", "2.5"}));

  // The window reports the frame it could not write through the snapshot flag.
  window.snapshotsTaken = 0;
  EXPECT_FALSE(shot.run());
  EXPECT_FALSE(shot.errorMessage().isEmpty());
}

// Load All over real files: a TIFF store, a series profile, a PLY mesh, and a mesh whose file is
// gone. Only that mesh fails; it is emptied and its reader's message is the one line of the error.
TEST_F(SystemTools, LoadAllOverFixtures)
{
  setup.processData()->mainWindow = nullptr;  // the headless host empties meshes itself
  Stack* s1 = makeStack("Stack1");
  Stack* s2 = makeStack("Stack2");

  HostVector<ushort> voxels(5 * 4 * 3);
  for(std::size_t i = 0; i < voxels.size(); ++i)
    voxels[i] = ushort(100 * i);
  ASSERT_TRUE(saveTIFFImage(path("vol.tif"), Image3D(voxels, Vector<3, unsigned>(5, 4, 3), Vector<3, float>(1, 1, 1))));
  s1->getStore("Main", 0)->setFile(path("vol.tif"));
  s1->getStore("Work", 0)->setFile(QString());
  s1->getStore("Work", 0)->data().resize(7);  // computed data with no file is emptied

  QImage slice(4, 3, QImage::Format_Grayscale8);
  slice.fill(200);
  ASSERT_TRUE(slice.save(path("s0.png")));
  ASSERT_TRUE(slice.save(path("s1.png")));
  writeFile(folder, "series.TXT", QString("[Stack]\nSizeX: 4\nSizeY: 3\nStepX: 1\nStepY: 1\nStepZ: 1\nBrightness: 1\n"
                                         "ImageFile: %1\nImageFile: %2\n")
                                   .arg(path("s0.png"), path("s1.png"))
                                   .toUtf8());
  s2->getStore("Main", 0)->setFile(path("series.TXT"));
  s2->getStore("Work", 0)->setFile(QString());

  Mesh* m1 = setup.getMesh("Stack1", 0);
  Mesh* m2 = setup.getMesh("Stack2", 0);
  m1->setFile(VLT_FIXTURE_DIR "/meshes/triangle.ply");
  m2->setFile(path("missing.vltm"));
  m2->ccStructure("Old");

  LoadAllData loadAll(setup);
  bool ok = true;
  EXPECT_EQ(thrownText([&] { ok = loadAll.run(); }), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(loadAll.errorMessage(),
            QString("Errors:\n  *loadMesh::Error:Cannot open input file: %1").arg(path("missing.vltm")));
  EXPECT_EQ(s1->getStore("Main", 0)->data().size(), 60u);
  EXPECT_EQ(s1->getStore("Main", 0)->data()[7], 700);
  EXPECT_TRUE(s1->getStore("Work", 0)->data().empty());
  EXPECT_EQ(s2->getStore("Main", 0)->data().size(), 24u);
  EXPECT_FALSE(m1->ccStructures().empty());
  EXPECT_FALSE(m2->exists("Old"));

  // Everything there: success.
  m1->setFile(VLT_FIXTURE_DIR "/meshes/triangle.ply");
  m2->setFile(QString());
  EXPECT_TRUE(loadAll.run()) << loadAll.errorMessage().toStdString();
}

// The files a view names are read in place of the objects' own; an object names a file only once
// it was read from it. A file that cannot be opened fails its store alone: the next store is still
// read, and a mesh the view's file does not read is emptied, keeping neither its cells nor its
// own file.
TEST_F(SystemTools, LoadAllReadsTheFilesAViewNamesAndNamesOnlyThoseRead)
{
  setup.processData()->mainWindow = nullptr;
  Stack* s = makeStack("Stack1");
  fill(*s, 3);
  HostVector<ushort> voxels(5 * 4 * 3, 300);
  ASSERT_TRUE(saveTIFFImage(path("vol.tif"), Image3D(voxels, Vector<3, unsigned>(5, 4, 3), Vector<3, float>(1, 1, 1))));
  Store& main = *s->getStore("Main", 0);
  Store& work = *s->getStore("Work", 0);
  main.setFile(path("vol.tif"));
  Mesh& mesh = *setup.getMesh("Stack1", 0);
  fillCells(mesh);
  mesh.setFile(path("mine.vltm"));

  ViewFiles view;
  view.stores = {{"Main", path("gone.tif")}, {"Work", path("vol.tif")}};
  view.mesh = path("missing.vltm");
  LoadAllData loadAll(setup);
  bool ok = true;
  EXPECT_EQ(thrownText([&] { ok = loadAll.run({{"Stack1", view}}); }), "");
  EXPECT_FALSE(ok);
  const QStringList errors = loadAll.errorMessage().split("\n  *");
  ASSERT_EQ(errors.size(), 3) << loadAll.errorMessage().toStdString();
  EXPECT_TRUE(errors[1].contains(path("gone.tif"))) << errors[1].toStdString();
  EXPECT_TRUE(errors[2].contains(path("missing.vltm"))) << errors[2].toStdString();
  EXPECT_FALSE(main.unsaved());
  EXPECT_EQ(main.file(), "");
  EXPECT_EQ(work.file(), path("vol.tif"));
  EXPECT_EQ(work.size(), 60u);
  EXPECT_TRUE(mesh.ccStructures().empty());
  EXPECT_EQ(mesh.file(), "");
}

// A mesh imported from a PLY file names that file, and Load All reads it again. A mesh file Save
// All wrote under a name without a suffix reads back.
TEST_F(SystemTools, LoadAllReadsAnImportAgainAndWhatSaveAllWrote)
{
  setup.processData()->mainWindow = nullptr;
  makeStack("Stack1");
  Mesh& mesh = *setup.getMesh("Stack1", 0);
  ASSERT_TRUE(QFile::copy(VLT_FIXTURE_DIR "/meshes/triangle.ply", path("surf.ply")));
  MeshImport import(setup);
  ASSERT_TRUE(import.run(mesh, "Imported", path("surf.ply"), false, false, false));
  EXPECT_EQ(mesh.file(), path("surf.ply"));
  fillCells(mesh);
  const QStringList both{"Imported", "Surface"};
  ASSERT_EQ(mesh.ccNames(), both);

  LoadAllData loadAll(setup);
  EXPECT_TRUE(loadAll.run()) << loadAll.errorMessage().toStdString();
  EXPECT_EQ(mesh.ccNames(), both);
  EXPECT_EQ(mesh.ccStructure("Imported").cellCount(2), 1u);

  // Save All writes the mesh file under the name without a suffix; a complex made after it is gone
  // once the file is read again.
  mesh.setFile(path("surf"));
  QuickSaveFile quick(setup);
  quick.run();
  ASSERT_TRUE(readFile(path("surf")).startsWith("VLTM")) << quick.errorMessage().toStdString();
  mesh.ccStructure("Later") = CCStructure(2);
  EXPECT_TRUE(loadAll.run()) << loadAll.errorMessage().toStdString();
  EXPECT_EQ(mesh.ccNames(), both);
  EXPECT_EQ(mesh.file(), path("surf"));
}

// Load All when the mesh's own file no longer reads (gone, damaged, of no type a reader knows):
// the error is listed and only what the file filled goes. An import loses the complex it filled
// and names no file; the unsaved surface beside it stays, still unsaved. A mesh file of the
// program's own filled the whole mesh, which is emptied.
TEST_F(SystemTools, LoadAllWhoseMeshFileDoesNotReadDropsOnlyWhatTheFileFilled)
{
  setup.processData()->mainWindow = nullptr;
  makeStack("Stack1");
  Mesh& mesh = *setup.getMesh("Stack1", 0);
  writeSurfaceFiles(folder, plane(2, 2, 1.0, 0.0));
  const QByteArray damaged = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nend_header\n1\n";
  const struct {
    const char* what;
    const char* imported;  // none: the mesh was saved to surf.vltm
    const char* complex;   // the import filled
    const char* file;      // named by the mesh when Load All runs
    QByteArray replaced;   // the file's bytes then; gone when empty
    const char* error;
  } cases[] = {
    {"OBJ gone", "surf.obj", "OBJ Import", "surf.obj", QByteArray(), "Cannot open input file"},
    {"PLY gone", "surf.ply", "Foo", "surf.ply", QByteArray(), "loadPly"},
    {"PLY damaged", "surf.ply", "Foo", "surf.ply", damaged, "loadPly"},
    {"no known type", "surf.ply", "Foo", "surf", QByteArray(), "Cannot find the type of the file"},
    {"mesh file gone", nullptr, nullptr, "surf.vltm", QByteArray(), "Cannot open input file"},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeSurfaceFiles(folder, plane(2, 2, 1.0, 0.0));
    mesh.reset();
    fillCells(mesh);
    if(c.imported) {
      MeshImport import(setup);
      ASSERT_TRUE(import.run(mesh, "Foo", path(c.imported), false, false, false)) << import.errorMessage().toStdString();
    } else {
      MeshSave save(setup);
      ASSERT_TRUE(save.run(mesh, path(c.file), false)) << save.errorMessage().toStdString();
    }
    ASSERT_EQ(mesh.ccNames().size(), c.imported ? 2 : 1);
    mesh.setFile(path(c.file));
    QFile::remove(path(c.file));
    if(!c.replaced.isEmpty())
      writeFile(folder, c.file, c.replaced);

    LoadAllData loadAll(setup);
    bool ok = true;
    EXPECT_EQ(thrownText([&] { ok = loadAll.run(); }), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(loadAll.errorMessage().startsWith("Errors:\n  *")) << loadAll.errorMessage().toStdString();
    EXPECT_TRUE(loadAll.errorMessage().contains(c.error)) << loadAll.errorMessage().toStdString();
    EXPECT_EQ(mesh.file(), "");
    if(!c.imported) {
      EXPECT_TRUE(mesh.ccStructures().empty());
      continue;
    }
    EXPECT_EQ(mesh.ccNames(), QStringList{"Surface"});
    EXPECT_EQ(mesh.ccStructure("Surface").cellCount(2), 4u);
    EXPECT_EQ(mesh.ccName(), "Surface");
    EXPECT_TRUE(mesh.unsaved());
  }
}

// Load All reads an imported file again into the complex the import filled, replacing it: the
// same complexes, each cell once, however often it runs, from the mesh's own file or from a view
// that names it. An OBJ file goes into "OBJ Import" whatever complex the import was given.
TEST_F(SystemTools, LoadAllReadsAnImportedFileAgainIntoItsComplexOnce)
{
  setup.processData()->mainWindow = nullptr;
  makeStack("Stack1");
  Mesh& mesh = *setup.getMesh("Stack1", 0);
  const Surface surface = plane(4, 3, 1.0, 0.0);
  writeSurfaceFiles(folder, surface);
  const struct {
    const char* file;
    const char* complex;
  } cases[] = {{"surf.obj", "OBJ Import"}, {"surf.ply", "Foo"}};
  for(const auto& c : cases) {
    SCOPED_TRACE(c.file);
    mesh.reset();
    MeshImport import(setup);
    ASSERT_TRUE(import.run(mesh, "Foo", path(c.file), false, false, false)) << import.errorMessage().toStdString();
    ASSERT_EQ(mesh.ccNames(), QStringList{c.complex});
    const std::vector<unsigned> imported = counts(mesh.ccStructure(c.complex));
    ASSERT_EQ(imported[0], 20u);
    ASSERT_EQ(imported[2], 24u);

    LoadAllData loadAll(setup);
    const QMap<QString, ViewFiles> fromView = {{"Stack1", ViewFiles{{}, path(c.file), {}}}};
    for(const QMap<QString, ViewFiles>& named : {QMap<QString, ViewFiles>(), QMap<QString, ViewFiles>(), fromView}) {
      ASSERT_TRUE(loadAll.run(named)) << loadAll.errorMessage().toStdString();
      EXPECT_EQ(mesh.ccNames(), QStringList{c.complex});
      EXPECT_EQ(counts(mesh.ccStructure(c.complex)), imported);
      EXPECT_EQ(mesh.file(), path(c.file));
      EXPECT_FALSE(mesh.unsaved());
    }
  }
}

// An import without Add replaces one complex: the mesh counts as saved only when that complex
// holds all its cells. Beside a complex with cells it stays unsaved, also after Load All reads the
// file again; Quick Save then names it, as the file is not one it writes, and leaves the file as
// it was. With Add the complex holds more than the file.
TEST_F(SystemTools, AnImportCountsAsSavedOnlyWhenItIsAllTheMeshHolds)
{
  QStringList statuses;
  Information::init([&statuses](const QString& text, bool) { statuses << text; });
  setup.processData()->mainWindow = nullptr;
  makeStack("Stack1");
  Mesh& mesh = *setup.getMesh("Stack1", 0);
  const Surface surface = plane(2, 2, 1.0, 0.0);
  writeSurfaceFiles(folder, surface);
  enum Beside { Nothing, EmptyComplex, Cells };
  const struct {
    const char* file;
    Beside beside;
    bool add;
    bool unsaved;
  } cases[] = {{"surf.ply", Nothing, false, false}, {"surf.ply", EmptyComplex, false, false},
               {"surf.ply", Cells, false, true},    {"surf.obj", Cells, false, true},
               {"surf.ply", Nothing, true, true},   {"surf.obj", Nothing, true, true}};
  for(const auto& c : cases) {
    SCOPED_TRACE(QString("%1, beside %2, add %3").arg(c.file).arg(c.beside).arg(c.add).toStdString());
    mesh.reset();
    if(c.beside != Nothing) {
      CCStructure& cs = mesh.ccStructure("Marching Cubes");
      if(c.beside == Cells) {
        ASSERT_TRUE(cctest::build(cs, cctest::tetrahedron()));
      }
      mesh.updateAll("Marching Cubes");
    }
    MeshImport import(setup);
    ASSERT_TRUE(import.run(mesh, "Foo", path(c.file), false, c.add, false)) << import.errorMessage().toStdString();
    EXPECT_EQ(mesh.unsaved(), c.unsaved);
    if(c.beside != Cells)
      continue;

    LoadAllData loadAll(setup);
    ASSERT_TRUE(loadAll.run()) << loadAll.errorMessage().toStdString();
    EXPECT_TRUE(mesh.unsaved());
    EXPECT_EQ(mesh.ccStructure("Marching Cubes").cellCount(2), 4u);

    statuses.clear();
    const QByteArray bytes = readFile(path(c.file));
    QuickSaveFile quick(setup);
    quick.run();
    EXPECT_EQ(readFile(path(c.file)), bytes);
    ASSERT_FALSE(statuses.isEmpty());
    const QString left = QString("mesh of Stack1 ('%1' is not a Vexolith mesh file)").arg(path(c.file));
    EXPECT_TRUE(statuses.last().contains(left)) << statuses.last().toStdString();
  }
  Information::init(nullptr);
}

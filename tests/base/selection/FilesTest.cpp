// Selections and selected labels kept in text files, and the file dialogs that name them.

#include "SelectionTestUtil.h"

#include "DialogDriver.h"

#include "MeshProcessSelectionFiles.hpp"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QWidget>

using namespace vlt;
using namespace seltest;

namespace {

// Fixture for the file tests: a cube of tetrahedra as the mesh and a temporary folder for the
// files. GoogleTest builds a new fixture for each test, and QTemporaryDir deletes its folder when
// destroyed, so no file passes from one test to the next.
class Files : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    // Indices past 2^32 must travel whole through the files.
    CCIndexFactory.raiseTo((1ul << 32) + 7);
    // The shape is added after the factory is raised, so that its cells get the large indices.
    // Adding it earlier would leave them small, and a save or load that cut indices to 32 bits
    // would go unnoticed.
    cells = addShape(*mesh, "Cube", cubeOfTetrahedra());
    ASSERT_TRUE(dir.isValid());
  }
  QString path(const QString& name) const { return dir.filePath(name); }
  // A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file;
  // the "Edges" case below expects a file that exists and is empty.
  static QByteArray read(const QString& file)
  {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Replaces the content of an existing file. The text is flushed and the file closed when f goes
  // out of scope, so a process run afterwards reads all of it. A failed ASSERT leaves only this
  // helper, not the calling test.
  static void write(const QString& file, const QByteArray& text)
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Exceptions from run() pass through to the caller, so the refusal tests can wrap this in
  // thrownText.
  bool load(const QString& file, const char* clear, const char* intersect)
  {
    MeshLoadSelection p(setup);
    p.setParm("File Name", file);
    p.setParm("Clear", clear);
    p.setParm("Intersect", intersect);
    return p.run();
  }

  Cells cells;
  QTemporaryDir dir;
};

// The text a save is expected to write: one decimal index per line, in the order given, with a
// newline after the last one too. An empty list gives an empty text. The cast to qulonglong keeps
// indices above 2^32 whole.
QByteArray lines(const std::vector<CCIndex>& cells)
{
  QByteArray text;
  for(CCIndex c : cells)
    text += QByteArray::number(qulonglong(c.value)) + '\n';
  return text;
}

} // namespace

// Saves one selection under several dimensions and compares the file's bytes, then loads the full
// file over a different selection.
TEST_F(Files, SaveThenLoadWithClearRestoresEveryDimension)
{
  const CCStructure& cs = mesh->ccStructure("Cube");
  // Cells are picked through cellsOfDimension, at rising positions, because the file lists them in
  // that order.
  const std::vector<CCIndex> chosenVertices = {cs.cellsOfDimension(0)[1], cs.cellsOfDimension(0)[6]};
  const std::vector<CCIndex> chosenFaces = {cs.cellsOfDimension(2)[0], cs.cellsOfDimension(2)[9]};
  const std::vector<CCIndex> chosenVolumes = {cs.cellsOfDimension(3)[4]};
  select(*mesh, chosenVertices);
  select(*mesh, chosenFaces);
  select(*mesh, chosenVolumes);
  select(*mesh, {cs.cellsOfDimension(1)[0]});  // edges are never written
  // Taken with the edge still in it; the edge is removed from the expected set after the load.
  const std::set<CCIndex::value_type> saved = selection(*mesh);

  struct Case {
    const char* dimension;
    QByteArray expected;
  };
  std::vector<CCIndex> all = chosenVertices;
  all.insert(all.end(), chosenFaces.begin(), chosenFaces.end());
  all.insert(all.end(), chosenVolumes.begin(), chosenVolumes.end());
  const Case cases[] = {
    {"All", lines(all)},  // vertices, faces, volumes, each in the complex's order
    {"Faces", lines(chosenFaces)},
    {"Edges", ""},
  };
  // Each case writes to the same file, so the empty result for "Edges" also shows that the lines
  // of the previous case are gone, and that a selected edge does not get written even when edges
  // are asked for.
  for(const Case& c : cases) {
    SCOPED_TRACE(c.dimension);
    MeshSaveSelection p(setup);
    p.setParm("File Name", path("sel.txt"));
    p.setParm("Dimension", c.dimension);
    EXPECT_TRUE(p.run());
    EXPECT_EQ(read(path("sel.txt")), c.expected);
  }
  {
    // Names are exact: another spelling is none of the choices.
    MeshSaveSelection p(setup);
    p.setParm("File Name", path("sel.txt"));
    p.setParm("Dimension", "Face");
    EXPECT_EQ(thrownText([&] { p.run(); }),
              "Parameter 'Dimension' must be one of 'Vertices', 'Edges', 'Faces', 'Volumes', 'All', got 'Face'");
  }

  // Dimension is left at its default, which has to cover vertices, faces and volumes for the load
  // below to bring all of them back.
  MeshSaveSelection save(setup);
  save.setParm("File Name", path("sel.txt"));
  ASSERT_TRUE(save.run());
  // Another selection, replaced by the file's.
  clearAll(*mesh);
  select(*mesh, {cells.vertices[0], cells.faces[3], cells.volumes[0]});
  StderrCapture status;
  EXPECT_TRUE(load(path("sel.txt"), "Yes", "No"));
  // The edge was not in the file and Clear removed it from the selection, so it is the one cell
  // that does not return. The count in the status is 2 vertices + 2 faces + 1 volume = 5.
  std::set<CCIndex::value_type> withoutEdge = saved;
  withoutEdge.erase(cs.cellsOfDimension(1)[0].value);
  EXPECT_EQ(selection(*mesh), withoutEdge);
  EXPECT_NE(status.text().find("5 cell(s) selected"), std::string::npos);
}

TEST_F(Files, LoadAddsClearsOrIntersects)
{
  // The file lists a and b; c and v are left out of it, so they show what happens to selected
  // cells that are not listed.
  const CCIndex a = cells.faces[0], b = cells.faces[1], c = cells.faces[2], v = cells.vertices[3];
  // An index drawn from the factory but never added to the mesh, so it has no record.
  const CCIndex unknown = CCIndexFactory.getIndex();
  // Blanks and line ends alike; a listed cell twice; an index with no record; words and numbers
  // that are no index.
  write(path("list.txt"), QByteArray::number(qulonglong(a.value)) + " " + QByteArray::number(qulonglong(b.value)) +
                            "\t" + QByteArray::number(qulonglong(a.value)) + "\n\nabc -5 3 " +
                            QByteArray::number(qulonglong(unknown.value)) + "\n");
  using Set = std::set<CCIndex::value_type>;
  struct Case {
    const char* name;
    const char* clear;
    const char* intersect;
    Set before, after;
    // When adding, the count covers newly selected cells only: with a selected before, a file
    // listing a and b gives 1. When intersecting, it covers the cells that stay: b and c before
    // leave b, again 1.
    const char* status;
  };
  const Case cases[] = {
    {"adds", "No", "No", {a.value, v.value}, {a.value, b.value, v.value}, "1 cell(s) selected"},
    {"replaces", "Yes", "No", {c.value, v.value}, {a.value, b.value}, "2 cell(s) selected"},
    {"intersects", "No", "Yes", {b.value, c.value}, {b.value}, "1 cell(s) selected"},
    {"intersect with nothing listed", "No", "Yes", {c.value, v.value}, {}, "0 cell(s) selected"},
  };
  const std::size_t records = mesh->indexAttr().size();
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clearAll(*mesh);
    for(CCIndex::value_type x : k.before)
      mesh->indexAttr()[CCIndex(x)].selected = true;
    StderrCapture status;
    EXPECT_TRUE(load(path("list.txt"), k.clear, k.intersect));
    EXPECT_EQ(selection(*mesh), k.after);
    EXPECT_NE(status.text().find(k.status), std::string::npos) << status.text();
    // Looking up the unknown index must not create a record for it, so the number of records stays
    // the same in each case.
    EXPECT_EQ(mesh->indexAttr().size(), records);
  }

  // Refusals change nothing.
  clearAll(*mesh);
  select(*mesh, {c});
  // This string hides the fixture's method of the same name, hence this->load below.
  const std::string load = "Mesh/Selection/Action/Load Selection::run ";
  EXPECT_EQ(thrownText([&] { this->load(path("list.txt"), "Yes", "Yes"); }),
            load + "Clear and intersect cannot both be specified");
  EXPECT_EQ(thrownText([&] { this->load("", "No", "No"); }), load + "No input file specified");
  EXPECT_EQ(thrownText([&] { this->load(path("none.txt"), "No", "No"); }),
            load + "Cannot open file: " + path("none.txt").toStdString());
  // Face c is not in the list, so it would be lost if Clear took effect before the options were
  // checked.
  EXPECT_EQ(selection(*mesh), Set{c.value});
}

TEST_F(Files, SelectedLabelsSaveAscendingAndLoadWithinTheirDimensions)
{
  auto& ia = mesh->indexAttr();
  ia[cells.faces[0]].label = 5;
  ia[cells.faces[1]].label = 5;
  ia[cells.faces[2]].label = 3;
  ia[cells.faces[3]].label = 0;
  ia[cells.faces[4]].label = -2;
  ia[cells.faces[5]].label = 8;  // not selected
  select(*mesh, {cells.faces[0], cells.faces[1], cells.faces[2], cells.faces[3], cells.faces[4]});
  MeshSaveSelectedLabels save(setup);
  save.setParm("File Name", path("labels.txt"));
  EXPECT_TRUE(save.run());
  // Label 5 sits on two selected faces but is written once. Labels 0 and -2 are left out although
  // their faces are selected, and 8 because its face is not.
  EXPECT_EQ(read(path("labels.txt")), "3\n5\n");

  // Vertices and a volume carrying label 5 too, to see the dimensions kept apart.
  ia[cells.vertices[0]].label = 5;
  ia[cells.volumes[0]].label = 5;
  // Label 5 appears twice, beside a word and a negative number. The cases below expect the same
  // result as for a single 5.
  write(path("labels.txt"), "5 x\n-3\n5");
  struct Case {
    const char* name;
    const char* dimension;
    const char* clear;
    const char* intersect;
    std::vector<CCIndex> before, after;
  };
  const std::vector<CCIndex> f = cells.faces;
  // Clear and Intersect act only within the chosen dimension. Intersecting f[1], f[2] and a vertex
  // with label 5 drops f[2], which has label 3, and keeps the vertex because it is no face; f[0]
  // has label 5 but was not selected, so it is not added.
  const Case cases[] = {
    {"adds", "Faces", "No", "No", {f[2]}, {f[0], f[1], f[2]}},
    {"replaces within faces only", "Faces", "Yes", "No", {f[2], cells.vertices[1], cells.volumes[1]},
     {cells.vertices[1], f[0], f[1], cells.volumes[1]}},
    {"intersects", "Faces", "No", "Yes", {f[1], f[2], cells.vertices[1]}, {cells.vertices[1], f[1]}},
    {"All", "All", "No", "No", {}, {cells.vertices[0], f[0], f[1], cells.volumes[0]}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearAll(*mesh);
    select(*mesh, c.before);
    MeshLoadSelectedLabels p(setup);
    p.setParm("File Name", path("labels.txt"));
    p.setParm("Dimension", c.dimension);
    p.setParm("Clear", c.clear);
    p.setParm("Intersect", c.intersect);
    EXPECT_TRUE(p.run());
    // The result follows the order of cells.all(), so the expected lists must name vertices first,
    // then faces, then volumes.
    EXPECT_EQ(selectedOf(*mesh, cells.all()), c.after);
  }
  MeshLoadSelectedLabels p(setup);
  p.setParm("File Name", path("labels.txt"));
  p.setParm("Clear", "Yes");
  p.setParm("Intersect", "Yes");
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Mesh/Selection/Action/Load Selected Labels::run Clear and intersect cannot both be specified");
}

TEST_F(Files, FailedSaveKeepsTheOldFile)
{
  write(path("old.txt"), "old\n");
  select(*mesh, {cells.faces[0]});
  MeshSaveSelection p(setup);
  p.setParm("File Name", dir.path());  // a folder cannot be written as a file
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Mesh/Selection/Action/Save Selection::run Cannot open file: " + dir.path().toStdString());
  // The parent folder does not exist, and the save is expected to fail and not create it.
  p.setParm("File Name", path("nofolder/sel.txt"));
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Mesh/Selection/Action/Save Selection::run Cannot open file: " + path("nofolder/sel.txt").toStdString());
  p.setParm("File Name", "");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Selection/Action/Save Selection::run Cannot open file: ");
  EXPECT_EQ(read(path("old.txt")), "old\n");
}

TEST_F(Files, DialogsNameTheFile)
{
  QWidget window;
  // Picks `name` in the file dialog, or cancels it for an empty name.
  auto answer = [](const QString& name) {
    // The name is captured by value because the callback runs later, when the dialog shows, after
    // this lambda has returned.
    vlt::test::whenDialogShows([name](QDialog& d) {
      auto* dialog = qobject_cast<QFileDialog*>(&d);
      ASSERT_NE(dialog, nullptr);
      if(name.isEmpty()) {
        dialog->reject();
        return;
      }
      dialog->selectFile(name);
      d.accept();  // QFileDialog::accept, through the public base
    });
  };
  struct Case {
    const char* name;
    bool save;
    QString chosen;
    // Holds the expected file name, or the expected message when chosen is empty.
    QString stored;  // or the failure
  };
  QDir(dir.path()).mkdir("a.b");
  const Case cases[] = {
    {"save without a dot gets .txt", true, path("sel"), path("sel.txt")},
    {"save with a dot stays", true, path("sel2.lst"), path("sel2.lst")},
    {"a dot in the folder counts", true, path("a.b/sel"), path("a.b/sel")},
    {"open", false, path("sel.lst"), path("sel.lst")},
    {"cancelled save", true, "", "Mesh/Selection/Action/Save Selection::initialize No output file specified"},
    {"cancelled open", false, "", "Mesh/Selection/Action/Load Selection::initialize No input file specified"},
  };
  // The "open" case picks this file, so it has to exist before the dialog runs.
  write(path("sel.lst"), "");
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshSaveSelection save(setup);
    MeshLoadSelection open(setup);
    SelectionProcess& p = c.save ? static_cast<SelectionProcess&>(save) : static_cast<SelectionProcess&>(open);
    // The answer has to be set up before initialize, which does not return until its dialog is
    // closed.
    answer(c.chosen);
    const std::string thrown = thrownText([&] { EXPECT_TRUE(p.initialize(&window)); });
    if(c.chosen.isEmpty())
      EXPECT_EQ(thrown, c.stored.toStdString());
    else
      EXPECT_EQ(p.parm("File Name"), c.stored);
  }
  // Without a window nothing is asked.
  MeshLoadSelectedLabels labels(setup);
  labels.setParm("File Name", "kept");
  EXPECT_TRUE(labels.initialize(nullptr));
  EXPECT_EQ(labels.parm("File Name"), "kept");
}

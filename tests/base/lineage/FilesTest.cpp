// Parents files (CSV written and read, TXT read) and cell-label files.

#include "LineageTestUtil.h"

#include "DialogDriver.h"
#include "PythonOracle.h"

#include "MeshProcessLineage.hpp"

#include "cc/CCStructure.h"
#include "data/CCDrawParms.h"

#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace vlt;
using namespace lineagetest;

namespace {

// Writes and reads parents files and cell-label files in a temporary directory and compares both
// the files and the state of the mesh afterwards. SetUp gives the mesh a small grid labelled 1, 2
// and 3, and loadParents runs a load into the labeling Parents, returning the thrown text or an
// empty string. Tests put known entries into Parents before a load, so leftovers and partial loads
// show up. The last test goes through initialize and its file dialog instead of setting File Name
// by hand.
class Files : public TwoMeshes {
protected:
  void SetUp() override
  {
    TwoMeshes::SetUp();
    ASSERT_TRUE(dir.isValid());
    cells = labelledGrid(*mesh, "Grid", 3, 1, 1.0, [](const P3& c) { return 1 + int(c[0]); });
  }
  QString path(const QString& name) const { return dir.filePath(name); }
  void write(const QString& name, const QByteArray& text)
  {
    QFile f(path(name));
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray read(const QString& name) const
  {
    QFile f(path(name));
    // The word missing stands for a file that cannot be opened, which keeps it distinct from an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
  }
  std::string loadParents(const QString& name, const QString& type, const QString& keep = "No")
  {
    LoadParents p(setup);
    p.setParm("File Name", path(name));
    p.setParm("File Type", type);
    p.setParm("Keep", keep);
    p.setParm("Labeling", "Parents");
    StderrCapture status;
    return thrownText([&] { p.run(); });
  }
  AttrMap<int, int>& parents() { return *mesh->labelMap("Parents"); }

  QTemporaryDir dir;
  Cells cells;
};

} // namespace

TEST_F(Files, SavedParentsLoadBackAndPandasReadsThem)
{
  setEntries(parents(), {{1, 10}, {2, 10}, {3, 11}, {4, 12}});
  SaveParents save(setup);
  save.setParm("File Name", path("parents.csv"));
  save.setParm("Existing Only", "No");
  ASSERT_EQ(thrownText([&] { save.run(); }), "");
  const std::string all = entries(&parents());

  // An entry that is not in the file: it must vanish, since Keep is No and the load replaces the
  // labeling.
  setEntries(parents(), {{7, 7}});
  EXPECT_EQ(loadParents("parents.csv", "CSV"), "");
  EXPECT_EQ(entries(&parents()), all);
  EXPECT_EQ(mesh->labeling(), "Parents");

  const test::OracleResult r = test::runPython("tests/base/lineage/lineage_oracle.py", {"csv"},
                                               QJsonDocument(QJsonObject{{"file", path("parents.csv")}}).toJson());
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject frame = r.json();
  EXPECT_EQ(frame.value("columns").toArray(), QJsonArray({"Label", "Parent Label"}));
  // Collected into a map, so the order of the rows in the file does not matter.
  std::map<int, int> rows;
  for(const QJsonValue& row : frame.value("rows").toArray())
    rows[row.toArray()[0].toInt()] = row.toArray()[1].toInt();
  EXPECT_EQ(rows, (std::map<int, int>{{1, 10}, {2, 10}, {3, 11}, {4, 12}}));

  // Existing only: label 4 carries no face.
  save.setParm("Existing Only", "Yes");
  ASSERT_EQ(thrownText([&] { save.run(); }), "");
  EXPECT_EQ(loadParents("parents.csv", "CSV"), "");
  EXPECT_EQ(entries(&parents()), "1>10 2>10 3>11");
}

TEST_F(Files, SavingAnEmptyLabelingThrowsAndKeepsTheOldFile)
{
  write("parents.csv", "old");
  SaveParents save(setup);
  save.setParm("File Name", path("parents.csv"));
  // The check for entries has to come before the file is opened for writing, as opening it would
  // already empty it.
  EXPECT_EQ(thrownText([&] { save.run(); }),
            "Mesh/Lineage Tracking/Save Parents::run There are no entries in labeling: Parents");
  EXPECT_EQ(read("parents.csv"), "old");
}

TEST_F(Files, LoadReadsTxtListsSkipsBlankLinesAndRefusesBadLines)
{
  // In the first row 4 is dropped for its parent 0 and 0 for being no label, and spaces around
  // numbers are ignored. Rows that throw keep 9>9 alone, even where a good line precedes the bad
  // one, so nothing is stored until the whole file has been read. Line numbers count from 1 and
  // include the header.
  const struct {
    const char* what;
    const char* type;
    QByteArray text;
    std::string thrown, entries;
  } cases[] = {
    {"txt keeps non-zero labels of non-zero parents", "TXT", "5: 0, 3\n0: 4\n 6 : 7 ,8\n", "", "3>5 7>6 8>6"},
    {"csv blank line in the middle", "CSV", "Label, Parent Label\n1,10\n\n2,11\n", "", "1>10 2>11"},
    {"txt blank line in the middle", "TXT", "5: 3\n\n6: 4\n", "", "3>5 4>6"},
    {"csv line of one field", "CSV", "Label, Parent Label\n1,10\n2\n3,11\n",
     "File '%1', line 3: should be in the format 'label, parent'", "9>9"},
    {"csv line that is no number", "CSV", "Label, Parent Label\n1,x\n",
     "Error line 2: the second column is not an integer number but 'x'", "9>9"},
    {"txt line without a colon", "TXT", "5: 3\n6 4\n",
     "File %1, line 2: should be in the format 'parent: label, label ...'", "9>9"},
    {"txt list ending in a comma", "TXT", "5: 3,\n",
     "File %1, line 1, label 1: should be in the format 'parent: label, label ...'", "9>9"},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("in", c.text);
    setEntries(parents(), {{9, 9}});
    // Puts the file's path in for %1; a text without that marker comes through arg unchanged.
    EXPECT_EQ(loadParents("in", c.type), QString::fromStdString(c.thrown).arg(path("in")).toStdString());
    EXPECT_EQ(entries(&parents()), c.entries);
  }
  write("in", "5: 3\n");
  // Keep merges the file into what is there, so 9>9 from the last row survives.
  EXPECT_EQ(loadParents("in", "TXT", "Yes"), "");
  EXPECT_EQ(entries(&parents()), "3>5 9>9");
}

TEST_F(Files, CellLabelsGoOutAndBackByCellIndex)
{
  SaveCellLabels save(setup);
  save.setParm("File Name", path("cells.csv"));
  save.setParm("Dimension", "All");
  ASSERT_EQ(thrownText([&] { save.run(); }), "");
  // Vertices, then faces, no edges.
  const QList<QByteArray> lines = read("cells.csv").trimmed().split('\n');
  ASSERT_EQ(lines.size(), 1 + int(cells.vertices.size() + cells.faces.size()));
  EXPECT_EQ(lines[0], "CCIndex, Label");
  const CCStructure& cs = mesh->ccStructure("Grid");
  for(int k = 1; k < lines.size(); ++k) {
    const CCIndex c(lines[k].split(',')[0].toULongLong());
    EXPECT_EQ(int(cs.dimensionOf(c)), k <= int(cells.vertices.size()) ? 0 : 2) << k;
    EXPECT_EQ(lines[k].split(',')[1].toInt(), mesh->indexAttr()[c].label);
  }

  // Back after a change of labels; a blank line does not stop the load, a bad line loads nothing.
  QByteArray text = "CCIndex, Label\n";
  // The doubled line break makes the blank line in the middle of the file.
  text += QByteArray::number(qulonglong(cells.faces[0].value)) + ",40\n\n";
  text += QByteArray::number(qulonglong(cells.faces[5].value)) + ",41\n";
  write("in.csv", text);
  // The loaded labels are changes to save and to draw; a load that fails is neither.
  CCDrawParms& drawn = mesh->drawParms("Grid");
  // Clears the unsaved mark and the pending drawing changes, so that the checks afterwards see
  // only what the next load does.
  auto saved = [&] {
    mesh->markSaved();
    drawn.takeChanges();
  };
  saved();
  LoadCellLabels load(setup);
  load.setParm("File Name", path("in.csv"));
  ASSERT_EQ(thrownText([&] { load.run(); }), "");
  EXPECT_EQ(mesh->indexAttr()[cells.faces[0]].label, 40);
  EXPECT_EQ(mesh->indexAttr()[cells.faces[5]].label, 41);
  EXPECT_TRUE(mesh->unsaved());
  EXPECT_TRUE(drawn.isChanged(CCDrawParms::Properties));

  saved();
  write("in.csv", "CCIndex, Label\n" + QByteArray::number(qulonglong(cells.faces[1].value)) + ",50\nbad\n");
  EXPECT_EQ(thrownText([&] { load.run(); }),
            QString("File '%1', line 3: should be in the format 'CCIndex, Label'").arg(path("in.csv")).toStdString());
  EXPECT_EQ(mesh->indexAttr()[cells.faces[1]].label, 1);
  EXPECT_FALSE(mesh->unsaved());
  EXPECT_EQ(drawn.changes(), 0u);
}

TEST_F(Files, TheDialogsStoreTheChosenFile)
{
  QWidget window;
  QStringList filters;
  // Picks `name` in the file dialog (noting its filters), or cancels it for an empty name.
  auto answer = [&filters](const QString& name) {
    // The handler runs later, when initialize opens the dialog, after answer has returned. It
    // therefore holds its own copy of name, while filters belongs to the test and outlives it.
    test::whenDialogShows([name, &filters](QDialog& d) {
      auto* dialog = qobject_cast<QFileDialog*>(&d);
      ASSERT_NE(dialog, nullptr);
      filters = dialog->nameFilters();
      if(name.isEmpty()) {
        dialog->reject();
        return;
      }
      dialog->selectFile(name);
      d.accept();
    });
  };
  // Both files are empty, so the type TXT can come only from the extension.
  write("in.txt", "");
  write("in.dat", "");
  // The save extension is compared with its case, so OUT.CSV becomes OUT.CSV.csv. A failure may
  // arrive as a thrown text or as a false return with errorMessage set, and stored holds the text
  // in either case.
  const struct {
    const char* what;
    int process;  // 0 save parents, 1 load parents, 2 save cell labels
    QString chosen;
    bool ok;
    QString stored;  // "File Name", or the failure
    QString type;
  } cases[] = {
    {"save gets .csv", 0, path("out"), true, path("out.csv"), ""},
    {"the extension is matched exactly", 0, path("OUT.CSV"), true, path("OUT.CSV.csv"), ""},
    {"cancelled save", 0, "", false, "File name is empty", ""},
    {"open of a parent list", 1, path("in.txt"), true, path("in.txt"), "TXT"},
    {"open of another type", 1, path("in.dat"), false,
     "Invalid file type 'DAT', must be .csv(label, parent) or .txt(parent: label, label ...)", ""},
    {"cancelled cell-label save", 2, "", false, "Mesh/Lineage Tracking/Save Cell Labels::initialize File name empty", ""},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SaveParents save(setup);
    LoadParents load(setup);
    SaveCellLabels cellLabels(setup);
    Process* p = c.process == 0 ? static_cast<Process*>(&save) : c.process == 1 ? static_cast<Process*>(&load)
                                                                                : static_cast<Process*>(&cellLabels);
    // Must be set up before initialize, which does not return until the dialog is closed.
    answer(c.chosen);
    bool ok = false;
    const std::string thrown = thrownText([&] { ok = p->initialize(&window); });
    EXPECT_EQ(ok, c.ok);
    if(c.ok)
      EXPECT_EQ(p->parm("File Name"), c.stored);
    else
      EXPECT_EQ(thrown.empty() ? p->errorMessage() : QString::fromStdString(thrown), c.stored);
    if(c.process == 1) {
      EXPECT_TRUE(filters.contains("Parent list files (*.txt)")) << filters.join(" | ").toStdString();
      if(c.ok) {
        EXPECT_EQ(p->parm("File Type"), c.type);
      }
    }
  }
}

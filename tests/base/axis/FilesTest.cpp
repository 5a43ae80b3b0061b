// Axis and cell-axis files: what is written, what is read back, and what a bad file or a refused
// save leaves.

#include "AxisTestUtil.h"

#include "TextFile.h"

#include "MeshProcessAxis.hpp"
#include "MeshProcessCellAxis.hpp"

#include "cc/CCStructure.h"

#include <QTemporaryDir>

#include <map>

using namespace vlt;
using namespace axistest;

namespace {

const P3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// Every test gets its own temporary folder and a labelled grid: faces whose centre has x below 1
// carry label 4, the others label 5. The tests reach a face through its position in cells.faces,
// because its index value is only known at run time.
class Files : public Axes {
protected:
  // A fatal assertion in here makes the framework skip the test body, so the tests need not check
  // the folder or the grid again.
  void SetUp() override
  {
    Axes::SetUp();
    ASSERT_TRUE(dir.isValid());
    cells = grid("Grid", 2, 1, 1.0, [](const P3& c) { return c[0] < 1 ? 4 : 5; });
    mesh->setLabeling("Labels");
  }
  QString path(const QString& name) const { return dir.filePath(name); }
  void write(const QString& name, const QByteArray& text) { test::writeFile(dir, name, text); }
  QByteArray read(const QString& name) const { return test::readFile(path(name)); }
  // Returns a copy, so what a test holds does not follow a later load. The map also lets a test
  // use at(), which throws on an absent label instead of adding an entry.
  std::map<int, SymmetricTensor> cellEntries(const QString& name)
  {
    const CellAxisAttr& a = mesh->cellAxisAttr("Grid", name, "Labels");
    return std::map<int, SymmetricTensor>(a.begin(), a.end());
  }
  // Loads into the axis "Loaded" with a fresh process each time, so no parameter carries over
  // between calls. The result is the text of what run() threw, and empty text means the load went
  // through.
  std::string loadCellAxis(const QString& file)
  {
    CellAxisLoad load(setup);
    load.setParm("File Name", path(file));
    load.setParm("Cell Axis Name", "Loaded");
    return thrownText([&] { load.run(); });
  }

  QTemporaryDir dir;
  Cells cells;
};

} // namespace

TEST_F(Files, AxisFileHasFourteenFieldsAndLoadsBack)
{
  AxisAttr& axis = mesh->axisAttr("Grid", "Growth");
  axis[cells.faces[0]] = SymmetricTensor(X, Y, P3(2, 0.5, 1e-7));
  axis[cells.faces[3]] = SymmetricTensor(Y, Z, P3(-1, 3, 0));
  mesh->indexAttr()[cells.faces[0]].pos = P3(0.5, 1e-7, 0);
  SaveAxisAttr save(setup);
  save.setParm("Axis Name", "Growth");
  // The name has no ending on purpose: initialize() has to turn it into growth.csv, and run() then
  // writes to that completed name.
  save.setParm("Output File", path("growth"));
  ASSERT_TRUE(save.initialize(nullptr));
  EXPECT_EQ(save.parm("Output File"), path("growth.csv"));
  ASSERT_EQ(thrownText([&] { save.run(); }), "");
  // Trimming drops the final line end, which would otherwise give an empty fourth piece beside the
  // header and the two rows.
  const QList<QByteArray> lines = read("growth.csv").trimmed().split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "CCIndex, Label, PosX, PosY, PosZ, eVec1X, eVec1Y, eVec1Z, eVec2X, eVec2Y, eVec2Z, eVal1, "
                      "eVal2, eVal3");
  for(int i = 1; i < 3; ++i)
    EXPECT_EQ(lines[i].split(',').size(), 14);
  // Picks the row of face 0 by its index at the start of the line, so the test does not depend on
  // the order in which the faces are written.
  const QByteArray first = lines[1].startsWith(QByteArray::number(qulonglong(cells.faces[0].value))) ? lines[1] : lines[2];
  EXPECT_EQ(first, QByteArray::number(qulonglong(cells.faces[0].value)) + ",4,0.5,1e-07,0,1,0,0,0,1,0,2,0.5,1e-07");

  const test::OracleResult r = oracle("csv", QJsonObject{{"file", path("growth.csv")}});
  VLT_PYTHON_OR_SKIP(r);
  EXPECT_EQ(r.json().value("columns").toArray().size(), 14);
  EXPECT_EQ(r.json().value("rows").toArray().size(), 2);

  LoadAxisAttr load(setup);
  load.setParm("Axis Name", "Loaded");
  load.setParm("Input File", path("growth.csv"));
  ASSERT_EQ(thrownText([&] { load.run(); }), "");
  const AxisAttr& loaded = mesh->axisAttr("Grid", "Loaded");
  ASSERT_EQ(loaded.size(), 2u);
  // Exact comparison: values such as 1e-7 must come back from their text as the same tensor, not
  // just a close one.
  EXPECT_EQ(loaded[cells.faces[0]], axis[cells.faces[0]]);
  EXPECT_EQ(loaded[cells.faces[3]], axis[cells.faces[3]]);
  // The eigenvalue of largest size in the file is the 3 on face 3, and the expected bound is 1 /
  // 3.
  EXPECT_EQ(mesh->axisColorMap("Grid", "Loaded").channels[0].bounds[0], 1.0 / 3.0);
}

TEST_F(Files, BadAxisFilesAndRefusedSavesChangeNothing)
{
  // This reference is held across all the loads below, so the test also relies on a load refilling
  // the existing attribute rather than putting another in its place.
  AxisAttr& kept = mesh->axisAttr("Grid", "Loaded");
  kept[cells.faces[1]] = SymmetricTensor(X, Y, P3(1, 1, 1));
  const QByteArray header = "CCIndex, Label, PosX, PosY, PosZ, eVec1X, eVec1Y, eVec1Z, eVec2X, eVec2Y, eVec2Z, eVal1, "
                            "eVal2, eVal3\n";
  // A valid row for face 2. In the first two bad files it comes before the faulty line, so a
  // loader that stored rows while still reading would leave face 2 behind and fail the checks on
  // kept.
  const QByteArray row = QByteArray::number(qulonglong(cells.faces[2].value)) + ",5,0,0,0,1,0,0,0,1,0,1,2,3\n";
  const struct {
    QByteArray text;
    const char* error;
  } files[] = {
    {header + row + "\n12,5,0,0,0,1,0,0,0,1,0,1,2\n", "', line 4: 14 fields expected, 13 found"},
    {header + row + "12,5,0,0,0,x,0,0,0,1,0,1,2,3\n", "', line 3: invalid eVec1X"},
    {header + "-3,5,0,0,0,1,0,0,0,1,0,1,2,3\n", "', line 2: invalid CCIndex"},
    {"", "' has no header"},
  };
  for(const auto& f : files) {
    write("bad.csv", f.text);
    LoadAxisAttr load(setup);
    load.setParm("Axis Name", "Loaded");
    load.setParm("Input File", path("bad.csv"));
    EXPECT_EQ(thrownText([&] { load.run(); }),
              QString("Mesh/Axis/Load Axis Attribute::run File '%1%2").arg(path("bad.csv"), f.error).toStdString());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.count(cells.faces[1]), 1u);
  }
  // Blank lines are passed over; the good file replaces the axis.
  write("good.csv", header + "\n" + row + "\n");
  LoadAxisAttr load(setup);
  load.setParm("Axis Name", "Loaded");
  load.setParm("Input File", path("good.csv"));
  ASSERT_EQ(thrownText([&] { load.run(); }), "");
  // Still one entry, now for face 2: the entry of face 1 was removed, not merged with the new one.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[cells.faces[2]].evals(), P3(1, 2, 3));

  // An empty axis is refused before the old file is touched; so is a file that cannot be written.
  write("old.csv", "old content\n");
  // Asking for the attribute is enough to create it, so the save finds an axis without entries.
  // "Nothing" further down is never asked for and gets the other message, that no such axis
  // exists.
  mesh->axisAttr("Grid", "Empty");
  SaveAxisAttr save(setup);
  save.setParm("Axis Name", "Empty");
  save.setParm("Output File", path("old.csv"));
  EXPECT_EQ(thrownText([&] { save.run(); }), "Mesh/Axis/Save Axis Attribute: Axis is empty");
  EXPECT_EQ(read("old.csv"), "old content\n");
  // "Loaded" has an entry and passes the check for emptiness, which leaves the absent folder as
  // the reason for the refusal.
  save.setParm("Axis Name", "Loaded");
  save.setParm("Output File", path("no/such/dir/out.csv"));
  EXPECT_EQ(thrownText([&] { save.run(); }), "Mesh/Axis/Save Axis Attribute: Unable to write to output file");
  save.setParm("Axis Name", "Nothing");
  save.setParm("Output File", path("old.csv"));
  EXPECT_EQ(thrownText([&] { save.run(); }), "Mesh/Axis/Save Axis Attribute:run No axis named (Nothing) exists");

  // File names: ".csv" appended unless it ends so in any case; none without a dialog.
  for(const auto& name : {std::make_pair("a.txt", "a.txt.csv"), std::make_pair("OUT.CSV", "OUT.CSV")}) {
    LoadAxisAttr named(setup);
    named.setParm("Input File", name.first);
    EXPECT_TRUE(named.initialize(nullptr));
    EXPECT_EQ(named.parm("Input File"), name.second);
  }
  LoadAxisAttr unnamed(setup);
  EXPECT_FALSE(unnamed.initialize(nullptr));
}

TEST_F(Files, CellAxisLineAndBothLayoutsLoad)
{
  mesh->cellAxisAttr("Grid", "Shape", "Labels")[7] = SymmetricTensor(X, Y, P3(0.5, 2, 0.00001));
  CellAxisSave save(setup);
  save.setParm("Cell Axis Name", "Shape");
  save.setParm("Output File", path("shape.csv"));
  ASSERT_EQ(thrownText([&] { save.run(); }), "");
  // The third direction 0,0,1 was never given; it is the cross product of X and Y.
  EXPECT_EQ(read("shape.csv"), "Label,eVec1x,eVec1y,eVec1z,eVec2x,eVec2y,eVec2z,eVec3x,eVec3y,eVec3z,eVal1,eVal2,eVal3\n"
                               "7,1,0,0,0,1,0,0,0,1,0.5,2,1e-05\n");
  StderrCapture status;
  ASSERT_EQ(loadCellAxis("shape.csv"), "");
  auto loaded = cellEntries("Loaded");
  ASSERT_EQ(loaded.size(), 1u);
  // The third value is expected at float precision, hence the cast. 0.5 and 2 are exact in a float
  // and need none.
  EXPECT_EQ(loaded.at(7).evals(), P3(0.5, 2, double(0.00001f)));
  EXPECT_EQ(loaded.at(7).ev1(), X);

  // Ten columns: values (column 7 - 1, column 8 - 1, 0); directions made unit; the later label
  // wins; blank lines and CRLF endings read like any other line end.
  write("ten.csv", "a,b,c,d,e,f,g,h,i,j\r\n7,1,0,0,0,1,0,0,0,1\r\n\r\n8,2,0,0,0,3,0,4,5,6\r\n8,2,0,0,0,3,0,5,6,7\r\n");
  ASSERT_EQ(loadCellAxis("ten.csv"), "");
  loaded = cellEntries("Loaded");
  ASSERT_EQ(loaded.size(), 2u);
  // Columns count from 0. The row of label 7 has 0 in columns 7 and 8, giving -1 and -1; its last
  // column, 1, has no effect.
  EXPECT_EQ(loaded.at(7).evals(), P3(-1, -1, 0));
  EXPECT_EQ(loaded.at(8).ev1(), X);
  EXPECT_EQ(loaded.at(8).ev2(), Y);
  // From the later row, 5 - 1 and 6 - 1. The earlier row of label 8 would have given 3 and 4.
  EXPECT_EQ(loaded.at(8).evals(), P3(4, 5, 0));
}

TEST_F(Files, BadCellAxisFilesLeaveTheCellAxis)
{
  // Label 3 is in none of the files below, so finding it alone afterwards shows that nothing was
  // added or removed.
  mesh->cellAxisAttr("Grid", "Loaded", "Labels")[3] = SymmetricTensor(X, Y, P3(1, 1, 1));
  const QByteArray header = "Label,eVec1x,eVec1y,eVec1z,eVec2x,eVec2y,eVec2z,eVec3x,eVec3y,eVec3z,eVal1,eVal2,eVal3\n";
  const QString prefix = "Mesh/Cell Axis/Load::run ";
  // The header sets how many fields a row needs: 13 here, 10 with the short one. A row split by
  // semicolons counts as a single field, and so does an empty file.
  const struct {
    QByteArray text;
    QString error;
  } files[] = {
    {header + "7;1;0;0;0;1;0;0;0;1;0.5;2;1\n",
     "Error on line 2: not enough fields (Expected at least: 13, Read: 1)"},
    {header + "7,1,0,0,0,1,0,0,0,1,0.5,2,1\n8,1,word,0,0,1,0,0,0,1,0.5,2,1\n", "Error line 3: invalid eVec1y"},
    {header + "x7,1,0,0,0,1,0,0,0,1,0.5,2,1\n", "Error line 2: invalid label"},
    {"a,b,c,d,e,f,g,h,i,j\n7,1,0,0,0,1,0,0,0\n", "Error on line 2: not enough fields (Expected at least: 10, Read: 9)"},
    {"", QString("File '%1' must have at least 10 fields, 1 found.").arg(path("bad.csv"))},
  };
  for(const auto& f : files) {
    write("bad.csv", f.text);
    EXPECT_EQ(loadCellAxis("bad.csv"), (prefix + f.error).toStdString());
    const auto kept = cellEntries("Loaded");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.count(3), 1u);
  }
  EXPECT_EQ(loadCellAxis("missing.csv"),
            (prefix + QString("File '%1' cannot be opened for reading").arg(path("missing.csv"))).toStdString());

  // "Loaded" still holds label 3, so the save has something to write and fails on the path.
  CellAxisSave save(setup);
  save.setParm("Cell Axis Name", "Loaded");
  save.setParm("Output File", path("no/such/dir/out.csv"));
  EXPECT_EQ(thrownText([&] { save.run(); }),
            QString("Mesh/Cell Axis/Save::run Cannot open file: %1").arg(path("no/such/dir/out.csv")).toStdString());
}

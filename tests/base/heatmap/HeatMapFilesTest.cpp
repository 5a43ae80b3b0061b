// Heat-map CSV files: what Heat Map Save writes (read back by Python's csv and pandas), what Heat
// Map Load takes from a file, the failures of both and the load dialog.

#include "HeatMapTestUtil.h"

#include "DialogDriver.h"
#include "PythonOracle.h"
#include "StderrCapture.h"
#include "TextFile.h"
#include "ThrownText.h"

#include "MeshProcessHeatMap.hpp"

#include "data/AttrMap.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vlt;
using heattest::valuesOf;
using vlt::test::thrownText;
using vlt::test::writeFile;

namespace {

using Values = std::map<int, double>;

// A file that cannot be opened gives "<missing>" and not an empty array, so a comparison tells a
// file that was never written from one that is empty.
QByteArray contents(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each test gets its own temporary folder and meshes, and one save and one load process that work
// on the same setup, so what a test saves it can load back into the same mesh.
class HeatFiles : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir.isValid());
    // The labels and values are picked for the written form: a negative label for the sort order,
    // and numbers that need rounding to six digits or an exponent, such as 1234567, which is
    // written as 1.23457e+06.
    AttrMap<int, double>& area = mesh.heatAttr<double>("Area", "Labels");
    area[-2] = 1.5;
    area[1] = 1234567.0;
    area[3] = 0.000012345;
    mesh.heatAttr<double>("Length", "Labels")[1] = 2.0;
    // A map of vectors beside the two of doubles: a save of all maps must leave it out, and a save
    // that asks for it by name must fail.
    mesh.heatAttr<Vector<3, double>>("Count", "Labels")[1] = Vector<3, double>(1, 2, 3);
    // Tests that leave the Heat Name parameter alone count on this: their files hold the Area
    // column only.
    mesh.setHeat("Area");
    save.setParm("File Name", dir.filePath("out.csv"));
  }
  QString saved() const { return QString::fromUtf8(contents(dir.filePath("out.csv"))); }

  QTemporaryDir dir;
  // The members below refer to this one, and members are initialized in the order they are
  // declared, so it must stay ahead of them.
  heattest::TwoMeshes meshes;
  Mesh& mesh = meshes.mesh;
  HeatMapSave save{meshes.setup};
  HeatMapLoad load{meshes.setup};
};

} // namespace

TEST_F(HeatFiles, SaveWritesOneRowPerLabelThatCsvAndPandasRead)
{
  save.setParm("Heat Name", "All");
  ASSERT_TRUE(save.run());
  // Only the heat maps of doubles, labels in numeric order, empty fields where a value is missing.
  EXPECT_EQ(saved(), "Labels,Description,Area,Length\n"
                     "-2,,1.5,\n"
                     "1,,1.23457e+06,2\n"
                     "3,,1.2345e-05,\n");

  // The text is compared first, so the exact format is checked without Python; the script then
  // shows that other readers understand it the same way.
  const vlt::test::OracleResult r = vlt::test::runPython("tests/base/heatmap/heatmap_oracle.py", {dir.filePath("out.csv")});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject json = r.json();
  EXPECT_EQ(json["columns"].toArray(), (QJsonArray{"Labels", "Description", "Area", "Length"}));
  // The header counts as a row here: one header and the labels -2, 1 and 3.
  EXPECT_EQ(json["rows"].toArray().size(), 4);
  // The file holds six significant digits, so 1234567 comes back as 1234570.
  EXPECT_EQ(json["values"].toObject()["Area"].toArray(), (QJsonArray{1.5, 1234570.0, 1.2345e-05}));
  // Length has a value for label 1 only; the empty fields of -2 and 3 come back as JSON null,
  // which is what a default QJsonValue is.
  EXPECT_EQ(json["values"].toObject()["Length"].toArray(), (QJsonArray{QJsonValue(), 2.0, QJsonValue()}));
}

TEST_F(HeatFiles, NamesWithSeparatorsAreQuotedAndReadBack)
{
  // The comma forces quotes around the field, and each quote inside it must be doubled.
  const QString name = "Area, \"outer\"";
  mesh.labelMap("Cells");
  mesh.heatAttr<double>(name, "Cells")[5] = 0.25;
  mesh.heatAttr<double>(name, "Cells")[6] = -3;
  (*mesh.labelName("Cells"))[5] = "a,b";
  save.setParm("Heat Name", name);
  save.setParm("Labeling", "Cells");
  ASSERT_TRUE(save.run());
  EXPECT_EQ(saved(), "Cells,Description,\"Area, \"\"outer\"\"\"\n5,\"a,b\",0.25\n6,,-3\n");

  const vlt::test::OracleResult r = vlt::test::runPython("tests/base/heatmap/heatmap_oracle.py", {dir.filePath("out.csv")});
  VLT_PYTHON_OR_SKIP(r);
  EXPECT_EQ(r.json()["rows"].toArray()[0].toArray()[2].toString(), name);
  EXPECT_EQ(r.json()["rows"].toArray()[1].toArray()[1].toString(), "a,b");

  // Columns count from 0, so 2 is the one after label and description. The new name "Back" makes
  // sure the values come from the file and not from the map that was saved.
  ASSERT_TRUE(load.run(mesh, dir.filePath("out.csv"), "Back", "Cells", 2));
  EXPECT_EQ(valuesOf(mesh, "Back", "Cells"), (Values{{5, 0.25}, {6, -3}}));

  // The load dialog names the heat map by the title as it was saved.
  load.setParm("File Name", dir.filePath("out.csv"));
  QWidget parent;
  // The handler has to be in place before initialize is called, since that call returns only once
  // the dialog is closed.
  vlt::test::whenDialogShows([](QDialog& d) {
    d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(load.initialize(&parent));
  EXPECT_EQ(load.parm("Heat Name"), name);
}

TEST_F(HeatFiles, SaveOfSelectedLabelsAndExportedLabelings)
{
  const std::vector<CCIndex> faces = heattest::addStrip(mesh, "Strip", {1, 2, 3, 4});
  (*mesh.labelMap("Parents"))[1] = 10;
  (*mesh.labelMap("Parents"))[3] = 20;
  (*mesh.labelName("Parents"))[10] = "ten";
  // A labeling without entries gets no columns: the header expected below does not name it.
  mesh.labelMap("Empty");
  save.setParm("Export Labelings", "Yes");
  ASSERT_TRUE(save.run());
  // An exported labeling takes two columns, the name of the parent and its number. Label 1 has
  // parent 10, named "ten"; label 3 has parent 20 without a name, so its first field is empty;
  // label -2 has no parent, so both are.
  EXPECT_EQ(saved(), "Labels,Description,Parents,Parents-Label,Area\n"
                     "-2,,,,1.5\n"
                     "1,,ten,10,1.23457e+06\n"
                     "3,,,20,1.2345e-05\n");

  // Selected labels only, with or without values; nothing selected writes the header alone.
  save.setParm("Export Labelings", "No");
  save.setParm("Use Selection", "Yes");
  ASSERT_TRUE(save.run());
  EXPECT_EQ(saved(), "Labels,Description,Area\n");
  // These two faces carry the labels 1 and 2. Label 2 has no area and still gets a row, while -2
  // and 3 have areas but no selected face and are left out.
  mesh.indexAttr()[faces[0]].selected = true;
  mesh.indexAttr()[faces[1]].selected = true;
  ASSERT_TRUE(save.run());
  EXPECT_EQ(saved(), "Labels,Description,Area\n1,,1.23457e+06\n2,,\n");
}

TEST_F(HeatFiles, FailedSavesLeaveTheEarlierFileAsItWas)
{
  // This is the path the save process writes to, so a run that opened it for writing before
  // finding its error would lose the old text.
  const QString old = writeFile(dir, "out.csv", "old,file\n");
  struct Case {
    const char *heat, *labeling, *selection, *exportLabelings, *text;
  } cases[] = {
    {"Count", "", "No", "No", "Mesh/Heat Map/Tools/Heat Map Save::run No double heat maps available"},
    {"Area", "", "Yes", "No", "Mesh/Heat Map/Tools/Heat Map Save::run No cell complex"},
    {"Width", "", "No", "No", "Mesh/Heat Map/Tools/Heat Map Save::run No heat map named (Width) exists"},
    {"Area", "Cells", "No", "No", "Mesh/Heat Map/Tools/Heat Map Save::processParms No labeling named (Cells) exists"},
    {"Area", "Parents", "No", "Yes",
     "Mesh/Heat Map/Tools/Heat Map Save::processParms Labeling must be 'Labels' to export labelings"},
  };
  // The labeling and its heat map both exist, so the last case can fail only on the rule about
  // exporting.
  mesh.labelMap("Parents");
  mesh.heatAttr<double>("Area", "Parents")[1] = 1;
  // Without a current complex there is no selection to read, which only the case with "Use
  // Selection" reports.
  mesh.setCCName("");
  for(const Case& c : cases) {
    SCOPED_TRACE(c.text);
    save.setParm("Heat Name", c.heat);
    save.setParm("Labeling", c.labeling);
    save.setParm("Use Selection", c.selection);
    save.setParm("Export Labelings", c.exportLabelings);
    EXPECT_EQ(thrownText([&] { save.run(); }), c.text);
    EXPECT_EQ(contents(old), "old,file\n");
  }
  // The settings are valid again, so that the folder that does not exist is the only reason left
  // to fail.
  save.setParm("Heat Name", "Area");
  save.setParm("Labeling", "");
  save.setParm("Use Selection", "No");
  save.setParm("Export Labelings", "No");
  save.setParm("File Name", dir.filePath("no/such/folder/out.csv"));
  EXPECT_NE(thrownText([&] { save.run(); }).find("Cannot opened file"), std::string::npos);

  // A scripted run without a file name proposes one; the dialog is not shown.
  save.setParm("File Name", "");
  mesh.setHeat("Length");
  save.setParm("Heat Name", "");
  // The empty names are filled in from the current heat map and its labeling, and the proposed
  // file name joins the two: Length and Labels give "Length-Labels.csv".
  ASSERT_TRUE(save.initialize(nullptr));
  EXPECT_EQ(save.parm("File Name"), "Length-Labels.csv");
  EXPECT_EQ(save.parm("Heat Name"), "Length");
  EXPECT_EQ(save.parm("Labeling"), "Labels");
}

TEST_F(HeatFiles, LoadTakesTheChosenColumnAndReportsBadRows)
{
  // The rows mix line endings and cover a repeated label, a label that is not an integer, a value
  // that is not a number and quoted fields. Reading ends at the empty line, so label 5 after it is
  // in none of the results.
  const QString file = writeFile(dir, "in.csv",
                                 "Label,Description,Area (um2),Other\r\n"
                                 "1,,1.5,x\r\n"
                                 "2,,2.25,y\n"
                                 "1.5,,9,w\n"
                                 "4,,abc,q\n"
                                 "2,,0.1,z\n"
                                 "\"7\",,\"3.5\",q\n"
                                 "\n"
                                 "5,,7,r\n");
  // A load keeps labels the file does not mention, so the values from the setup are cleared and a
  // single older one, 9, is left to show it.
  mesh.heatAttr<double>("Area", "Labels").clear();
  mesh.heatAttr<double>("Area", "Labels")[9] = 1.0;
  vlt::test::StderrText err;
  ASSERT_TRUE(load.run(mesh, file, "Area", "Labels", 2));
  // Doubles as written (0.1 is not widened from a float); later rows win; older labels stay.
  EXPECT_EQ(valuesOf(mesh, "Area"), (Values{{1, 1.5}, {2, 0.1}, {7, 3.5}, {9, 1.0}}));
  // The unit is the text in parentheses in the column's title, "Area (um2)".
  EXPECT_EQ(mesh.heatUnit("Area", "Labels"), "um2");
  EXPECT_EQ(mesh.heatBounds("Area", "Labels"), (Vector<2, double>(0.1, 3.5)));
  EXPECT_TRUE(err.text().contains("Heat Map Load::run Error line 4: the first column is not an integer:1.5"));
  EXPECT_TRUE(err.text().contains("Heat Map Load::run Error line 5: the column 2 is not a floating point number:abc"));

  // Column 0 is the labels themselves; a header without rows keeps the bounds.
  ASSERT_TRUE(load.run(mesh, file, "Ids", "Labels", 0));
  // Label 4 appears here although its area is "abc", because only the chosen column is parsed; the
  // label 1.5 is still refused.
  EXPECT_EQ(valuesOf(mesh, "Ids"), (Values{{1, 1}, {2, 2}, {4, 4}, {7, 7}}));
  const QString empty = writeFile(dir, "empty.csv", "Label,Description,Area\n");
  // These bounds differ from the 0.1 to 3.5 of the first load, so a load that recomputed or reset
  // them would show.
  mesh.setHeatBounds(Vector<2, double>(2, 5), "Area", "Labels");
  ASSERT_TRUE(load.run(mesh, empty, "Area", "Labels", 2));
  EXPECT_EQ(mesh.heatBounds("Area", "Labels"), (Vector<2, double>(2, 5)));

  // The file has four columns, 0 to 3, so asking for column 4 needs a fifth.
  struct Case {
    QString file;
    const char* heat;
    int column;
    std::string text;
  } failures[] = {
    {file, "A", -1, "Invalid column: -1"},
    {file, "", 2, "Invalid heat name"},
    {dir.filePath("none.csv"), "A", 2, "File '" + dir.filePath("none.csv").toStdString() + "' cannot be opened for reading"},
    {file, "A", 4, "File '" + file.toStdString() + "' should be a CSV file with at least 5 columns"},
  };
  for(const Case& c : failures)
    EXPECT_EQ(thrownText([&] { load.run(mesh, c.file, c.heat, "Labels", c.column); }),
              "Mesh/Heat Map/Tools/Heat Map Load::run " + c.text);
  // No failed load may leave an empty map behind under the name it was given.
  EXPECT_FALSE(mesh.heatExists("A", "Labels"));

  // run() makes the loaded map current.
  load.setParm("File Name", file);
  load.setParm("Heat Name", "Other Area");
  load.setParm("Column", "2");
  ASSERT_TRUE(load.run());
  EXPECT_EQ(mesh.heat(), "Other Area");
}

TEST_F(HeatFiles, LoadDialogListsTheColumnsAndWritesTheChoice)
{
  // The spaces and quotes around the title are not part of it: the dialog must show the bare "Area
  // (um2)".
  const QString file = writeFile(dir, "in.csv", "Label,Description, \"Area (um2)\" ,Length\n1,,2,3\n");
  load.setParm("File Name", file);
  QWidget parent;
  vlt::test::whenDialogShows([](QDialog& d) {
    auto* columns = d.findChild<QComboBox*>("HeatMapColumn");
    EXPECT_EQ(columns->count(), 4);
    EXPECT_EQ(columns->currentText(), "Area (um2)");
    EXPECT_EQ(d.findChild<QLabel*>("unitLabel")->text(), "um2");
    // Length has no parentheses in its title, so the unit shown must be cleared when the choice
    // changes.
    columns->setCurrentIndex(3);
    EXPECT_EQ(d.findChild<QLabel*>("unitLabel")->text(), "");
    d.reject();
  });
  EXPECT_FALSE(load.initialize(&parent));
  // Column 3 was picked before the dialog was rejected, and the parameter must not take it.
  EXPECT_EQ(load.parm("Column"), "2");

  vlt::test::whenDialogShows([](QDialog& d) {
    d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(load.initialize(&parent));
  EXPECT_EQ(load.parm("File Name"), file);
  EXPECT_EQ(load.parm("Column"), "2");
  // The proposed name keeps the unit in it, so the map is stored under the whole title.
  EXPECT_EQ(load.parm("Heat Name"), "Area (um2)");
  ASSERT_TRUE(load.run());
  EXPECT_EQ(valuesOf(mesh, "Area (um2)"), (Values{{1, 2}}));
  EXPECT_EQ(mesh.heatUnit("Area (um2)", "Labels"), "um2");
}

TEST_F(HeatFiles, SaveDialogAddsTheCsvEndingUnlessItIsThere)
{
  QWidget parent;
  // The ending is compared without regard to case and kept as typed; any other ending stays and
  // gets ".csv" after it.
  const struct {
    const char *typed, *stored;
  } cases[] = {{"table", "table.csv"}, {"table.CSV", "table.CSV"}, {"table.txt", "table.txt.csv"}};
  for(const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // An accepted dialog leaves its file name in the parameter, so each pass starts from an empty
    // one.
    save.setParm("File Name", "");
    const QString typed = dir.filePath(c.typed);
    vlt::test::whenDialogShows([typed](QDialog& d) {
      auto* files = qobject_cast<QFileDialog*>(&d);
      ASSERT_NE(files, nullptr);
      files->selectFile(typed);
      // QFileDialog declares accept as protected, so it is called by name.
      QMetaObject::invokeMethod(files, "accept");
    });
    ASSERT_TRUE(save.initialize(&parent));
    EXPECT_EQ(save.parm("File Name"), dir.filePath(c.stored));
  }
  save.setParm("File Name", "");
  vlt::test::whenDialogShows([](QDialog& d) { d.reject(); });
  EXPECT_FALSE(save.initialize(&parent));
  // A cancelled dialog leaves the name empty and does not store a proposed one.
  EXPECT_EQ(save.parm("File Name"), "");
}

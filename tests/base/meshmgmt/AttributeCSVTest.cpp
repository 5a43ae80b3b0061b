/*
 * Exercises the process that saves label-keyed mesh attributes as a CSV table, both with a
 * selection and file name handed over directly and through its dialog. The fixture holds one
 * process tied to the test's setup; a test fills the mesh, runs the process and compares the
 * written bytes with the expected text. The typed run takes the mesh as an argument, while the
 * plain run finds it through the process's parameters. One test also reads the table back with a
 * Python script, and is skipped when pandas is absent.
 */
#include "MeshMgmtTestUtil.h"

#include "MeshProcessAttributes.hpp"

#include "base/Environment.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

using namespace vlt;
using mmtest::thrownText;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so tests that
// need a file to be absent ask QFile::exists instead.
QByteArray fileBytes(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AttributeCSVTest : public mmtest::WithMesh {
protected:
  // The example table: labeling Parents, heat map Area, 3-vector heat map Centre.
  void fillExample()
  {
    // Parents holds labels 1 and 2 while both heat maps hold only label 1, so the row of label 2
    // has gaps to fill.
    AttrMap<int, int>& parents = *mesh->labelMap("Parents");
    parents[1] = 7;
    parents[2] = 8;
    mesh->heatAttr<double>("Area", "Labels")[1] = 12.5;
    mesh->heatAttr<Vector<3, double>>("Centre", "Labels")[1] = Vector<3, double>(0.1, 0.2, 0.3);
  }

  // Sets the selection and name directly, without initialize, so the name is used exactly as given
  // and no parameter is read.
  QByteArray write(const QStringList& rows, const QString& file = "out.csv")
  {
    csv.setSelection(rows);
    csv.setFileName(file);
    EXPECT_TRUE(csv.run(*mesh));
    return fileBytes(file);
  }

  SaveAttributesCSV csv{setup};
};

}

TEST_F(AttributeCSVTest, ExampleTable)
{
  fillExample();
  // Centre spreads over three columns. Label 2 has only its parent, so 8 is followed by four
  // commas: one empty field for Area and three for Centre.
  EXPECT_EQ(write({"Labeling:Parents", "Labels Double:Area", "Labels Point3d:Centre"}),
            QByteArray("Label,Parents,Area,Centre.x,Centre.y,Centre.z\n"
                       "1,7,12.5,0.1,0.2,0.3\n"
                       "2,8,,,,\n"));
}

// With no attribute chosen (a run without its dialog) nothing is written; the lines on standard
// error come only with the debug switch.
TEST_F(AttributeCSVTest, NoAttributeChosen)
{
  fillExample();
  // A selection made up only of unknown rows is refused with the same message as an empty one.
  for(const QStringList& rows : {QStringList(), QStringList({"Unknown:Area"})}) {
    csv.setSelection(rows);
    csv.setFileName("none.csv");
    EXPECT_EQ(thrownText([&] { csv.run(*mesh); }),
              "Mesh/Attributes/Save Attributes to CSV::run No attribute chosen: tick the attributes to save in the "
              "process's dialog");
    // The refusal has to come before the file is opened for writing, or an empty none.csv would be
    // left behind.
    EXPECT_FALSE(QFile::exists("none.csv"));
  }
  for(const bool debug : {false, true}) {
    // DEBUG is global and outlives the run, so it goes back to false before the check and later
    // tests stay quiet.
    DEBUG = debug;
    vlt::test::StderrText err;
    write({"Labels Double:Area"});
    DEBUG = false;
    EXPECT_EQ(err.text().contains("run 1/out.csv"), debug) << err.text().toStdString();
  }
}

// Labels in numeric order, none of 0 or below; every line as long as the header; 'g' numbers.
TEST_F(AttributeCSVTest, LabelsAndValues)
{
  AttrMap<int, double>& area = mesh->heatAttr<double>("Area", "Labels");
  // The labels are chosen to tell the orders apart: sorted as text they would run 10, 100, 2, 9,
  // sorted as numbers 2, 9, 10, 100.
  for(int label : {10, 2, 0, -3, 100, 9})
    area[label] = label;
  area[2] = 1.25e6;
  area[9] = 1e-5;
  (*mesh->labelMap("Parents"))[5] = 0;  // only in the labeling, mapped to 0
  (*mesh->labelMap("Parents"))[-1] = 4;
  mesh->heatAttr<Vector<3, double>>("Centre", "Labels")[100] = Vector<3, double>(-1, 0.5, 1234567);
  // Columns follow the order of the selection, not that of the store, and the unknown row is
  // dropped because valid ones remain. Label 5 has a row through Parents alone, and its mapped 0
  // is written as a value, not left blank. Six significant digits remain, so 1234567 becomes
  // 1.23457e+06.
  EXPECT_EQ(write({"Labels Point3d:Centre", "Labels Double:Area", "Labeling:Parents", "Unknown:Area"}),
            QByteArray("Label,Centre.x,Centre.y,Centre.z,Area,Parents\n"
                       "2,,,,1.25e+06,\n"
                       "5,,,,,0\n"
                       "9,,,,1e-05,\n"
                       "10,,,,10,\n"
                       "100,-1,0.5,1.23457e+06,100,\n"));
}

// Names with separators or quotes are quoted, so the table reads back with the same columns.
TEST_F(AttributeCSVTest, QuotedNamesAndPandasReadBack)
{
  fillExample();
  // Label 3 occurs in this map only, which adds a third row with every other field empty.
  mesh->heatAttr<double>("Area, outer", "Labels")[3] = 2.5;
  mesh->heatAttr<double>("say \"hi\"", "Labels")[2] = -0.125;
  const QByteArray bytes =
    write({"Labeling:Parents", "Labels Double:Area, outer", "Labels Double:say \"hi\"", "Labels Point3d:Centre"});
  // A name with a comma is wrapped in quotes; a quote inside a name is doubled as well, so say
  // "hi" becomes "say ""hi""".
  EXPECT_TRUE(bytes.startsWith("Label,Parents,\"Area, outer\",\"say \"\"hi\"\"\",Centre.x,Centre.y,Centre.z\n"))
    << bytes.toStdString();

  // The first read keeps everything as text with blanks as empty strings, so each row can be
  // joined and compared. The second lets pandas infer types: Label must come out as int64, and the
  // sum skips blanks to give 2.5. A missing pandas exits with 0, so that it is not taken for a
  // failed script.
  const QString script = R"(
import sys
try:
    import pandas
except ImportError:
    print("NO-PANDAS")
    sys.exit(0)
df = pandas.read_csv(sys.argv[1], dtype=str, keep_default_na=False)
print("|".join(df.columns))
for row in df.itertuples(index=False):
    print("|".join(row))
num = pandas.read_csv(sys.argv[1])
print(str(num["Label"].dtype), " ".join(str(v) for v in num["Label"]), num["Area, outer"].sum())
)";
  QProcess python;
  python.start("/usr/bin/python3", {"-c", script, QDir::current().absoluteFilePath("out.csv")});
  // waitForFinished is also false when python3 cannot be started, so that case ends here too.
  if(!python.waitForFinished(60000) || python.exitCode() != 0)
    FAIL() << "python3 failed: " << python.readAllStandardError().toStdString();
  const QString out = QString::fromUtf8(python.readAllStandardOutput());
  if(out.startsWith("NO-PANDAS"))
    GTEST_SKIP() << "python3-pandas is not installed";
  EXPECT_EQ(out.toStdString(),
            "Label|Parents|Area, outer|say \"hi\"|Centre.x|Centre.y|Centre.z\n"
            "1|7|||0.1|0.2|0.3\n"
            "2|8||-0.125|||\n"
            "3||2.5||||\n"
            "int64 1 2 3 2.5\n");
}

TEST_F(AttributeCSVTest, FileNamesAndFailures)
{
  // The suffix test ignores case, so TABLE.CSV stays as it is. Another suffix is kept and .csv
  // appended: list.txt becomes list.txt.csv.
  struct Case {
    QString given, used;
  } cases[] = {{"table", "table.csv"}, {"TABLE.CSV", "TABLE.CSV"}, {"list.txt", "list.txt.csv"}, {"a.csv", "a.csv"}};
  for(const Case& c : cases) {
    csv.setParm("Filename", c.given);
    EXPECT_TRUE(csv.initialize(nullptr));
    EXPECT_EQ(csv.fileName(), c.used);
    // The completed name lives in the process; the parameter keeps what was given.
    EXPECT_EQ(csv.parm("Filename"), c.given);
  }
  // No name and no way to ask.
  csv.setParm("Filename", "");
  EXPECT_FALSE(csv.initialize(nullptr));

  csv.setSelection({"Labels Double:Area"});
  csv.setFileName("missing/folder/out.csv");
  EXPECT_EQ(thrownText([&] { csv.run(*mesh); }),
            "Mesh/Attributes/Save Attributes to CSV::run File 'missing/folder/out.csv' cannot be opened for writing");
  EXPECT_FALSE(QFile::exists("missing/folder/out.csv"));

  // Only the run without arguments looks up the stack by name, so the bad name shows up here and
  // not in the typed runs above.
  csv.setParm("Stack", "Nope");
  EXPECT_EQ(thrownText([&] { csv.run(); }),
            "Mesh/Attributes/Save Attributes to CSV::run Invalid stack name or no current stack: Nope");
}

// The check list offers the label-keyed attributes; ticked rows, top to bottom, are written.
TEST_F(AttributeCSVTest, DialogChoosesTheRows)
{
  fillExample();
  mesh->heatAttr<double>("Other", "Parents")[1] = 1;  // over another labeling: not offered
  QWidget window;
  csv.setParm("Filename", "chosen");

  QStringList offered;
  // The callback is registered first because initialize does not return until the dialog is
  // closed.
  mmtest::whenDialogShows([&](QDialog& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>("attrMapTree");
    ASSERT_NE(tree, nullptr);
    for(int i = 0; i < tree->topLevelItemCount(); ++i) {
      offered << tree->topLevelItem(i)->text(0);
      EXPECT_EQ(tree->topLevelItem(i)->checkState(1), Qt::Unchecked);
    }
    // Select all followed by unselect all must leave no tick, so the two set next are the whole
    // choice. If Area stayed ticked, the selection check below would show it.
    dialog.findChild<QPushButton*>("selectAllButton")->click();
    dialog.findChild<QPushButton*>("unselectAllButton")->click();
    tree->topLevelItem(0)->setCheckState(1, Qt::Checked);
    tree->topLevelItem(2)->setCheckState(1, Qt::Checked);
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(csv.initialize(&window));
  EXPECT_EQ(offered, QStringList({"Labeling:Parents", "Labels Double:Area", "Labels Point3d:Centre"}));
  EXPECT_EQ(csv.selection(), QStringList({"Labeling:Parents", "Labels Point3d:Centre"}));
  EXPECT_EQ(csv.fileName(), "chosen.csv");
  // Takes the selection and file name that initialize left in the process.
  ASSERT_TRUE(csv.run());
  EXPECT_EQ(fileBytes("chosen.csv"), QByteArray("Label,Parents,Centre.x,Centre.y,Centre.z\n1,7,0.1,0.2,0.3\n2,8,,,\n"));

  // Cancel keeps the last choice; select all ticks every row.
  mmtest::whenDialogShows([](QDialog& dialog) {
    dialog.findChild<QPushButton*>("selectAllButton")->click();
    dialog.reject();
  });
  EXPECT_FALSE(csv.initialize(&window));
  EXPECT_EQ(csv.selection(), QStringList({"Labeling:Parents", "Labels Point3d:Centre"}));
  mmtest::whenDialogShows([](QDialog& dialog) {
    dialog.findChild<QPushButton*>("selectAllButton")->click();
    dialog.accept();
  });
  ASSERT_TRUE(csv.initialize(&window));
  EXPECT_EQ(csv.selection(), QStringList({"Labeling:Parents", "Labels Double:Area", "Labels Point3d:Centre"}));
}

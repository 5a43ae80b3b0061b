// CSV tables: the text form against Python's csv module and pandas, the payload, the two file
// processes, labelings from columns, and the window that selects labels.

#include "ToolsTestSupport.h"
#include "ThrownText.h"

#include "ToolsProcessCSV.hpp"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/CSVData.h"
#include "data/Mesh.h"
#include "gui/CSVDataModel.h"
#include "gui/CSVDataWindow.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QPointer>
#include <QTableView>
#include <QWidget>

using namespace vlt;
using namespace vlt::test;

namespace {

// Tests the CSV tables held by a mesh: their files, their binary payload, labelings made from a
// column, and the window that picks labels. The fixture makes Stack1 and takes its mesh; table()
// gives the mesh's own table by reference, so a test fills it, runs a process and compares what
// the mesh then holds. runLoad and runSave build a new process for each call and return the text
// it threw, which is empty when nothing was thrown.
class CSV : public WithToolWindow {
protected:
  void SetUp() override
  {
    WithToolWindow::SetUp();
    setup.processData()->mainWindow = nullptr;
    makeStack("Stack1");
    mesh = setup.getMesh("Stack1", 0);
  }
  CSVData& table(const QString& name = "CSV") { return csvTable(*mesh, name); }

  std::string runLoad(const QString& file, const QString& tableName = "CSV")
  {
    LoadCSVFile load(setup);
    load.setParm("File Name", file);
    load.setParm("CSV Attribute", tableName);
    return thrownText([&] { load.run(); });
  }
  std::string runSave(const QString& file, const QString& tableName = "CSV")
  {
    SaveCSVFile save(setup);
    save.setParm("File Name", file);
    save.setParm("CSV Attribute", tableName);
    return thrownText([&] { save.run(); });
  }

  // Belongs to the setup: once a test has called deleteImgData, neither this pointer nor table()
  // may be used.
  Mesh* mesh = nullptr;
};

QJsonArray json(const QStringList& l) { return QJsonArray::fromStringList(l); }

QStringList strings(const QJsonValue& v)
{
  QStringList out;
  for(const QJsonValue& e : v.toArray())
    out << e.toString();
  return out;
}

// Rows are passed on as given and may hold fewer fields than there are columns; the payload and
// labeling tests use such rows.
CSVData make(const QStringList& columns, const std::vector<QStringList>& rows)
{
  CSVData t;
  for(const QString& c : columns)
    t.addColumn(c, false);
  for(const QStringList& r : rows)
    t.addRow(r);
  return t;
}

}

TEST_F(CSV, AwkwardFieldsSurviveAndPythonReadsThem)
{
  // Names and fields cover what the text form has to quote or keep: commas, quotes, LF and CR LF
  // inside a field, blanks at the ends, letters beyond ASCII, and empty fields.
  const QStringList columns{"Label", "name, full", "quote\"d"};
  const std::vector<QStringList> rows{
    {"1", "plain", "x"},
    {"2", "two\nlines", "\"quoted\""},
    {"3", "Zellwand ä ß 細胞", "a,\"b\",c"},
    {"4", " blanks ", "crlf\r\nend"},
    {"5", "", ""},
  };
  table() = make(columns, rows);
  ASSERT_EQ(runSave(path("t")), "");
  ASSERT_TRUE(QFile::exists(path("t.csv")));

  // Read back by us, then by Python.
  ASSERT_EQ(runLoad(path("t.csv"), "Back"), "");
  // The file was loaded under another attribute name, so the table it was written from is still
  // there to compare with.
  EXPECT_TRUE(table("Back") == table());

  const OracleResult r = toolsOracle({{"op", "read_csv"}, {"file", path("t.csv")}});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject o = r.json();
  const QJsonArray read = o["csv"].toArray();
  // The csv module returns the header as a row like the others, so table row i stands at i + 1.
  // pandas takes the header as column names, and its rows start at 0.
  ASSERT_EQ(read.size(), int(rows.size()) + 1);
  EXPECT_EQ(strings(read[0]), columns);
  EXPECT_EQ(strings(o["pandas_columns"]), columns);
  for(std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(strings(read[int(i) + 1]), rows[i]) << "csv row " << i;
    EXPECT_EQ(strings(o["pandas"].toArray()[int(i)]), rows[i]) << "pandas row " << i;
  }

  // A file Python wrote reads into the same table.
  QJsonArray all{json(columns)};
  for(const QStringList& row : rows)
    all.append(json(row));
  VLT_PYTHON_OR_SKIP(toolsOracle({{"op", "write_csv"}, {"file", path("py.csv")}, {"rows", all}}));
  ASSERT_EQ(runLoad(path("py.csv"), "Py"), "");
  EXPECT_TRUE(table("Py") == table());
}

TEST_F(CSV, UnquotedFilesSplitAtEveryComma)
{
  // Fields are counted by commas: "1 ,2,," has three and so gives four fields, the last two empty.
  // A line end after the last row adds no further row.
  const struct {
    const char* name;
    QByteArray text;
    QStringList columns;
    std::vector<QStringList> rows;
  } cases[] = {
    {"empty file", "", {}, {}},
    {"header only", "a,b\n", {"a", "b"}, {}},
    {"blanks stay, empty fields count", "a, b,,c\n1 ,2,,\n", {"a", " b", "", "c"}, {{"1 ", "2", "", ""}}},
    {"a quote inside a field is a letter", "a,b\nx\"y,z\"\n", {"a", "b"}, {{"x\"y", "z\""}}},
    {"an empty line is one empty field", "a\n\n1\n", {"a"}, {{""}, {"1"}}},
    {"no last line end, CR LF ends", "a,b\r\n1,2", {"a", "b"}, {{"1", "2"}}},
  };
  for(const auto& c : cases) {
    writeFile(folder, "in.csv", c.text);
    // Other content stands in the table before each load, so even an empty file has to replace it.
    table() = make({"old"}, {{"row"}});
    ASSERT_EQ(runLoad(path("in.csv")), "") << c.name;
    EXPECT_TRUE(table() == make(c.columns, c.rows)) << c.name;
  }
  // A table without rows is not saved.
  writeFile(folder, "in.csv", "a,b\n");
  runLoad(path("in.csv"));
  EXPECT_EQ(runSave(path("out.csv")), "SaveCSVFiles::run No CSV data in attribute: CSV");
}

TEST_F(CSV, FileProcessRefusalsAndSuffixes)
{
  EXPECT_EQ(runLoad(path("none.csv")), "LoadCSVFiles::run Cannot open file: " + path("none.csv").toStdString());
  // The file does not exist here either, so this message shows that the attribute name is checked
  // before the file is opened.
  EXPECT_EQ(runLoad(path("none.csv"), ""), "LoadCSVFiles::run Attribute name cannot be empty");
  table() = make({"a"}, {{"1"}});
  EXPECT_EQ(runSave(""), "SaveCSVFiles::run File name cannot be empty");
  // The suffix is compared with case: S.CSV gets a second one and becomes S.CSV.csv.
  for(const auto& [given, written] : {std::pair<const char*, const char*>{"s", "s.csv"}, {"s2.csv", "s2.csv"}, {"S.CSV", "S.CSV.csv"}}) {
    ASSERT_EQ(runSave(path(given)), "") << given;
    EXPECT_EQ(readFile(path(written)), "a\n1\n") << given;
  }
  EXPECT_EQ(runSave(path("no-folder/x.csv")), "SaveCSVFiles::run Cannot open file: " + path("no-folder/x.csv").toStdString());
  // From here on there is no mesh. runLoad still works because it goes through the setup and not
  // through the fixture's pointer.
  setup.deleteImgData("Stack1");
  EXPECT_EQ(runLoad(path("s.csv")), "LoadCSVFiles::run No current mesh");
}

TEST_F(CSV, PayloadRoundTripAndDamage)
{
  using Attr = Attributes::Attribute<QString, CSVData>;
  Attr attr("#CSVData#");
  attr.attrMap()["Größe"] = make({"Label", "v"}, {{"1", "a,b"}, {"2"}, {}});
  attr.attrMap()["empty"];  // equal to the default: not stored
  QByteArray bytes;
  ASSERT_TRUE(attr.write(bytes));
  quint64 count = 0;
  quint32 nameBytes = 0;
  // The payload begins with the number of entries in 8 bytes, followed by the length of the first
  // name in 4.
  std::memcpy(&count, bytes.constData(), 8);
  std::memcpy(&nameBytes, bytes.constData() + 8, 4);
  EXPECT_EQ(count, 1u);
  // The name has 5 letters, two of which take two bytes each in UTF-8: 5 + 2 = 7.
  EXPECT_EQ(nameBytes, 7u);  // UTF-8 bytes, not letters

  Attr back("#CSVData#");
  ASSERT_TRUE(back.read(bytes, false, "#CSVData#"));
  EXPECT_TRUE(back.attrMap()["Größe"] == attr.attrMap()["Größe"]);

  // Damage: short counts, names past the end, table counts past the end (no allocation from them).
  QByteArray hugeRows = bytes;
  // Where the row count stands: entry count 8, name length 4, name 7, then 4 bytes ahead of the
  // columns, and for each column a length of 4, its name and one more byte. That is 8 + 4 + 7 + 4
  // + 10 + 6 = 39.
  const int rowsAt = 8 + 4 + 7 + 4 + (4 + 5 + 1) + (4 + 1 + 1);  // past the two columns
  const quint64 many = quint64(1) << 60;
  // Eight bytes are exchanged for eight, so the payload keeps its length and only the count is
  // wrong.
  hugeRows.replace(rowsAt, 8, QByteArray(reinterpret_cast<const char*>(&many), 8));
  // The cuts fall in different parts: 7 bytes end inside the entry count, 14 keep 2 of the 7 name
  // bytes, and 39 + 8 + 6 = 53 end shortly after the row count.
  const struct {
    const char* name;
    QByteArray payload;
    const char* message;
  } cases[] = {
    {"seven bytes", bytes.left(7), "ReadPOD Error reading past end of attribute"},
    {"name past the end", bytes.left(14), "Error reading past end of attribute"},
    {"row count past the end", hugeRows, "Error reading past end of attribute"},
    {"table cut", bytes.left(rowsAt + 8 + 6), "Error reading past end of attribute"},
  };
  for(const auto& c : cases) {
    CSVData t = make({"keep"}, {});
    // The table itself starts behind the entry count, the name length and the name, at byte 19.
    // The two shortest payloads end before that, so the reader must also cope with a start past
    // the end.
    std::size_t pos = 8 + 4 + 7;
    bool threw = false;
    try {
      readAttr(t, c.payload, pos);
    } catch(const QString& text) {
      threw = true;
      EXPECT_TRUE(text.contains(c.message)) << c.name << ": " << text.toStdString();
    }
    EXPECT_TRUE(threw) << c.name;
    // By the time a row is found missing the columns have been read, so the reader may hand over
    // its result only when all of it is complete.
    EXPECT_TRUE(t == make({"keep"}, {})) << c.name;
    Attr damaged("#CSVData#");
    // One level up, the same damage is reported as false and not as an exception.
    EXPECT_FALSE(damaged.read(c.payload, false, "#CSVData#")) << c.name;
  }
  // Only the default table.
  QByteArray none;
  ASSERT_TRUE(Attr("#CSVData#").write(none));
  Attr empty("#CSVData#");
  EXPECT_TRUE(empty.read(none, false, "#CSVData#"));
  EXPECT_EQ(empty.size(), 0u);
}

TEST_F(CSV, LabelingFromColumns)
{
  table() = make({"Label", "Kind", "Other"},
                 {{"7", "a"}, {"8", "b"}, {"9", "a"}, {"x", "c"}, {"10", ""}, {"11"}, {"12", "A"}});
  MakeCSVLabeling make(setup);
  // One process serves all the calls and keeps its parameters, so all three are set each time.
  const auto run = [&](const QString& column, const QString& labeling, const QString& labelColumn) {
    make.setParm("Labeling Column", column);
    make.setParm("Labeling Name", labeling);
    make.setParm("Label Column", labelColumn);
    return thrownText([&] { make.run(); });
  };
  const QString p = "Tools/CSV/Make CSV Labeling::run";
  EXPECT_EQ(run("", "", "Label"), (p + " No column specified").toStdString());
  EXPECT_EQ(run("Nope", "", "Label"), (p + " No column Nope found in CSV data CSV").toStdString());
  EXPECT_EQ(run("Kind", "Labels", "Label"), (p + " Labeling cannot be called 'Labels'").toStdString());
  EXPECT_EQ(run("Kind", "", ""), (p + " Label column name empty").toStdString());

  ASSERT_EQ(run("Kind", "", "Label"), "");
  // With the labeling name left empty, the labeling takes the name of the column.
  EXPECT_EQ(mesh->labeling(), "Kind");
  AttrMap<int, int>& map = *mesh->labelMap("Kind");
  AttrMap<int, QString>& names = *mesh->labelName("Kind");
  // Values are numbered from 1 in the order in which they first appear: a is 1, b is 2, c is 3 and
  // A is 4. Label 9 repeats a and so gets 1 again.
  EXPECT_EQ(map[7], 1);
  EXPECT_EQ(map[9], 1);
  EXPECT_EQ(map[8], 2);
  EXPECT_EQ(map[0], 3);   // "x" is no number
  EXPECT_EQ(map[12], 4);  // case makes a new value
  // Label 10 has an empty field and label 11 has none. Neither gets an entry or uses up a number,
  // which is why A, coming after them, is still 4.
  EXPECT_EQ(map.count(10), 0u);
  EXPECT_EQ(map.count(11), 0u);
  EXPECT_EQ(names[1], "a");
  EXPECT_EQ(names[2], "b");
  EXPECT_EQ(names[4], "A");
  // Only the spelling "Labels" is refused; in lower case the name is accepted.
  EXPECT_EQ(run("Kind", "labels", "Label"), "");
}

TEST_F(CSV, WindowSelectsLabelsAndOutlivesItsMesh)
{
  std::vector<CCIndex> v, f;
  for(int i = 0; i < 10; ++i)
    v.push_back(CCIndexFactory.getIndex());
  for(int i = 0; i < 3; ++i)
    f.push_back(CCIndexFactory.getIndex());
  ASSERT_TRUE(ccFromFaces(mesh->ccStructure("Mesh"), v, f, {{0, 1, 4, 3}, {1, 2, 5, 4}, {6, 7, 8, 9}}));
  mesh->setCCName("Mesh");
  mesh->indexAttr()[f[0]].label = 3;
  mesh->indexAttr()[f[1]].label = 5;
  mesh->indexAttr()[f[2]].label = 7;
  // Selected beforehand, though its row is not picked below, to show that picking replaces the
  // selection and does not add to it.
  mesh->indexAttr()[f[2]].selected = true;
  // The labels stand in the second column and not in the order of the faces, so a row number
  // cannot pass for a label.
  table() = make({"Area", "Label"}, {{"1.5", "3"}, {"2", "7"}, {"4", "5"}, {"0", "oops"}});

  ViewCSVData view(setup);
  EXPECT_TRUE(view.initialize(nullptr));  // no window without a parent
  QWidget parent;
  ASSERT_TRUE(view.initialize(&parent));
  // QPointer becomes null when the window is destroyed, which the last check relies on.
  QPointer<CSVDataWindow> window = parent.findChild<CSVDataWindow*>();
  ASSERT_FALSE(window.isNull());
  EXPECT_EQ(window->windowTitle(), "CSV Data - CSV");
  EXPECT_EQ(window->model()->rowCount(), 4);
  EXPECT_EQ(window->model()->headerData(1, Qt::Horizontal).toString(), "Label");

  // The user picks rows 0, 2 and 3 (labels 3, 5 and a field that is no label).
  QItemSelectionModel* pick = window->tableView()->selectionModel();
  for(const int row : {0, 2, 3})
    pick->select(window->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(window->pickedLabels(), (std::vector<int>{3, 5}));
  window->selectPickedLabels();
  EXPECT_TRUE(mesh->indexAttr()[f[0]].selected);
  EXPECT_TRUE(mesh->indexAttr()[f[1]].selected);
  EXPECT_FALSE(mesh->indexAttr()[f[2]].selected);

  // The table is refilled and the mesh goes away: the window keeps its own rows and picks nothing.
  table() = make({"x"}, {});
  setup.deleteImgData("Stack1");
  EXPECT_EQ(window->model()->rowCount(), 4);
  window->selectPickedLabels();
  window->close();
  QApplication::processEvents();
  // processEvents() alone may leave a deferred delete waiting, as no event loop is running here,
  // so such events are sent explicitly. Without this the window could still exist at the check
  // below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

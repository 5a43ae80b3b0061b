// Cell-graph PLY files: measures per label, the cell records, and the save processes.

#include "PlyTestUtil.h"

#include "DamagedFiles.h"

#include "MeshProcessSystemCellGraph.hpp"

#include "ui_PlyCellGraphDlg.h"

#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <QDialog>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vlt;
using namespace plytest;

using V3 = vlt::Vector<3, double>;
using V2 = vlt::Vector<2, double>;
using V3f = vlt::Vector<3, float>;

namespace {

// Each test gets a fresh load process, with "Stack1" created through it, and works on that stack's
// mesh. The tests write a small PLY file, load it into the mesh's attributes and compare the label
// maps, or check that a refused file changed nothing.
class CellGraph : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The stack has to exist before its mesh is asked for. A fatal failure in SetUp() makes gtest
    // skip the test body, so no test runs with the null mesh.
    ASSERT_NE(load.getStack("Stack1", Process::CreateStack), nullptr);
    mesh = load.getMesh("Stack1", Process::CurrentStack);
  }
  // Declared before the process that is built on it, so it is constructed first and destroyed
  // last.
  SetupProcess setup;
  LoadPlyFileCellGraph load{setup};
  Mesh* mesh = nullptr;
};

// Three vertex items for two labels, 4 twice and 9 once. A list starts with its own length, so the
// first item reads: label 4, area 1.5, count 10, dir (1 2 3), nine axes numbers, six shortaxes
// numbers, then flag 1, small 2, wide 3 and an empty list. The last line is the edge from 4 to 9.
const char* const graph =
  "ply\nformat ascii 1.0\nelement vertex 3\nproperty int label\nproperty float area\nproperty int count\n"
  "property list uchar float dir\nproperty list uchar float axes\nproperty list uchar float shortaxes\n"
  "property uchar flag\nproperty short small\nproperty double wide\nproperty list uchar float none\n"
  "element edge 1\nproperty int source\nproperty int target\nend_header\n"
  "4 1.5 10 3 1 2 3 9 1 2 3 4 5 6 7 8 9 6 1 2 3 4 5 6 1 2 3 0\n"
  "9 2.5 20 3 4 5 6 10 1 2 3 4 5 6 7 8 9 10 6 1 2 3 4 5 6 1 2 3 2 7 7\n"
  "4 3.5 30 2 7 8 2 1 1 6 0 0 0 0 0 0 1 2 3 0\n"
  "4 9\n";

} // namespace

TEST_F(CellGraph, MeasuresBecomeLabelMaps)
{
  writeFile("graph.ply", graph);
  // A leftover entry for a label that the file lacks. It must be gone after the load, or the size
  // below would be 3.
  mesh->attributes.attrMap<int, double>("Measure Label Double area")[77] = 1;
  ASSERT_TRUE(load.run(*mesh, "graph.ply"));
  QStringList names = mesh->attributes.attrList("^Measure Label");
  // Sorted so that the comparison does not depend on the order in which the maps were made. The
  // uchar, short and double properties give no map, nor does the list that is empty in the first
  // item, although the second item has two values in it.
  names.sort();
  EXPECT_EQ(names, QStringList({"Measure Label Double area", "Measure Label Int count", "Measure Label Tensor axes",
                                "Measure Label Tensor shortaxes", "Measure Label Vector dir"}));
  auto& area = mesh->attributes.attrMap<int, double>("Measure Label Double area");
  EXPECT_EQ(area.size(), 2u) << "emptied first; two distinct labels";
  EXPECT_EQ(area[4], 3.5) << "the later item of a label wins";
  EXPECT_EQ(area[9], 2.5);
  EXPECT_EQ((mesh->attributes.attrMap<int, int>("Measure Label Int count")[9]), 20);
  // The first item's list length decides: the third item's shorter list leaves z at 0.
  auto& dir = mesh->attributes.attrMap<int, V3>("Measure Label Vector dir");
  EXPECT_EQ(dir[9], V3(4, 5, 6));
  EXPECT_EQ(dir[4], V3(7, 8, 0));
  auto& axes = mesh->attributes.attrMap<int, SymmetricTensor>("Measure Label Tensor axes");
  EXPECT_EQ(axes[9].ev1(), V3(1, 2, 3));
  EXPECT_EQ(axes[9].evals(), V3(7, 8, 9)) << "the tenth number is not used";
  EXPECT_EQ(axes[4].ev1(), V3(1, 1, 0)) << "only the numbers an item has";
  EXPECT_EQ(axes[4].ev2(), V3(0, 0, 0));
  auto& shortAxes = mesh->attributes.attrMap<int, SymmetricTensor>("Measure Label Tensor shortaxes");
  EXPECT_EQ(shortAxes[9].ev2(), V3(4, 5, 6));
  // Six numbers fill the first two axes and leave nothing for the eigenvalues, which stay 0.
  EXPECT_EQ(shortAxes[9].evals(), V3(0, 0, 0));

  // Loading again gives the same entries.
  ASSERT_TRUE(load.run(*mesh, "graph.ply"));
  EXPECT_EQ((mesh->attributes.attrMap<int, double>("Measure Label Double area").size()), 2u);

  // Cell records from the maps: Double, Vector and Tensor names only, no wall records.
  std::vector<PlyCellData> cells;
  std::vector<PlyWallData> walls;
  // Asking for a map by a new name creates it, so this one exists but holds no entries.
  mesh->attributes.attrMap<int, double>("Measure Label Double empty");
  // Of the six names, the wall and the Int one are passed over. The other four give records in the
  // order of the list: area, dir, axes, empty.
  createPlyDataFromAttr(*mesh,
                        {"Measure Label Double area", "Measure Wall Double area", "Measure Label Int count",
                         "Measure Label Vector dir", "Measure Label Tensor axes", "Measure Label Double empty"},
                        cells, walls);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_TRUE(walls.empty());
  EXPECT_EQ(cells[0].name, "area");
  EXPECT_EQ(cells[0].type, "float");
  // 3.5 has an exact float form, so the step from double to float allows an exact comparison.
  EXPECT_EQ(cells[0].floatMap.at(4), 3.5f);
  EXPECT_EQ(cells[1].type, "vector");
  EXPECT_EQ(cells[1].vectorMap.at(9), V3f(4, 5, 6));
  EXPECT_EQ(cells[2].type, "tensor");
  EXPECT_EQ(cells[2].tensorMap.at(9).ev1(), V3(1, 2, 3));
  EXPECT_EQ(cells[3].type, "") << "a map without entries gives no type";
  EXPECT_TRUE(cells[0].intMap.empty());
}

TEST_F(CellGraph, BadFilesLeaveTheAttributesAlone)
{
  // A sound file would empty and refill a map of this name, so clearing it before the whole file
  // is accepted would show here.
  mesh->attributes.attrMap<int, double>("Measure Label Double area")[5] = 1;
  struct Case {
    const char* text;
    const char* error;
  };
  // One failure for each stage: the header, the body, the label's type and the missing vertex
  // element. Items are counted from 0 in the message: with one of two items present, the missing
  // one is "item 1 of 2".
  const Case cases[] = {
    {"ply\nformat ascii 1.0\nelement vertex 1\nproperty int label\nproperty half area\nend_header\n1 1\n",
     "Cannot parse PLY file header: header line 5: unknown property type 'half' of property 'area'"},
    {"ply\nformat ascii 1.0\nelement vertex 2\nproperty int label\nproperty float area\nend_header\n1 1\n",
     "Unable to parse contents of PLY file: element 'vertex' item 1 of 2, property 'label': the file ends"},
    {"ply\nformat ascii 1.0\nelement vertex 1\nproperty float label\nproperty float area\nend_header\n1 2\n",
     "The vertex element of the cell graph file bad.ply needs a label property of type int"},
    {"ply\nformat ascii 1.0\nelement cell 1\nproperty int label\nend_header\n1\n",
     "The cell graph file bad.ply has no vertex element"},
  };
  for(const Case& c : cases) {
    writeFile("bad.ply", c.text);
    // The inner catch compares the text and throws again, because EXPECT_THROW must still see the
    // exception to check its type.
    EXPECT_THROW(
      {
        try {
          loadCellGraphPLYGeneral(*mesh, "bad.ply");
        } catch(const QString& e) {
          EXPECT_EQ(e, c.error);
          throw;
        }
      },
      QString);
    EXPECT_EQ((mesh->attributes.attrMap<int, double>("Measure Label Double area").size()), 1u);
  }
}

// Damaged copies of a sound cell graph: cut, with the vertex count zeroed, negative, huge or text,
// a list longer than the file, or any byte of the body flipped. Each is refused with a message and
// the attributes as they were, or read.
TEST_F(CellGraph, DamagedCopiesAreRefusedOrRead)
{
  const QByteArray sound(graph);
  std::vector<test::Damaged> cases = test::cutCopies(sound, 30);
  for(const char* count : {"0", "-1", "99999999999", "x"})
    cases.push_back({std::string("count ") + count, test::replaced(sound, "element vertex 3", QByteArray("element vertex ") + count)});
  // 200 still fits the uchar length, so the length itself is valid. The whole body holds only 81
  // numbers, so the values run out.
  cases.push_back({"list past the file", test::replaced(sound, "4 1.5 10 3 1 2 3", "4 1.5 10 200 1 2 3")});
  // Flips start at end_header, which leaves the property declarations before it whole.
  for(const test::Damaged& c : test::flippedCopies(sound, sound.indexOf("end_header"), sound.size(), 0x01))
    cases.push_back(c);
  int refused = 0;
  for(const test::Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each copy from one known attribute. Maps from a copy that was read would otherwise
    // show up in the check of the next refused one.
    mesh->attributes.clear();
    mesh->attributes.attrMap<int, double>("Kept")[5] = 1;
    writeFile("damaged.ply", c.bytes);
    try {
      // Only a QString counts as a refusal. Another exception type passes this catch and fails the
      // test.
      loadCellGraphPLYGeneral(*mesh, "damaged.ply");
    } catch(const QString& e) {
      ++refused;
      EXPECT_FALSE(e.isEmpty());
      EXPECT_EQ(mesh->attributes.attrList(), QStringList{"Kept"});
    }
  }
  // Without one refusal, the checks in the catch block would not have run at all.
  EXPECT_GT(refused, 0);
}

// A name without a suffix gets ".ply", a suffix in capitals is accepted as it stands, and an empty
// name is refused. The null parent means that no dialog is involved.
TEST_F(CellGraph, ProcessesAskForAFileAndSavesAreRefused)
{
  load.setParm("File Name", "cells");
  EXPECT_TRUE(load.initialize(nullptr));
  EXPECT_EQ(load.parm("File Name"), "cells.ply");
  load.setParm("File Name", "cells.PLY");
  EXPECT_TRUE(load.initialize(nullptr));
  EXPECT_EQ(load.parm("File Name"), "cells.PLY");
  load.setParm("File Name", "");
  EXPECT_FALSE(load.initialize(nullptr));

  SavePlyFile save(setup);
  MeshSaveExtendedPly extended(setup);
  save.setParm("File Name", "graph_out.ply");
  extended.setParm("File Name", "extended.ply");
  EXPECT_TRUE(save.initialize(nullptr));
  // The saves report failure through the return value and message, not by throwing, and must not
  // leave an empty file behind.
  EXPECT_FALSE(save.run());
  EXPECT_TRUE(save.errorMessage().contains("not available"));
  EXPECT_FALSE(extended.run());
  EXPECT_TRUE(extended.errorMessage().contains("not available"));
  EXPECT_FALSE(QFileInfo::exists("graph_out.ply"));
  EXPECT_FALSE(QFileInfo::exists("extended.ply"));

  // The form's check list: column 1 of every row.
  QDialog dialog;
  Ui_PlyCellGraphDlg form;
  form.setupUi(&dialog);
  EXPECT_EQ(dialog.objectName(), "PlyCellGraphDlg");
  EXPECT_EQ(form.attrMapTree->headerItem()->text(0), "Select to Save");
  EXPECT_EQ(form.attrMapTree->headerItem()->text(1), "Attribute");
  for(const char* name : {"a", "b"}) {
    // The tree passed as parent owns the item, so it is not deleted here. The check box sits in
    // column 1, beside the attribute's name.
    auto* item = new QTreeWidgetItem(form.attrMapTree, QStringList({"", name}));
    item->setCheckState(1, Qt::Unchecked);
  }
  save.selectAll(form);
  // The second row is read after selecting and the first after unselecting, so touching just one
  // row would fail one of the two checks.
  EXPECT_EQ(form.attrMapTree->topLevelItem(1)->checkState(1), Qt::Checked);
  save.unselectAll(form);
  EXPECT_EQ(form.attrMapTree->topLevelItem(0)->checkState(1), Qt::Unchecked);
}

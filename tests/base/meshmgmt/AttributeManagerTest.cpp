/*
 * Drives the dialog that lists a mesh's attributes with their sizes and save ticks, and checks
 * what its buttons do to the attribute store. The fixture writes one mesh to memory and reads it
 * into another, so a test starts with payloads still undecoded; asking for an attribute with its
 * type decodes it. Inside a dialog callback the tree is copied into rows or counts, which are
 * compared once the dialog has closed. The last test calls the functions that fill an attribute
 * tree directly, without a dialog.
 */
#include "MeshMgmtTestUtil.h"

#include "MeshProcessAttributes.hpp"

#include <QBuffer>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <map>

using namespace vlt;
using mmtest::thrownText;

namespace {

// A row of the manager's tree: size and save tick.
struct Row {
  // The text shown in the tree. An undecoded attribute shows "0" even when its payload has
  // entries.
  QString size;
  bool ticked;
  bool operator==(const Row& o) const { return size == o.size && ticked == o.ticked; }
};
using Rows = std::map<QString, Row>;

// Keyed by name, so the order of the tree is lost and comparisons do not depend on it.
Rows rowsOf(const QTreeWidget& tree)
{
  Rows rows;
  for(int i = 0; i < tree.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = tree.topLevelItem(i);
    // Exact equality also rules out editable items: a row can be ticked but its name cannot be
    // changed.
    EXPECT_EQ(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    rows[item->text(0)] = Row{item->text(1), item->checkState(2) == Qt::Checked};
  }
  return rows;
}

// Makes a failed comparison readable: a ticked Counts of size 0 prints as "Counts=0+", an unticked
// one ends in "-".
std::ostream& operator<<(std::ostream& os, const Rows& rows)
{
  for(const auto& r : rows)
    os << r.first.toStdString() << "=" << r.second.size.toStdString() << (r.second.ticked ? "+" : "-") << " ";
  return os;
}

class AttributeManagerTest : public mmtest::WithMesh {
protected:
  // The mesh as read from a file: its three attributes wait undecoded.
  void SetUp() override
  {
    mmtest::WithMesh::SetUp();
    // A separate mesh is filled and saved so that the fixture's own mesh receives the attributes
    // only as bytes. Filling the fixture's mesh directly would leave them decoded.
    Mesh saved("Stack1");
    saved.heatAttr<double>("Area", "Labels")[1] = 2.0;
    saved.heatAttr<double>("Area", "Labels")[2] = 3.0;
    (*saved.labelMap("Parents"))[4] = 1;
    saved.attributes.attrMap<int, int>("Counts")[1] = 1;
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    ASSERT_TRUE(saved.write(buffer, false)) << saved.lastError().toStdString();
    // Writing leaves the buffer's position at its end, so without going back the read would find
    // no data.
    buffer.seek(0);
    ASSERT_TRUE(mesh->read(buffer, false)) << mesh->lastError().toStdString();
    // Heat maps and labelings carry their kind in a name joined by "#", while a map made directly
    // keeps its bare name.
    ASSERT_EQ(names(), QStringList({"#Heat#Labels#Double#Area", "#Labeling#Parents", "Counts"}));
  }

  QStringList names() const
  {
    QStringList all = mesh->attributes.attrList();
    all.sort();
    return all;
  }

  ManageAttributes manager{setup};
};

}

TEST_F(AttributeManagerTest, ListsDeletesAndClearsUnparsed)
{
  // Asked for since the read: decoded, with its size.
  mesh->heatAttr<double>("Area", "Labels");
  // Made since the read, not to be saved.
  mesh->attributes.attrMap<int, double>("Scratch", false)[5] = 1.0;

  QWidget window;
  // Takes four snapshots: as opened, after Clear with nothing selected, after Clear All, and after
  // Clear with Scratch selected.
  std::vector<Rows> seen;
  mmtest::whenDialogShows([&](QDialog& dialog) {
    EXPECT_EQ(dialog.objectName(), "ManageAttrDlg");
    EXPECT_EQ(dialog.size(), QSize(884, 425));
    auto* tree = dialog.findChild<QTreeWidget*>("attrTreeWidget");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->headerItem()->text(0), "Attributes");
    EXPECT_EQ(tree->headerItem()->text(2), "Save Required");
    seen.push_back(rowsOf(*tree));
    // Clear with nothing selected redraws the same list.
    dialog.findChild<QPushButton*>("clearPushButton")->click();
    seen.push_back(rowsOf(*tree));
    dialog.findChild<QPushButton*>("clearAllPushButton")->click();
    seen.push_back(rowsOf(*tree));
    // Scratch is already decoded, so it survives Clear All and can still be found here. Clear
    // works on the selected rows, whether decoded or not.
    const auto found = tree->findItems("Scratch", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found[0]->setSelected(true);
    dialog.findChild<QPushButton*>("clearPushButton")->click();
    seen.push_back(rowsOf(*tree));
    dialog.findChild<QPushButton*>("okPushButton")->click();
  });
  ASSERT_TRUE(manager.initialize(&window));
  // A failed assertion inside the callback only leaves the callback, so the number of snapshots is
  // checked before they are indexed.
  ASSERT_EQ(seen.size(), 4u);

  const Rows all = {{"#Heat#Labels#Double#Area", {"2", true}},
                    {"#Labeling#Parents", {"0", true}},
                    {"Counts", {"0", true}},
                    {"Scratch", {"1", false}}};
  EXPECT_EQ(seen[0], all) << seen[0];
  EXPECT_EQ(seen[1], all) << seen[1];
  // Only the still undecoded ones go.
  const Rows decoded = {{"#Heat#Labels#Double#Area", {"2", true}}, {"Scratch", {"1", false}}};
  EXPECT_EQ(seen[2], decoded) << seen[2];
  EXPECT_EQ(seen[3], Rows({{"#Heat#Labels#Double#Area", {"2", true}}})) << seen[3];
  EXPECT_EQ(names(), QStringList({"#Heat#Labels#Double#Area"}));
  // The two entries are still in the store, so the size shown in the tree was the real one.
  EXPECT_EQ(mesh->heatAttr<double>("Area", "Labels").size(), 2u);
  // Clearing has to remove the payload and the save flag along with the name. find is used because
  // [] could add the very key being tested.
  EXPECT_TRUE(mesh->attributes.attrBytes.find("Counts") == mesh->attributes.attrBytes.end());
  EXPECT_TRUE(mesh->attributes.saveRequired.find("Counts") == mesh->attributes.saveRequired.end());
}

TEST_F(AttributeManagerTest, SaveTakesTheTicksAndEmptyStoreStaysEmpty)
{
  QWidget window;
  mmtest::whenDialogShows([&](QDialog& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>("attrTreeWidget");
    // Changes the tick in the tree only; the store's flag follows when Save is clicked.
    tree->findItems("Counts", Qt::MatchExactly)[0]->setCheckState(2, Qt::Unchecked);
    dialog.findChild<QPushButton*>("savePushButton")->click();
    dialog.close();
  });
  // initialize returns true even though the dialog is closed without OK, and does so after reject
  // below.
  ASSERT_TRUE(manager.initialize(&window));
  EXPECT_FALSE(mesh->attributes.saveRequired["Counts"]);
  EXPECT_TRUE(mesh->attributes.saveRequired["#Labeling#Parents"]);
  // The undecoded payload itself is untouched.
  EXPECT_FALSE(mesh->attributes.attrBytes["Counts"].isEmpty());

  // With an empty store both clear buttons must work without a row to act on.
  mesh->attributes.clear();
  std::vector<int> counts;
  mmtest::whenDialogShows([&](QDialog& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>("attrTreeWidget");
    counts.push_back(tree->topLevelItemCount());
    dialog.findChild<QPushButton*>("clearAllPushButton")->click();
    dialog.findChild<QPushButton*>("clearPushButton")->click();
    counts.push_back(tree->topLevelItemCount());
    dialog.reject();
  });
  ASSERT_TRUE(manager.initialize(&window));
  EXPECT_EQ(counts, std::vector<int>({0, 0}));

  // The stack is looked up before any dialog opens, so no callback is registered here.
  manager.setParm("Stack", "Nope");
  EXPECT_EQ(thrownText([&] { manager.initialize(&window); }), "Invalid mesh name: Nope");
}

TEST_F(AttributeManagerTest, TreeFillers)
{
  Mesh m;
  m.heatAttr<double>("Area", "Labels");
  // The "#" inside the name also acts as the separator, so the row's text ends at "Cut".
  m.heatAttr<double>("Cut#Here", "Labels");
  m.heatAttr<Vector<3, double>>("Centre", "Labels");
  m.heatAttr<double>("Wall", "Parents");
  m.labelMap("Parents");
  // Of these three near-identical names only the first is picked up by the second filler: the
  // shorter one and the one with a small m are passed over.
  m.attributes.attrMap<int, double>("Measure 2D Area Total");
  m.attributes.attrMap<int, double>("Measure 2D Area");
  m.attributes.attrMap<int, double>("measure 2D Area Total");

  QTreeWidget tree;
  tree.setColumnCount(2);
  {
    mmtest::CaptureStderr err;
    fillTreeWidget(&m, &tree);
    // Only the first line on standard error is compared; whatever follows it is left open.
    EXPECT_EQ(err.text().substr(0, 7), "fff /2\n");
  }
  QStringList texts;
  for(int i = 0; i < tree.topLevelItemCount(); ++i) {
    texts << tree.topLevelItem(i)->text(0);
    EXPECT_EQ(tree.topLevelItem(i)->checkState(1), Qt::Unchecked);
  }
  EXPECT_EQ(texts, QStringList({"Labeling:Parents", "Labels Double:Area", "Labels Double:Cut", "Labels Point3d:Centre"}));

  // Appended, not sorted, nothing cleared.
  fillTreeWidgetWithAttrMaps(m, &tree);
  // The four rows of the first filler stay in place and the new one comes after them.
  ASSERT_EQ(tree.topLevelItemCount(), 5);
  EXPECT_EQ(tree.topLevelItem(4)->text(0), "Measure 2D Area Total");
}

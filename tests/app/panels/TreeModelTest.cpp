/*
 * Drives vlt::ImgDataModel through Qt's item model calls alone, with no tree view, and checks the
 * objects behind each row. The fixture's model reads stacks, clips and the cutting surface through
 * its process pointer and the manipulated frame through its viewer pointer, so both are set before
 * the first reload. Ticking a box goes through setData, and the tests compare its return value,
 * the changed object, the emitted signals and the redraw count. Rows are addressed by position,
 * which depends on the sorted names found at the last reload.
 */
#include "PanelsFixture.h"

#include "data/Clip.h"
#include "data/CuttingSurface.h"

#include <QGLViewer/manipulatedFrame.h>
#include <QSignalSpy>

#include <functional>
#include <tuple>

using panels::DataSet;

namespace {

class TreeModelTest : public ::testing::Test {
protected:
  // Declared before the model so that they are destroyed after it, since the model keeps plain
  // pointers to both.
  DataSet data;
  VexolithViewer viewer;
  vlt::ImgDataModel model;

  void SetUp() override
  {
    model.process = &data.setup;
    model.viewer = &viewer;
    // From here the top-level rows are 0 Stack1, 1 Stack2, 2 Clipping and 3 Cutting; the tests
    // rely on these numbers.
    model.reload();
  }

  // Takes any top-level row, so the tests also reach Clipping with 2 and Cutting with 3.
  QModelIndex stackRow(int r, int col = 0) { return model.index(r, col); }
  // The parent is always the column 0 index of the stack; col applies to the store row only.
  QModelIndex storeRow(int s, int r, int col = 0) { return model.index(r, col, model.index(s, 0)); }
  QString text(const QModelIndex& i) { return model.data(i, Qt::DisplayRole).toString(); }
  QString type(const QModelIndex& i) { return model.data(i, vlt::ImgDataModel::TypeRole).toString(); }
  QVariant check(const QModelIndex& i) { return model.data(i, Qt::CheckStateRole); }
  // Returns setData's own answer, which is false when the model refuses the edit or has nothing to
  // change.
  bool setCheck(const QModelIndex& i, bool on)
  {
    return model.setData(i, int(on ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
  }
};

}

TEST(TreeModelEmpty, NoStacksListsClippingAndCutting)
{
  vlt::SetupProcess setup;
  VexolithViewer viewer;
  vlt::ImgDataModel model;
  panels::ErrCapture err;
  // With no process set, reload must report the error and return, leaving the model usable once
  // its pointers are filled in below.
  model.reload();
  EXPECT_EQ(err.text(), "ImgDataModel::reload Null process\n");
  model.process = &setup;
  model.viewer = &viewer;
  model.reload();
  // Without stacks the two fixed rows move up to 0 and 1.
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Clipping");
  EXPECT_EQ(model.data(model.index(1, 0)).toString(), "Cutting");
  const QModelIndex group = model.index(0, 0);
  ASSERT_EQ(model.rowCount(group), 3);
  for(int r = 0; r < 3; ++r)
    EXPECT_EQ(model.data(model.index(r, 0, group)).toString(), QString("Clip%1").arg(r + 1));
  EXPECT_EQ(model.rowCount(model.index(1, 0)), 0);
}

TEST_F(TreeModelTest, ListsStacksAndStoresInNameOrderWithTheirKinds)
{
  // Stack2 was registered first; the tree follows the names.
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(text(stackRow(0)), "Stack1");
  EXPECT_EQ(text(stackRow(1)), "Stack2");
  EXPECT_EQ(text(stackRow(2)), "Clipping");
  EXPECT_EQ(text(stackRow(3)), "Cutting");
  for(int s = 0; s < 2; ++s) {
    ASSERT_EQ(model.rowCount(stackRow(s)), 2);
    EXPECT_EQ(text(storeRow(s, 0)), "Main");
    EXPECT_EQ(text(storeRow(s, 1)), "Work");
    EXPECT_EQ(model.parent(storeRow(s, 1)), stackRow(s));
  }
  EXPECT_EQ(model.columnCount(), 4);
  // The kind answers in every column.
  for(int col = 0; col < 4; ++col) {
    EXPECT_EQ(type(stackRow(0, col)), "Stack");
    EXPECT_EQ(type(storeRow(1, 0, col)), "Store");
    EXPECT_EQ(type(stackRow(2, col)), "Clipping");
    EXPECT_EQ(type(model.index(2, col, stackRow(2))), "Clip");
    EXPECT_EQ(type(stackRow(3, col)), "Cutting");
  }
  // Two stores fill rows 0 and 1 and three clips rows 0 to 2, so these are the first rows past
  // each end.
  EXPECT_FALSE(model.index(2, 0, stackRow(0)).isValid());
  EXPECT_FALSE(model.index(3, 0, stackRow(2)).isValid());
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "");
  EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(model.headerData(1, Qt::Vertical, Qt::DecorationRole).isValid());
}

TEST_F(TreeModelTest, CheckableColumnsFollowTheRowKind)
{
  const auto checkable = [this](const QModelIndex& i) { return bool(model.flags(i) & Qt::ItemIsUserCheckable); };
  const QModelIndex clip = model.index(0, 0, stackRow(2));
  // The three flags are the expected checkable state of columns 1, 2 and 3. Each lambda takes the
  // column because flags are asked per cell, not per row.
  const std::vector<std::tuple<QString, std::function<QModelIndex(int)>, bool, bool, bool>> rows = {
    {"stack", [this](int c) { return stackRow(0, c); }, false, true, true},
    {"store", [this](int c) { return storeRow(0, 1, c); }, true, true, false},
    {"clipping", [this](int c) { return stackRow(2, c); }, false, true, false},
    {"clip", [this, clip](int c) { return clip.sibling(clip.row(), c); }, true, true, true},
    {"cutting", [this](int c) { return stackRow(3, c); }, true, true, true},
  };
  for(const auto& [name, at, visible, current, rotate] : rows) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(model.flags(at(0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(checkable(at(1)), visible);
    // True here even for clipping and cutting, although their cells give no check value; Qt's
    // standard delegate draws a box only where CheckStateRole returns a valid value.
    EXPECT_EQ(checkable(at(2)), current);
    EXPECT_EQ(checkable(at(3)), rotate);
  }
  // Only stacks and stores report a current box.
  EXPECT_FALSE(check(stackRow(2, 2)).isValid());
  EXPECT_FALSE(check(stackRow(3, 2)).isValid());
}

TEST_F(TreeModelTest, CurrentBoxesMakeStacksAndStoresCurrent)
{
  QSignalSpy active(&model, &vlt::ImgDataModel::updateActiveText);
  EXPECT_EQ(check(stackRow(0, 2)).toInt(), Qt::Checked);
  EXPECT_EQ(check(stackRow(1, 2)).toInt(), Qt::Unchecked);
  EXPECT_EQ(check(storeRow(0, 0, 2)).toInt(), Qt::Checked);

  EXPECT_TRUE(setCheck(stackRow(1, 2), true));
  EXPECT_EQ(data.setup.currentStackName(), "Stack2");
  // Main's box was ticked while Stack1 was current; a store shows as current only if its stack is
  // current too.
  EXPECT_EQ(check(storeRow(0, 0, 2)).toInt(), Qt::Unchecked);
  // Clearing the current stack's box changes nothing.
  EXPECT_FALSE(setCheck(stackRow(1, 2), false));
  EXPECT_EQ(data.setup.currentStackName(), "Stack2");

  // A store's box makes its stack and the store current, whatever the value.
  EXPECT_TRUE(setCheck(storeRow(0, 1, 2), false));
  EXPECT_EQ(data.setup.currentStackName(), "Stack1");
  EXPECT_EQ(data.stack("Stack1")->currentStoreName(), "Work");
  EXPECT_EQ(check(storeRow(0, 1, 2)).toInt(), Qt::Checked);
  EXPECT_EQ(check(storeRow(1, 0, 2)).toInt(), Qt::Unchecked);
  // One signal for each accepted edit, Stack2 and then Stack1's Work; the refused clearing sends
  // none.
  EXPECT_EQ(active.count(), 2);
}

TEST_F(TreeModelTest, VisibleBoxesWriteTheObjectsAndRedraw)
{
  vlt::Store* work = data.store("Stack2", "Work");
  // Hidden first, so that the tick is a real change.
  work->setVisible(false);
  EXPECT_TRUE(setCheck(storeRow(1, 1, 1), true));
  EXPECT_TRUE(work->isVisible());
  EXPECT_EQ(check(storeRow(1, 1, 1)).toInt(), Qt::Checked);
  EXPECT_EQ(data.redraws(), 1);

  const QModelIndex clip2 = model.index(1, 1, stackRow(2));
  EXPECT_TRUE(setCheck(clip2, true));
  EXPECT_TRUE(data.setup.clip2()->enabled);
  // Repeating the same value is refused and must not redraw; the total at the end depends on it.
  EXPECT_FALSE(setCheck(clip2, true));
  EXPECT_FALSE(data.setup.clip1()->enabled);

  vlt::CuttingSurface& cut = *data.setup.cuttingSurface();
  // Cleared so that the flag found set below can only come from the tick.
  cut.changed = false;
  EXPECT_TRUE(setCheck(stackRow(3, 1), true));
  EXPECT_TRUE(cut.drawCut);
  EXPECT_TRUE(cut.changed);
  // The count runs over the whole test: store, Clip2 and cutting surface, one redraw each.
  EXPECT_EQ(data.redraws(), 3);
}

TEST_F(TreeModelTest, RotateBoxHandsTheShownFrameToTheViewer)
{
  viewer.spinning = 1234.0;
  vlt::Stack* s1 = data.stack("Stack1");
  // Selects transFrame() as the frame handed over; Stack2, left alone, hands over frame() further
  // down.
  s1->setShowTrans(true);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  EXPECT_TRUE(setCheck(stackRow(0, 3), true));
  // Compares addresses: the viewer must move the stack's own frame, not a copy.
  EXPECT_EQ(viewer.manipulatedFrame(), &s1->transFrame());
  EXPECT_DOUBLE_EQ(s1->transFrame().spinningSensitivity(), 1234.0);
  EXPECT_EQ(check(stackRow(0, 3)).toInt(), Qt::Checked);
  EXPECT_GT(changed.count(), 0);
  // Already manipulated: nothing happens.
  changed.clear();
  EXPECT_FALSE(setCheck(stackRow(0, 3), true));
  EXPECT_EQ(changed.count(), 0);

  vlt::Stack* s2 = data.stack("Stack2");
  EXPECT_TRUE(setCheck(stackRow(1, 3), true));
  EXPECT_EQ(viewer.manipulatedFrame(), &s2->frame());
  // The viewer has one manipulated frame, so ticking a row unticks the previous one without
  // writing to it.
  EXPECT_EQ(check(stackRow(0, 3)).toInt(), Qt::Unchecked);
  // Clearing a rotate box does nothing: another must be checked.
  EXPECT_FALSE(setCheck(stackRow(1, 3), false));

  EXPECT_TRUE(setCheck(model.index(2, 3, stackRow(2)), true));
  EXPECT_EQ(viewer.manipulatedFrame(), &data.setup.clip3()->frame);
  EXPECT_TRUE(setCheck(stackRow(3, 3), true));
  EXPECT_EQ(viewer.manipulatedFrame(), &data.setup.cuttingSurface()->frame);
  EXPECT_EQ(check(model.index(2, 3, stackRow(2))).toInt(), Qt::Unchecked);
}

TEST_F(TreeModelTest, ReloadResetsOnlyWhenNamesChange)
{
  // Created after SetUp's reload, which is therefore not counted.
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // Changes a voxel but no name, so reload may keep the rows and just announce new data.
  data.store("Stack1", "Main")->data()[0] = 7;
  model.reload();
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(changed.count(), 2);  // the store rows of both stacks

  // Extra sorts before Main, so the rows swap: Main goes from 0 to 1. A reset invalidates old
  // indexes, which is why storeRow builds new ones after it.
  ASSERT_TRUE(data.stack("Stack2")->renameStore("Work", "Extra"));
  model.reload();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(model.data(storeRow(1, 0)).toString(), "Extra");
  EXPECT_EQ(model.data(storeRow(1, 1)).toString(), "Main");

  // A stale name reads as nothing until the next reload.
  data.stack("Stack2")->deleteStore("Extra");
  // Row 0 is still listed under the deleted name, so reading and writing must both cope with a
  // store that no longer exists.
  EXPECT_FALSE(check(storeRow(1, 0, 1)).isValid());
  EXPECT_FALSE(setCheck(storeRow(1, 0, 1), true));
  model.reload();
  EXPECT_EQ(model.rowCount(stackRow(1)), 1);
}

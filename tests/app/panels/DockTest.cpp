/*
 * Tests the dock as a whole: a tree of stacks with their stores, clipping planes and the cutting
 * surface, and a panel page that follows the selected row. The fixture initializes the dock and
 * reloads it, which shows the current stack; tests then select rows, open menus, or alter the data
 * and reload. Top-level rows start as Stack1, Stack2, the clipping group and the cutting surface,
 * while pages 0 to 3 show a stack, a store, a clipping plane and the cutting surface.
 */
#include "PanelsFixture.h"

#include "data/Clip.h"

#include <QSignalSpy>

using panels::DataSet;
using panels::PopupChooser;

namespace {

class DockTest : public ::testing::Test {
protected:
  DataSet data;
  VexolithViewer viewer;
  vlt::ImgDataWidget dock;

  void SetUp() override
  {
    dock.initialize(&data.setup, &viewer);
    dock.resize(300, 800);
    dock.reload();
  }

  vlt::ImgDataModel& model() { return dock.model(); }
  QTreeView* tree() { return dock.ui.imgDataTree; }
  QModelIndex stackRow(int r, int col = 0) { return model().index(r, col); }
  // Takes the stack's row first, then the store's row under it: storeRow(1, 1) is Work of Stack2.
  // The numbers are positions, so they shift when a stack is added above.
  QModelIndex storeRow(int s, int r, int col = 0) { return model().index(r, col, model().index(s, 0)); }
  void click(const QModelIndex& index) { tree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect); }
  int page() { return dock.ui.dataWidget->currentIndex(); }

  // The context menu at a row, choosing the action of that text; what was asked to run.
  QList<QList<QVariant>> menuAt(const QModelIndex& index, const QString& action, bool* shown = nullptr)
  {
    // A new spy for each call keeps requests of earlier menus out of the result. The row is
    // scrolled into view before its rectangle is taken, as the slot needs a point inside the
    // viewport. An invalid index stands for empty space and gives a point near the bottom edge.
    QSignalSpy exec(&dock, &vlt::ImgDataWidget::execProcess);
    tree()->scrollTo(index);
    const QPoint pos = index.isValid() ? tree()->visualRect(index).center() : QPoint(5, tree()->viewport()->height() - 3);
    {
      PopupChooser chooser(action);
      dock.onCustomContextMenuRequested(pos);
      if(shown)
        *shown = chooser.shown;
    }
    return exec;
  }
};

}

TEST(DockInit, MisuseIsReported)
{
  DataSet data;
  vlt::ImgDataWidget dock;
  {
    panels::ErrCapture err;
    dock.initialize(nullptr, nullptr);
    EXPECT_EQ(err.text(), "ImgDataWidget::initialize Null process passed\n");
  }
  // The first capture ended with its block, so this one holds the second message alone.
  panels::ErrCapture err;
  dock.initialize(&data.setup, nullptr);
  EXPECT_EQ(err.text(), "ImgDataWidget::initialize Error, called with null viewer pointer\n");
  // The process is kept even though the viewer was refused, but the tree gets no model.
  EXPECT_EQ(dock.process(), &data.setup);
  EXPECT_EQ(dock.ui.imgDataTree->model(), nullptr);
}

TEST_F(DockTest, FirstReloadShowsTheCurrentStack)
{
  // The store page is shown until the first selection; the reload selects the current stack.
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(dock.ui.stackWidget->stackName(), "Stack1");
  EXPECT_EQ(dock.ui.meshWidget->stackName(), "Stack1");
  EXPECT_EQ(dock.ui.ccViewWidget->stackName(), "Stack1");
  EXPECT_EQ(tree()->header()->sectionSize(2), 24);
  EXPECT_EQ(tree()->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(DockTest, SelectingARowShowsItsPanel)
{
  // A click on the rotate column of a store row counts as a click on the row.
  click(storeRow(1, 1, 3));
  EXPECT_EQ(page(), 1);
  EXPECT_EQ(dock.ui.storeWidget->stackName(), "Stack2");
  EXPECT_EQ(dock.ui.storeWidget->storeName(), "Work");
  EXPECT_EQ(dock.ui.storeWidget->store(), data.store("Stack2", "Work"));
  EXPECT_EQ(dock.ui.stackWidget->stackName(), "Stack2");
  EXPECT_EQ(dock.ui.meshWidget->stackName(), "Stack2");
  EXPECT_EQ(dock.ui.ccViewWidget->stackName(), "Stack2");

  click(model().index(1, 0, stackRow(2)));
  EXPECT_EQ(page(), 2);
  EXPECT_EQ(dock.ui.clipWidget->clip(), data.setup.clip2());
  click(stackRow(3, 1));
  EXPECT_EQ(page(), 3);
  EXPECT_EQ(dock.ui.cuttingWidget->cuttingSurface(), data.setup.cuttingSurface());
  // The group row changes nothing.
  click(stackRow(2));
  EXPECT_EQ(page(), 3);
  click(stackRow(0));
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(dock.ui.stackWidget->stackName(), "Stack1");
}

TEST_F(DockTest, ContextMenuAsksForTheStackProcesses)
{
  struct Case {
    QModelIndex row;
    QString action, process;
    QStringList values;
  };
  const std::vector<Case> cases = {
    {stackRow(1), "Delete", "Stack/System/Delete Stack", {"Stack2"}},
    {stackRow(0, 2), "Rename", "Stack/System/Rename Stack", {"Stack1", ""}},
    {storeRow(0, 1), "Delete", "Stack/System/Delete Store", {"Stack1", "Work"}},
    {storeRow(0, 1), "Rename", "Stack/System/Rename Store", {"Stack1", "Work", ""}},
  };
  // A store row under a collapsed stack has no rectangle on screen, so there would be no point at
  // which to open its menu.
  tree()->expandAll();
  for(const Case& c : cases) {
    SCOPED_TRACE((c.process + " " + c.action).toStdString());
    bool shown = false;
    const auto asked = menuAt(c.row, c.action, &shown);
    EXPECT_TRUE(shown);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toString(), c.process);
    EXPECT_EQ(asked[0][1].toStringList(), c.values);
  }
  // No choice, the cutting row, a clipping plane and empty space ask for nothing.
  EXPECT_TRUE(menuAt(stackRow(0), "").isEmpty());
  for(const QModelIndex& row : {stackRow(3), model().index(0, 0, stackRow(2)), QModelIndex()}) {
    // Starts as true so that the check passes only if menuAt has written false.
    bool shown = true;
    EXPECT_TRUE(menuAt(row, "Delete", &shown).isEmpty());
    EXPECT_FALSE(shown);
  }
}

TEST_F(DockTest, ReloadKeepsExpansionByNameAndTheShownStore)
{
  tree()->expand(stackRow(1));
  tree()->expand(stackRow(2));
  click(storeRow(1, 0));
  data.add("Stack0", {2, 2, 2}, {1, 1, 1});
  dock.reload();
  // Stack0 is new and collapsed; the others keep their state under their names.
  EXPECT_EQ(model().data(stackRow(0)).toString(), "Stack0");
  // Rows 1 and 2, Stack2 and the clipping group, were expanded before Stack0 pushed everything
  // down by one. Kept by name, the expanded rows are now 2 and 3; kept by position they would
  // still be 1 and 2, which the check on row 1 rules out.
  EXPECT_FALSE(tree()->isExpanded(stackRow(0)));
  EXPECT_FALSE(tree()->isExpanded(stackRow(1)));
  EXPECT_TRUE(tree()->isExpanded(stackRow(2)));
  EXPECT_TRUE(tree()->isExpanded(stackRow(3)));
  // The store row is selected again and its panel stays.
  EXPECT_EQ(page(), 1);
  EXPECT_TRUE(tree()->selectionModel()->isSelected(storeRow(2, 0)));
  EXPECT_EQ(dock.ui.storeWidget->store(), data.store("Stack2", "Main"));
}

TEST_F(DockTest, DeletedShownStoreFallsBackToItsStack)
{
  click(storeRow(0, 1));
  // Counted after the click, so the comparison at the end covers the edits to the orphaned panel
  // and the reload: neither may cause a redraw.
  const int before = data.redraws();
  ASSERT_EQ(page(), 1);
  ASSERT_TRUE(data.stack("Stack1")->deleteStore("Work"));
  // Touching the panel before the refresh reaches nothing.
  dock.ui.storeWidget->ui.labels->setChecked(true);
  dock.ui.storeWidget->ui.opacity->setValue(10);
  EXPECT_EQ(dock.ui.storeWidget->store(), nullptr);
  tree()->selectionModel()->clearSelection();
  dock.reload();
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(dock.ui.stackWidget->stackName(), "Stack1");
  EXPECT_FALSE(tree()->selectionModel()->hasSelection());
  EXPECT_EQ(data.redraws(), before);
}

TEST_F(DockTest, ReloadCannotRestoreAClipRow)
{
  click(model().index(0, 0, stackRow(2)));
  // Capturing starts after the click, so the text compared is what reload alone reports.
  panels::ErrCapture err;
  dock.reload();
  EXPECT_EQ(err.text(), "ImgDataWidget::reload() Invalid prevType:Clip\n");
}

TEST(DockEmpty, ReloadWithNothingShownAndNoCurrentStackSelectsNothing)
{
  vlt::SetupProcess setup;
  VexolithViewer viewer;
  vlt::ImgDataWidget dock;
  dock.initialize(&setup, &viewer);
  panels::ErrCapture err;
  dock.reload();
  EXPECT_EQ(err.text(), "");
  // With no stack to select, the dock stays on the store page it starts with.
  EXPECT_EQ(dock.ui.dataWidget->currentIndex(), 1);
  EXPECT_FALSE(dock.ui.imgDataTree->selectionModel()->hasSelection());
}

TEST_F(DockTest, SelectStackPicksTheStoreOrFallsBackToTheStack)
{
  dock.selectStack("Stack2", "Work");
  EXPECT_EQ(page(), 1);
  EXPECT_EQ(dock.ui.storeWidget->storeName(), "Work");
  // Cleared first, so that the later check shows the fallback brings up the stack's panel without
  // selecting a row. The unknown stack after it leaves the Stack1 panel in place.
  tree()->selectionModel()->clearSelection();
  dock.selectStack("Stack1", "Nothing");
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(dock.ui.stackWidget->stackName(), "Stack1");
  EXPECT_FALSE(tree()->selectionModel()->hasSelection());
  dock.selectStack("NoStack", "");
  EXPECT_EQ(dock.ui.stackWidget->stackName(), "Stack1");
}

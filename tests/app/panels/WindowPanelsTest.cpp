// The dock inside the real window: its requests run as processes of those names, and the
// refresh after the run leaves every panel on live objects.
#include "WindowTestSupport.h"

#include "CCRenderGroupWidget.h"
#include "CCViewWidget.h"
#include "ImgDataWidget.h"

#include "core/Process.h"
#include "core/Registration.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/ImgData.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#define VLT_PANELS_NO_PRINTTO
#include "PanelsFixture.h"

namespace vlt {
namespace {

// Stand-ins of the stack and mesh processes, by the names the panels ask for.
class TestDeleteStore : public Process {
public:
  TestDeleteStore(const Process& parent) : Process(parent)
  {
    setName("Stack/System/Delete Store");
    addParm("Stack", "Stack", "");
    addParm("Store", "Store", "");
  }
  bool run() override
  {
    Stack* stack = getStack(parm("Stack"), 0);
    return stack && stack->deleteStore(parm("Store")) ? true : setErrorMessage("no such store");
  }
};

class TestRenameStore : public Process {
public:
  TestRenameStore(const Process& parent) : Process(parent)
  {
    setName("Stack/System/Rename Store");
    addParm("Stack", "Stack", "");
    addParm("Old Name", "Old", "");
    addParm("New Name", "New", "");
  }
  bool run() override
  {
    Stack* stack = getStack(parm("Stack"), 0);
    const QString to = parm("New Name").isEmpty() ? QString("Renamed") : parm("New Name");
    return stack && stack->renameStore(parm("Old Name"), to) ? true : setErrorMessage("cannot rename");
  }
};

class TestDeleteCellComplex : public Process {
public:
  TestDeleteCellComplex(const Process& parent) : Process(parent)
  {
    setName("Mesh/System/Delete Cell Complex");
    addParm("Stack", "Stack", "");
    addParm("CC Name", "Complex", "");
  }
  bool run() override
  {
    Mesh* mesh = getMesh(parm("Stack"), 0);
    return mesh && mesh->erase(parm("CC Name")) ? true : setErrorMessage("no such complex");
  }
};

// A run that changes nothing: only the window's refresh after it is looked at.
class TestLeaveMeshes : public Process {
public:
  TestLeaveMeshes(const Process& parent) : Process(parent) { setName("Mesh/Test/Leave Meshes"); }
  bool run() override { return true; }
};

VLT_REGISTER_PROCESS(TestDeleteStore);
VLT_REGISTER_PROCESS(TestLeaveMeshes);
VLT_REGISTER_PROCESS(TestRenameStore);
VLT_REGISTER_PROCESS(TestDeleteCellComplex);

}
}

namespace {

class WindowPanelsTest : public WindowTest {
protected:
  std::unique_ptr<Vexolith> w;
  vlt::ImgDataWidget* dock = nullptr;

  void SetUp() override
  {
    WindowTest::SetUp();
    w = makeWindow();
    dock = VexolithTestAccess::ui(*w).imgDataWidget;
    for(const QString name : {"Stack1", "Stack2"}) {
      vlt::ImgData* d = w->addImgData(name);
      d->stack->setSize({4u, 4u, 2u});
      d->stack->addStore(vlt::Stack::MainStore);
      d->stack->addStore(vlt::Stack::WorkStore);
      d->stack->setCurrentStoreName(vlt::Stack::MainStore);
    }
    vlt::Mesh* mesh = w->globalProcess()->getMesh("Stack1", 0);
    mesh->ccStructure("Cells");
    mesh->ccStructure("Tissue");
    mesh->setCCName("Tissue");
    panels::setGroups(mesh->drawParms("Tissue"), {{"Faces", {"Labels"}, "Labels", true}});
    w->globalProcess()->setCurrentStack("Stack1", "Main");
    dock->reload();
  }

  // Runs what the dock's context menu asks at that row and waits for the window's refresh.
  void runFromMenu(const QModelIndex& row, const QString& action)
  {
    QSignalSpy finished(w.get(), &Vexolith::processFinished);
    QTreeView* tree = dock->ui.imgDataTree;
    tree->expandAll();
    {
      panels::PopupChooser chooser(action);
      dock->onCustomContextMenuRequested(tree->visualRect(row).center());
    }
    // The run may already have finished while the menu was open.
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(60000));
  }
  QModelIndex storeRow(int stack, int store) { return dock->model().index(store, 0, dock->model().index(stack, 0)); }
};

}

TEST_F(WindowPanelsTest, DeletingTheShownStoreLeavesThePanelsOnLiveObjects)
{
  QTreeView* tree = dock->ui.imgDataTree;
  tree->selectionModel()->setCurrentIndex(storeRow(0, 1), QItemSelectionModel::ClearAndSelect);
  ASSERT_EQ(dock->ui.storeWidget->store(), w->globalProcess()->getStack("Stack1", 0)->getStore("Work", 0));

  runFromMenu(storeRow(0, 1), "Delete");
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("; ").toStdString();
  vlt::Stack* stack1 = w->globalProcess()->getStack("Stack1", 0);
  EXPECT_FALSE(stack1->hasStore("Work"));
  // The tree lost the row, the stack page is shown and the store panel points at nothing.
  EXPECT_EQ(dock->model().rowCount(dock->model().index(0, 0)), 1);
  EXPECT_EQ(dock->ui.dataWidget->currentIndex(), 0);
  EXPECT_EQ(dock->ui.stackWidget->stackName(), "Stack1");
  EXPECT_EQ(dock->ui.storeWidget->store(), nullptr);
  dock->ui.storeWidget->ui.opacity->setValue(1234);
  dock->ui.storeWidget->ui.labels->toggle();
  EXPECT_FLOAT_EQ(stack1->getStore("Main", 0)->opacity, 1.0f);
}

TEST_F(WindowPanelsTest, RenamedStoreIsListedAndShownAgainByItsNewName)
{
  dock->ui.imgDataTree->selectionModel()->setCurrentIndex(storeRow(1, 0), QItemSelectionModel::ClearAndSelect);
  runFromMenu(storeRow(1, 1), "Rename");
  const QModelIndex stack2 = dock->model().index(1, 0);
  ASSERT_EQ(dock->model().rowCount(stack2), 2);
  EXPECT_EQ(dock->model().data(dock->model().index(1, 0, stack2)).toString(), "Renamed");
  // The shown store was kept and is selected again.
  EXPECT_EQ(dock->ui.dataWidget->currentIndex(), 1);
  EXPECT_EQ(dock->ui.storeWidget->storeName(), "Main");
  EXPECT_TRUE(dock->ui.imgDataTree->selectionModel()->isSelected(dock->model().index(0, 0, stack2)));
}

TEST_F(WindowPanelsTest, DeletingTheShownComplexRefreshesTheComplexList)
{
  vlt::CCViewWidget* cc = dock->ui.ccViewWidget;
  ASSERT_EQ(cc->listModel().names(), QStringList({"Cells", "Tissue"}));
  ASSERT_EQ(cc->renderGroups().keys(), QStringList({"Faces"}));
  QSignalSpy finished(w.get(), &Vexolith::processFinished);
  QListView* list = cc->ui.complexList;
  const QPoint onTissue = list->viewport()->mapTo(cc, list->visualRect(cc->listModel().index(1)).center());
  {
    panels::PopupChooser chooser("Delete");
    QMetaObject::invokeMethod(cc, "onCustomContextMenuRequested", Q_ARG(QPoint, onTissue));
  }
  // The run may already have finished while the menu was open.
  ASSERT_TRUE(!finished.isEmpty() || finished.wait(60000));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("; ").toStdString();
  EXPECT_EQ(cc->listModel().names(), QStringList({"Cells"}));
  // The mesh's current complex is gone: no rows are usable.
  for(vlt::CCRenderGroupWidget* row : cc->renderGroups())
    EXPECT_FALSE(row->rowEnabled());
}

TEST_F(WindowPanelsTest, CurrentBoxesMakeCurrentAndTheWindowFollows)
{
  vlt::ImgDataModel& model = dock->model();
  const QModelIndex stack2Work = model.index(1, 2, model.index(1, 0));
  ASSERT_TRUE(model.setData(stack2Work, int(Qt::Checked), Qt::CheckStateRole));
  EXPECT_EQ(w->globalProcess()->currentStackName(), "Stack2");
  EXPECT_EQ(w->globalProcess()->getStack("Stack2", 0)->currentStoreName(), "Work");
  const QLabel* active = VexolithTestAccess::activeStack(*w);
  EXPECT_TRUE(active->text().startsWith("Stack2:Work active")) << active->text().toStdString();
  // The window selected the new current stack in the tree, so its panels follow it.
  EXPECT_EQ(dock->ui.stackWidget->stackName(), "Stack2");
  EXPECT_EQ(dock->ui.meshWidget->stackName(), "Stack2");

  // Picking a complex makes it the mesh's current one, and the window's text says so.
  ASSERT_TRUE(model.setData(model.index(0, 2), int(Qt::Checked), Qt::CheckStateRole));
  dock->ui.imgDataTree->selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
  vlt::CCViewWidget* cc = dock->ui.ccViewWidget;
  cc->ui.complexList->selectionModel()->setCurrentIndex(cc->listModel().index(0), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(w->globalProcess()->getMesh("Stack1", 0)->ccName(), "Cells");
  EXPECT_TRUE(active->text().startsWith("Stack1:Main active - Cells")) << active->text().toStdString();
}

namespace {

// How Stack2 was made current in the tree (the columns clicked on its row, in order), and the
// run that follows.
struct ShownThroughARun {
  const char* name;
  std::vector<int> clickedColumns;
  const char* process;
  QStringList values;
};

void PrintTo(const ShownThroughARun& shown, std::ostream* out) { *out << shown.name; }

class PanelsThroughARunTest : public WindowPanelsTest, public ::testing::WithParamInterface<ShownThroughARun> {};

}

TEST_P(PanelsThroughARunTest, PanelsStayOnTheStackTheTreeShows)
{
  vlt::Mesh* mesh1 = w->globalProcess()->getMesh("Stack1", 0);
  vlt::Mesh* mesh2 = w->globalProcess()->getMesh("Stack2", 0);
  mesh2->ccStructure("Surface");
  mesh2->setCCName("Surface");
  panels::setGroups(mesh2->drawParms("Surface"), {{"Faces", {"Signal"}, "Signal", true}});
  dock->reload();

  // Shown and active (the viewer left out: it needs GL), so the tree takes the focus from a
  // click and gets it back when its tab is shown again, as on a screen.
  Ui_MainWindow& ui = VexolithTestAccess::ui(*w);
  ui.Viewer->hide();
  w->show();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

  QTreeView* tree = dock->ui.imgDataTree;
  for(const int column : GetParam().clickedColumns)
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(dock->model().index(1, column)).center());
  ASSERT_EQ(w->currentStack(), "Stack2");
  ASSERT_TRUE(tree->hasFocus());
  vlt::CCViewWidget* cc = dock->ui.ccViewWidget;
  ASSERT_EQ(cc->stackName(), "Stack2");

  // A process run from the Process tab, then back to the Main tab.
  ui.ControlsTab->setCurrentWidget(ui.ProcessTabPage);
  QSignalSpy finished(w.get(), &Vexolith::processFinished);
  ASSERT_TRUE(w->launchProcess(GetParam().process, GetParam().values, vlt::Process::run_action, false));
  ASSERT_TRUE(!finished.isEmpty() || finished.wait(60000));
  ASSERT_TRUE(waitIdle(*w));
  ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("; ").toStdString();
  ui.ControlsTab->setCurrentWidget(ui.MainTab);
  ASSERT_TRUE(tree->hasFocus());

  EXPECT_EQ(w->currentStack(), "Stack2");
  EXPECT_EQ(tree->currentIndex().row(), 1);
  EXPECT_EQ(dock->ui.stackWidget->stackName(), "Stack2");
  EXPECT_EQ(dock->ui.meshWidget->stackName(), "Stack2");
  EXPECT_EQ(cc->stackName(), "Stack2");
  EXPECT_EQ(cc->listModel().names(), QStringList({"Surface"}));

  // The next edit in the complex panel goes to Stack2's mesh.
  vlt::CCRenderGroupWidget* faces = cc->renderGroups().value("Faces");
  ASSERT_NE(faces, nullptr);
  faces->ui.visibleName->setChecked(false);
  EXPECT_FALSE(mesh2->drawParms("Surface").isGroupVisible("Faces"));
  EXPECT_TRUE(mesh1->drawParms("Tissue").isGroupVisible("Faces"));
}

// Only the current box clicked, and a run that leaves the tree's rows; the name and the box
// clicked, and a run that removes a store, so the tree is rebuilt.
INSTANTIATE_TEST_SUITE_P(
  , PanelsThroughARunTest,
  ::testing::Values(ShownThroughARun{"CurrentBoxOnly", {2}, "Mesh/Test/Leave Meshes", {}},
                    ShownThroughARun{"NameThenBoxAndTheTreeRebuilt", {0, 2}, "Stack/System/Delete Store",
                                     {"Stack1", "Work"}}),
  [](const ::testing::TestParamInfo<ShownThroughARun>& info) { return std::string(info.param.name); });

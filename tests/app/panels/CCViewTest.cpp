/*
 * Drives the complex panel through its own child widgets and checks what reaches the mesh: visible
 * groups, current choices, change bits, redraws and emitted signals. The fixture hands the panel a
 * prepared data set and a viewer; a test then calls setStack, which fills the complex list and the
 * group rows, before it touches a row. A subclass stands in for the colour-map editor, so a button
 * click runs straight through to the refresh with no dialog open.
 */
#include "PanelsFixture.h"

#include "CCRenderGroupWidget.h"
#include "CCViewWidget.h"

#include <QSignalSpy>

using panels::DataSet;
using panels::PopupChooser;

namespace {

// Records which refresh a colour-map editor would be given, and calls it as an editor would.
class RecordingCCView : public vlt::CCViewWidget {
public:
  using vlt::CCViewWidget::CCViewWidget;
  int edits = 0;
  bool labelPalette = false;
  RefreshSlot lastRefresh = nullptr;

protected:
  // The refresh arrives as a pointer to a panel method and is called on this object at once. By
  // the time click() returns, that refresh has marked its bit in the draw parameters, where the
  // tests read which one was chosen.
  void editColorMap(vlt::ColorMap&, bool label, RefreshSlot refresh) override
  {
    ++edits;
    labelPalette = label;
    lastRefresh = refresh;
    (this->*refresh)();
  }
};

class CCViewTest : public ::testing::Test {
protected:
  DataSet data;
  VexolithViewer viewer;
  QWidget host;
  // Owned by host through Qt's parent link, so it must not be deleted by hand. Members go in
  // reverse order, which destroys host, and the panel with it, before the viewer and the data set
  // it was given.
  RecordingCCView* panel = new RecordingCCView(&host);
  vlt::Mesh* mesh = nullptr;

  void SetUp() override
  {
    panel->initialize(&data.setup, &viewer);
    panel->resize(254, 418);
    mesh = data.mesh();
  }

  // Walks the layout because that holds the order on screen. An item without a group row gives a
  // null cast and is passed over. A row counts only if the panel's map holds this very widget
  // under its name, so a discarded widget still in the layout does not appear.
  QStringList rowOrder()
  {
    QStringList out;
    for(int i = 0; i < panel->ui.groupListLayout->count(); ++i)
      if(auto* row = qobject_cast<vlt::CCRenderGroupWidget*>(panel->ui.groupListLayout->itemAt(i)->widget()))
        if(panel->renderGroups().value(row->groupName()) == row)
          out << row->groupName();
    return out;
  }
  vlt::CCRenderGroupWidget* row(const QString& group) { return panel->renderGroups().value(group); }
  void pick(const QString& cc)
  {
    panel->ui.complexList->selectionModel()->setCurrentIndex(
      panel->listModel().index(panel->listModel().names().indexOf(cc)), QItemSelectionModel::ClearAndSelect);
  }
};

}

TEST_F(CCViewTest, ListsTheComplexesAndSelectsTheCurrentOne)
{
  // The spy has to exist before setStack, as the signal from the first fill is counted too: one
  // for setStack, then a second for picking Cells.
  QSignalSpy active(panel, &vlt::CCViewWidget::updateActiveText);
  panel->setStack("Stack1");
  EXPECT_EQ(panel->listModel().names(), QStringList({"Cells", "Tissue"}));
  EXPECT_EQ(panel->ui.complexList->currentIndex().row(), 1);
  EXPECT_EQ(rowOrder(), QStringList({"Faces", "Edges"}));
  EXPECT_TRUE(row("Faces")->rowEnabled());
  EXPECT_TRUE(row("Faces")->ui.visibleName->isChecked());
  EXPECT_FALSE(row("Edges")->ui.visibleName->isChecked());
  EXPECT_EQ(row("Faces")->currentChoice(), "Signal");
  EXPECT_EQ(active.count(), 1);

  pick("Cells");
  EXPECT_EQ(mesh->ccName(), "Cells");
  // Faces keeps its place, Edges goes, Vertices comes below.
  EXPECT_EQ(rowOrder(), QStringList({"Faces", "Vertices"}));
  // A group without a current choice shows its first one, which becomes current.
  EXPECT_EQ(row("Vertices")->currentChoice(), "Points");
  EXPECT_EQ(mesh->drawParms("Cells").currentRenderChoice("Vertices"), "Points");
  EXPECT_EQ(active.count(), 2);
}

TEST_F(CCViewTest, RowsWriteTheDrawParametersAndRedraw)
{
  panel->setStack("Stack1");
  vlt::CCDrawParms& tissue = mesh->drawParms("Tissue");
  // Taken after setStack, so redraws from filling the panel do not count. One tick and one change
  // of choice must give exactly two more.
  const int before = data.redraws();
  row("Edges")->ui.visibleName->setChecked(true);
  EXPECT_TRUE(tissue.isGroupVisible("Edges"));
  row("Faces")->ui.renderChoose->setCurrentText("Labels");
  EXPECT_EQ(tissue.currentRenderChoice("Faces"), "Labels");
  EXPECT_EQ(data.redraws(), before + 2);
  // The other complex is untouched.
  EXPECT_EQ(mesh->drawParms("Cells").currentRenderChoice("Faces"), "Labels");
  EXPECT_FALSE(mesh->drawParms("Cells").isGroupVisible("Vertices"));
}

TEST_F(CCViewTest, TickingAGroupWithoutAChoiceMakesItsFirstCurrent)
{
  vlt::CCDrawParms& cells = mesh->drawParms("Cells");
  mesh->setCCName("Cells");
  panel->setStack("Stack1");
  // The refill already wrote the shown choice back; clear it as a render process might.
  cells.renderGroup("Vertices").currentRenderChoice.clear();
  // The combo box still shows Points although the stored choice is empty, so the tick has to store
  // both the visible flag and the choice.
  row("Vertices")->ui.visibleName->setChecked(true);
  EXPECT_TRUE(cells.isGroupVisible("Vertices"));
  EXPECT_EQ(cells.currentRenderChoice("Vertices"), "Points");
}

TEST_F(CCViewTest, GroupsWithoutChoicesAndMeshesWithoutComplexes)
{
  panels::setGroups(mesh->drawParms("Tissue"), {{"Volumes", {}, "", false}});
  panel->setStack("Stack1");
  EXPECT_FALSE(row("Volumes")->rowEnabled());
  EXPECT_EQ(row("Volumes")->ui.renderChoose->count(), 0);
  EXPECT_FALSE(row("Volumes")->ui.colorMapButton->isEnabled());

  panel->setStack("Stack2");
  EXPECT_TRUE(panel->listModel().names().isEmpty());
  EXPECT_TRUE(panel->renderGroups().isEmpty());
}

TEST_F(CCViewTest, ColorMapButtonChoosesTheRefreshByDrawKind)
{
  vlt::CCDrawParms& tissue = mesh->drawParms("Tissue");
  tissue.renderChoice("Faces", "Signal").colorMap = "SignalMap";
  tissue.colorMap("SignalMap").type = vlt::ColorMap::RANGE;
  tissue.drawChoice("Faces", "Signal").kind = 4;
  tissue.renderChoice("Faces", "Labels").colorMap = "LabelMap";
  tissue.colorMap("LabelMap").type = vlt::ColorMap::LABEL;
  panel->setStack("Stack1");
  ASSERT_TRUE(row("Faces")->ui.colorMapButton->isEnabled());

  tissue.clearChanges(~0u);
  row("Faces")->ui.colorMapButton->click();
  EXPECT_EQ(panel->edits, 1);
  EXPECT_FALSE(panel->labelPalette);
  EXPECT_TRUE(tissue.isChanged(vlt::CCDrawParms::Signal));

  // The kind changes without the panel being filled again, so the click must look it up at that
  // moment. Kind 7, for instance, has to set CellAxis. The bits are cleared before each click so
  // that one left by an earlier round cannot satisfy the check.
  for(const auto& [kind, bit] : {std::pair{6, vlt::CCDrawParms::Heat}, {7, vlt::CCDrawParms::CellAxis},
                                 {8, vlt::CCDrawParms::Axis}, {9, vlt::CCDrawParms::PolaritySignal},
                                 {2, vlt::CCDrawParms::Properties}}) {
    tissue.drawChoice("Faces", "Signal").kind = kind;
    tissue.clearChanges(~0u);
    row("Faces")->ui.colorMapButton->click();
    EXPECT_TRUE(tissue.isChanged(bit)) << kind;
  }
  row("Faces")->ui.renderChoose->setCurrentText("Labels");
  tissue.clearChanges(~0u);
  row("Faces")->ui.colorMapButton->click();
  EXPECT_TRUE(panel->labelPalette);
  EXPECT_TRUE(tissue.isChanged(vlt::CCDrawParms::Labels));

  // A choice without a colour map opens nothing.
  const int edits = panel->edits;
  // Qt ignores click() on a disabled button, so it is enabled by hand to let the click reach the
  // panel's own check.
  row("Edges")->ui.colorMapButton->setEnabled(true);
  row("Edges")->ui.colorMapButton->click();
  EXPECT_EQ(panel->edits, edits);
  EXPECT_FALSE(tissue.hasColorMap(""));
}

TEST_F(CCViewTest, ContextMenuAsksForTheComplexProcesses)
{
  panel->setStack("Stack1");
  QSignalSpy exec(panel, &vlt::CCViewWidget::execProcess);
  QListView* list = panel->ui.complexList;
  list->resize(240, 200);
  // The slot takes a point in the panel's coordinates while visualRect answers in those of the
  // list's viewport, hence the mapping.
  const QPoint onCells = list->viewport()->mapTo(panel, list->visualRect(panel->listModel().index(0)).center());
  {
    PopupChooser chooser("Delete");
    QMetaObject::invokeMethod(panel, "onCustomContextMenuRequested", Q_ARG(QPoint, onCells));
  }
  {
    PopupChooser chooser("Rename");
    QMetaObject::invokeMethod(panel, "onCustomContextMenuRequested", Q_ARG(QPoint, onCells));
  }
  ASSERT_EQ(exec.count(), 2);
  EXPECT_EQ(exec[0][0].toString(), "Mesh/System/Delete Cell Complex");
  EXPECT_EQ(exec[0][1].toStringList(), QStringList({"Stack1", "Cells"}));
  EXPECT_EQ(exec[1][0].toString(), "Mesh/System/Rename Cell Complex");
  EXPECT_EQ(exec[1][1].toStringList(), QStringList({"Stack1", "Cells", ""}));

  // Below the last row there is no menu.
  const QPoint below = list->viewport()->mapTo(panel, QPoint(5, list->viewport()->height() - 2));
  PopupChooser chooser("Delete");
  QMetaObject::invokeMethod(panel, "onCustomContextMenuRequested", Q_ARG(QPoint, below));
  // The chooser is still alive here, so a menu that opened late would be noticed while the events
  // run.
  QCoreApplication::processEvents();
  EXPECT_FALSE(chooser.shown);
  EXPECT_EQ(exec.count(), 2);
}

TEST_F(CCViewTest, AComplexRemovedByAProcessIsNeverMadeAgain)
{
  panel->setStack("Stack1");
  ASSERT_TRUE(mesh->erase("Tissue"));
  // The rows still stand for the removed complex until the refresh; they must not revive it.
  row("Edges")->ui.visibleName->setChecked(true);
  row("Faces")->ui.renderChoose->setCurrentText("Labels");
  EXPECT_FALSE(mesh->exists("Tissue"));
  EXPECT_EQ(mesh->ccNames(), QStringList({"Cells"}));
  panel->refreshNames();
  EXPECT_EQ(panel->listModel().names(), QStringList({"Cells"}));
}

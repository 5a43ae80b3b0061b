/*
 * Tests colour-map editing with the real dialogs, both opened from the panel's button and built
 * directly over a map. A modal dialog holds up the click that opens it, so a test first queues its
 * work with onNextDialog and then clicks; the work runs inside the dialog's event loop, and the
 * click returns once the dialog is closed.
 */
#include "PanelsFixture.h"

#include "CCRenderGroupWidget.h"
#include "CCViewWidget.h"
#include "LabelEditorDlg.h"

#include "data/LabelColors.h"
#include "gui/ColorEditDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <functional>

using panels::DataSet;

namespace {

// Runs work on the modal dialog that opens next, then closes it.
template <typename Dlg>
void onNextDialog(std::function<void(Dlg&)> work, Dlg** seen)
{
  // The zero timer cannot fire until an event loop runs, which here is the one the modal dialog
  // starts. A missing dialog, or one of another type, leaves *seen null. Callers should do no more
  // than compare that pointer with null, since the dialog may be gone when the click returns.
  QTimer::singleShot(0, [work, seen] {
    auto* dlg = qobject_cast<Dlg*>(QApplication::activeModalWidget());
    *seen = dlg;
    if(!dlg)
      return;
    work(*dlg);
    dlg->accept();
  });
}

class ColorMapEditorTest : public ::testing::Test {
protected:
  DataSet data;
  VexolithViewer viewer;
  QWidget host;
  vlt::CCViewWidget* panel = new vlt::CCViewWidget(&host);
  vlt::Mesh* mesh = nullptr;
  vlt::CCDrawParms* tissue = nullptr;

  void SetUp() override
  {
    panel->initialize(&data.setup, &viewer);
    mesh = data.mesh();
    tissue = &mesh->drawParms("Tissue");
    tissue->renderChoice("Faces", "Signal").colorMap = "SignalMap";
    vlt::ColorMap& map = tissue->colorMap("SignalMap");
    map.type = vlt::ColorMap::RANGE;
    map.colors = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    map.channels[0].bounds = vlt::Vector<2, double>(0.0, 10.0);
    tissue->drawChoice("Faces", "Signal").kind = 4;
    tissue->renderChoice("Faces", "Labels").colorMap = "LabelMap";
    tissue->colorMap("LabelMap").type = vlt::ColorMap::LABEL;
    panel->setStack("Stack1");
  }
  void clickColorMap() { panel->renderGroups().value("Faces")->ui.colorMapButton->click(); }
};

}

TEST_F(ColorMapEditorTest, EditingAColourChangesTheMapAndRefreshesTheComplex)
{
  tissue->clearChanges(~0u);
  const int before = data.redraws();
  vlt::ColorEditDlg* seen = nullptr;
  // Read inside the dialog, because a check after closing could not tell a refresh at the edit
  // from one made on closing.
  bool signalBitDuringEdit = false;
  onNextDialog<vlt::ColorEditDlg>([&](vlt::ColorEditDlg& dlg) {
    EXPECT_EQ(dlg.parentWidget(), &host);
    EXPECT_EQ(&dlg.colorMap(), &tissue->colorMap("SignalMap"));
    EXPECT_TRUE(dlg.setColor(1, QColor(200, 10, 20, 128)));
    // The panel refreshes while the dialog is still open.
    signalBitDuringEdit = tissue->isChanged(vlt::CCDrawParms::Signal);
  }, &seen);
  clickColorMap();
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(signalBitDuringEdit);
  const vlt::ColorMap& map = tissue->colorMap("SignalMap");
  EXPECT_EQ(map.colors[1][0], 200);
  EXPECT_EQ(map.colors[1][1], 10);
  EXPECT_EQ(map.colors[1][2], 20);
  EXPECT_EQ(map.colors[1][3], 128);
  EXPECT_GT(data.redraws(), before);
}

TEST_F(ColorMapEditorTest, DialogEditsColoursAndBoundsAndRefusesBadInput)
{
  vlt::ColorMap map;
  map.type = vlt::ColorMap::RANGE;
  map.colors = {{1, 2, 3, 255}};
  map.channels.resize(2);
  vlt::ColorEditDlg dlg(map);
  QSignalSpy updates(&dlg, &vlt::ColorEditDlg::update);
  ASSERT_EQ(dlg.colorTable()->rowCount(), 1);
  ASSERT_EQ(dlg.boundTable()->rowCount(), 2);

  // Bound through the spin box, as a user would.
  auto* upper = qobject_cast<QDoubleSpinBox*>(dlg.boundTable()->cellWidget(1, 1));
  ASSERT_NE(upper, nullptr);
  upper->setValue(42.5);
  EXPECT_EQ(map.channels[1].bounds[1], 42.5);
  EXPECT_EQ(updates.count(), 1);

  // Through the slot, and the spin box follows.
  EXPECT_TRUE(dlg.setBound(0, 0, -3.0));
  EXPECT_EQ(map.channels[0].bounds[0], -3.0);
  EXPECT_EQ(qobject_cast<QDoubleSpinBox*>(dlg.boundTable()->cellWidget(0, 0))->value(), -3.0);
  EXPECT_EQ(updates.count(), 2);

  // Setting what is already there changes nothing and is not announced.
  EXPECT_TRUE(dlg.setColor(0, QColor(1, 2, 3, 255)));
  EXPECT_TRUE(dlg.setBound(0, 0, -3.0));
  EXPECT_EQ(updates.count(), 2);

  // The map has one colour and two channels, so colour 1, channel 2 and side 2 are each just past
  // the end. A refused call must leave the map equal to this copy and send no update.
  const vlt::ColorMap kept = map;
  EXPECT_FALSE(dlg.setColor(1, Qt::red));
  EXPECT_FALSE(dlg.setColor(-1, Qt::red));
  EXPECT_FALSE(dlg.setColor(0, QColor()));
  EXPECT_FALSE(dlg.setBound(2, 0, 1.0));
  EXPECT_FALSE(dlg.setBound(0, 2, 1.0));
  EXPECT_FALSE(dlg.setBound(0, 1, std::nan("")));
  EXPECT_FALSE(dlg.setBound(0, 1, INFINITY));
  EXPECT_EQ(map, kept);
  EXPECT_EQ(updates.count(), 2);
}

TEST_F(ColorMapEditorTest, ALabelMapOpensTheSharedPaletteEditor)
{
  const std::vector<vlt::Color<float>> saved = vlt::labelColors();
  // Switched before the bits are cleared, so that the Labels bit checked at the end comes from the
  // editor and not from the new choice.
  panel->renderGroups().value("Faces")->ui.renderChoose->setCurrentText("Labels");
  tissue->clearChanges(~0u);
  LabelEditorDlg* seen = nullptr;
  onNextDialog<LabelEditorDlg>([&](LabelEditorDlg& dlg) {
    EXPECT_EQ(dlg.parentWidget(), &host);
    dlg.labelModel()->setNbColors(int(saved.size()) + 1);
    auto* box = dlg.findChild<QDialogButtonBox*>();
    // A failed ASSERT leaves only this lambda; onNextDialog still accepts the dialog, so the test
    // does not hang.
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(QDialogButtonBox::Apply), nullptr);
    box->button(QDialogButtonBox::Apply)->click();
  }, &seen);
  clickColorMap();
  const std::size_t after = vlt::labelColors().size();
  // The palette is shared by the whole program. It is put back before the assertions, as a failed
  // ASSERT_NE would return and leave the extra colour to later tests.
  vlt::labelColors() = saved;
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(after, saved.size() + 1);
  EXPECT_TRUE(tissue->isChanged(vlt::CCDrawParms::Labels));
}

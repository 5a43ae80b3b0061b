#include "PanelsFixture.h"
#include "StoreWidget.h"

#include "gui/TransferFunctionDlg.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using panels::DataSet;
using vlt::Color;
using vlt::TransferFunction;
using vlt::TransferFunctionDlg;

namespace {

// Runs `step` inside the dialog's event loop once it is open, then closes it as asked.
void whileOpen(QDialog& dlg, std::function<void()> step, bool accept)
{
  QTimer::singleShot(0, &dlg, [&dlg, step, accept] {
    if(step)
      step();
    if(accept)
      dlg.accept();
    else
      dlg.reject();
  });
}

TransferFunction twoPoints()
{
  TransferFunction f;
  f.add_rgba_point(0.0, {0, 0, 0, 1});
  f.add_rgba_point(0.4, {1, 0, 0, 1});
  return f;
}

}

TEST(TransferFunctionDialog, EditsPointsAndSendsEveryEdit)
{
  TransferFunctionDlg dlg;
  int sent = 0;
  TransferFunction last;
  QObject::connect(&dlg, &TransferFunctionDlg::changedTransferFunction, [&](const TransferFunction& f) {
    ++sent;
    last = f;
  });
  dlg.setTransferFunction(twoPoints());
  EXPECT_EQ(sent, 0);
  QTableWidget* table = dlg.pointTable();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(1, 0)->text(), "0.4");
  EXPECT_EQ(table->item(1, 1)->text(), "255 0 0 255");

  // The widest gap is after the last point: the new point sits at 0.7 in the colour held there.
  dlg.findChild<QPushButton*>("addPoint")->click();
  ASSERT_EQ(dlg.transferFunction().size(), 3u);
  EXPECT_EQ(dlg.transferFunction().points()[2].first, 0.7);
  EXPECT_EQ(dlg.transferFunction().points()[2].second, Color<float>(1, 0, 0, 1));
  EXPECT_EQ(table->currentRow(), 2);
  ASSERT_EQ(sent, 1);
  EXPECT_EQ(last, dlg.transferFunction());

  dlg.setPointColor(2, {0, 0, 1, 0.5f});
  EXPECT_EQ(table->item(2, 1)->text(), "0 0 255 128");
  EXPECT_EQ(sent, 2);

  // A position typed into the table moves the point once the table is done with the item; text
  // that is no number shows the old position again.
  table->item(2, 0)->setText("0.25");
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.transferFunction().points()[1].first, 0.25);
  EXPECT_EQ(dlg.transferFunction().points()[1].second, Color<float>(0, 0, 1, 0.5f));
  EXPECT_EQ(sent, 3);
  table->item(0, 0)->setText("half");
  QCoreApplication::processEvents();
  EXPECT_EQ(table->item(0, 0)->text(), "0");
  EXPECT_EQ(sent, 3);

  table->setCurrentCell(0, 0);
  dlg.findChild<QPushButton*>("removePoint")->click();
  ASSERT_EQ(dlg.transferFunction().size(), 2u);
  EXPECT_EQ(dlg.transferFunction().points()[0].first, 0.25);
  EXPECT_EQ(sent, 4);

  dlg.reset();
  EXPECT_EQ(dlg.transferFunction(), twoPoints());
  EXPECT_EQ(table->rowCount(), 2);
  EXPECT_EQ(sent, 5);
}

TEST(TransferFunctionDialog, ExecTellsAcceptFromCancel)
{
  TransferFunctionDlg dlg;
  whileOpen(dlg, nullptr, true);
  EXPECT_EQ(dlg.exec(), 1);
  whileOpen(dlg, nullptr, false);
  EXPECT_EQ(dlg.exec(), 0);
}

namespace {

class StoreColorMapTest : public ::testing::Test {
protected:
  DataSet data;
  vlt::StoreWidget panel;
  vlt::Store* work = nullptr;
  const TransferFunction red = [] {
    TransferFunction f;
    f.add_rgba_point(0.0, {1, 0, 0, 1});
    return f;
  }();

  void SetUp() override
  {
    panel.initialize(&data.setup);
    work = data.store("Stack1", "Work");
    work->allocate();
    work->data()[3] = 1000;
    work->data()[5] = 40000;
    work->changed();
    panel.setStore("Stack1", "Work");
  }

  // Clicks the colour-map button; `step` runs while the editor is open.
  void openColorMap(std::function<void()> step, bool accept)
  {
    whileOpen(panel.editor(), step, accept);
    panel.ui.colorMap->click();
  }
};

}

TEST_F(StoreColorMapTest, AcceptedEditorSetsTheStoresFunction)
{
  ASSERT_TRUE(panel.ui.colorMap->isEnabled());
  EXPECT_EQ(panel.editor().transferFunction(), work->transferFct());  // given on reload
  const int before = data.redraws();
  openColorMap([&] { panel.editor().setTransferFunction(red); }, true);
  EXPECT_EQ(work->transferFct(), red);
  EXPECT_EQ(data.redraws(), before + 2);  // on accepting, and after the editor closed
  EXPECT_EQ(data.store("Stack1", "Main")->transferFct(), TransferFunction::greyscale());

  // The editor saw the histogram of the store's voxels, made for the occasion.
  EXPECT_EQ(work->histogram().size(), 65536u);
  EXPECT_FALSE(work->histogramStale());
  EXPECT_EQ(panel.editor().histogram(), work->histogram());
  EXPECT_EQ(panel.editor().bounds(), std::make_pair(0.0, 40000.0));
}

TEST_F(StoreColorMapTest, LiveEditsStayAfterCancelAndAStaleHistogramIsRemade)
{
  openColorMap(nullptr, false);
  EXPECT_EQ(panel.editor().bounds(), std::make_pair(0.0, 40000.0));

  work->data()[7] = 50000;
  work->changed();
  const int before = data.redraws();
  openColorMap([&] { panel.editor().setPointColor(1, {0, 1, 0, 1}); }, false);
  TransferFunction live = TransferFunction::greyscale();
  live.add_rgba_point(1.0, {0, 1, 0, 1});
  EXPECT_EQ(work->transferFct(), live);
  EXPECT_EQ(data.redraws(), before + 2);  // the live edit, and after the editor closed
  EXPECT_EQ(panel.editor().bounds(), std::make_pair(0.0, 50000.0));
}

TEST_F(StoreColorMapTest, AStoreDeletedWhileTheEditorIsOpenIsNotTouched)
{
  openColorMap(
      [&] {
        ASSERT_TRUE(data.stack("Stack1")->deleteStore("Work"));
        panel.editor().setPointColor(0, {0, 1, 0, 1});  // sent with no store to take it
      },
      true);
  EXPECT_EQ(panel.store(), nullptr);
  data.stack("Stack1")->addStore("Work");
  EXPECT_EQ(data.store("Stack1", "Work")->transferFct(), TransferFunction::greyscale());
  // Without a store the button opens nothing.
  const int before = data.redraws();
  data.stack("Stack1")->deleteStore("Work");
  panel.ui.colorMap->click();
  EXPECT_EQ(data.redraws(), before);
}

#include "InrFile.h"
#include "PanelsFixture.h"
#include "StackProcessSystem.hpp"
#include "StoreWidget.h"

#include "gui/TransferFunctionDlg.h"
#include "gui/TransferFunctionView.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <vector>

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
  EXPECT_EQ(table->item(1, 0)->text(), "26214");  // 0.4 of the 16-bit range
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
  table->item(2, 0)->setText("16383.75");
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

// The table shows and takes positions as the stack's values: voxel values for integer voxels (an
// 8-bit stack among them), the mapped range for floating-point ones; the function keeps its
// positions from 0 to 1.
TEST(TransferFunctionDialog, PositionsAreTheStacksValues)
{
  struct Case {
    const char* stack;
    std::pair<double, double> range;  // the values voxels 0 and 65535 stand for; none: the default
    std::pair<double, double> bounds;
    const char* shown;  // the second point, at 0.4
    const char* typed;
    double position;  // where the typed value puts it
    const char* label;
  };
  const Case cases[] = {
    {"8-bit", {0, 0}, {0, 255}, "26214", "128", 128 / 65535.0, "Values 0 to 255, histogram of 0 bins"},
    {"float", {0, 5.43}, {0, 65535}, "2.172", "2.5", 2.5 / 5.43, "Values 0 to 5.43, histogram of 0 bins"},
    {"float from below 0", {-2, 2}, {16384, 65535}, "-0.4", "1", 0.75, "Values -0.999985 to 2, histogram of 0 bins"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.stack);
    TransferFunctionDlg dlg;
    if(c.range.second > c.range.first)
      dlg.changeValueRange(c.range);
    dlg.changeBounds(c.bounds);
    dlg.setTransferFunction(twoPoints());
    EXPECT_EQ(dlg.findChild<QLabel*>()->text(), c.label);
    QTableWidget* table = dlg.pointTable();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 0)->text(), c.shown);

    table->item(1, 0)->setText(c.typed);
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.transferFunction().size(), 2u);
    EXPECT_DOUBLE_EQ(dlg.transferFunction().points()[1].first, c.position);
    EXPECT_EQ(dlg.transferFunction().points()[1].second, Color<float>(1, 0, 0, 1));
    EXPECT_EQ(table->item(1, 0)->text(), c.typed);
  }
}

// A point dragged in the picture follows the mouse: across it moves, up it grows opaque. It stays
// between its neighbours and keeps its colour; a press away from every point moves nothing.
TEST(TransferFunctionDialog, DraggingAPointMovesIt)
{
  TransferFunctionDlg dlg;
  TransferFunction three;
  three.add_rgba_point(0.0, {0, 0, 0, 0});
  three.add_rgba_point(0.5, {0, 1, 0, 0.5f});
  three.add_rgba_point(1.0, {1, 1, 1, 1});
  dlg.setTransferFunction(three);
  int sent = 0;
  QObject::connect(&dlg, &TransferFunctionDlg::changedTransferFunction, [&](const TransferFunction&) { ++sent; });
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  vlt::TransferFunctionView* view = dlg.view();
  QWindow* window = dlg.windowHandle();
  ASSERT_NE(window, nullptr);
  // The picture spans positions 0 to 1 over its columns; opacity 1 is its top row, 0 the last row
  // above the colour band at its foot.
  const int right = view->width() - 1, bottom = view->height() - 10 - 1;
  ASSERT_GT(right, 100);
  ASSERT_GT(bottom, 20);
  const auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, view->mapTo(&dlg, from));
    QTest::mouseMove(window, view->mapTo(&dlg, to));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, view->mapTo(&dlg, to));
  };
  const auto point = [&](size_t i) { return dlg.transferFunction().points()[i]; };

  // The middle point, taken a little off its centre, to three quarters across and the top.
  const int x = (3 * right + 2) / 4;
  drag(QPoint(right / 2 + 2, bottom / 2 - 1), QPoint(x, 0));
  ASSERT_EQ(dlg.transferFunction().size(), 3u);
  EXPECT_DOUBLE_EQ(point(1).first, double(x) / right);
  EXPECT_EQ(point(1).second, Color<float>(0, 1, 0, 1));
  EXPECT_EQ(dlg.pointTable()->currentRow(), 1);
  EXPECT_EQ(dlg.pointTable()->item(1, 0)->text(), QString::number(double(x) / right * 65535, 'g', 6));
  EXPECT_EQ(sent, 1);

  // Dragged onto the last point it stops just short of it, which keeps its place and colour.
  drag(QPoint(x, 0), QPoint(right, bottom));
  ASSERT_EQ(dlg.transferFunction().size(), 3u);
  EXPECT_LT(point(1).first, 1.0);
  EXPECT_GT(point(1).first, 0.9999);
  EXPECT_EQ(point(1).second, Color<float>(0, 1, 0, 0));
  EXPECT_EQ(point(2), TransferFunction::Point(1.0, Color<float>(1, 1, 1, 1)));
  EXPECT_EQ(sent, 2);

  // A press away from every point drags nothing.
  const TransferFunction before = dlg.transferFunction();
  drag(QPoint(right / 4, bottom / 2), QPoint(right / 4 + 10, 5));
  EXPECT_EQ(dlg.transferFunction(), before);
  EXPECT_EQ(sent, 2);
}

TEST(TransferFunctionDialog, ExecTellsAcceptFromCancel)
{
  TransferFunctionDlg dlg;
  whileOpen(dlg, nullptr, true);
  EXPECT_EQ(dlg.exec(), 1);
  whileOpen(dlg, nullptr, false);
  EXPECT_EQ(dlg.exec(), 0);
}

TEST(TransferFunctionView, AColumnIsTheLogCountOfItsBinsOverTheFullest)
{
  using View = vlt::TransferFunctionView;
  const double small = std::log(11.0) / std::log(1001.0);
  struct Case {
    std::vector<double> histogram;
    int columns;
    std::vector<double> want;
  };
  const Case cases[] = {
    {{}, 3, {0, 0, 0}},
    {{0, 0, 0, 0}, 2, {0, 0}},
    // A small count stays in sight beside a large one.
    {{1000, 0, 10, 0}, 4, {1, 0, small, 0}},
    // Bins are summed into fewer columns...
    {{500, 500, 0, 10}, 2, {1, small}},
    // ...and spread over more.
    {{1000, 10}, 4, {1, 1, small, small}},
  };
  for(const Case& c : cases) {
    const std::vector<double> got = View::columnHeights(c.histogram, c.columns);
    ASSERT_EQ(got.size(), c.want.size());
    for(size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.want[i], 1e-12) << "column " << i << " of " << c.columns;
  }

  // 8-bit values in a histogram of the 16-bit range: over the whole range they crowd into the
  // first column, over their own span they spread across all of them.
  std::vector<double> eightBit(65536, 0.0);
  for(size_t v = 0; v < 256; ++v)
    eightBit[v] = v < 128 ? 10.0 : 1000.0;
  const std::vector<double> whole = View::columnHeights(eightBit, 4);
  EXPECT_EQ(whole, std::vector<double>({1, 0, 0, 0}));
  const std::vector<double> own = View::columnHeights(eightBit, 4, 0.0, 255 / 65535.0);
  const double low = std::log1p(640.0) / std::log1p(64000.0);
  ASSERT_EQ(own.size(), 4u);
  EXPECT_NEAR(own[0], low, 1e-12);
  EXPECT_NEAR(own[1], low, 1e-12);
  EXPECT_NEAR(own[2], 1.0, 1e-12);
  EXPECT_NEAR(own[3], 1.0, 1e-12);
}

// The editor draws the store's histogram under the function's opacity curve.
TEST(TransferFunctionDialog, DrawsTheHistogramUnderTheCurve)
{
  TransferFunctionDlg dlg;
  std::vector<double> histogram(256, 0.0);
  for(size_t i = 0; i < 64; ++i)
    histogram[i] = 100.0;
  dlg.changeHistogram(histogram);
  TransferFunction half;
  half.add_rgba_point(0.0, {0, 0, 1, 0.5f});
  half.add_rgba_point(1.0, {1, 1, 0, 0.5f});
  dlg.setTransferFunction(half);
  vlt::TransferFunctionView* view = dlg.view();
  ASSERT_NE(view, nullptr);
  view->resize(200, 110);
  const QImage img = view->grab().toImage();
  const int plotFoot = img.height() - 10 - 1;
  const QColor white(Qt::white);
  // Values in the first quarter only: bars there, none beyond.
  EXPECT_NE(img.pixelColor(20, plotFoot), white);
  EXPECT_EQ(img.pixelColor(20, 5), img.pixelColor(20, plotFoot)) << "a full column reaches the top";
  EXPECT_EQ(img.pixelColor(150, plotFoot), white);
  // The opacity of one half draws across the middle; the band at the foot has the function's colours.
  const QColor curve = img.pixelColor(150, (img.height() - 10) / 2);
  EXPECT_GT(curve.red(), 150);
  EXPECT_LT(curve.green(), 100);
  EXPECT_GT(img.pixelColor(2, img.height() - 5).blue(), 200);
  EXPECT_GT(img.pixelColor(img.width() - 3, img.height() - 5).red(), 200);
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

TEST_F(StoreColorMapTest, ResetReturnsToTheFitOfTheStoresOwnValuesShownAcrossThePicture)
{
  // 8-bit values from 20 to 219.
  for(size_t i = 0; i < work->size(); ++i)
    work->data()[i] = ushort(20 + i % 200);
  work->changed();
  const TransferFunction fit = work->rangeTransferFct();
  ASSERT_EQ(fit.size(), 2u);
  openColorMap(
    [&] {
      vlt::TransferFunctionDlg& editor = panel.editor();
      // The picture spans the values with a margin, not the whole 16-bit range.
      const auto span = editor.view()->span();
      EXPECT_NEAR(span.first, (20 - 9.95) / 65535.0, 1e-12);
      EXPECT_NEAR(span.second, (219 + 9.95) / 65535.0, 1e-12);
      editor.setPointColor(1, {0, 1, 0, 1});
      editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Reset)->click();
      EXPECT_EQ(editor.transferFunction(), fit);
    },
    true);
  EXPECT_EQ(work->transferFct(), fit);
}

// A store opened from floating-point voxels of 0 to 5.43: the editor shows and takes positions in
// those values. The editor serves every store: one of integer voxels shows voxel values again.
TEST_F(StoreColorMapTest, TheEditorOfAFloatStackOpenedFromFileShowsItsValues)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString inrFile = folder.filePath("float.inr");
  vlt::test::writeFloatInr(inrFile, 4, 1, 1, {0.0f, 5.43f, 2.0f, 1.0f});
  vlt::StackOpen open(data.setup);
  open.setParm("Stack", "Stack1");
  open.setParm("Store", "Work");
  open.setParm("File Name", inrFile);
  ASSERT_TRUE(open.run()) << open.errorMessage().toStdString();
  ASSERT_EQ(work, data.store("Stack1", "Work"));
  ASSERT_EQ(work->transferFct(), TransferFunction::greyscale());

  const double top = double(5.43f);
  openColorMap(
    [&] {
      TransferFunctionDlg& editor = panel.editor();
      EXPECT_EQ(editor.findChild<QLabel*>()->text(), "Values 0 to 5.43, histogram of 65536 bins");
      QTableWidget* table = editor.pointTable();
      ASSERT_EQ(table->rowCount(), 2);
      EXPECT_EQ(table->item(1, 0)->text(), "5.43");
      table->item(1, 0)->setText("2.5");
      QCoreApplication::processEvents();
    },
    true);
  ASSERT_EQ(work->transferFct().size(), 2u);
  EXPECT_NEAR(work->transferFct().points()[1].first, 2.5 / top, 1e-12);

  panel.setStore("Stack1", "Main");
  openColorMap(
    [&] {
      EXPECT_EQ(panel.editor().findChild<QLabel*>()->text(), "Values 0 to 0, histogram of 65536 bins");
      EXPECT_EQ(panel.editor().pointTable()->item(1, 0)->text(), "65535");
    },
    false);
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

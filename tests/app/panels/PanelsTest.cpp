/*
 * Drives the stack, store, clip, cutting and mesh panels against a small in-memory data set and
 * checks both directions: data shown on controls, and control changes written to data. Panel tests
 * mostly initialize a panel with the set-up process, name a stack or store, then move controls by
 * code and read the data objects. Redraws are counted by the recorder that stands in as main
 * window, so comparing counts shows whether a change was sent once, or not at all. Fixtures
 * declare the data before the panel, so the panel is destroyed first while the process it was
 * given still exists.
 */
#include "PanelsFixture.h"

#include "ClipWidget.h"
#include "CuttingWidget.h"
#include "MeshWidget.h"
#include "ResetableSlider.h"
#include "StackWidget.h"
#include "StoreWidget.h"

#include "base/Units.h"
#include "data/Clip.h"
#include "data/CuttingSurface.h"

#include <QGLViewer/camera.h>

#include <cmath>
#include <type_traits>

using panels::DataSet;

// Sizes print as whole numbers and steps with up to six significant digits, without trailing
// zeros: 1.0 gives 1, 1e-7 switches to exponent form, and 123456789 is rounded to 1.23457e+08.
TEST(StackSizeText, CountsThenStepsToSixDigitsThenUnit)
{
  EXPECT_EQ(vlt::stackSizeText({512u, 512u, 100u}, {0.5, 0.5, 1.0}), "512x512x100    0.5x0.5x1" + vlt::UM);
  EXPECT_EQ(vlt::stackSizeText({1024u, 1024u, 37u}, {0.25, 0.25, 1.5}), "1024x1024x37    0.25x0.25x1.5" + vlt::UM);
  EXPECT_EQ(vlt::stackSizeText({1u, 2u, 3u}, {0.1, 1e-7, 123456789.0}), "1x2x3    0.1x1e-07x1.23457e+08" + vlt::UM);
  // Steps stored as floats, at most six significant digits.
  EXPECT_EQ(vlt::stackSizeText({438u, 353u, 165u}, {double(0.617188f), double(0.617188f), double(1.33333f)}),
            "438x353x165    0.617188x0.617188x1.33333" + vlt::UM);
}

namespace {

class StackPanelTest : public ::testing::Test {
protected:
  DataSet data;
  vlt::StackWidget panel;
  vlt::Stack* stack = nullptr;

  void SetUp() override
  {
    panel.initialize(&data.setup);
    stack = data.stack("Stack1");
  }
};

}

TEST_F(StackPanelTest, ReloadShowsTheStackAndSnapsScalesToTheGrid)
{
  stack->setShowScale(true);
  stack->setTieScales(false);
  stack->setShowBBox(false);
  // The slider position is (factor - 1) * 10000. So 1.25 gives 2500 and 2.0 gives 10000, while
  // 0.50004 gives -4999.6, which lies between two positions and becomes -4999.
  stack->setScale({1.25, 0.50004, 2.0});
  panel.setStack("Stack1");
  EXPECT_TRUE(panel.ui.showScale->isChecked());
  EXPECT_FALSE(panel.ui.tieScales->isChecked());
  EXPECT_FALSE(panel.ui.showBBox->isChecked());
  EXPECT_EQ(panel.ui.scaleX->value(), 2500);
  EXPECT_EQ(panel.ui.scaleY->value(), -4999);
  EXPECT_EQ(panel.ui.scaleZ->value(), 10000);
  EXPECT_TRUE(panel.ui.scaleY->isEnabled());
  // The snapped position is written back to the stack: 1 - 4999 / 10000 = 0.5001, no longer
  // 0.50004.
  EXPECT_DOUBLE_EQ(stack->scale()[1], 0.5001);
  EXPECT_EQ(panel.ui.stackSize->text(), "16x16x4    0.5x0.5x1" + vlt::UM);

  // A factor beyond the slider is shown at its end and kept.
  stack->setScale({3.0, 1.0, 1.0});
  // A factor of 3.0 would need position 20000. Writing the clamped 10000 back would silently
  // shrink the stack to 2.0, so only values within the range are snapped.
  panel.reload();
  EXPECT_EQ(panel.ui.scaleX->value(), 10000);
  EXPECT_DOUBLE_EQ(stack->scale()[0], 3.0);

  // An empty name keeps what is shown.
  panel.setStack("");
  EXPECT_EQ(panel.ui.scaleX->value(), 10000);
}

TEST_F(StackPanelTest, SlidersSetFactorsAndTiedScalesFollow)
{
  stack->setShowScale(true);
  panel.setStack("Stack1");
  ASSERT_TRUE(stack->tieScales());
  // Counts are compared with a value taken after loading, so only the slider move is measured.
  const int before = data.redraws();
  panel.ui.scaleY->setValue(2500);
  EXPECT_EQ(stack->scale(), (vlt::Vector<3, double>(1.25, 1.25, 1.25)));
  EXPECT_EQ(panel.ui.scaleX->value(), 2500);
  EXPECT_EQ(panel.ui.scaleZ->value(), 2500);
  // Two other sliders moved along with Y, yet one user action must cost one redraw, not three.
  EXPECT_EQ(data.redraws(), before + 1);

  panel.ui.tieScales->setChecked(false);
  EXPECT_FALSE(stack->tieScales());
  // Both ends and the middle of the travel: -10000 gives 0, 10000 gives 2 and 0 gives 1. Each
  // position differs from the one before, so the slider reports a change every time, and Y must
  // keep 1.25 now that the scales are untied.
  for(const auto& [position, factor] : {std::pair{-10000, 0.0}, {10000, 2.0}, {0, 1.0}}) {
    panel.ui.scaleX->setValue(position);
    EXPECT_DOUBLE_EQ(stack->scale()[0], factor);
    EXPECT_DOUBLE_EQ(stack->scale()[1], 1.25);
  }
  // Turning scaling off disables the sliders and keeps the factors.
  panel.ui.showScale->setChecked(false);
  EXPECT_FALSE(stack->showScale());
  EXPECT_FALSE(panel.ui.scaleX->isEnabled());
  EXPECT_FALSE(panel.ui.tieScales->isEnabled());
  EXPECT_DOUBLE_EQ(stack->scale()[1], 1.25);
  panel.ui.showTrans->setChecked(true);
  EXPECT_TRUE(stack->showTrans());
}

TEST_F(StackPanelTest, AStackRemovedByAProcessIsNotTouched)
{
  panel.setStack("Stack1");
  data.setup.deleteImgData("Stack1");
  const int before = data.redraws();
  // Negating the current state makes the box really toggle; setting the state it already has would
  // send no signal and test nothing.
  panel.ui.showBBox->setChecked(!panel.ui.showBBox->isChecked());
  panel.ui.scaleX->setValue(300);
  panel.reload();
  EXPECT_EQ(data.redraws(), before);
}

namespace {

class StorePanelTest : public ::testing::Test {
protected:
  DataSet data;
  vlt::StoreWidget panel;
  // Points into the data set and is not owned here. It dangles once a test deletes the store, so
  // such tests look the store up by name again.
  vlt::Store* work = nullptr;

  void SetUp() override
  {
    panel.initialize(&data.setup);
    work = data.store("Stack1", "Work");
  }
};

}

TEST(StorePanel, NullProcessIsReported)
{
  vlt::StoreWidget panel;
  panels::ErrCapture err;
  panel.initialize(nullptr);
  // The capture starts after the panel is built, so the text must be exactly this one message.
  EXPECT_EQ(err.text(), "StoreWidget::initialize Error, called with null process pointer\n");
}

TEST_F(StorePanelTest, ShowsTheStoreAndWritesEveryChange)
{
  work->setLabels(true);
  work->clipVoxels = false;
  work->opacity = 0.25f;
  work->brightness = 0.0f;
  panel.setStore("Stack1", "Work");
  EXPECT_TRUE(panel.ui.labels->isChecked());
  EXPECT_FALSE(panel.ui.clipVoxels->isChecked());
  EXPECT_EQ(panel.ui.opacity->value(), 2500);
  // A stored 0 brightness shows at the slider's minimum, which it already held.
  EXPECT_EQ(panel.ui.brightness->value(), 1);
  // Reading the slider's minimum back would turn a stored 0 into a small positive brightness, so
  // loading must leave the field alone.
  EXPECT_EQ(work->brightness, 0.0f);
  EXPECT_EQ(panel.ui.stackSize->text(), "16x16x4    0.5x0.5x1" + vlt::UM);

  const int before = data.redraws();
  panel.ui.opacity->setValue(0);
  EXPECT_EQ(work->opacity, 0.0f);
  panel.ui.opacity->setValue(10000);
  EXPECT_EQ(work->opacity, 1.0f);
  panel.ui.shading->setChecked(true);
  panel.ui.bits16->setChecked(true);
  panel.ui.clipLabels->setChecked(true);
  EXPECT_TRUE(work->shading && work->is16Bits && work->clipLabels);
  // Two opacity moves and three check boxes make five changes, each with a redraw of its own.
  EXPECT_EQ(data.redraws(), before + 5);
  EXPECT_FALSE(data.store("Stack1", "Main")->shading);
}

TEST_F(StorePanelTest, ReloadsOnlyForAnotherStore)
{
  panel.setStore("Stack1", "Work");
  // With signals blocked the box shows checked while the store still has labels off. A reload
  // would clear the box, so its state tells whether the panel reloaded.
  panel.ui.labels->blockSignals(true);
  panel.ui.labels->setChecked(true);
  panel.ui.labels->blockSignals(false);
  panel.setStore("Stack1", "Work");
  EXPECT_TRUE(panel.ui.labels->isChecked());  // not reloaded
  panel.setStore("Stack2", "Work");
  EXPECT_FALSE(panel.ui.labels->isChecked());
  EXPECT_EQ(panel.store(), data.store("Stack2", "Work"));
}

TEST_F(StorePanelTest, AStoreDeletedByAProcessIsNeverTouched)
{
  panel.setStore("Stack1", "Work");
  // The store goes while the panel still shows it; its controls must not reach freed memory.
  ASSERT_TRUE(data.stack("Stack1")->deleteStore("Work"));
  const int before = data.redraws();
  panel.ui.labels->setChecked(true);
  panel.ui.opacity->setValue(123);
  panel.ui.brightness->setValue(77);
  panel.reload();
  // The panel answers null instead of the address it showed earlier, because the name no longer
  // leads to a store.
  EXPECT_EQ(panel.store(), nullptr);
  EXPECT_EQ(data.redraws(), before);
  // A new store of the same name is found again by name.
  data.stack("Stack1")->addStore("Work");
  panel.ui.shading->setChecked(true);
  EXPECT_TRUE(data.store("Stack1", "Work")->shading);
}

namespace {

class ClipPanelsTest : public ::testing::Test {
protected:
  DataSet data;
  VexolithViewer viewer;

  // The radius fixes the scale of the logarithmic sliders: position 0 stands for half of it, here
  // 50. The qualified call picks the accessor of QGLViewer itself.
  void SetUp() override { viewer.QGLViewer::camera()->setSceneRadius(100.0); }
};

}

TEST(LogSlider, LengthsAndPositions)
{
  // Length is radius / 2 * exp(position / 2000), so 2000 steps multiply it by e. A logarithmic
  // scale lets one slider cover tiny and large lengths.
  EXPECT_DOUBLE_EQ(vlt::logSliderLength(0, 100), 50.0);
  EXPECT_NEAR(vlt::logSliderLength(2000, 100), 50.0 * std::exp(1.0), 1e-12);
  EXPECT_NEAR(vlt::logSliderLength(-20000, 100), 50.0 * std::exp(-10.0), 1e-15);
  EXPECT_EQ(vlt::logSliderPosition(50.0, 100), 0.0);
  // The inverse is 2000 * ln(length / 50). The extra factor adds about 0.002 of a step to 1000,
  // and the result is still a whole position.
  EXPECT_EQ(vlt::logSliderPosition(50.0 * std::exp(0.5) * 1.000001, 100), 1000.0);
  // The logarithm of zero is minus infinity, so callers must cope with a position that fits no
  // integer.
  EXPECT_EQ(vlt::logSliderPosition(0.0, 100), -HUGE_VAL);
}

TEST(LogSlider, ShowingAValueOutsideTheSliderKeepsIt)
{
  // Zero, huge and NaN positions land at an end of the range and write nothing back.
  QSlider slider(Qt::Horizontal);
  slider.setRange(-20000, 2000);
  int writes = 0;
  QObject::connect(&slider, &QSlider::valueChanged, [&writes] { ++writes; });
  for(const double p : {-HUGE_VAL, 1e300, std::nan("")})
    showOnSlider(&slider, p);
  // NaN comes last in the list, so this is where it lands: at the low end, like minus infinity.
  EXPECT_EQ(slider.value(), -20000);
  EXPECT_EQ(writes, 0);
  showOnSlider(&slider, 1500.0);
  EXPECT_EQ(slider.value(), 1500);
  // A position inside the range is set in the normal way and does notify, unlike the three before
  // it.
  EXPECT_EQ(writes, 1);
}

TEST_F(ClipPanelsTest, ClipPanelShowsAndSetsTheWidth)
{
  vlt::ClipWidget panel;
  {
    panels::ErrCapture err;
    // A null viewer is reported rather than dereferenced. The inner scope ends the capture before
    // the second panel is set up.
    panel.initialize(&data.setup, nullptr);
    EXPECT_EQ(err.text(), "ClipWidget::initialize Error, called with null viewer pointer\n");
  }
  vlt::ClipWidget clipPanel;
  vlt::Clip* clip2 = data.setup.clip2();
  clip2->width = 50.0f;
  clip2->grid = true;
  clipPanel.initialize(&data.setup, &viewer);
  EXPECT_EQ(clipPanel.clip(), data.setup.clip1());
  // Plane 1's width of 500 lies beyond the slider for a scene radius of 100: shown, not changed.
  EXPECT_EQ(clipPanel.ui.clipWidth->value(), 2000);
  EXPECT_EQ(data.setup.clip1()->width, 500.0f);
  clipPanel.setClip(clip2);
  EXPECT_TRUE(clipPanel.ui.grid->isChecked());
  EXPECT_EQ(clipPanel.ui.clipWidth->value(), 0);
  EXPECT_EQ(clipPanel.ui.grid->toolTip(), "Draw grid for clip plane 1");

  // Cleared by hand so that the checks below see only what the panel sets: the grid switch leaves
  // the flag alone, while a new width raises it.
  clip2->changed = false;
  clipPanel.ui.grid->setChecked(false);
  EXPECT_FALSE(clip2->grid);
  EXPECT_FALSE(clip2->changed);
  clipPanel.ui.clipWidth->setValue(2000);
  EXPECT_FLOAT_EQ(clip2->width, float(50.0 * std::exp(1.0)));
  EXPECT_TRUE(clip2->changed);
  clipPanel.ui.clipWidth->setValue(-20000);
  EXPECT_FLOAT_EQ(clip2->width, float(50.0 * std::exp(-10.0)));
  // One grid switch and two width moves; initializing the panel and changing the plane sent
  // nothing.
  EXPECT_EQ(data.redraws(), 3);
  EXPECT_EQ(data.setup.clip1()->width, 500.0f);
}

TEST_F(ClipPanelsTest, CuttingPanelShowsAndSetsTheSurface)
{
  vlt::CuttingSurface& cut = *data.setup.cuttingSurface();
  // Half the scene radius on each axis, so all three sliders are expected at 0.
  cut.size = {50.0, 50.0, 50.0};
  cut.mode = 1;
  cut.grid = false;
  vlt::CuttingWidget panel;
  panel.initialize(&data.setup, &viewer);
  EXPECT_EQ(panel.ui.sizeX->value(), 0);
  EXPECT_EQ(panel.ui.sizeY->value(), 0);
  EXPECT_EQ(panel.ui.sizeZ->value(), 0);
  EXPECT_TRUE(panel.ui.threeAxis->isChecked());
  EXPECT_FALSE(panel.ui.grid->isChecked());
  EXPECT_EQ(data.redraws(), 0);

  cut.changed = false;
  panel.ui.bezier->setChecked(true);
  EXPECT_EQ(cut.mode, 2);
  EXPECT_TRUE(cut.changed);
  const int afterMode = data.redraws();
  // Mode goes from 1 to 2 with a single redraw, although the three-axis button gives up its check
  // as well.
  EXPECT_EQ(afterMode, 1);
  // Checking a button that is already checked emits no toggle, so neither the mode nor the redraw
  // count moves.
  panel.ui.bezier->setChecked(true);
  EXPECT_EQ(data.redraws(), afterMode);

  cut.changed = false;
  panel.ui.grid->setChecked(true);
  EXPECT_TRUE(cut.grid);
  EXPECT_TRUE(cut.changed);
  panel.ui.sizeY->setValue(2000);
  EXPECT_NEAR(cut.size[1], 50.0 * std::exp(1.0), 1e-9);
  // Each slider writes its own axis only; X keeps exactly 50 while Y grows by the factor e.
  EXPECT_EQ(cut.size[0], 50.0);
}

namespace {

class MeshPanelTest : public ::testing::Test {
protected:
  DataSet data;
  vlt::MeshWidget panel;
  vlt::Mesh* mesh = nullptr;

  void SetUp() override
  {
    panel.initialize(&data.setup);
    mesh = data.mesh();
  }
  QStringList items(QComboBox* box)
  {
    QStringList out;
    for(int i = 0; i < box->count(); ++i)
      out << box->itemText(i);
    return out;
  }
};

}

TEST(MeshPanel, NullProcessIsReported)
{
  vlt::MeshWidget panel;
  panels::ErrCapture err;
  panel.initialize(nullptr);
  EXPECT_EQ(err.text(), "MeshWidget::initialize Error, called with null process pointer\n");
  // The labeling box has its three entries even though initialization was refused, so filling them
  // does not depend on a process.
  EXPECT_EQ(panel.ui.labeling->count(), 3);
}

TEST_F(MeshPanelTest, ListsFollowTheMeshAndChoicesChangeIt)
{
  mesh->signalAttr<double>("Curvature");
  mesh->signalAttr<double>("Brightness");
  mesh->labelMap("Parents");
  mesh->labelMap("Types");
  mesh->setLabeling("Parents");
  // Each heat map belongs to one labeling: Area to Parents, Growth to Types. The heat box must
  // list only those of the current labeling.
  mesh->heatAttr<double>("Area", "Parents");
  mesh->heatAttr<double>("Growth", "Types");
  mesh->setSignal("");
  panel.setStack("Stack1");

  const QStringList signalNames = mesh->signalAttrList();
  // Stops the test before the second name is indexed below if the list is shorter.
  ASSERT_EQ(signalNames.size(), 2);
  EXPECT_EQ(items(panel.ui.signal), signalNames);
  EXPECT_TRUE(panel.ui.signal->isEnabled());
  // The first signal is shown but the mesh keeps its empty choice until the user picks one.
  EXPECT_EQ(mesh->signal(), "");
  EXPECT_EQ(items(panel.ui.labeling), mesh->labelingAttrList());
  EXPECT_EQ(panel.ui.labeling->currentText(), "Parents");
  EXPECT_EQ(items(panel.ui.heat), QStringList{"Area"});

  const int before = data.redraws();
  // The second name is picked because the first is already shown, and choosing it again would not
  // count as a change.
  panel.ui.signal->setCurrentText(signalNames[1]);
  EXPECT_EQ(mesh->signal(), signalNames[1]);
  panel.ui.labeling->setCurrentText("Types");
  EXPECT_EQ(mesh->labeling(), "Types");
  EXPECT_EQ(items(panel.ui.heat), QStringList{"Growth"});
  // One redraw for the signal and one for the labeling; refilling the heat list adds none.
  EXPECT_EQ(data.redraws(), before + 2);
}

TEST_F(MeshPanelTest, MeshWithoutSignalsShowsADisabledList)
{
  panel.setStack("Stack2");
  EXPECT_EQ(panel.ui.signal->count(), 0);
  EXPECT_FALSE(panel.ui.signal->isEnabled());
  EXPECT_FALSE(panel.ui.heat->isEnabled());
  // A deleted stack takes its mesh along; the panel only holds the name.
  data.setup.deleteImgData("Stack2");
  panel.reload();
  panel.ui.opacity->setValue(5000);
  panel.ui.culling->setChecked(!panel.ui.culling->isChecked());
  panel.loadSignalChoices();
  // Compared with zero rather than an earlier count, so loading the panel must not have sent a
  // redraw either.
  EXPECT_EQ(data.redraws(), 0);
}

namespace {

void expectDisplayWrites(vlt::Mesh& mesh, vlt::MeshWidget& panel, DataSet& data)
{
  {
    mesh.explode = 1.0f;
    mesh.brightness = 0.0f;
    // Starts as true so that clearing the box later is a real change and counts among the four
    // redraws.
    mesh.culling = true;
    panel.setStack("Stack1");
    EXPECT_TRUE(panel.ui.culling->isChecked());
    // Showing a value never writes it back, even where a slider cannot show it exactly.
    EXPECT_FLOAT_EQ(mesh.explode, 1.0f);
    EXPECT_FLOAT_EQ(mesh.brightness, 0.0f);
    const int before = data.redraws();
    panel.ui.opacity->setValue(2500);
    EXPECT_FLOAT_EQ(mesh.opacity, 0.25f);
    panel.ui.brightness->setValue(10000);
    EXPECT_FLOAT_EQ(mesh.brightness, 1.0f);
    panel.ui.explode->setValue(10000);
    // Full travel means 3.0 for explode, but 1.0 for brightness just above.
    EXPECT_FLOAT_EQ(mesh.explode, 3.0f);
    panel.ui.culling->setChecked(false);
    EXPECT_FALSE(mesh.culling);
    EXPECT_EQ(data.redraws(), before + 4);
  }
}

}

TEST_F(MeshPanelTest, SwitchesAndLevelsWriteTheMesh)
{
  expectDisplayWrites(*mesh, panel, data);
}

// The dialogs of the stack processes, driven while they run modally.

#include "StackTestUtil.h"

#include "StackProcessSystem.hpp"

#include "core/SetupProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vlt;
using namespace vlt::test;

namespace {

// Calls `drive` with the dialog of that object name once it runs.
void whenShown(const QString& name, std::function<void(QDialog&)> drive)
{
  // The zero timer fires only once an event loop runs, so this must be called before initialize(),
  // whose modal loop then delivers it. Name and callback are captured by copy because this
  // function has returned by then.
  QTimer::singleShot(0, [name, drive] {
    for(QWidget* w : QApplication::topLevelWidgets())
      if(auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->objectName() == name && dialog->isVisible()) {
        drive(*dialog);
        return;
      }
    // Reached only when no visible dialog carries the name, so a test whose dialog never appeared
    // fails instead of passing with its checks unrun.
    ADD_FAILURE() << "no dialog " << name.toStdString();
  });
}

// Searches by object name and widget type together, so a widget of the right name but another type
// counts as missing. Throwing lets callers use the reference without a null check.
template <typename W> W& child(QDialog& d, const char* name)
{
  W* w = d.findChild<W*>(name);
  if(!w)
    throw std::runtime_error(std::string("no widget ") + name);
  return *w;
}

// Texts come back in row order, so comparing them checks the sorting as well as the content.
QStringList items(QDialog& d)
{
  QStringList texts;
  auto& list = child<QListWidget>(d, "ImageFiles");
  for(int i = 0; i < list.count(); ++i)
    texts << list.item(i)->text();
  return texts;
}

// Each test works inside its own temporary folder, which is why the tests can use bare relative
// file names.
class StackDialogsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(folder.isValid());
    QDir::setCurrent(folder.path());
  }
  // Leaves the folder before the member's destructor deletes it, as members are destroyed after
  // TearDown.
  void TearDown() override { QDir::setCurrent(QDir::tempPath()); }

  QTemporaryDir folder;
  SetupProcess setup;
  QWidget window;
};

}

TEST_F(StackDialogsTest, OpenDialogSettlesTheParameters)
{
  StackOpen open(setup);
  whenShown("OpenStackDialog", [](QDialog& d) {
    EXPECT_EQ(child<QLineEdit>(d, "StackName").text(), "Stack1");
    EXPECT_EQ(child<QLineEdit>(d, "StoreName").text(), "");
    child<QLineEdit>(d, "StackFile").setText("cells.vlts");
    child<QLineEdit>(d, "StackName").setText("A");
    child<QLineEdit>(d, "StoreName").setText("Work");
    // Emitting the button box's signal takes the path of a pressed OK button, so the dialog's own
    // connection is tested too.
    Q_EMIT child<QDialogButtonBox>(d, "buttonBox").accepted();
  });
  ASSERT_TRUE(open.initialize(&window));
  // The order is stack name, store name, file, not the order in which the fields were filled.
  EXPECT_EQ(open.parms(), QStringList({"A", "Work", "cells.vlts"}));

  // The earlier timer fired once and is spent, so each further dialog needs its own call.
  whenShown("OpenStackDialog", [](QDialog& d) { d.reject(); });
  EXPECT_FALSE(open.initialize(&window));
}

// The image type rewrites the file's extension (after the last '.' of the whole text); the
// accepted dialog gives the four parameters.
TEST_F(StackDialogsTest, ExportDialogTypeAndParameters)
{
  StackExport exporter(setup);
  whenShown("ExportStackDialog", [](QDialog& d) {
    auto& file = child<QLineEdit>(d, "ImageFile");
    auto& type = child<QComboBox>(d, "ImageType");
    EXPECT_EQ(file.text(), "");
    ASSERT_EQ(type.count(), 5);
    EXPECT_EQ(type.itemText(0), "CImg Auto");
    file.setText("/data/out.tif");
    type.setCurrentIndex(type.findText("PNG"));
    EXPECT_EQ(file.text(), "/data/out.png");
    type.setCurrentIndex(type.findText("CImg Auto"));
    // The automatic type has no extension of its own, so the text stays as it was.
    EXPECT_EQ(file.text(), "/data/out.png");
    file.setText("/data.d/out");
    type.setCurrentIndex(type.findText("TIF"));
    EXPECT_EQ(file.text(), "/data.tif");
    file.setText("out");
    type.setCurrentIndex(type.findText("BMP"));
    // Without any '.' in the text the extension is appended.
    EXPECT_EQ(file.text(), "out.bmp");
    EXPECT_EQ(child<QSpinBox>(d, "nbDigits").maximum(), 20);
    child<QSpinBox>(d, "nbDigits").setValue(4);
    child<QCheckBox>(d, "generateVoxelSpacing").setChecked(true);
    Q_EMIT child<QDialogButtonBox>(d, "buttonBox").accepted();
  });
  ASSERT_TRUE(exporter.initialize(&window));
  // The first two parameters are not set by the dialog and stay empty; the ticked box reads "Yes"
  // and the digits are text.
  EXPECT_EQ(exporter.parms(), QStringList({"", "", "out.bmp", "BMP", "Yes", "4"}));
}

// Collecting, ordering, filtering and removing files, saving the profile, and a later dialog
// filled from that profile.
TEST_F(StackDialogsTest, SeriesDialogListAndProfile)
{
  for(const char* name : {"c.png", "a.png", "b.png"})
    ASSERT_TRUE(QImage(6, 4, QImage::Format_Grayscale16).save(name));
  StackImportSeries series(setup);
  whenShown("LoadStackDialog", [&series](QDialog& d) {
    EXPECT_EQ(child<QLabel>(d, "SizeXY").text(), "(512,512,0)");
    // The names go in unsorted, so both sorts have to move rows. The label then shows the images'
    // 6 x 4 pixels and the file count, 3.
    series.addFiles(QStringList{"c.png", "a.png", "b.png"});
    EXPECT_EQ(child<QLabel>(d, "SizeXY").text(), "(6,4,3)");
    series.sortAscending();
    EXPECT_EQ(items(d), QStringList({"a.png", "b.png", "c.png"}));
    series.sortDescending();
    EXPECT_EQ(items(d), QStringList({"c.png", "b.png", "a.png"}));
    child<QLineEdit>(d, "FilterText").setText("b");
    series.filterFiles();
    EXPECT_EQ(items(d), QStringList({"b.png"}));
    // Filtering dropped the other two names from the list, so they are added again behind b.png.
    // Row 0 is therefore b.png, and removing it leaves two files.
    series.addFiles(QStringList{"a.png", "c.png"});
    child<QListWidget>(d, "ImageFiles").item(0)->setSelected(true);
    series.removeFiles();
    EXPECT_EQ(items(d), QStringList({"a.png", "c.png"}));
    EXPECT_EQ(child<QLabel>(d, "SizeXY").text(), "(6,4,2)");
    child<QDoubleSpinBox>(d, "StepX").setValue(0.3);
    child<QDoubleSpinBox>(d, "StepZ").setValue(2.0);
    child<QDoubleSpinBox>(d, "Brightness").setValue(1.5);
    // The ending is compared with case: ".TXT" does not count as ".txt", so a second ending is
    // appended.
    series.saveProfile("profile.TXT");
    Q_EMIT child<QDialogButtonBox>(d, "OKCancel").accepted();
  });
  ASSERT_TRUE(series.initialize(&window));
  EXPECT_EQ(series.imageFiles(), QStringList({"a.png", "c.png"}));
  EXPECT_EQ(series.parm("X Step"), "0.3");
  EXPECT_EQ(series.parm("Brightness"), "1.5");
  EXPECT_EQ(series.parm("Profile File"), "profile.TXT.txt");
  // StepY was never touched and is written with its default 1.
  EXPECT_EQ(QString::fromUtf8(fileBytes("profile.TXT.txt")),
            "[Stack]\nSizeX: 6\nSizeY: 4\nStepX: 0.3\nStepY: 1\nStepZ: 2\nBrightness: 1.5\n"
            "ImageFile: a.png\nImageFile: c.png\n");

  // A known profile fills the next dialog; cancelling changes nothing.
  series.setImageFiles({});
  // The file list was emptied just before, so the names shown here can only come from the saved
  // profile.
  whenShown("LoadStackDialog", [](QDialog& d) {
    EXPECT_EQ(items(d), QStringList({"a.png", "c.png"}));
    EXPECT_EQ(child<QDoubleSpinBox>(d, "StepX").value(), 0.3);
    EXPECT_EQ(child<QLabel>(d, "SizeXY").text(), "(6,4,2)");
    d.reject();
  });
  EXPECT_FALSE(series.initialize(&window));
}

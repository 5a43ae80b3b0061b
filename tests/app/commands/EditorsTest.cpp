// The label palette editor and its files, the system colours editor and the resettable slider.
#include "../window/WindowTestSupport.h"

#include "ColorEditorDlg.h"
#include "LabelEditorDlg.h"
#include "ResetableSlider.h"

#include "data/Colors.h"

#include <QDialogButtonBox>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <cmath>

namespace {

using Palette = std::vector<vlt::Color<float>>;

// Member order matters: the dialog is given the palette's address and model refers into the
// dialog, so they are made in this order and destroyed in reverse. Tests edit through model and
// look at palette to see what has been applied.
class PaletteTest : public ::testing::Test {
protected:
  QTemporaryDir dir{QDir::current().filePath("test-XXXXXX")};
  Palette palette{vlt::Color<float>(1, 0, 0, 0.5f), vlt::Color<float>(0.1f, 0.4f, 0.6f, 1)};
  LabelEditorDlg dialog{&palette};
  LabelModel& model = *dialog.labelModel();

  QString file(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }
  // A failed ASSERT leaves just this helper, not the calling test. It also requires a function
  // returning void.
  void write(const QString& name, const QByteArray& text)
  {
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QPushButton* button(QDialogButtonBox::StandardButton which)
  {
    return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(which);
  }
};

}

TEST_F(PaletteTest, AnExportedPaletteReadsBackInEightBitsWithoutAlpha)
{
  ASSERT_TRUE(dialog.exportLabels(file("pal")));
  QFile f(file("pal.vlt.labels"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Each channel is scaled by 255 and rounded: 0.1 gives 25.5 and is written 1a (26), 0.4 gives 66
  // (102) and 0.6 gives 99 (153). The alpha 0.5 of the first colour is not written, so it reads
  // back as 1.
  EXPECT_EQ(f.readAll(), QByteArray("VLT LABELS 1.0\n2\n#ff0000\n#1a6699\n"));

  // Five colours, more than the file holds, so the import has to shrink the list to two as well as
  // fill it.
  Palette other(5, vlt::Color<float>(0, 0, 0, 0));
  LabelEditorDlg reader(&other);
  // The bare name does not exist, so the extension is added.
  ASSERT_TRUE(reader.importLabels(file("pal")));
  const Palette& got = reader.labelModel()->colors();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], vlt::Color<float>(1, 0, 0, 1));
  // Rounding to eight bits may move a channel by at most half a step, 0.5 / 255.
  for(int k = 0; k < 3; ++k)
    EXPECT_NEAR(got[1][k], palette[1][k], 0.5 / 255);
  EXPECT_EQ(got[1][3], 1.f);
  // Nothing reaches the palette before Apply.
  EXPECT_EQ(other.size(), 5u);
  reader.labelModel()->apply();
  EXPECT_EQ(other, got);

  // A name ending in the extension in capitals gets it once more.
  ASSERT_TRUE(dialog.exportLabels(file("caps.VLT.LABELS")));
  EXPECT_TRUE(QFile::exists(file("caps.VLT.LABELS.vlt.labels")));
}

TEST_F(PaletteTest, BadPaletteFilesAreRefusedWithTheirReason)
{
  struct Case {
    const char* what;
    QByteArray text;
    const char* message;
    int rows;  // rows of the model after the attempt
  };
  // Where the header or the count is refused, the model keeps its 2 rows. Too few colours is found
  // later: the model already has the 5 rows the file announced. Colours are numbered from 0 in the
  // message, so "Color 3" is the fourth, the first one missing after three good lines. That case
  // also shows that CRLF line ends are accepted.
  const Case cases[] = {
    {"blank after the version", "VLT LABELS 1.0 \n1\n#ffffff\n", "' has an unknown version number", 2},
    {"version 2.0", "VLT LABELS 2.0\n1\n#ffffff\n", "' has an unknown version number", 2},
    {"another file", "LABELS\n1\n", "' is not a Vexolith label file", 2},
    {"negative count", "VLT LABELS 1.0\n-1\n", "': Invalid number of colors", 2},
    {"count that is a word", "VLT LABELS 1.0\nfive\n", "': Invalid number of colors", 2},
    {"count past the file", "VLT LABELS 1.0\n2000000000\n#ffffff\n", "': Invalid number of colors", 2},
    {"too few colours", "VLT LABELS 1.0\r\n5\r\n#010101\r\n#020202\r\n#030303\r\n",
     "': Color 3 is invalid or non-existent (expected: 5 colors)", 5},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the model back to two rows, since the last case leaves five and a wrong resize must be
    // visible.
    model.setNbColors(2);
    write("bad.vlt.labels", c.text);
    ErrCapture err;
    EXPECT_FALSE(dialog.importLabels(file("bad.vlt.labels")));
    EXPECT_TRUE(err.text().contains(c.message)) << err.text().toStdString();
    EXPECT_EQ(model.rowCount(), c.rows);
  }
  // The colours read before the failure stay.
  EXPECT_NEAR(model.colors()[2][0], 3 / 255.0, 1e-6);
  EXPECT_EQ(model.colors()[2][3], 1.f);

  ErrCapture err;
  EXPECT_FALSE(dialog.importLabels(file("missing")));
  EXPECT_TRUE(err.text().contains("Error, cannot open file '" + file("missing.vlt.labels") + "' for reading"));

  // A count of zero is valid, unlike a negative one, and empties the model.
  write("empty.vlt.labels", "VLT LABELS 1.0\n0\n");
  EXPECT_TRUE(dialog.importLabels(file("empty.vlt.labels")));
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(PaletteTest, EditsWorkOnTheCopyUntilApplied)
{
  model.makeGray();
  // The greys are evenly spaced without black or white: colour i of n gets (i + 1) / (n + 1), so
  // three colours give 1/4, 2/4 and 3/4.
  model.setNbColors(3);
  model.makeGray();
  EXPECT_FLOAT_EQ(model.colors()[0][0], 0.25f);
  EXPECT_FLOAT_EQ(model.colors()[1][1], 0.5f);
  EXPECT_FLOAT_EQ(model.colors()[2][2], 0.75f);

  model.setNbColors(4);
  const Palette four = model.colors();
  model.setNbColors(10);
  // Growing repeats the existing colours in turn: colour 9 of the ten is colour 9 % 4 = 1 of the
  // four.
  for(size_t i = 0; i < 10; ++i)
    EXPECT_EQ(model.colors()[i], four[i % 4]) << i;
  EXPECT_EQ(dialog.findChild<QSpinBox*>("nbColors")->value(), 10);

  model.reset();
  EXPECT_EQ(model.rowCount(), 16);
  EXPECT_EQ(model.colors()[15], vlt::Color<float>(1, 0.5f, 0, 1));
  // Rows can be taken off only at the end. Of 16 rows, removing row 2 is refused and removing row
  // 15 succeeds; inserting in the middle is refused too.
  EXPECT_FALSE(model.removeRows(2, 1));
  EXPECT_TRUE(model.removeRows(15, 1));
  EXPECT_EQ(model.rowCount(), 15);
  EXPECT_FALSE(model.insertRows(3, 1));

  // After all these edits the palette still has its first two colours, until Apply copies the
  // model over. Restore Defaults then leaves it at the 15 that Apply wrote.
  EXPECT_EQ(palette.size(), 2u);
  QSignalSpy updates(&dialog, &LabelEditorDlg::update);
  button(QDialogButtonBox::Apply)->click();
  EXPECT_EQ(palette, model.colors());
  button(QDialogButtonBox::RestoreDefaults)->click();
  EXPECT_EQ(updates.count(), 2);
  EXPECT_EQ(palette.size(), 15u);

  // Show Current picks the label's colour, which repeats with the palette's length.
  model.setNbColors(16);
  auto* view = dialog.findChild<QListView*>("labelsView");
  // Label 0 has no colour of its own, so nothing gets selected. Label 21 with 16 colours selects
  // row 21 % 16 = 5.
  dialog.setCurrentLabel(0);
  dialog.findChild<QPushButton*>("showCurrent")->click();
  EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
  dialog.setCurrentLabel(21);
  dialog.findChild<QPushButton*>("showCurrent")->click();
  ASSERT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(view->selectionModel()->selectedIndexes()[0].row(), 5);
}

TEST(ColorEditor, CancelReturnsToTheColoursOfTheLastApply)
{
  vlt::Colors colors;
  ColorEditorDlg dialog(&colors);
  // The colours form a tree: row 3 at the top is a group, and Background is its first child. The
  // group itself has no colour, hence the invalid QColor below.
  const QModelIndex background = colors.index(0, 0, colors.index(3, 0));
  ASSERT_EQ(colors.data(background).toString(), "Background");
  EXPECT_FALSE(colors.data(colors.index(3, 0), Qt::DecorationRole).value<QColor>().isValid());

  // Edits change the shared colours at once, before Apply. Cancel therefore has to put colours
  // back: it returns to (1, 2, 3), which Apply kept, and not to the colours the dialog opened
  // with.
  ASSERT_TRUE(colors.setData(background, QColor(1, 2, 3), Qt::DecorationRole));
  EXPECT_EQ(colors.color(vlt::Colors::Background), QColor(1, 2, 3));
  dialog.buttonBox->button(QDialogButtonBox::Apply)->click();
  colors.setData(background, QColor(4, 5, 6), Qt::DecorationRole);
  dialog.buttonBox->button(QDialogButtonBox::Cancel)->click();
  EXPECT_EQ(colors.color(vlt::Colors::Background), QColor(1, 2, 3));
  EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
}

TEST(ResettableSlider, DefaultStaysInsideTheRange)
{
  ResetableSlider s(Qt::Horizontal);
  s.setRange(0, 100);
  s.setDefaultValue(40);
  // A default outside the range is ignored and not clamped, so 40 stays. A new range does clamp
  // it: 40 becomes 50 in 50..60, and 58 becomes 20 in 10..20.
  s.setDefaultValue(150);
  EXPECT_EQ(s.defaultValue(), 40);
  s.setRange(50, 60);
  EXPECT_EQ(s.defaultValue(), 50);
  s.setDefaultValue(58);
  s.setRange(10, 20);
  EXPECT_EQ(s.defaultValue(), 20);

  ResetableSlider fresh;
  fresh.setRange(10, 20);
  EXPECT_EQ(fresh.defaultValue(), 10);

  // A double-click goes back to the default; at the default it changes nothing.
  s.setValue(12);
  // Watching begins after setValue(12), so that change is not counted. The first double-click
  // moves 12 to 20; the second finds 20 already there and emits reset but no valueChanged, hence 2
  // resets and 1 change.
  QSignalSpy resets(&s, &ResetableSlider::reset), values(&s, &QSlider::valueChanged);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&s, &dbl);
  EXPECT_EQ(s.value(), 20);
  QCoreApplication::sendEvent(&s, &dbl);
  EXPECT_EQ(resets.count(), 2);
  EXPECT_EQ(values.count(), 1);
}

// Stack transform files: the exact line written, numpy's reading of it, loading into the frame in
// use, refused files, and the file dialogs of the two processes.

#include "DialogDriver.h"
#include "MultiStackTestUtil.h"
#include "ThrownText.h"

#include "StackProcessTransform.hpp"

#include "base/Environment.h"
#include "core/SetupProcess.h"
#include "geom/FrameMatrix.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace vlt;
using namespace vlt::test;

namespace {

// Checks the writing and reading of stack transform files against real files in a temporary
// folder. The fixture holds one save and one load process on the same setup, and the stack's
// "Trans" flag decides which of its two frames they work on. The tests place a frame, run a
// process, then compare the file's bytes, the frame's matrix or the error message. The flag and
// the frames live on in the stack between steps, so each step sets the ones it depends on.
class TransformFiles : public OneStackTest {
protected:
  // The file written for the frame placed there.
  QByteArray saved(const qglviewer::Frame& frame, bool trans = false)
  {
    // The flag must be set before the run, and it stays set after the call; the next call without
    // `trans` clears it again.
    stack->setShowTrans(trans);
    // The cast selects the assignment of the base Frame, so the pose is replaced inside the
    // stack's own frame object and its derived part is left alone.
    static_cast<qglviewer::Frame&>(trans ? stack->transFrame() : stack->frame()) = frame;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(save.run(stack, path("pose.txt"))) << save.errorMessage().toStdString();
    return fileBytes(path("pose.txt"));
  }

  SaveTransform save{setup};
  LoadTransform load{setup};
};

// The angle is in radians; the quaternion normalises the axis, so callers may pass one such as (1,
// 2, 3).
qglviewer::Frame frameAt(double x, double y, double z, double angle = 0, qglviewer::Vec axis = {0, 0, 1})
{
  return qglviewer::Frame(qglviewer::Vec(x, y, z), qglviewer::Quaternion(axis, angle));
}

void expectMatrix(const Matrix<4, 4, double>& got, const Matrix<4, 4, double>& want, double tolerance)
{
  for(size_t i = 0; i < 4; ++i)
    for(size_t j = 0; j < 4; ++j)
      EXPECT_NEAR(got(i, j), want(i, j), tolerance) << "(" << i << ", " << j << ")";
}

}

// One line, row after row, six significant digits; "Trans" writes the data-transform frame.
TEST_F(TransformFiles, SaveWritesTheFrameInUse)
{
  struct Case {
    const char* name;
    qglviewer::Frame frame;
    bool trans;
    const char* line;
  };
  // The translation ends each of the first three rows, at places 4, 8 and 12. Six significant
  // digits turn 123.4567 into 123.457, and 0.00001 comes out as 1e-05.
  const Case cases[] = {
    {"identity", frameAt(0, 0, 0), false, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"},
    {"moved", frameAt(10, 20, 30), false, "1 0 0 10 0 1 0 20 0 0 1 30 0 0 0 1\n"},
    {"six digits", frameAt(123.4567, 0, 0.00001), false, "1 0 0 123.457 0 1 0 0 0 0 1 1e-05 0 0 0 1\n"},
    {"data transform", frameAt(1, 2, 3), true, "1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1\n"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A position that no case uses, so a save with "Trans" that touched the main frame would show;
    // the other cases overwrite it.
    stack->frame().setPosition(9, 9, 9);
    EXPECT_EQ(saved(c.frame, c.trans), QByteArray(c.line));
    if(c.trans) {
      EXPECT_EQ(stack->frame().position(), qglviewer::Vec(9, 9, 9)) << "the main frame stays";
    }
  }

  // A turned frame read by numpy gives the frame's matrix.
  saved(frameAt(1.5, -2.25, 40.125, 0.7, qglviewer::Vec(1, 2, 3)));
  OracleJobs jobs(folder);
  jobs.add({{"op", "loadtxt"}, {"file", path("pose.txt")}});
  // Leaves the test here when the oracle cannot run, so the checks that need no python come first.
  VLT_RUN_ORACLE(jobs);
  const QJsonArray values = jobs.result(0)["values"].toArray();
  ASSERT_EQ(values.size(), 16);
  Matrix<4, 4, double> read;
  // Row-major order: k = 7 goes to row 1, column 3, the y translation.
  for(int k = 0; k < 16; ++k)
    read(size_t(k / 4), size_t(k % 4)) = values[k].toDouble();
  expectMatrix(read, frameMatrix(stack->frame()), 1e-4);
}

// Loading sets the frame in use from one line or four; a saved turned frame comes back.
TEST_F(TransformFiles, LoadSetsTheFrameInUse)
{
  // The tab after the 4 checks that values may be separated by whitespace other than a space.
  writeBytes(path("one.txt"), "0 -1 0 4\t1 0 0 5 0 0 1 6 0 0 0 1\n");
  writeBytes(path("four.txt"), "0 -1 0 4\n1 0 0 5\n0 0 1 6\n0 0 0 1\n");
  Matrix<4, 4, double> want = Matrix<4, 4, double>::identity();
  // A quarter turn about z, x going to y, with the translation (4, 5, 6) in the last column.
  want(0, 0) = want(1, 1) = 0;
  want(0, 1) = -1;
  want(1, 0) = 1;
  want(0, 3) = 4;
  want(1, 3) = 5;
  want(2, 3) = 6;
  for(const char* file : {"one.txt", "four.txt"}) {
    SCOPED_TRACE(file);
    // Starts each file from a turn about another axis, so neither a load that does nothing nor the
    // result of the previous file can pass.
    static_cast<qglviewer::Frame&>(stack->frame()) = frameAt(0, 0, 0, 1.0, qglviewer::Vec(1, 0, 0));
    ASSERT_TRUE(load.run(stack, path(file))) << load.errorMessage().toStdString();
    expectMatrix(frameMatrix(stack->frame()), want, 1e-12);
  }

  // With "Trans" checked the data-transform frame takes it, the main frame stays.
  stack->setShowTrans(true);
  ASSERT_TRUE(load.run(stack, path("one.txt")));
  expectMatrix(frameMatrix(stack->transFrame()), want, 1e-12);
  stack->setShowTrans(false);

  saved(frameAt(-3, 0.5, 2, 2.0, qglviewer::Vec(0, 1, 1)));
  const Matrix<4, 4, double> before = frameMatrix(stack->frame());
  // Clears the pose first, otherwise the comparison would hold without any loading. The tolerance
  // below allows for the digits lost in the text.
  static_cast<qglviewer::Frame&>(stack->frame()) = frameAt(0, 0, 0);
  ASSERT_TRUE(load.run(stack, path("pose.txt")));
  expectMatrix(frameMatrix(stack->frame()), before, 1e-5);
}

// Files that do not hold a transform are refused and the frame stays.
TEST_F(TransformFiles, LoadRefusesFilesWithoutATransform)
{
  struct Case {
    const char* content;
    const char* error;
  };
  // In order: no text, only 12 numbers, a word in seventh place, a nan in fourth, and 16 readable
  // numbers whose last is 0, which has its own message.
  const Case cases[] = {
    {"", "does not hold the 16 numbers of a transform"},
    {"1 0 0 0 0 1 0 0 0 0 1 0", "does not hold the 16 numbers of a transform"},
    {"1 0 0 0 0 1 x 0 0 0 1 0 0 0 0 1", "does not hold the 16 numbers of a transform"},
    {"1 0 0 nan 0 1 0 0 0 0 1 0 0 0 0 1", "does not hold the 16 numbers of a transform"},
    {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0", "holds a transform whose last number is 0"},
  };
  static_cast<qglviewer::Frame&>(stack->frame()) = frameAt(1, 2, 3, 0.4);
  const Matrix<4, 4, double> before = frameMatrix(stack->frame());
  for(const Case& c : cases) {
    SCOPED_TRACE(c.content);
    writeBytes(path("bad.txt"), c.content);
    EXPECT_FALSE(load.run(stack, path("bad.txt")));
    EXPECT_EQ(load.errorMessage(), QString("File '%1' %2").arg(path("bad.txt"), c.error));
    // Exact equality, without a tolerance: a refused file must not even rewrite the frame with
    // rounded values.
    EXPECT_EQ(frameMatrix(stack->frame()), before);
  }
  EXPECT_FALSE(load.run(stack, path("missing.txt")));
  EXPECT_EQ(load.errorMessage(), QString("File '%1' cannot be opened for reading").arg(path("missing.txt")));
  // The folder "missing" does not exist, so the file cannot be created in it.
  EXPECT_FALSE(save.run(stack, path("missing/pose.txt")));
  EXPECT_EQ(save.errorMessage(), QString("File '%1' cannot be opened for writing").arg(path("missing/pose.txt")));

  // Without a current stack, run() without arguments throws, whereas the file errors above come
  // back as false with a message.
  SetupProcess empty;
  SaveTransform alone(empty);
  EXPECT_EQ(thrownText([&] { alone.run(); }), "Stack/Transform/Save Transform::run No current stack");
}

// A set name only gets the extension; an empty one is asked for in the current folder.
TEST_F(TransformFiles, InitializeAsksForTheFileAndAddsTheExtension)
{
  QWidget parent;
  // The extension is compared without regard to case, so "pose.TXT" stays as it is and does not
  // become "pose.TXT.txt".
  for(const auto& names : {std::make_pair("pose", "pose.txt"), std::make_pair("pose.TXT", "pose.TXT")}) {
    save.setParm("File Name", names.first);
    EXPECT_TRUE(save.initialize(&parent));
    EXPECT_EQ(save.parm("File Name"), names.second);
  }

  setCurrentPath(folder.path());
  save.setParm("File Name", "");
  QString caption, filter, start;
  // Registered before initialize(), which does not return until the dialog is closed; the captured
  // strings outlive the call and are checked after it.
  whenDialogShows([&](QDialog& d) {
    auto& dialog = static_cast<QFileDialog&>(d);
    caption = dialog.windowTitle();
    filter = dialog.nameFilters().join(";;");
    start = dialog.directory().absolutePath();
    // Chosen without an extension, so the "chosen.txt" expected below shows that dialog names get
    // one too.
    dialog.selectFile("chosen");
    d.accept();
  });
  EXPECT_TRUE(save.initialize(&parent));
  EXPECT_EQ(caption, "Choose transform file to save");
  EXPECT_EQ(filter, "Text files (*.txt)");
  EXPECT_EQ(start, QDir(folder.path()).absolutePath());
  EXPECT_EQ(save.parm("File Name"), QDir(folder.path()).absoluteFilePath("chosen.txt"));

  // Cancelling makes initialize() return false and leaves the name empty.
  whenDialogShows([&](QDialog& d) {
    caption = d.windowTitle();
    d.reject();
  });
  EXPECT_FALSE(load.initialize(&parent));
  EXPECT_EQ(caption, "Choose transform file to load");
  EXPECT_EQ(load.parm("File Name"), "");
  setCurrentPath(QDir::currentPath());
}

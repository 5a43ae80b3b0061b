// Function files and the polyline through their points.

#include "StderrCapture.h"
#include "TextFile.h"

#include "algo/Function.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The segment size function file the cell maker writes by default.
const QByteArray segY = "fver 1 1\nname: segY\nsamples: 20\nflip: off\npoints: 6\n"
                        "0.00 0.35\n0.25 0.70\n0.45 1.00\n0.50 1.00\n0.75 1.00\n1.00 1.00\n";

} // namespace

// Points are joined by straight lines, so 0.125, halfway between 0 and 0.25, gives (0.35 + 0.70) /
// 2 = 0.525.
TEST(Function, DefaultSegmentFileReadsAsThePolylineThroughItsPoints)
{
  QTemporaryDir dir;
  const vlt::Function f(vlt::test::writeFile(dir, "segY.func", segY));
  ASSERT_FALSE(f.error());
  EXPECT_EQ(f.name(), "segY");
  EXPECT_EQ(f.samples(), 20u);
  struct Case {
    double x, y;
  };
  // The last two cases lie outside the points: an argument below the first or above the last takes
  // the value at that end, so -3 gives 0.35 and 7 gives 1.
  for(const Case& c : {Case{0, 0.35}, Case{0.125, 0.525}, Case{0.25, 0.7}, Case{0.35, 0.85}, Case{0.45, 1},
                       Case{0.9, 1}, Case{1, 1}, Case{-3, 0.35}, Case{7, 1}})
    EXPECT_NEAR(f(c.x), c.y, 1e-12) << c.x;

  QByteArray flipped = segY;
  // A flipped function reads its argument from the other end, g(x) = f(1 - x): g(0.875) is
  // f(0.125) = 0.525, and g(1) is the first point's 0.35.
  flipped.replace("flip: off", "flip: on");
  const vlt::Function g(vlt::test::writeFile(dir, "flip.func", flipped));
  ASSERT_FALSE(g.error());
  EXPECT_NEAR(g(1.0), 0.35, 1e-12);
  EXPECT_NEAR(g(0.875), 0.525, 1e-12);
  EXPECT_NEAR(g(0.0), 1.0, 1e-12);

  // Without points the function is 0.
  EXPECT_EQ(vlt::Function()(0.5), 0.0);
}

// A failed setFile sets the error flag and returns false, but the points read earlier stay in use.
// One function object goes through all the cases, so a partly applied file would show up in the
// point count or in the value at 0.125.
TEST(Function, DamagedFilesChangeNothing)
{
  QTemporaryDir dir;
  struct Case {
    const char* what;
    QByteArray text;
  };
  const Case cases[] = {
    {"another version", "fver 2 1\nname: g\nsamples: 1\nflip: off\npoints: 1\n0 1\n"},
    {"no sample count", "fver 1 1\nname: g\nsamples: many\nflip: off\npoints: 1\n0 1\n"},
    {"unknown flip", "fver 1 1\nname: g\nsamples: 1\nflip: maybe\npoints: 1\n0 1\n"},
    {"no points", "fver 1 1\nname: g\nsamples: 1\nflip: off\npoints: 0\n"},
    {"more points than lines", "fver 1 1\nname: g\nsamples: 1\nflip: off\npoints: 4000000000\n0 1\n"},
    {"a point short", "fver 1 1\nname: g\nsamples: 1\nflip: off\npoints: 2\n0 1\n0.5\n"},
    {"not a number", "fver 1 1\nname: g\nsamples: 1\nflip: off\npoints: 2\n0 1\n0.5 x\n"},
    {"falling arguments", "fver 1 1\nname: g\nsamples: 1\nflip: off\npoints: 2\n0.5 1\n0.25 2\n"},
    {"empty", ""},
  };
  vlt::Function f(vlt::test::writeFile(dir, "good.func", segY));
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vlt::test::StderrCapture err;
    EXPECT_FALSE(f.setFile(vlt::test::writeFile(dir, "bad.func", c.text)));
    EXPECT_TRUE(f.error());
    EXPECT_NE(err.text().find("Function::setFile Cannot read function file"), std::string::npos);
    EXPECT_EQ(f.points().size(), 6u);
    EXPECT_NEAR(f(0.125), 0.525, 1e-12);
  }
  vlt::test::StderrCapture err;
  // A missing file and an empty name fail like a damaged file; the next good file then clears the
  // error.
  EXPECT_FALSE(f.setFile(dir.filePath("missing.func")));
  EXPECT_FALSE(f.setFile(""));
  EXPECT_TRUE(f.setFile(vlt::test::writeFile(dir, "again.func", segY)));
  EXPECT_FALSE(f.error());
}

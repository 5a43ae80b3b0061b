// Contours: the curve through the control points, its arc length and the contour file.

#include "StderrCapture.h"
#include "TextFile.h"

#include "algo/Contour.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using P3 = vlt::Contour::Point;

namespace {

// Compares by the length of the difference; a tolerance of 0 asks for the exact point.
void expectNear(const P3& got, const P3& want, double tol)
{
  EXPECT_NEAR(norm(got - want), 0.0, tol) << "got " << got << ", want " << want;
}

} // namespace

TEST(Contour, TwoPointsAreTheirSegmentAtUniformSpeed)
{
  vlt::Contour c;
  // The segment is (3, 4, 0), so its length is 5 and its unit tangent (0.6, 0.8, 0).
  const P3 a(1, 2, 0), b(4, 6, 0);
  c.setControlPoints({a, b});
  c.setNumSamples(1001);
  // Setting points or samples leaves the length table out of date until updateTable is called.
  EXPECT_TRUE(c.tableStale());
  c.updateTable();
  EXPECT_FALSE(c.tableStale());
  EXPECT_NEAR(c.totalLength(), 5.0, 1e-12);
  EXPECT_NEAR(c.length(0, 1, 0.01), 5.0, 1e-12);
  // Going backwards counts as negative: from 0.75 to 0.25 is half of 5, so -2.5.
  EXPECT_NEAR(c.length(0.75, 0.25, 0.1), -2.5, 1e-12);
  for(double t : {0.0, 0.3, 0.5, 1.0}) {
    expectNear(c.point(t), a + (b - a) * t, 1e-12);
    expectNear(c.tangent(t), P3(0.6, 0.8, 0), 1e-12);
    // arctime takes a length and uniformtime a fraction of the total, so for t = 0.3 they are
    // given 1.5 and 0.3 and both return 0.3.
    EXPECT_NEAR(c.arctime(5 * t), t, 1e-12);
    EXPECT_NEAR(c.uniformtime(t), t, 1e-12);
  }
  // Lengths and parameters outside the curve are held at its ends.
  EXPECT_EQ(c.arctime(-1), 0.0);
  EXPECT_EQ(c.arctime(6), 1.0);
  expectNear(c.point(-0.5), a, 0);
  expectNear(c.point(1.5), b, 0);
}

TEST(Contour, CurvePassesThroughItsControlPoints)
{
  const std::vector<P3> points{P3(0, 0, 0), P3(2, 1, 0), P3(3, 3, 1), P3(2, 5, 0), P3(0, 6, 0)};
  for(bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    vlt::Contour c;
    c.setControlPoints(points);
    c.setClosed(closed);
    // A closed curve has one more segment, from the last point back to the first. Point k lies at
    // k / segments, so point 2 is at 0.5 when open and at 0.4 when closed.
    const double segments = closed ? 5 : 4;
    for(std::size_t k = 0; k < points.size(); ++k)
      expectNear(c.point(double(k) / segments), points[k], 1e-12);
    if(closed)
      expectNear(c.point(1.0), points[0], 1e-12);
    // The table's length agrees with fine chords, and arctime inverts it.
    c.setNumSamples(20001);
    c.updateTable();
    EXPECT_NEAR(c.totalLength(), c.length(0, 1, 1e-5), 1e-6);
    const double t = 0.37;
    EXPECT_NEAR(c.arctime(c.length(0, t, 1e-5)), t, 1e-6);
  }
  // Degenerate curves.
  vlt::Contour empty;
  expectNear(empty.point(0.5), P3(), 0);
  vlt::Contour one;
  one.setControlPoints({P3(1, 1, 1)});
  expectNear(one.point(0.3), P3(1, 1, 1), 0);
  // A single point has no direction, so the tangent is the zero vector and not a division by zero.
  EXPECT_EQ(one.tangent(0.3), P3());
}

TEST(Contour, FileRoundTripsAndDamagedFilesAreRefused)
{
  QTemporaryDir dir;
  vlt::Contour c;
  c.setName("xycon");
  c.setClosed(true);
  // Values such as 0.1 and 1e-7 come back equal only if the file holds enough digits, as the
  // comparison below is exact.
  c.setControlPoints({P3(0.1, -2, 3), P3(1e-7, 4.25, 0), P3(5, 6, 7)});
  const QString path = dir.filePath("c.con");
  ASSERT_TRUE(c.writeToFile(path));
  vlt::Contour back;
  ASSERT_TRUE(back.readFromFile(path));
  EXPECT_EQ(back.name(), "xycon");
  EXPECT_TRUE(back.closed());
  EXPECT_EQ(back.getControlPoints(), c.getControlPoints());

  // The layout the cell maker's default writer uses.
  ASSERT_TRUE(back.readFromFile(vlt::test::writeFile(dir, "xy.con", "cver 1 1\nname: xy\npoints: 2 2\ntype: open\n0 0 0 1\n3 4 0 1\n")));
  // back was closed with three points before this read, so the file's contents must replace the
  // old state in full.
  EXPECT_FALSE(back.closed());
  EXPECT_EQ(back.getControlPoints(), (std::vector<P3>{P3(0, 0, 0), P3(3, 4, 0)}));

  struct Case {
    const char* what;
    QByteArray text;
  };
  // The large count does not fit a signed 32-bit integer and has a single point line behind it.
  // Many parsers accept "nan" as a number, so it needs a refusal of its own.
  const Case cases[] = {
    {"not a contour", "fver 1 1\nname: g\n"},
    {"no count", "cver 1 1\nname: a\npoints: some\ntype: open\n"},
    {"more points than lines", "cver 1 1\nname: a\npoints: 3000000000 3000000000\ntype: open\n0 0 0 1\n"},
    {"unknown type", "cver 1 1\nname: a\npoints: 1 1\ntype: spiral\n0 0 0 1\n"},
    {"short point", "cver 1 1\nname: a\npoints: 2 2\ntype: open\n0 0 0 1\n1 2\n"},
    {"not a number", "cver 1 1\nname: a\npoints: 1 1\ntype: open\n0 nan 0 1\n"},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Starts with a name, a closed flag and points, to show what a refused file does to them: the
    // points are emptied, the name and the flag stay.
    vlt::Contour d = c;
    vlt::test::StderrCapture err;
    EXPECT_FALSE(d.readFromFile(vlt::test::writeFile(dir, "bad.con", k.text)));
    EXPECT_NE(err.text().find("Contour::readFromFile Cannot read contour file"), std::string::npos);
    EXPECT_TRUE(d.getControlPoints().empty());
    EXPECT_EQ(d.name(), "xycon");
    EXPECT_TRUE(d.closed());
  }

  // A file that cannot be made is reported.
  vlt::test::StderrCapture err;
  // The parent directories do not exist, so the file cannot be created.
  EXPECT_FALSE(c.writeToFile(dir.filePath("no/such/dir/c.con")));
  EXPECT_NE(err.text().find("Contour::writeToFile Cannot write contour file"), std::string::npos);
}

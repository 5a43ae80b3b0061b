// The contour files: the two default contours as typed into fixtures, names taken from file
// names, the refusals, and Duplicate Contour.

#include "SurfaceTestUtil.h"

#include "SurfaceMaker.hpp"

#include <QDir>

using namespace vlt;
using namespace vlt::test;

namespace {

// The comparison with the written files is byte for byte, so each space, line break and the final
// newline here counts. The name line is left out because it changes with the file name, and
// defaultFile puts it in.
const QByteArray XYBody = "points: 11 11\ntype: open\n"
                          "0 65 0 1\n30 125 0 1\n105 190 0 1\n255 175 0 1\n335 178 0 1\n615 180 0 1\n"
                          "795 160 0 1\n875 120 0 1\n955 90 0 1\n1065 55 0 1\n1065 -45 0 1\n";
const QByteArray YZBody = "points: 16 16\ntype: closed\n"
                          "0 170 15 1\n0 110 40 1\n0 65 50 1\n0 40 75 1\n0 -40 75 1\n0 -65 50 1\n"
                          "0 -110 40 1\n0 -170 10 1\n0 -170 -10 1\n0 -110 -40 1\n0 -65 -50 1\n0 -40 -75 1\n"
                          "0 40 -75 1\n0 65 -50 1\n0 110 -40 1\n0 170 -10 1\n";

// Puts the version and name lines in front of a body. An empty name still leaves "name: " with its
// trailing space.
QByteArray defaultFile(const char* name, const QByteArray& body)
{
  return QByteArray("cver 1 1\nname: ") + name + "\n" + body;
}

} // namespace

TEST(ContourFiles, DefaultsEqualTheTypedContours)
{
  StackMesh world;
  MakeContourFiles make(world.setup);
  ASSERT_TRUE(make.run());
  EXPECT_EQ(fileBytes("xycon.con"), defaultFile("xycon", XYBody));
  EXPECT_EQ(fileBytes("yzcon.con"), defaultFile("yzcon", YZBody));

  // The name line is the file name as given, without its last four characters.
  ASSERT_TRUE(QDir().mkdir("data"));
  ASSERT_TRUE(make.run("data/a.con", "b.co"));
  EXPECT_EQ(fileBytes("data/a.con"), defaultFile("data/a", XYBody));
  EXPECT_EQ(fileBytes("b.co"), defaultFile("", YZBody));
  // "b.co" above has exactly four characters and leaves an empty name, while "abc" has fewer than
  // four and is kept whole.
  ASSERT_TRUE(make.run("abc", "yz.con"));
  EXPECT_EQ(fileBytes("abc"), defaultFile("abc", XYBody));

  // What the contour reads of them.
  Contour xy, yz;
  ASSERT_TRUE(xy.readFromFile("xycon.con"));
  ASSERT_TRUE(yz.readFromFile("yzcon.con"));
  EXPECT_FALSE(xy.closed());
  EXPECT_TRUE(yz.closed());
  EXPECT_EQ(xy.getControlPoints().size(), 11u);
  // The contour is not symmetric: z is 15 at the first point and -10 at the last, so the fixture
  // must keep this unevenness.
  EXPECT_EQ(yz.getControlPoints().front(), P3(0, 170, 15));
  EXPECT_EQ(yz.getControlPoints().back(), P3(0, 170, -10));
}

TEST(ContourFiles, AFileThatCannotBeCreatedStopsTheRun)
{
  StackMesh world;
  MakeContourFiles make(world.setup);
  EXPECT_FALSE(make.run("missing/xy.con", "yz.con"));
  EXPECT_EQ(make.errorMessage(), "Error:Cannot create file: missing/xy.con");
  // The XY file is written first, so its failure ends the run before the YZ file is touched.
  EXPECT_FALSE(QFile::exists("yz.con"));

  // With the failure on the second file, the first one stays on disk, complete; nothing is rolled
  // back.
  EXPECT_FALSE(make.run("xy.con", "missing/yz.con"));
  EXPECT_EQ(make.errorMessage(), "Error:Cannot create file: missing/yz.con");
  EXPECT_EQ(fileBytes("xy.con"), defaultFile("xy", XYBody));
}

TEST(ContourFiles, DuplicateCopiesAndAnUnreadableSourceWritesNothing)
{
  StackMesh world;
  // -1/3 has no finite decimal form, so the points come back equal only if the text carries enough
  // digits through both the write and the copy.
  const std::vector<P3> points = {P3(0.5, -2.25, 1e-7), P3(3, 4, 5), P3(-1.0 / 3, 7, 0)};
  writeContour("con.con", points, true);
  DuplicateContour dup(world.setup);
  ASSERT_TRUE(dup.run());
  Contour copy;
  ASSERT_TRUE(copy.readFromFile("newcon.con"));
  EXPECT_EQ(copy.getControlPoints(), points);
  EXPECT_TRUE(copy.closed());

  // The source has to be read before the target is opened for writing, otherwise the failed run
  // would empty the earlier copy.
  const QByteArray before = fileBytes("newcon.con");
  dup.setParm("Contour file name to copy", "nothing.con");
  EXPECT_FALSE(dup.run());
  EXPECT_EQ(dup.errorMessage(), "Error:Cannot open file: nothing.con");
  EXPECT_EQ(fileBytes("newcon.con"), before);
}

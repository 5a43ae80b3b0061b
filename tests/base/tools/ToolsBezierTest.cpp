// The Bezier surface: New, Load and Save, their file and their refusals.

#include "ToolsTestSupport.h"

#include "ToolsProcessBezier.hpp"

#include "base/Environment.h"
#include "data/CuttingSurface.h"

using namespace vlt;
using namespace vlt::test;

namespace {

// Tests the tools that make, save and load the Bezier surface kept in the setup's cutting surface.
// NewBezier and LoadBezier write to that one shared object and SaveBezier reads it, while the
// tests reach it through cut() and compare it with copies taken earlier. A refused call must leave
// the surface equal to its copy. The last test follows file names through the loader's parameters
// and needs no file.
class BezierTools : public WithToolWindow {
protected:
  CuttingSurface& cut() { return *setup.cuttingSurface(); }
};

}

TEST_F(BezierTools, NewBezierCountsLinesAndMode)
{
  NewBezier make(setup);
  ASSERT_FALSE(cut().grid);
  ASSERT_TRUE(make.run(3, 4, 100.f, 60.f, 0, 1));
  const Bezier& b = cut().bezier;
  EXPECT_EQ(cut().mode, CuttingSurface::BezierSurface);
  EXPECT_TRUE(cut().grid);
  EXPECT_TRUE(cut().changed);
  // The line counts 0 and 1 passed above are both raised to 2.
  EXPECT_EQ(b.linesX, 2u);
  EXPECT_EQ(b.linesY, 2u);
  ASSERT_EQ(b.ctrlPoints.size(), 12u);
  // A flat grid over the size, centred at the origin, row after row.
  EXPECT_EQ(b.ctrlPoints[0], qglviewer::Vec(-50, -30, 0));
  // Points are indexed x + 3 * y: 2 ends the first row, and 11 = 2 + 3 * 3 is the opposite corner
  // in the fourth.
  EXPECT_EQ(b.ctrlPoints[2], qglviewer::Vec(50, -30, 0));
  EXPECT_EQ(b.ctrlPoints[11], qglviewer::Vec(50, 30, 0));

  // Fewer than two control points along an axis: refused, the surface as it was.
  const Bezier before = b;
  // before is a copy, while b refers to the live surface and would follow a change. The pairs fail
  // on one axis each, 1 in x and 0 in y.
  for(const auto& [x, y] : {std::pair<unsigned, unsigned>{1, 5}, {5, 0}}) {
    EXPECT_FALSE(make.run(x, y, 10.f, 10.f, 5, 5)) << x << "x" << y;
    EXPECT_TRUE(cut().bezier == before);
  }
  // The parameter path.
  ASSERT_TRUE(make.run());
  EXPECT_EQ(cut().bezier.ctrlPoints.size(), 25u);
  EXPECT_EQ(cut().bezier.linesX, 15u);
}

TEST_F(BezierTools, SaveLoadRoundTripAndCorruptFilesChangeNothing)
{
  ASSERT_TRUE(NewBezier(setup).run(3, 2, 20.f, 10.f, 7, 9));
  cut().bezier.ctrlPoints[4] += qglviewer::Vec(0.1, -1.0 / 3.0, 2.5);
  const Bezier saved = cut().bezier;
  SaveBezier save(setup);
  EXPECT_FALSE(save.run(QString()));
  EXPECT_EQ(save.errorMessage(), "Unable to write to output file");
  ASSERT_TRUE(save.run(path("s.bez"))) << save.errorMessage().toStdString();
  EXPECT_FALSE(save.run(path("no-folder/s.bez")));

  cut().mode = CuttingSurface::Plane;
  cut().grid = false;
  ASSERT_TRUE(NewBezier(setup).run(4, 4, 1.f, 1.f, 2, 2));
  // NewBezier has just set the mode and the grid flag, so both are undone again; otherwise the
  // checks after the load would pass without it.
  cut().mode = CuttingSurface::Plane;
  cut().grid = false;
  LoadBezier load(setup);
  ASSERT_TRUE(load.run(path("s.bez"))) << load.errorMessage().toStdString();
  EXPECT_TRUE(cut().bezier == saved);
  EXPECT_EQ(cut().mode, CuttingSurface::BezierSurface);
  EXPECT_TRUE(cut().grid);

  const QByteArray good = readFile(path("s.bez"));
  // The count 4000000000 still fits an unsigned 32-bit number, so it has to be refused as a count
  // and not merely as unreadable text.
  const struct {
    const char* name;
    QByteArray text;
  } cases[] = {
    {"missing point", good.left(good.lastIndexOf("Point:"))},
    {"extra point", good + "Point: 1 2 3\n"},
    {"count below 2", QByteArray(good).replace("CtrlY: 2", "CtrlY: 1")},
    {"huge count", QByteArray(good).replace("CtrlX: 3", "CtrlX: 4000000000")},
    {"text for a number", QByteArray(good).replace("Point: ", "Point: x ")},
    {"nan", QByteArray(good).replace("SizeX: 20", "SizeX: nan")},
    {"no section", QByteArray(good).replace("[Bezier]", "[Other]")},
    {"empty", ""},
  };
  for(const auto& c : cases) {
    writeFile(folder, "bad.bez", c.text);
    EXPECT_FALSE(load.run(path("bad.bez"))) << c.name;
    // An extra point only shows at the end of the file, so the surface may change only after the
    // whole file has been checked.
    EXPECT_TRUE(cut().bezier == saved) << c.name;
  }
  EXPECT_FALSE(load.run(path("none.bez")));
  EXPECT_EQ(load.errorMessage(), QString("File '%1' cannot be opened for reading").arg(path("none.bez")));
}

TEST_F(BezierTools, FileNamesGetTheSuffix)
{
  LoadBezier load(setup);
  EXPECT_FALSE(load.initialize(nullptr));  // no name and no window to ask
  const struct {
    QString given, stored;
  } cases[] = {{path("a"), path("a.bez")}, {path("b.BEZ"), path("b.BEZ")}, {"rel", "rel.bez"}};
  // The suffix is recognised in either case: b.BEZ stays as it is, while a and rel get .bez.
  for(const auto& c : cases) {
    load.setParm("File Name", c.given);
    ASSERT_TRUE(load.initialize(nullptr));
    EXPECT_EQ(load.parm("File Name"), stripCurrentDir(c.stored));
  }
}

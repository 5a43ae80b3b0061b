/*
 * Checks that meshing a cutting surface gives the triangles of its sampling grid, placed in the
 * frame of the stack and not of the world. The fixture puts surface and stack at different
 * heights; the tests then set grid, size or mode, run the process and compare the complex
 * "Surface" with positions worked out by hand. Besides the geometry they follow the flags of the
 * surface, the current complex name and the signal. Refused runs are checked for what they leave
 * untouched.
 */
#include "CreationTestUtil.h"

#include "ThrownText.h"

#include "MeshProcessCreation.hpp"

#include "data/CCDrawParms.h"
#include "data/CuttingSurface.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace vlt;
using creationtest::P3;

namespace {

class CutMesh : public test::WithMesh {
protected:
  void SetUp() override
  {
    test::WithMesh::SetUp();
    cut = setup.cuttingSurface();
    // Both flags start in the state that a successful run on a drawn surface reverses.
    cut->drawCut = true;
    cut->changed = false;
    // Surface 5 above the world origin, stack 2 above it: the mesh lies at z = 3.
    cut->frame.setPosition(0, 0, 5);
    stack->frame().setPosition(0, 0, 2);
  }

  // The position of grid point (r, c) of a plane of half sizes (sx, sy) split into rows x cols.
  static P3 gridPoint(int r, int c, int rows, int cols, double sx, double sy)
  {
    // Row 0 lies at -sx and the last row at +sx: with sx = 1 and three rows, x is -1, 0 and 1.
    // Both counts must be at least 2, since the divisors are one less. The height 3 is 5 - 2 from
    // SetUp.
    return P3(-sx + 2 * sx * r / (rows - 1), -sy + 2 * sy * c / (cols - 1), 3);
  }

  CuttingSurface* cut = nullptr;
  CuttingSurfMesh process{setup};
};

}

TEST_F(CutMesh, GridCellsBecomeTwoTrianglesInGridOrder)
{
  // In the first case the sides are 2 and 3 long: three intervals on the longer one give a spacing
  // of 1 and 4 columns, and the shorter one then has 2 intervals and 3 rows.
  struct Case {
    const char* name;
    int intervals;
    double sx, sy;
    int rows, cols;
  } cases[] = {
    {"3 x 4", 3, 1.0, 1.5, 3, 4},
    {"2 x 2", 1, 1.0, 1.0, 2, 2},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cut->gridIntervals = c.intervals;
    cut->size = {{c.sx, c.sy, 1.0}};
    // A run clears this flag and makes "Surface" current, so both are set back before each case.
    cut->drawCut = true;
    mesh->setCCName("Other");
    ASSERT_TRUE(process.run());

    EXPECT_EQ(mesh->ccName(), "Surface");
    EXPECT_TRUE(mesh->drawParms("Surface").isGroupVisible("Faces"));
    EXPECT_FALSE(cut->drawCut);
    EXPECT_TRUE(cut->changed);
    const CCStructure& cs = mesh->ccStructure("Surface");
    ASSERT_NE(cs.triMesh(), nullptr);
    const unsigned points = unsigned(c.rows * c.cols), cells = unsigned((c.rows - 1) * (c.cols - 1));
    EXPECT_EQ(cs.cellCount(0), points);
    // Grid edges along the rows and columns, plus one diagonal per cell: for 3 x 4 that is 2 * 4 +
    // 3 * 3 + 6 = 23.
    EXPECT_EQ(cs.cellCount(1), unsigned((c.rows - 1) * c.cols + c.rows * (c.cols - 1)) + cells);
    EXPECT_EQ(cs.cellCount(2), 2 * cells);

    // Triangle r (cols - 1) + c is (k, k + cols + 1, k + 1), the one after the first half
    // (k, k + cols, k + cols + 1): both hold the diagonal from (r, c) to (r + 1, c + 1).
    auto& ia = mesh->indexAttr();
    auto& signal = mesh->signalAttr<double>("Signal");
    // Runs on through both halves, so the second half starts at the number of cells.
    std::size_t t = 0;
    for(int half = 0; half < 2; ++half)
      for(int r = 0; r + 1 < c.rows; ++r)
        for(int col = 0; col + 1 < c.cols; ++col, ++t) {
          const CCIndex f = cs.cellsOfDimension(2)[t];
          std::vector<P3> got;
          for(CCIndex v : cs.faceVertices(f))
            got.push_back(ia[v].pos);
          const std::vector<P3> want =
            half == 0 ? std::vector<P3>{gridPoint(r, col, c.rows, c.cols, c.sx, c.sy),
                                        gridPoint(r + 1, col + 1, c.rows, c.cols, c.sx, c.sy),
                                        gridPoint(r, col + 1, c.rows, c.cols, c.sx, c.sy)}
                      : std::vector<P3>{gridPoint(r, col, c.rows, c.cols, c.sx, c.sy),
                                        gridPoint(r + 1, col, c.rows, c.cols, c.sx, c.sy),
                                        gridPoint(r + 1, col + 1, c.rows, c.cols, c.sx, c.sy)};
          ASSERT_EQ(got.size(), 3u);
          // A face may list its vertices from any corner, so the three cyclic shifts are accepted;
          // a mirrored triangle matches none of them.
          bool rotation = false;
          for(int k = 0; k < 3; ++k)
            rotation = rotation || (got[k] == want[0] && got[(k + 1) % 3] == want[1] && got[(k + 2) % 3] == want[2]);
          EXPECT_TRUE(rotation) << "triangle " << t;
          EXPECT_EQ(signal[f], 1.0);
        }
    for(CCIndex v : cs.cellsOfDimension(0))
      EXPECT_EQ(signal[v], 1.0);
    EXPECT_EQ(mesh->signalBounds("Signal"), (Vector<2, double>(0, 1)));
  }
}

TEST_F(CutMesh, TheBezierModeMeshesTheBezier)
{
  cut->mode = CuttingSurface::BezierSurface;
  cut->gridIntervals = 2;
  Bezier& b = cut->bezier;
  b.ctrlX = b.ctrlY = 2;
  b.sizeX = b.sizeY = 2;
  ASSERT_TRUE(b.initBez());
  b.ctrlPoints[3].z = 4;  // the corner at (1, 1) raised
  ASSERT_TRUE(process.run());
  EXPECT_EQ(mesh->ccName(), "Surface");
  EXPECT_FALSE(cut->drawCut);
  const CCStructure& cs = mesh->ccStructure("Surface");
  EXPECT_EQ(cs.cellCount(0), 9u);
  EXPECT_EQ(cs.cellCount(2), 8u);
  // Bilinear: the grid point (u, v) lies at (2u - 1, 2v - 1, 4uv), 3 above in the stack's frame.
  std::set<P3> got, want;
  for(CCIndex v : cs.cellsOfDimension(0))
    got.insert(mesh->indexAttr()[v].pos);
  // With u = r / 2 and v = c / 2 the height 4uv is r * c, so the middle point lies at 3 + 1 = 4.
  for(int r = 0; r < 3; ++r)
    for(int c = 0; c < 3; ++c)
      want.insert(P3(r - 1.0, c - 1.0, 3 + r * c));
  EXPECT_EQ(got, want);
}

TEST_F(CutMesh, AHiddenSurfaceStaysHiddenAndAGridlessOneChangesNothing)
{
  cut->gridIntervals = 2;
  cut->drawCut = false;
  ASSERT_TRUE(process.run());
  EXPECT_FALSE(cut->drawCut);
  EXPECT_FALSE(cut->changed);
  EXPECT_EQ(mesh->ccStructure("Surface").cellCount(2), 8u);

  // No grid: the Bezier mode (until it is sampled) and a plane without extent.
  for(int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    cut->drawCut = true;
    cut->mode = variant == 0 ? CuttingSurface::BezierSurface : CuttingSurface::Plane;
    // The Bezier variant keeps a proper size, so that its refusal comes from the mode and not from
    // a missing extent.
    cut->size = {{variant == 0 ? 1.0 : 0.0, 1.0, 1.0}};
    mesh->setCCName("Other");
    // Counted to show that a refused run adds no attribute records.
    const std::size_t records = mesh->indexAttr().size();
    EXPECT_FALSE(process.run());
    EXPECT_EQ(process.errorMessage(), "Mesh/Creation/Mesh Cutting Surface::run Cutting surface gives no grid");
    EXPECT_TRUE(cut->drawCut);
    EXPECT_EQ(mesh->ccName(), "Other");
    EXPECT_EQ(mesh->ccStructure("Surface").cellCount(2), 8u);
    EXPECT_EQ(mesh->indexAttr().size(), records);
  }

  SetupProcess empty;
  CuttingSurfMesh lonely(empty);
  EXPECT_EQ(test::thrownText([&] { lonely.run(); }), "No current mesh");
}

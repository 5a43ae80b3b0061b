// Division walls of 2-D cells: candidates, the choice of a wall, the division and the quad split.

#include "TissueTestUtil.h"

#include "CCDivideCell.hpp"
#include "VLTSubdivide.hpp"

#include "StderrCapture.h"

#include "base/Random.h"

#include <limits>

using namespace tissuetest;
using vlt::Cell2dDivideParms;
using vlt::DivWall2d;

namespace {

// The eight division parameters: no noise, no pinch, no centroid limit unless changed.
struct Parms : Cell2dDivideParms {
  // Values are passed as strings, as a user would enter them. The noise and limit parameters start
  // at "0", which switches them off, so a test only sets what it is about. The wall minimum 0.2
  // and the sample step 0.5 fix the candidate positions that the tests expect.
  Parms()
  {
    for(const char* name : {"Center Noise", "Wall Noise", "Junction Distance Noise", "Max Dis Centroid", "Cell Pinch",
                            "Cell Max Pinch"})
      addParm(name, "", "0");
    addParm("Cell Wall Min", "", "0.2");
    addParm("Cell Wall Sample", "", "0.5");
  }
  // Returns a reference so that calls chain. On a temporary Parms() that reference is good only
  // until the end of the full expression, so callers copy the result or pass it straight on.
  Parms& with(const char* name, const QString& value)
  {
    setParm(name, value);
    return *this;
  }
};

// One polygon as the only face of its own complex.
struct Cell {
  explicit Cell(const Polygon& p) : built(buildFaces(cs, ia, {p})), face(built.faces[0]) {}

  P3 pos(CCIndex v) const { return static_cast<const IndexAttr&>(ia)[v].pos; }

  // The order of these members matters: they are initialised as declared, and buildFaces fills cs
  // and ia while it makes built, from which face is then read.
  vlt::CCStructure cs = vlt::CCStructure(2);
  IndexAttr ia;
  Built built;
  CCIndex face;
};

// A single zero vector stands for "no direction given". SHORTEST_WALL runs with it, while
// ASSIGNED_DIRECTION refuses it with "No vectors specified"; see RefusedDivisionsAreReported.
const std::vector<P3> noDirection{P3()};

// Compares by distance, not by component. A NaN in either point fails the check, since NaN is not
// less than the tolerance.
void expectNear(const P3& a, const P3& b, double tol = 1e-12)
{
  EXPECT_LT((a - b).norm(), tol) << a << " vs " << b;
}

} // namespace

TEST(DivisionWalls, PolygonCentroids)
{
  struct Case {
    const char* name;
    Polygon points;
    double area;
    P3 centroid;
  };
  // The L is three unit squares centred at (0.5, 0.5), (1.5, 0.5) and (0.5, 1.5), so each centroid
  // coordinate is 2.5 / 3 = 5/6. It is the concave case. The hexagon of side 1 is six equilateral
  // triangles of area sqrt(3) / 4. All polygons run counterclockwise, hence the normal +z.
  const Case cases[] = {
    {"unit square", rectangle(2, 3, 3, 4), 1.0, P3(2.5, 3.5, 0)},
    {"L of three squares", {P3(0, 0, 0), P3(2, 0, 0), P3(2, 1, 0), P3(1, 1, 0), P3(1, 2, 0), P3(0, 2, 0)}, 3.0,
     P3(5.0 / 6, 5.0 / 6, 0)},
    {"regular hexagon", regularPolygon(6, 1.0), 1.5 * std::sqrt(3.0), P3()},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const vlt::CentroidData cd = vlt::polygonCentroidData(c.points);
    EXPECT_NEAR(cd.measure, c.area, 1e-12);
    expectNear(cd.centroid, c.centroid);
    expectNear(cd.normal, P3(0, 0, 1));
  }
  // With no points the measure is 0 but centroid and normal are NaN, so a caller has to look at
  // the measure before it uses the other two.
  const vlt::CentroidData none = vlt::polygonCentroidData({});
  EXPECT_EQ(none.measure, 0.0);
  EXPECT_TRUE(std::isnan(none.centroid[0]));
  EXPECT_TRUE(std::isnan(none.normal[0]));
}

// pushToWallMin moves the point in place along the edge and returns how far it went. On an edge of
// length 2 with distance 0.2, a point at 0.05 goes to 0.2 and the result is 0.15. On an edge of
// length 0.3 no place is 0.2 from both ends, so the point goes to the middle, 0.15.
TEST(DivisionWalls, PushToWallMinKeepsEndsAwayFromJunctions)
{
  struct Case {
    const char* name;
    double length, minDist, place, expected;
  };
  const Case cases[] = {
    {"inside", 2.0, 0.2, 1.0, 1.0},
    {"near the start", 2.0, 0.2, 0.05, 0.2},
    {"near the end", 2.0, 0.2, 1.95, 1.8},
    {"edge shorter than twice the distance: its midpoint", 0.3, 0.2, 0.0, 0.15},
    {"short edge, from its end", 0.3, 0.2, 0.3, 0.15},
  };
  // (3, 4, 0) / 5 has length 1, so the places in the table are true distances along a slanted
  // edge.
  const P3 a(1, 1, 0), u = P3(3, 4, 0) / 5.0;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    P3 p = a + c.place * u;
    EXPECT_NEAR(vlt::pushToWallMin(p, a, a + c.length * u, c.minDist), std::fabs(c.place - c.expected), 1e-12);
    expectNear(p, a + c.expected * u);
  }
}

// Candidates run through the centroid (1, 1). The bottom side gives five of them and the side next
// to it five more; the other two sides would only give the same walls again from their far ends,
// hence ten and not twenty.
TEST(DivisionWalls, SquareCandidatesAndTheShortestWall)
{
  Cell sq(rectangle(0, 0, 2, 2));
  const CCIndex v00 = sq.built.vertices[0], v20 = sq.built.vertices[1];
  std::vector<DivWall2d> walls;
  ASSERT_TRUE(vlt::findCellDivWalls2d(sq.cs, sq.ia, sq.face, Parms(), walls));
  std::vector<double> bottomStarts;
  for(const DivWall2d& w : walls) {
    // Every candidate runs to the opposite side.
    EXPECT_TRUE(w.vA0 != w.vB0 && w.vA0 != w.vB1 && w.vA1 != w.vB0 && w.vA1 != w.vB1);
    // sA is a fraction of the edge from vA0 to vA1, so on a side of length 2 the position is 2 *
    // sA.
    if(w.vA0 == v00 && w.vA1 == v20)
      bottomStarts.push_back(2 * w.sA);
  }
  EXPECT_EQ(walls.size(), 10u);
  ASSERT_EQ(bottomStarts.size(), 5u);
  // Inside the side the starts are multiples of the sample step 0.5. The outermost two lie at the
  // wall minimum from the corners, 0.2 and 2 - 0.2 = 1.8, instead of on the corners at 0 and 2.
  const double expected[] = {0.2, 0.5, 1.0, 1.5, 1.8};
  for(std::size_t i = 0; i < 5; ++i)
    EXPECT_NEAR(bottomStarts[i], expected[i], 1e-12);

  // (2, 1)-(0, 1) is as short, but comes later.
  DivWall2d wall;
  ASSERT_TRUE(vlt::findCellDiv2d(sq.cs, sq.ia, sq.face, Parms(), Cell2dDivideParms::SHORTEST_WALL, noDirection, wall));
  EXPECT_EQ(wall.posA, P3(1, 0, 0));
  EXPECT_EQ(wall.posB, P3(1, 2, 0));
  EXPECT_EQ(wall.sA, 0.5);
  EXPECT_EQ(wall.sB, 0.5);
}

// A candidate is kept when no other within the radius, counted in walls as radius / sample, is
// shorter. In the triangle the radius is one wall: the last, 2.052, is shorter than its
// predecessor 2.941 but longer than the first, 1.465. Without the wrap-around, position 5 would be
// kept as well as 1.
TEST(DivisionWalls, LocalMinimaOfTheCandidates)
{
  struct Case {
    const char* name;
    Polygon cell;
    double minDist, sample, radius;
    bool result;
    std::vector<std::size_t> kept; // positions among all candidates
    const char* report;
  };
  const Case cases[] = {
    // Lengths L, 2, L, L, 2, L: the two short walls three apart are equal and both stay.
    {"equal lengths do not exclude each other", rectangle(0, 0, 2, 2), 0.2, 1.0, 3.0, true, {1, 4}, ""},
    // Lengths 1.465, 0.667, 2.108, 2.944, 2.941, 2.052: the last wall loses to the first.
    {"the ends wrap around", {P3(0, 0, 0), P3(3, 0, 0), P3(0, 1, 0)}, 0.1, 1.0, 1.0, true, {1}, ""},
    {"radius 0", rectangle(0, 0, 2, 2), 0.2, 1.0, 0.0, false, {}, "findCellDivWalls2dLocalMinima: Radius cannot be 0"},
    {"radius below one wall", rectangle(0, 0, 2, 2), 0.2, 1.0, 0.1, false, {},
     "findCellDivWalls2dLocalMinima: Radius smaller than sampling distance"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cell cell(c.cell);
    Parms parms;
    parms.with("Cell Wall Min", QString::number(c.minDist)).with("Cell Wall Sample", QString::number(c.sample));
    std::vector<DivWall2d> all, minima;
    // The unfiltered list uses the same parameters, so its order gives the positions in kept a
    // meaning. It is made before stderr is captured, which leaves only the output of the minima
    // search in err.
    vlt::findCellDivWalls2d(cell.cs, cell.ia, cell.face, parms, all);
    vlt::test::StderrCapture err;
    EXPECT_EQ(vlt::findCellDivWalls2dLocalMinima(cell.cs, cell.ia, cell.face, parms, c.radius, minima), c.result);
    EXPECT_NE(err.text().find(c.report), std::string::npos) << err.text();
    if(!c.result)
      continue;
    ASSERT_EQ(minima.size(), c.kept.size());
    for(std::size_t i = 0; i < minima.size(); ++i) {
      EXPECT_EQ(minima[i].posA, all[c.kept[i]].posA);
      EXPECT_EQ(minima[i].posB, all[c.kept[i]].posB);
    }
  }
}

// With pinch 0.2 each end moves 0.2 * 0.5 = 0.1 toward the centroid, which is below the limit 1.
// With the limit 0.04 the same pull stops at 0.04, and with pinch 0 the ends stay on the walls at
// x = 1 and x = 2.
TEST(DivisionWalls, PinchPullsInteriorEndsTowardTheCentroid)
{
  // The middle of three 1 by 2 cells divides across, between its two interior walls; its
  // centroid (1.5, 1) lies 0.5 from each end and the ends 1 from the corners.
  struct Case {
    const char* pinch;
    const char* maxPinch;
    double moved;
  };
  for(const Case& c : {Case{"0.2", "1", 0.1}, Case{"0.2", "0.04", 0.04}, Case{"0", "1", 0.0}}) {
    SCOPED_TRACE(std::string(c.pinch) + " " + c.maxPinch);
    vlt::CCStructure cs(2);
    IndexAttr ia;
    // The outer cells are there so that the sides of the middle cell at x = 1 and x = 2 are shared
    // walls and not the border of the tissue.
    const Built b = buildFaces(cs, ia, {rectangle(0, 0, 1, 2), rectangle(1, 0, 2, 2), rectangle(2, 0, 3, 2)});
    DivWall2d wall;
    const Parms parms = Parms().with("Cell Pinch", c.pinch).with("Cell Max Pinch", c.maxPinch);
    ASSERT_TRUE(
      vlt::findCellDiv2d(cs, ia, b.faces[1], parms, Cell2dDivideParms::SHORTEST_WALL, noDirection, wall));
    // The set sorts the two x values, so the test does not depend on which end is A. The size
    // check makes sure that begin and rbegin are different ends.
    const std::set<double> xs{wall.posA[0], wall.posB[0]};
    EXPECT_EQ(xs.size(), 2u);
    EXPECT_NEAR(*xs.begin(), 1 + c.moved, 1e-12);
    EXPECT_NEAR(*xs.rbegin(), 2 - c.moved, 1e-12);
    EXPECT_NEAR(wall.posA[1], 1.0, 1e-12);
    EXPECT_NEAR(wall.posB[1], 1.0, 1e-12);
    // The fractions keep the places on the walls.
    EXPECT_EQ(wall.sA, 0.5);
    EXPECT_EQ(wall.sB, 0.5);
  }
}

// The wall lies across the direction, and the candidate with the smallest length / |direction|
// wins. Across x the wall is 1 long: 1 / 1 = 1. Across y it is 2 long: 2 / 2 = 1. With (3, 0, 0)
// the ratio is 1 / 3, which beats 1 although that direction comes second.
TEST(DivisionWalls, AssignedDirectionPrefersShortWallsPerUnitOfDirection)
{
  // On a 2 by 1 rectangle both directions give the ratio 1: the first one wins.
  struct Case {
    const char* name;
    std::vector<P3> directions;
    P3 a, b;
  };
  const Case cases[] = {
    {"x first", {P3(1, 0, 0), P3(0, 2, 0)}, P3(1, 0, 0), P3(1, 1, 0)},
    {"y first", {P3(0, 2, 0), P3(1, 0, 0)}, P3(2, 0.5, 0), P3(0, 0.5, 0)},
    {"a longer vector wins", {P3(0, 2, 0), P3(3, 0, 0)}, P3(1, 0, 0), P3(1, 1, 0)},
  };
  Cell rect(rectangle(0, 0, 2, 1));
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DivWall2d wall;
    ASSERT_TRUE(vlt::findCellDiv2d(rect.cs, rect.ia, rect.face, Parms(), Cell2dDivideParms::ASSIGNED_DIRECTION,
                                   c.directions, wall));
    expectNear(wall.posA, c.a);
    expectNear(wall.posB, c.b);
  }
}

// Each refusal is checked through findCellDiv2d, which must print the reports, and through
// divideCell2d, which must return false and leave the complex alone. The algorithm is held as an
// int so that the table can contain 7, which is no known algorithm.
TEST(DivisionWalls, RefusedDivisionsAreReported)
{
  Cell sq(rectangle(0, 0, 2, 2));
  const std::string cell = to_string(sq.face);
  struct Case {
    const char* name;
    Parms parms;
    int alg;
    std::vector<P3> directions;
    bool onEdge;
    std::vector<std::string> reports;
  };
  // In these cases a centroid limit of -1 excludes every candidate, as no distance is negative,
  // while the default 0 means no limit. Directions are normalised before they are reported, so (0,
  // 0, 3) is printed as 0 0 1. Two zero vectors give the "empty" line twice and then the final
  // failure.
  const Case cases[] = {
    {"no candidate within the centroid distance", Parms().with("Max Dis Centroid", "-1"), 0, noDirection, false,
     {"CellTissue::findCellDiv Unable to find divide wall for cell:" + cell +
      ", label:0, CellWallMin or CellWallSample too high?\n"}},
    {"sample step not positive", Parms().with("Cell Wall Sample", "0"), 0, noDirection, false,
     {"Cell Wall Sample must be positive", "CellTissue::findCellDiv Unable to find divide wall"}},
    {"not a face", Parms(), 0, noDirection, true, {"findCellDiv2d: Can only split a two-dimensional cell!\n"}},
    {"unknown algorithm", Parms(), 7, noDirection, false, {"findCellDiv2d: Unknown division algorithm 7\n"}},
    {"no direction", Parms(), 1, noDirection, false,
     {"findCellDiv2d: No vectors specified for assigned direction division\n"}},
    {"only empty directions", Parms(), 1, {P3(), P3()}, false,
     {"findCellDiv2d: Divide direction empty\nfindCellDiv2d: Divide direction empty\n",
      "findCellDiv2d: Unable to find division wall for cell:" + cell + "\n"}},
    {"direction along the normal", Parms(), 1, {P3(0, 0, 3)}, false,
     {"findCellDiv2d: Divide direction 0 0 1 is parallel to cell normal 0 0 1\n",
      "findCellDiv2d: Unable to find division wall for cell:" + cell + "\n"}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DivWall2d wall;
    vlt::test::StderrCapture err;
    const CCIndex target = c.onEdge ? sq.cs.cellsOfDimension(1)[0] : sq.face;
    EXPECT_FALSE(vlt::findCellDiv2d(sq.cs, sq.ia, target, c.parms, Cell2dDivideParms::DivAlg(c.alg), c.directions,
                                    wall));
    for(const std::string& r : c.reports)
      EXPECT_NE(err.text().find(r), std::string::npos) << err.text();
    vlt::ccf::SplitStructG<CCIndex> split(target);
    EXPECT_FALSE(vlt::divideCell2d(sq.cs, sq.ia, split, c.parms, nullptr, Cell2dDivideParms::DivAlg(c.alg),
                                   c.directions));
    // 4 vertices, 4 edges and 1 face. The square is shared by all cases, so a refused division
    // that left a new vertex behind would also spoil the cases after it.
    EXPECT_EQ(sq.cs.cellCount(), 9u);
    EXPECT_EQ(split.childP, CCIndex::UNDEF);
  }
}

TEST(DivisionWalls, HexagonDividesIntoDaughtersOfItsArea)
{
  Cell hex(regularPolygon(6, 1.0));
  RecordingHook hook;
  vlt::ccf::SplitStructG<CCIndex> split(hex.face);
  ASSERT_TRUE(vlt::divideCell2d(hex.cs, hex.ia, split, Parms().with("Cell Wall Min", "0.1"), &hook,
                                Cell2dDivideParms::SHORTEST_WALL, noDirection));
  // The order is fixed: both edges are split first, because their new vertices are the ends of the
  // wall, and the face is split last, along the edge between those vertices.
  ASSERT_EQ(hook.calls.size(), 3u);
  for(int i = 0; i < 2; ++i) {
    // The new vertex sits at the fraction from the first end that the hook is told.
    const RecordingHook::Call& e = hook.calls[std::size_t(i)];
    EXPECT_EQ(e.dim, 1);
    expectNear(hex.pos(e.ss.membrane), (1 - e.s) * hex.pos(e.a) + e.s * hex.pos(e.b));
  }
  const RecordingHook::Call& f = hook.calls[2];
  EXPECT_EQ(f.dim, 2);
  EXPECT_EQ(f.ss.parent, hex.face);
  EXPECT_EQ(f.ss.membrane, hex.cs.edgeBetween(hook.calls[0].ss.membrane, hook.calls[1].ss.membrane));
  const double areaP = hex.ia[split.childP].measure, areaN = hex.ia[split.childN].measure;
  EXPECT_NEAR(areaP + areaN, 1.5 * std::sqrt(3.0), 1e-12);
  // The share told for a face is that of childN, not of childP. A hook that mixes them up gives
  // each daughter the measure of the other.
  EXPECT_NEAR(f.s, areaN / (areaP + areaN), 1e-15);
  // A disc stays a disc: 6 + 2 = 8 vertices, 6 + 2 + 1 = 9 edges and 2 faces give 8 - 9 + 2 = 1.
  EXPECT_EQ(eulerCharacteristic(hex.cs), 1);
  EXPECT_EQ(hex.cs.cellCount(2), 2u);

  // The attribute hook splits the parent's measure by the share: each daughter of a triangle
  // keeps its own area.
  Cell other({P3(0, 0, 0), P3(4, 0, 0), P3(0, 1, 0)});
  vlt::VLTSubdivide attrHook;
  attrHook.indexAttr = &other.ia;
  vlt::ccf::SplitStructG<CCIndex> split2(other.face);
  ASSERT_TRUE(vlt::divideCell2d(other.cs, other.ia, split2, Parms().with("Cell Wall Min", "0.1"), &attrHook,
                                Cell2dDivideParms::SHORTEST_WALL, noDirection));
  const double p = vlt::cellCentroidData(split2.childP, other.cs, other.ia).measure;
  const double n = vlt::cellCentroidData(split2.childN, other.cs, other.ia).measure;
  // The daughters must differ clearly in area, otherwise swapped shares would pass the two checks
  // below. This is why a lopsided triangle is used and not the hexagon, which is cut into equal
  // halves.
  ASSERT_GT(std::fabs(p - n), 0.05) << p << " " << n;
  EXPECT_NEAR(other.ia[split2.childP].measure, p, 1e-12);
  EXPECT_NEAR(other.ia[split2.childN].measure, n, 1e-12);
}

TEST(DivisionWalls, SeededNoiseRepeatsExactly)
{
  Parms noisy;
  noisy.with("Center Noise", "0.2").with("Wall Noise", "0.1").with("Junction Distance Noise", "-0.05");
  noisy.with("Cell Wall Sample", "0.1").with("Cell Wall Min", "0.05");
  // Builds a new hexagon for each run and seeds the generator just before the division, so the
  // result depends on nothing but the parameters and the seed. Returns the positions of the two
  // ends of the new wall.
  auto newVertices = [](const Parms& parms, quint64 seed) {
    Cell hex(regularPolygon(6, 1.0));
    vlt::sran(seed);
    vlt::ccf::SplitStructG<CCIndex> split(hex.face);
    EXPECT_TRUE(vlt::divideCell2d(hex.cs, hex.ia, split, parms, nullptr, Cell2dDivideParms::SHORTEST_WALL,
                                  noDirection));
    const auto ends = hex.cs.edgeBounds(split.membrane);
    return std::make_pair(hex.pos(ends.first), hex.pos(ends.second));
  };
  const auto first = newVertices(noisy, 11);
  // Compared exactly, not within a tolerance: the same seed must give the same numbers. The next
  // two checks show that the noise is really at work, since another seed or no noise at the same
  // sampling gives another wall.
  EXPECT_EQ(newVertices(noisy, 11), first);
  EXPECT_NE(newVertices(noisy, 12), first);
  EXPECT_NE(newVertices(Parms().with("Cell Wall Sample", "0.1").with("Cell Wall Min", "0.05"), 11), first);
}

TEST(DivisionWalls, WallEndsOnVerticesReuseThemAndPresetIndicesStay)
{
  // The plane through the centroid across (1, -1) runs through the corners (0, 0) and (2, 2).
  Cell sq(rectangle(0, 0, 2, 2));
  RecordingHook hook;
  const CCIndex preset = vlt::CCIndexFactory.getIndex();
  // Only childP is set beforehand. The division has to keep that index and fill in the undefined
  // membrane and childN itself.
  vlt::ccf::SplitStructG<CCIndex> split(sq.face, CCIndex::UNDEF, preset);
  ASSERT_TRUE(vlt::divideCell2d(sq.cs, sq.ia, split, Parms(), &hook, Cell2dDivideParms::ASSIGNED_DIRECTION,
                                {P3(1, -1, 0)}));
  // One call, for the face alone: both ends fall on corners, so no edge is split and the vertex
  // count stays 4. The diagonal halves the area 4, hence the measure 2 below.
  ASSERT_EQ(hook.calls.size(), 1u);
  EXPECT_EQ(hook.calls[0].dim, 2);
  EXPECT_EQ(sq.cs.cellCount(0), 4u);
  const auto ends = sq.cs.edgeBounds(split.membrane);
  EXPECT_EQ(std::set<CCIndex>({ends.first, ends.second}),
            std::set<CCIndex>({sq.built.vertices[0], sq.built.vertices[2]}));
  EXPECT_EQ(split.childP, preset);
  EXPECT_TRUE(sq.cs.hasCell(split.childN));
  EXPECT_NEAR(sq.ia[split.childP].measure, 2.0, 1e-12);
}

// The diagonal from (1, 0) to (0, 1) is 1.41 long, the one from (0, 0) to (2, 2) 2.83. The second
// case starts the same quad one corner later, so the same diagonal joins corners 0 and 2 and the
// choice cannot hang on the numbering.
TEST(DivisionWalls, QuadSplitCutsAlongTheShorterDiagonal)
{
  struct Case {
    const char* name;
    Polygon face;
    std::vector<std::size_t> diagonal; // corners the new edge joins; none: untouched
    const char* report;
  };
  const Case cases[] = {
    {"quad", {P3(0, 0, 0), P3(1, 0, 0), P3(2, 2, 0), P3(0, 1, 0)}, {1, 3}, ""},
    {"quad, other diagonal", {P3(1, 0, 0), P3(2, 2, 0), P3(0, 1, 0), P3(0, 0, 0)}, {0, 2}, ""},
    {"triangle", {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)}, {}, ""},
    {"pentagon", regularPolygon(5, 1.0), {}, "quadSplit: expected to triangulate a quad "},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cell cell(c.face);
    RecordingHook hook;
    vlt::test::StderrCapture err;
    vlt::quadSplit(cell.cs, cell.ia, cell.face, &hook);
    // Faces that are not quads stay as they are. A triangle is passed over in silence, while the
    // pentagon is reported with its vertex count.
    if(c.diagonal.empty()) {
      EXPECT_TRUE(hook.calls.empty());
      EXPECT_TRUE(cell.cs.hasCell(cell.face));
      if(*c.report)
        EXPECT_EQ(err.text(), c.report + to_string(cell.face) + ", got 5 vertices instead.\n");
      else
        EXPECT_EQ(err.text(), "");
      continue;
    }
    ASSERT_EQ(hook.calls.size(), 1u);
    EXPECT_EQ(hook.calls[0].dim, 2);
    // The share is 0.5 here although the daughters have the areas 0.5 and 1.5: the quad split does
    // not pass on the ratio of the areas as divideCell2d does.
    EXPECT_EQ(hook.calls[0].s, 0.5);
    EXPECT_EQ(cell.cs.cellCount(2), 2u);
    const auto ends = cell.cs.edgeBounds(hook.calls[0].ss.membrane);
    EXPECT_EQ(std::set<CCIndex>({ends.first, ends.second}),
              std::set<CCIndex>({cell.built.vertices[c.diagonal[0]], cell.built.vertices[c.diagonal[1]]}));
  }
}

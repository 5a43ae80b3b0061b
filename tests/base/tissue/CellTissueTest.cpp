// The cell tissue: its dual graph, cell removal, geometry and the split hook in 2-D and 3-D.

#include "TissueTestUtil.h"

#include "CCDivideCell.hpp"
#include "CellTissue.hpp"
#include "VLTSubdivide.hpp"

#include "PythonOracle.h"
#include "StderrCapture.h"

#include "base/Environment.h"
#include "cc/UIntTIndexManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <omp.h>

using namespace tissuetest;
using vlt::CellTissue;

namespace {

// Must run before initialize, which checks the dimension set here and rejects values such as 0 and
// 1.
void setTissueParms(CellTissue& tissue, int dimension)
{
  vlt::TissueParms parms;
  parms.addParm("Dimension", "", QString::number(dimension));
  parms.addParm("Tissue", "", "Tissue");
  parms.addParm("Tissue Dual", "", "Dual");
  tissue.processTissueParms(parms);
}

// A tissue over its own complexes, with the dual graph and the geometry made.
struct Tissue {
  explicit Tissue(unsigned short dimension) : cs(dimension) { setTissueParms(tissue, dimension); }

  // Call once cs holds its cells: createDual derives the dual's vertices and edges from the
  // complex, and updateGeometry then fills in the measures that dualEdges reads.
  void start()
  {
    tissue.initialize(&cs, &dual, &ia);
    tissue.createDual();
    tissue.updateGeometry();
  }

  // The tissue is handed the addresses of cs, dual and ia, so they are declared before it and
  // outlive it. The dual has dimension 2 for volumes as well, since it is just a graph of vertices
  // and edges.
  vlt::CCStructure cs;
  vlt::CCStructure dual = vlt::CCStructure(2);
  IndexAttr ia;
  CellTissue tissue;
  Built built;
};

// Held by pointer so that the object stays at one address: moving a Tissue would leave its
// CellTissue pointing at the old members.
std::unique_ptr<Tissue> tissue2d(const std::vector<Polygon>& cells)
{
  auto t = std::make_unique<Tissue>(2);
  t->built = buildFaces(t->cs, t->ia, cells);
  t->start();
  return t;
}

std::set<CCIndex> cellSet(const std::vector<CCIndex>& v) { return std::set<CCIndex>(v.begin(), v.end()); }

// Rows of bricks two units long, every other row shifted by one, with corners at every unit of
// their long sides: T-junctions everywhere, six neighbours inside, rows of different heights.
std::vector<Polygon> brickWall()
{
  const double heights[] = {1.0, 1.5, 0.7, 1.2};
  std::vector<Polygon> bricks;
  double y0 = 0;
  for(int j = 0; j < 4; ++j) {
    const double y1 = y0 + heights[j];
    for(int i = 0; i < 3; ++i) {
      // Odd rows start at x = 1: with j = 1 and i = 0 the brick spans 1 to 3 and lies over the
      // bricks 0 to 2 and 2 to 4, touching each for one unit. The corners at s + 1 make those
      // contacts whole edges that both bricks have in common.
      const double s = 2 * i + j % 2;
      bricks.push_back({P3(s, y0, 0), P3(s + 1, y0, 0), P3(s + 2, y0, 0), P3(s + 2, y1, 0), P3(s + 1, y1, 0),
                        P3(s, y1, 0)});
    }
    y0 = y1;
  }
  return bricks;
}

} // namespace

TEST(CellTissue, GridDualHasOneEdgeOfUnitMeasurePerInteriorWall)
{
  const auto t = tissue2d(grid(3, 3));
  // A dual vertex carries the same index as the cell it stands for, so the two sets compare
  // directly.
  EXPECT_EQ(cellSet(t->dual.cellsOfDimension(0)), cellSet(t->built.faces));
  const DualEdges edges = dualEdges(t->dual, t->ia);
  // The 12 interior walls of the 24; border walls give no edge.
  EXPECT_EQ(edges.size(), 12u);
  for(const auto& e : edges) {
    EXPECT_DOUBLE_EQ(e.second, 1.0);
    EXPECT_EQ(t->cs.coincidentCells(e.first.first, e.first.second, 1).size(), 1u);
  }
}

TEST(CellTissue, TwoSharedWallsGiveOneEdgeOfSummedMeasure)
{
  // The right side of the left cell is two walls, both shared with the right cell.
  const auto t = tissue2d({{P3(0, 0, 0), P3(1, 0, 0), P3(1, 0.3, 0), P3(1, 1, 0), P3(0, 1, 0)},
                           {P3(1, 0, 0), P3(2, 0, 0), P3(2, 1, 0), P3(1, 1, 0), P3(1, 0.3, 0)}});
  const DualEdges edges = dualEdges(t->dual, t->ia);
  ASSERT_EQ(edges.size(), 1u);
  // The two walls measure 0.3 and 0.7, and the one dual edge must carry their sum.
  EXPECT_DOUBLE_EQ(edges.begin()->second, 1.0);
}

TEST(CellTissue, DualIsTheGraphOfCellsTouchingAlongASegmentOnAnyThreadCount)
{
  const std::vector<Polygon> bricks = brickWall();
  auto t = tissue2d(bricks);
  // Numbers the cells in the order of the polygons, so the oracle can name a cell by its place in
  // the input.
  std::map<CCIndex, int> number;
  for(std::size_t i = 0; i < t->built.faces.size(); ++i)
    number[t->built.faces[i]] = int(i);

  const int old = vlt::vltOmpNumThreads;
  vlt::vltSetOmpNumThreads(1);
  t->tissue.createDual();
  t->tissue.updateGeometry();
  const DualEdges oneThread = dualEdges(t->dual, t->ia);
  vlt::vltSetOmpNumThreads(omp_get_num_procs());
  t->tissue.createDual();
  t->tissue.updateGeometry();
  const DualEdges allThreads = dualEdges(t->dual, t->ia);
  vlt::vltSetOmpNumThreads(old);
  // Compared without tolerance: measures as well as pairs must come out identical however the work
  // is shared among threads.
  EXPECT_EQ(oneThread, allThreads);

  QJsonArray polygons, cells, edges;
  for(const Polygon& poly : bricks) {
    QJsonArray corners;
    for(const P3& p : poly)
      corners.append(QJsonArray{p[0], p[1]});
    polygons.append(corners);
  }
  for(CCIndex c : t->dual.cellsOfDimension(0))
    cells.append(number.at(c));
  for(const auto& e : allThreads)
    edges.append(QJsonArray{number.at(e.first.first), number.at(e.first.second), e.second});
  const QJsonObject input{{"polygons", polygons}, {"cells", cells}, {"edges", edges}};
  const vlt::test::OracleResult r =
    vlt::test::runPython("tests/base/tissue/dual_oracle.py", {}, QJsonDocument(input).toJson());
  VLT_PYTHON_OR_SKIP(r);
  EXPECT_TRUE(r.json()["isomorphic"].toBool()) << r.out.toStdString();
  EXPECT_EQ(r.json()["edges"].toInt(), int(allThreads.size()));
}

TEST(CellTissue, InitializeAndAddCellRefuseBadInput)
{
  vlt::CCStructure cs(2), dual(2);
  IndexAttr ia;
  struct Case {
    const char* name;
    int dimension;
    bool cs, dual, ia;
    const char* text;
  };
  // The first case is wrong twice, with a null complex and dimension 1, and expects the message
  // about the complex: the pointers are checked before the dimension.
  const Case cases[] = {
    {"null complex first, whatever the dimension", 1, false, true, true, "CellTissue::initialize Cell Structure null"},
    {"null dual graph", 2, true, false, true, "CellTissue::initialize Dual Graph null"},
    {"null index attribute", 2, true, true, false, "CellTissue::initialize Index Data null"},
    {"dimension 1", 1, true, true, true, "CellTissue::initialize Invalid cell dimension 1"},
    {"dimension 0", 0, true, true, true, "CellTissue::initialize Invalid cell dimension 0"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellTissue tissue;
    setTissueParms(tissue, c.dimension);
    EXPECT_EQ(thrownText([&] {
                tissue.initialize(c.cs ? &cs : nullptr, c.dual ? &dual : nullptr, c.ia ? &ia : nullptr);
              }),
              c.text);
    // Nothing was kept.
    EXPECT_EQ(thrownText([&] { tissue.cellStructure(); }), "CellTissue::cellStructure Cell Structure is null");
    EXPECT_EQ(thrownText([&] { tissue.dualGraph(); }), "CellTissue::dualGraph Dual Graph is null");
    EXPECT_EQ(thrownText([&] { tissue.indexAttr(); }), "CellTissue::indexAttr Index attribute is null");
  }

  vlt::CCStructure volumes(3);
  CellTissue tissue;
  setTissueParms(tissue, 2);
  // initialize accepts a 2-D tissue on a 3-D complex; the mismatch is reported by addCell.
  tissue.initialize(&volumes, &dual, &ia);
  EXPECT_EQ(thrownText([&] { tissue.addCell(vlt::CCIndexFactory.getIndex()); }),
            "CellTissue::addCell: Tissue dimension (2) and cell complex dimension (3) must match");
}

TEST(CellTissue, AddCellJoinsTheCellToItsNeighbours)
{
  const auto t = tissue2d(grid(3, 3));
  const DualEdges full = dualEdges(t->dual, t->ia);
  const CCIndex centre = t->built.faces[4];
  // The dual edges go before their vertex, since it bounds them. The centre has four, so 12 become
  // 8.
  for(CCIndex e : t->dual.cobounds(centre))
    t->dual.deleteCell(e);
  t->dual.deleteCell(centre);
  ASSERT_EQ(t->dual.cellCount(1), 8u);

  // The face is still in cs, so its neighbours can be found again through the shared walls.
  EXPECT_TRUE(t->tissue.addCell(centre));
  t->tissue.updateGeometry();
  EXPECT_EQ(dualEdges(t->dual, t->ia), full);
  EXPECT_EQ(thrownText([&] { t->tissue.addCell(centre); }), "addCell: Unable to add vertex in dual");
}

TEST(CellTissue, RemoveCellTakesOnlyWhatNoOtherCellUses)
{
  const auto t = tissue2d(grid(3, 3));
  const CCIndex corner = t->built.faces[0], centre = t->built.faces[4];
  // Vertex 0 is the corner (0, 0), used by the corner cell alone.
  const CCIndex cornerVertex = t->built.vertices[0];
  struct Case {
    const char* name;
    CCIndex cell;
    unsigned v, e, f, dualV, dualE;
  };
  // The cases run on one tissue, so their effects add up, from 16 vertices, 24 walls, 9 faces and
  // a dual of 9 vertices and 12 edges. The centre takes four dual edges, 12 to 8; the corner then
  // has two left to take, 8 to 6.
  const Case cases[] = {
    {"centre: every wall and vertex is shared", centre, 16, 24, 8, 8, 8},
    {"corner: two border walls and a vertex go", corner, 15, 22, 7, 7, 6},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(t->tissue.removeCell(c.cell));
    EXPECT_FALSE(t->cs.hasCell(c.cell));
    EXPECT_EQ(t->cs.cellCount(0), c.v);
    EXPECT_EQ(t->cs.cellCount(1), c.e);
    EXPECT_EQ(t->cs.cellCount(2), c.f);
    EXPECT_FALSE(t->dual.hasCell(c.cell));
    EXPECT_EQ(t->dual.cellCount(0), c.dualV);
    EXPECT_EQ(t->dual.cellCount(1), c.dualE);
  }
  EXPECT_FALSE(t->cs.hasCell(cornerVertex));
}

TEST(CellTissue, WallSplitChangesTheDualMeasureByWhatTheHalvesAdd)
{
  struct Case {
    const char* name;
    bool shared;
    P3 newVertex;
    double measure; // of the dual edge afterwards
  };
  // Each half runs from (1, 0) or (1, 1) to (1.3, 0.5), a length of about 0.583, so the bent wall
  // measures about 1.166 in place of 1.
  const double bent = 2 * std::sqrt(0.3 * 0.3 + 0.5 * 0.5);
  const Case cases[] = {
    {"shared wall, halves at the midpoint", true, P3(1, 0.5, 0), 1.0},
    {"shared wall bent by the new vertex", true, P3(1.3, 0.5, 0), bent},
    {"border wall", false, P3(0.5, -0.4, 0), 1.0},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = tissue2d(grid(2, 1));
    // Vertices 1 and 2 are (1, 0) and (1, 1); vertex 0 is (0, 0).
    const CCIndex a = t->built.vertices[c.shared ? 2 : 0], b = t->built.vertices[1];
    const CCIndex wall = t->cs.edgeBetween(a, b);
    vlt::ccf::SplitStructG<CCIndex> split(wall);
    // Gives the two halves and the new vertex their indices before splitCell puts them into the
    // complex. The boundary passed to splitCell is empty because the membrane of a split edge is a
    // vertex.
    vlt::ccf::UIntTIndexManager::fillSplitStruct(split);
    ASSERT_TRUE(t->cs.splitCell(split, vlt::ccf::OrientedSet()));
    // The position must be in place before the hook runs, since the lengths of the halves depend
    // on it.
    t->ia[split.membrane].pos = c.newVertex;
    t->tissue.subdivider().splitCellUpdate(1, t->cs, split, a, b, 0.5);
    const DualEdges edges = dualEdges(t->dual, t->ia);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_NEAR(edges.begin()->second, c.measure, 1e-12);
    // A split of another complex is not the tissue's business.
    const vlt::CCStructure other(2);
    t->tissue.subdivider().splitCellUpdate(2, other, vlt::ccf::SplitStructG<CCIndex>(t->built.faces[0]));
    EXPECT_EQ(t->dual.cellCount(), 3u);
  }
}

// Divides the centre cell with hooks attached, keeps the dual they produce, then rebuilds the dual
// from the divided complex: update and rebuild must agree. Of the 12 dual edges the parent's 4
// give way to 7, namely one left, one right, two below, two above and one between the daughters,
// which makes 15.
TEST(CellTissue, FaceSplitThroughTheChainedHookLeavesTheDualOfAFreshBuild)
{
  const auto t = tissue2d(grid(3, 3));
  vlt::VLTSubdivide hook;
  hook.indexAttr = &t->ia;
  // divideCell2d is given one hook, so the tissue's is reached through this link; without it the
  // dual would still hold the undivided parent.
  hook.nextSubdivide = &t->tissue.subdivider();
  vlt::Cell2dDivideParms parms;
  for(const char* name : {"Center Noise", "Wall Noise", "Junction Distance Noise", "Max Dis Centroid"})
    parms.addParm(name, "", "0");
  parms.addParm("Cell Wall Min", "", "0.1");
  parms.addParm("Cell Wall Sample", "", "0.25");
  // The pinched ends bend the neighbours' walls, so the wall splits change dual measures.
  parms.addParm("Cell Pinch", "", "0.2");
  parms.addParm("Cell Max Pinch", "", "1");

  vlt::ccf::SplitStructG<CCIndex> split(t->built.faces[4]);
  ASSERT_TRUE(vlt::divideCell2d(t->cs, t->ia, split, parms, &hook, vlt::Cell2dDivideParms::SHORTEST_WALL,
                                {P3()}));
  // Copied out now, because createDual and updateGeometry below renew the dual and the measures.
  const std::set<CCIndex> hookedCells = cellSet(t->dual.cellsOfDimension(0));
  const DualEdges hooked = dualEdges(t->dual, t->ia);
  const double areaP = t->ia[split.childP].measure, areaN = t->ia[split.childN].measure;

  t->tissue.createDual();
  t->tissue.updateGeometry();
  EXPECT_EQ(hookedCells, cellSet(t->dual.cellsOfDimension(0)));
  const DualEdges fresh = dualEdges(t->dual, t->ia);
  ASSERT_EQ(hooked.size(), fresh.size());
  // With equal sizes, finding each fresh key among the hooked ones means that the pairs are the
  // same. The measures get a tolerance, as sums updated step by step can round differently.
  for(const auto& e : fresh) {
    ASSERT_EQ(hooked.count(e.first), 1u);
    EXPECT_NEAR(hooked.at(e.first), e.second, 1e-12);
  }
  EXPECT_NEAR(areaP, t->ia[split.childP].measure, 1e-12);
  EXPECT_NEAR(areaN, t->ia[split.childN].measure, 1e-12);
  // Four edges of the parent gave seven: the neighbours below and above touch both daughters.
  EXPECT_EQ(fresh.size(), 15u);
  // The pinched ends lie inside the parent.
  EXPECT_LT(areaP + areaN, 1.0);
}

TEST(CellTissue, VolumeSplitThroughTheHookLeavesTheDualOfAFreshBuild)
{
  // Two unit cubes sharing the face x = 1; the first is cut by y = 0.5, which splits that face.
  Tissue t(3);
  std::vector<Polygon> faces;
  // Each volume lists its faces by number counted from 1, with a minus sign where a face is used
  // reversed; a face numbered 0 could not carry a sign.
  std::vector<std::vector<int>> volumes(2);
  int shared = 0;
  // The first cube must come first, as its face at x = 1 sets shared. The second cube adds five
  // faces of its own, so 11 are built for the two.
  for(int i = 0; i < 2; ++i)
    for(const Polygon& f : prism(rectangle(i, 0, i + 1, 1), 1)) {
      const bool atOne = std::all_of(f.begin(), f.end(), [](const P3& p) { return p[0] == 1; });
      // The side x = 1 of the second cube is the first cube's reversed.
      if(atOne && i == 1) {
        volumes[1].push_back(-shared);
        continue;
      }
      faces.push_back(f);
      volumes[std::size_t(i)].push_back(int(faces.size()));
      if(atOne)
        shared = int(faces.size());
    }
  t.built = buildVolumes(t.cs, t.ia, faces, volumes);
  t.start();
  ASSERT_EQ(dualEdges(t.dual, t.ia).size(), 1u);

  vlt::ccf::SplitStructG<CCIndex> split;
  // The plane has normal (0, 1, 0) and passes through (0.5, 0.5, 0.5). It cuts the shared face
  // too, so the second cube ends with two faces there without being divided itself.
  ASSERT_TRUE(vlt::splitVolume(t.cs, t.ia, t.built.volumes[0], vlt::SplittingPlane{P3(0, 1, 0), P3(0.5, 0.5, 0.5)},
                               split, false, &t.tissue.subdivider()));
  const DualEdges hooked = dualEdges(t.dual, t.ia);
  EXPECT_NEAR(t.ia[split.childP].measure, 0.5, 1e-12);
  t.tissue.createDual();
  t.tissue.updateGeometry();
  const DualEdges fresh = dualEdges(t.dual, t.ia);
  // One dual edge joins the daughters, and one joins each daughter to the second cube.
  ASSERT_EQ(fresh.size(), 3u);
  for(const auto& e : fresh) {
    ASSERT_EQ(hooked.count(e.first), 1u);
    EXPECT_NEAR(hooked.at(e.first), e.second, 1e-12);
    // The new wall is a unit square; each half shares half the old face with the second cube.
    const bool daughters = e.first == std::pair<CCIndex, CCIndex>(std::minmax(split.childP, split.childN));
    EXPECT_NEAR(e.second, daughters ? 1.0 : 0.5, 1e-12);
  }
}

// Plants a false neighbour in the dual, then divides the cell it is joined to. The hook finds no
// daughter adjacent to the stranger, so it writes a report to stderr and the division itself still
// succeeds.
TEST(CellTissue, HookReportsADaughterPairThatLostANeighbour)
{
  const auto t = tissue2d(grid(2, 1));
  // The dual claims a neighbour that the complex does not join to either daughter.
  const CCIndex stranger = vlt::CCIndexFactory.getIndex();
  t->dual.addCell(stranger, vlt::ccf::OrientedSet());
  t->dual.addCell(vlt::CCIndexFactory.getIndex(), vlt::ccf::OrientedSet{+t->built.faces[0], -stranger});
  vlt::Cell2dDivideParms parms;
  for(const char* name : {"Center Noise", "Wall Noise", "Junction Distance Noise", "Max Dis Centroid", "Cell Pinch",
                          "Cell Max Pinch"})
    parms.addParm(name, "", "0");
  parms.addParm("Cell Wall Min", "", "0.1");
  parms.addParm("Cell Wall Sample", "", "0.25");
  vlt::ccf::SplitStructG<CCIndex> split(t->built.faces[0]);
  vlt::test::StderrCapture err;
  ASSERT_TRUE(vlt::divideCell2d(t->cs, t->ia, split, parms, &t->tissue.subdivider(),
                                vlt::Cell2dDivideParms::SHORTEST_WALL, {P3()}));
  EXPECT_NE(err.text().find("After subdivide, child cells are not adjacent to former neighbour" + to_string(stranger) +
                            "\n"),
            std::string::npos)
    << err.text();
  // The edge to the parent went with the parent, and neither daughter took it over.
  EXPECT_TRUE(t->dual.cobounds(stranger).empty());
}

// The builders: what they make of ordinary and of malformed input, and parallel reads of what
// they made.

#include "StderrCapture.h"
#include "ThreadCount.h"
#include "CCTestMeshes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <sstream>
#include <thread>

using namespace vlt;
using namespace cctest;

namespace {

using CerrCapture = vlt::test::StderrCapture;

// Everything a complex holds, to see that a refused build changed nothing.
std::string snapshot(const CCStructure& cs)
{
  std::ostringstream os;
  os << cs.csType().toStdString() << " " << cs.maxDimension();
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
    for(CCIndex c : cs.cellsOfDimension(d))
      os << " " << c;
  for(const auto& f : cs.matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)))
    os << " " << f;
  return os.str();
}

} // namespace

TEST(BuilderTest, MalformedInputIsRefusedAndChangesNothing)
{
  const Soup tri = tetrahedron();
  const Soup cubes = twoCubes();
  const CCIndex reserved = CCIndex::TOP;
  const struct
  {
    const char* what;
    bool volumes;
    std::function<void(Soup&)> spoil;
    const char* message; // part of the reason on standard error
  } cases[] = {
    {"vertex number past the vertex count", false, [](Soup& s) { s.faceVertices[1][2] = 4; },
     "face 1 names vertex 4 of 4"},
    {"face with a repeated vertex", false, [](Soup& s) { s.faceVertices[2] = {1, 2, 1}; }, "repeats vertex"},
    {"face with two vertices", false, [](Soup& s) { s.faceVertices[0] = {0, 1}; }, "face 0 has 2 vertices"},
    {"fewer face lists than faces", false, [](Soup& s) { s.faceVertices.pop_back(); }, "face-vertex lists"},
    {"index given twice", false, [](Soup& s) { s.faces[3] = s.vertices[0]; }, "is given twice"},
    {"reserved index", false, [reserved](Soup& s) { s.vertices[1] = reserved; }, "is reserved"},
    {"edge with three faces", false, [](Soup& s) { s.faceVertices.push_back({0, 1, 2}); s.faces.push_back(CCIndexFactory.getIndex()); },
     "has 3 faces"},
    {"face reference 0", true, [](Soup& s) { s.volumeFaces[0][2] = 0; }, "face reference 0"},
    {"face reference past the faces", true, [](Soup& s) { s.volumeFaces[1][0] = -12; }, "names face 11 of 11"},
    {"face twice in a volume", true, [](Soup& s) { s.volumeFaces[0][1] = s.volumeFaces[0][0]; }, "twice"},
    {"open volume", true, [](Soup& s) { s.volumeFaces[0].pop_back(); }, "is not closed"},
    {"inconsistent volume", true, [](Soup& s) { s.volumeFaces[0][0] = -s.volumeFaces[0][0]; },
     "not consistently oriented"},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Soup s = c.volumes ? cubes : tri;
    c.spoil(s);
    // Into an empty complex and into one that holds cells.
    for(bool full : {false, true}) {
      CCStructure cs(c.volumes ? 3 : 2);
      if(full) {
        ASSERT_TRUE(build(cs, c.volumes ? twoCubes() : tetrahedron()));
      }
      const std::string before = snapshot(cs);
      CerrCapture err;
      EXPECT_FALSE(build(cs, s));
      EXPECT_NE(err.text().find(c.message), std::string::npos) << err.text();
      EXPECT_EQ(snapshot(cs), before);
    }
  }
  // The same checks guard the triangle mesh and the explicit-edge form.
  {
    Soup s = tri;
    s.faceVertices[0][1] = 7;
    CCStructure tm = TriMeshStructure();
    CerrCapture err;
    EXPECT_FALSE(ccFromTriangles(tm, s.vertices, s.faces, s.faceVertices));
    EXPECT_EQ(tm.cellCount(), 0u);
  }
  {
    const Soup s = cubes;
    const std::vector<CCIndex> edges = newIndices(1);
    CCStructure cs(3);
    CerrCapture err;
    // One edge only, joining vertex 0 to a vertex past the end.
    EXPECT_FALSE(ccFromFacesAndVolumes(cs, s.vertices, edges, {{0, 12}}, s.faces, s.faceVertices,
                                       FaceList(s.faces.size()), s.volumes, s.volumeFaces));
    EXPECT_NE(err.text().find("names a vertex past 12"), std::string::npos);
    EXPECT_EQ(cs.cellCount(), 0u);
  }
}

TEST(BuilderTest, EdgeCases)
{
  // No cells at all: an empty complex.
  {
    CCStructure cs(2);
    EXPECT_TRUE(ccFromFaces(cs, {}, {}, {}));
    EXPECT_EQ(cs.cellCount(), 0u);
    EXPECT_FALSE(cs.hasCell(CCIndex::INFTY));
  }
  // Vertices without faces stay as loose vertices.
  {
    CCStructure cs(2);
    const std::vector<CCIndex> v = newIndices(3);
    EXPECT_TRUE(ccFromFaces(cs, v, {}, {}));
    EXPECT_EQ(cs.cellCount(0), 3u);
    EXPECT_TRUE(cs.cobounds(v[0]).empty());
  }
  // One triangle: everything is on the border.
  {
    CCStructure cs(2);
    const Soup s = surface(3, {{0, 1, 2}}, 1, 3);
    ASSERT_TRUE(build(cs, s));
    checkInvariants(cs, "one triangle");
    EXPECT_EQ(borderCount(cs), 3);
    EXPECT_TRUE(cs.onBorder(s.faces[0]));
  }
  // Two triangles that meet in one vertex only (a bowtie): still a complex, border at both.
  {
    CCStructure cs(2);
    const Soup s = surface(5, {{0, 1, 2}, {0, 3, 4}}, 1, 6);
    ASSERT_TRUE(build(cs, s));
    checkInvariants(cs, "bowtie");
    EXPECT_EQ(cs.incidentCells(s.vertices[0], 2).size(), 2u);
  }
  // Adding a second surface beside the first keeps both, with their own borders.
  {
    CCStructure cs(2);
    ASSERT_TRUE(build(cs, tetrahedron()));
    const Soup open = sheet(2, 1);
    ASSERT_TRUE(build(cs, open));
    EXPECT_EQ(cs.cellCount(2), 4u + 4u);
    EXPECT_EQ(borderCount(cs), open.borderCells);
    checkInvariants(cs, "tetrahedron and sheet");
    // The same indices a second time are refused.
    std::ostringstream quiet;
    auto old = std::cerr.rdbuf(quiet.rdbuf());
    EXPECT_FALSE(build(cs, open));
    std::cerr.rdbuf(old);
  }
  // Faces into a complex of dimension 3: no top cells yet, so no border; volumes added later
  // one by one make it.
  {
    const Soup s = twoCubes();
    CCStructure cs(3);
    ASSERT_TRUE(ccFromFaces(cs, s.vertices, s.faces, s.faceVertices));
    EXPECT_FALSE(cs.hasCell(CCIndex::INFTY));
    for(std::size_t w = 0; w < 2; ++w) {
      ccf::OrientedSet b;
      for(int r : s.volumeFaces[w])
        b.insert(ccf::OrientedObject<CCIndex>(s.faces[std::abs(r) - 1], r > 0 ? ccf::POS : ccf::NEG));
      ASSERT_TRUE(cs.addCell(s.volumes[w], b));
    }
    checkInvariants(cs, "cubes cell by cell");
    EXPECT_EQ(borderCount(cs), 10);
  }
  // Triangles with indices from the counter, into a triangle mesh that holds some already.
  {
    CCStructure cs = TriMeshStructure();
    const Soup a = tetrahedron();
    ASSERT_TRUE(ccFromTriangles(cs, a.vertices, a.faceVertices));
    const std::vector<CCIndex> edgesBefore = cs.cellsOfDimension(1);
    const Soup b = sheet(1, 1);
    ASSERT_TRUE(ccFromTriangles(cs, b.vertices, b.faceVertices));
    EXPECT_EQ(cs.cellCount(2), 6u);
    for(CCIndex e : edgesBefore)
      EXPECT_TRUE(cs.hasCell(e));
    checkInvariants(cs, "two triangle meshes");
  }
}

// A flip-table build gives one complex whatever the thread count: the flips in the same order, and
// each cell's array of flip positions in the same order. Cells are named by their place in the
// lists, since every build draws new edge indices.
TEST(BuilderTest, SameComplexAtOneAndAllThreads)
{
  auto canonical = [](const CCStructure& cs) {
    const ccf::CellStructure& c = *cs.cellStructure();
    auto name = [&](CCIndex x) {
      if(!x.isCell())
        return to_string(x);
      const auto& di = c.cellDimensionIndex(x);
      return std::to_string(di.first) + ":" + std::to_string(di.second);
    };
    std::ostringstream os;
    for(const ccf::Flip& f : c.flipTable().flipList())
      os << name(f.joint) << " " << name(f.facet[0]) << " " << name(f.facet[1]) << " " << name(f.interior) << ";";
    for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
      for(CCIndex x : cs.cellsOfDimension(d)) {
        os << "\n" << name(x) << ":";
        for(auto p : c.flipTable().flipArray(x)->positions)
          os << " " << p;
      }
    for(CCIndex x : {CCIndex::BOTTOM, CCIndex::TOP, CCIndex::INFTY})
      if(const auto* a = c.flipTable().flipArray(x))
        os << "\n" << name(x) << " holds " << a->positions.size();
    return os.str();
  };
  for(const Soup& s : {sheet(60, 50), twoCubes()}) {
    std::string one, all;
    testutil::withThreads(1, [&] {
      CCStructure cs(2);
      ASSERT_TRUE(build(cs, s));
      one = canonical(cs);
    });
    testutil::withThreads(0, [&] {
      CCStructure cs(2);
      ASSERT_TRUE(build(cs, s));
      all = canonical(cs);
    });
    EXPECT_FALSE(one.empty());
    EXPECT_TRUE(one == all);
  }
}

TEST(BuilderTest, ParallelReadsAgree)
{
  const Soup s = sheet(40, 40);
  for(bool triMesh : {false, true}) {
    CCStructure cs = triMesh ? CCStructure(TriMeshStructure()) : CCStructure(2);
    ASSERT_TRUE(ccFromTriangles(cs, s.vertices, s.faces, s.faceVertices));
    std::vector<CCIndex> all;
    for(unsigned short d = 0; d <= 2; ++d)
      all.insert(all.end(), cs.cellsOfDimension(d).begin(), cs.cellsOfDimension(d).end());
    // One thread's answers are the reference.
    auto answer = [&](CCIndex c) {
      std::size_t h = cs.bounds(c).size() * 1000003 + cs.cobounds(c).size() * 1009 + cs.neighbors(c).size();
      for(CCIndex x : cs.cobounds(c))
        h = h * 31 + x.value;
      if(cs.dimensionOf(c) == 1)
        h = h * 31 + cs.edgeBounds(c).first.value;
      return h;
    };
    std::vector<std::size_t> reference(all.size());
    for(std::size_t i = 0; i < all.size(); ++i)
      reference[i] = answer(all[i]);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for(int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        for(std::size_t k = 0; k < all.size(); ++k) {
          const std::size_t i = (k * 7 + std::size_t(t) * 131) % all.size();
          if(answer(all[i]) != reference[i])
            ++mismatches;
        }
      });
    for(auto& th : threads)
      th.join();
    EXPECT_EQ(mismatches.load(), 0) << (triMesh ? "TriMesh" : "CCF");
  }
}

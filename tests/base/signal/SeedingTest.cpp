// Auto seeding: labels after the mesh's counter in list order, flat minima, selection, a second
// run and cancel. The seeds themselves are checked against scipy's balls in FilterTest.cpp.

#include "SignalTestUtil.h"

#include "CancelAt.h"

#include "MeshProcessSignalSeeding.hpp"

#include "base/UserCancel.h"

#include <algorithm>
#include <limits>

using namespace vlt;
using namespace sigtest;

namespace {

// A 12 x 10 grid of unit squares, vertex (i, j) the (13 j + i)-th, with its signal "S" current.
class SeedPlane : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    cells = addSurface(*mesh, "Plane", plane(12, 10, 1.0, 0.0));
    signal = &mesh->signalAttr<double>("S");
    mesh->setSignal("S");
    setValues([](std::size_t i) { return double((i * 2654435761u + 12345u) % 1000u); });
  }
  const CCStructure& cs() { return mesh->ccStructure("Plane"); }
  void setValues(const std::function<double(std::size_t)>& value)
  {
    for(std::size_t i = 0; i < cells.vertices.size(); ++i)
      (*signal)[cells.vertices[i]] = value(i);
  }
  bool seed(const char* radius)
  {
    MeshLocalMinima p(setup);
    p.setParm("Radius", radius);
    return p.run();
  }
  // The labels of every vertex and face.
  std::vector<int> labels()
  {
    std::vector<int> l;
    for(const auto* list : {&cells.vertices, &cells.faces})
      for(CCIndex c : *list)
        l.push_back(mesh->indexAttr()[c].label);
    return l;
  }

  Cells cells;
  AttrMap<CCIndex, double>* signal = nullptr;
};

} // namespace

TEST_F(SeedPlane, SeedsAreNumberedAfterTheCounterInListOrder)
{
  auto& ia = mesh->indexAttr();
  // The highest vertex is no minimum and keeps the label it had.
  const auto top = std::max_element(cells.vertices.begin(), cells.vertices.end(),
                                    [&](CCIndex a, CCIndex b) { return (*signal)[a] < (*signal)[b]; });
  ia[*top].label = 5;
  const int c = 40;
  mesh->labelCounter = c;
  std::vector<CCIndex> firstSeeds;
  for(int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int start = mesh->labelCounter;
    ASSERT_TRUE(seed("1.5"));
    std::vector<CCIndex> seeds;
    int next = start + 2;
    for(CCIndex v : cs().cellsOfDimension(0))
      if(ia[v].label > start) {
        EXPECT_EQ(ia[v].label, next++);
        seeds.push_back(v);
      }
    EXPECT_GT(seeds.size(), 5u);
    EXPECT_EQ(mesh->labelCounter, next - 1);
    for(int l : labels())
      EXPECT_NE(l, start + 1);
    // Each face around seeds carries the label of the last of them in list order.
    for(CCIndex f : cells.faces) {
      int last = 0;
      for(CCIndex v : cs().faceVertices(f))
        if(ia[v].label > start)
          last = std::max(last, ia[v].label);
      if(last > 0) {
        EXPECT_EQ(ia[f].label, last);
      }
    }
    EXPECT_EQ(ia[*top].label, 5);
    // A second run finds the same minima and labels them anew.
    if(round == 0)
      firstSeeds = seeds;
    else
      EXPECT_EQ(seeds, firstSeeds);
  }
}

TEST_F(SeedPlane, EveryVertexOfAFlatOrLoneNeighbourhoodIsASeed)
{
  struct Case {
    const char* name;
    bool constant;
    const char* radius;
  };
  const Case cases[] = {
    {"constant signal", true, "2.5"},
    {"radius shorter than every edge", false, "0.5"},
    {"radius 0", false, "0"},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if(k.constant)
      setValues([](std::size_t) { return 3.0; });
    const int c = mesh->labelCounter;
    ASSERT_TRUE(seed(k.radius));
    int next = c + 2;
    for(CCIndex v : cs().cellsOfDimension(0))
      ASSERT_EQ(mesh->indexAttr()[v].label, next++);
    EXPECT_EQ(mesh->labelCounter, c + 1 + int(cells.vertices.size()));
  }
}

TEST_F(SeedPlane, OnlySelectedVerticesBecomeSeedsAndTheOthersCount)
{
  struct Case {
    const char* name;
    unsigned wellI, wellJ;  // the vertex the signal falls toward
    bool select;            // the vertices with x < 6
    int seeds;
  };
  const Case cases[] = {
    {"no selection", 8, 5, false, 1},
    {"well unselected", 8, 5, true, 0},
    {"well selected", 2, 5, true, 1},
  };
  auto& ia = mesh->indexAttr();
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const P3 well(k.wellI, k.wellJ, 0);
    for(std::size_t i = 0; i < cells.vertices.size(); ++i) {
      CCIndexData& e = ia[cells.vertices[i]];
      e.label = 0;
      e.selected = k.select && e.pos[0] < 6.0;
      (*signal)[cells.vertices[i]] = norm(e.pos - well);
    }
    ASSERT_TRUE(seed("3.0"));
    std::vector<CCIndex> seeds;
    for(CCIndex v : cells.vertices)
      if(ia[v].label > 0)
        seeds.push_back(v);
    ASSERT_EQ(int(seeds.size()), k.seeds);
    if(k.seeds == 1) {
      EXPECT_EQ(seeds[0], cells.vertices[13 * k.wellJ + k.wellI]);
    }
  }
}

TEST_F(SeedPlane, CancelChangesNoLabel)
{
  mesh->indexAttr()[cells.vertices[3]].label = 7;
  mesh->labelCounter = 12;
  const std::vector<int> before = labels();
  test::CancelAt cancel(1);
  EXPECT_THROW(seed("1.5"), UserCancelException);
  EXPECT_EQ(labels(), before);
  EXPECT_EQ(mesh->labelCounter, 12);
}

// A run that finds no seed takes no label: next to the largest label it still changes nothing.
TEST_F(SeedPlane, NoSeedTakesNoLabel)
{
  auto& ia = mesh->indexAttr();
  for(CCIndex v : cells.vertices) {
    CCIndexData& e = ia[v];
    e.selected = e.pos[0] < 6.0;
    (*signal)[v] = norm(e.pos - P3(8, 5, 0));
  }
  mesh->labelCounter = std::numeric_limits<int>::max();
  const std::vector<int> before = labels();
  ASSERT_TRUE(seed("3.0"));
  EXPECT_EQ(labels(), before);
  EXPECT_EQ(mesh->labelCounter, std::numeric_limits<int>::max());
}

// The correspondence check: neighbour lists of labelled cells compared between two meshes.

#include "LineageTestUtil.h"

#include "PythonOracle.h"

#include "MeshProcessPDG.hpp"

#include "algo/PolygonizeTriangles.h"
#include "cc/CCStructure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

using namespace vlt;
using namespace lineagetest;

// Tests the neighbour check at three depths: the comparison of two label lists by checkCorr, the
// whole process on two meshes that differ by one swapped pair of labels, and the neighbour lists
// themselves. The last two share the Swapped fixture, in which mesh holds the earlier surface and
// other the later one. For the lists, triangles are first merged into one polygon per cell, and
// the result is then held against a graph that a Python script builds from the same triangles.
TEST(CheckCorr, ComparesCyclicListsWithWildcards)
{
  using L = std::vector<int>;
  // A 0 stands for a run of unknown labels: {1, 0, 4} matches {1, 2, 3, 4} with the 0 covering 2
  // and 3. Lists are cyclic, so the starting point is free, but the direction is not. Argument
  // order counts: {0, 1} against {4, 5, 6} matches, while the reverse does not.
  const struct {
    L list1, list2;
    bool match;
  } rows[] = {
    {{1, 2, 3}, {1, 2, 3}, true},       {{1, 2, 3}, {2, 3, 1}, true},       {{1, 2, 3}, {3, 2, 1}, false},
    {{1, 2, 3}, {1, 2}, false},         {{1, 3}, {1, 2, 3}, false},         {{1, 2, 3}, {1, 0, 3}, true},
    {{1, 2, 3, 4}, {1, 0, 4}, true},    {{1, 0, 4}, {1, 2, 3, 4}, true},    {{1, 2, 3, 4, 5}, {1, 0, 3, 0, 5}, true},
    {{1, 2, 3, 1}, {1, 2, 3}, true},    {{5}, {3, 5, 7}, false},            {{0}, {1, 2}, true},
    {{1, 2}, {0}, true},                {{4, 5, 6}, {0, 1}, false},         {{0, 1}, {4, 5, 6}, true},
    {{}, {}, true},                     {{}, {1, 2}, false},                {{1, 2}, {}, false},
  };
  for(const auto& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.list1) + " / " + ::testing::PrintToString(r.list2));
    EXPECT_EQ(checkCorr(r.list1, r.list2), r.match);
  }
}

namespace {

// 6 x 6 cells of 2 x 2 squares, cell (i, j) labelled 1 + i + 6 j; in the later mesh cells (2, 2)
// and (3, 2) trade labels (15 and 16), and the earlier one has an island of label 50 besides.
class Swapped : public TwoMeshes {
protected:
  void SetUp() override
  {
    TwoMeshes::SetUp();
    // A point at (4.5, 4.5) is in column 2 and row 2 and gets 1 + 2 + 12 = 15. The island is
    // shifted by 20, past the limit of 15 that tells it from the grid.
    const auto label = [](const P3& c) { return c[0] > 15 ? 50 : 1 + int(c[0] / 2) + 6 * int(c[1] / 2); };
    earlier = labelledSurface(*mesh, "Earlier", merged(test::plane(12, 12, 1.0, 0.0), test::plane(2, 2, 1.0, 0.0, 20.0)),
                              label);
    later = labelledGrid(*other, "Later", 12, 12, 1.0, [&](const P3& c) {
      const int l = label(c);
      return l == 15 ? 16 : l == 16 ? 15 : l;
    });
    mesh->setLabeling("Labels");
    other->setLabeling("Labels");
  }
  Cells earlier, later;
  // The swapped cells and their neighbours.
  const std::set<int> involved = {9, 10, 14, 15, 16, 17, 21, 22};
};

} // namespace

TEST_F(Swapped, HeatIsOneExactlyOnTheCellsInvolvedAndTheirVerticesAreSelected)
{
  CheckCorrespondence p(setup);
  p.setParm("Select Bad Cells", "Yes");
  ASSERT_EQ(thrownText([&] { p.run(); }), "");
  for(Mesh* m : {mesh, other}) {
    const bool first = m == mesh;
    SCOPED_TRACE(first ? "earlier" : "later");
    const AttrMap<int, double>& heat = m->heatAttr<double>("Correspondence", "Labels");
    EXPECT_EQ(heat.size(), first ? 37u : 36u);
    for(int label = 1; label <= 36; ++label)
      EXPECT_EQ(heat[label], involved.count(label) ? 1.0 : 0.0) << "label " << label;
    if(first) {
      // Label 50 has no neighbours and is absent from the later mesh; 0.1 keeps it apart from both
      // the matching and the mismatched cells.
      EXPECT_EQ(heat[50], 0.1);
    }
    EXPECT_EQ(m->heatBounds("Correspondence", "Labels"), (Vector<2, double>(0, 1)));
    EXPECT_EQ(m->heat(), "Correspondence");

    const Cells& cells = first ? earlier : later;
    const CCStructure& cs = m->ccStructure(first ? "Earlier" : "Later");
    std::set<CCIndex> expected, selected;
    // Vertices on the rim are shared with cells outside the involved set and are expected all the
    // same.
    for(CCIndex f : cells.faces)
      if(involved.count(m->indexAttr()[f].label))
        for(CCIndex v : cs.faceVertices(f))
          expected.insert(v);
    for(CCIndex v : cells.vertices)
      if(m->indexAttr()[v].selected)
        selected.insert(v);
    EXPECT_EQ(selected, expected);
  }
}

TEST_F(Swapped, NeighbourListsMatchTheAdjacencyGraphOfTheFaces)
{
  CheckCorrespondence p(setup);
  CCStructure poly[2];
  JunctionPositions positions[2];
  NeighborLabels neighbors[2];
  Mesh* meshes[2] = {mesh, other};
  const char* names[2] = {"Earlier", "Later"};
  for(int s = 0; s < 2; ++s) {
    const CCStructure& cs = meshes[s]->ccStructure(names[s]);
    ASSERT_TRUE(polygonizeTriangles(cs, poly[s], meshes[s]->indexAttr(), cs.cellsOfDimension(2)));
  }
  // One polygon per cell, each with a junction position per neighbour.
  EXPECT_EQ(poly[0].cellCount(2), 37u);
  std::set<int> bad;
  EXPECT_FALSE(p.run(poly[0], mesh->indexAttr(), nullptr, positions[0], neighbors[0], poly[1], other->indexAttr(),
                     nullptr, positions[1], neighbors[1], &bad));
  EXPECT_EQ(bad, involved);
  EXPECT_TRUE(neighbors[0][50].empty());
  // Cell 22 is in column 3, row 3. The list runs round it in order: 16 in the row before, 23 next
  // to it, 28 in the row after, 21 on the other side.
  EXPECT_EQ(neighbors[0][22], std::vector<int>({16, 23, 28, 21}));

  for(int s = 0; s < 2; ++s) {
    SCOPED_TRACE(names[s]);
    QJsonArray faces;
    const CCStructure& cs = meshes[s]->ccStructure(names[s]);
    for(CCIndex f : cs.cellsOfDimension(2)) {
      QJsonArray cycle;
      for(CCIndex v : cs.faceVertices(f))
        cycle.append(double(v.value));
      faces.append(QJsonArray{meshes[s]->indexAttr()[f].label, cycle});
    }
    const test::OracleResult r = test::runPython("tests/base/lineage/lineage_oracle.py", {"graph"},
                                                 QJsonDocument(QJsonObject{{"faces", faces}}).toJson());
    VLT_PYTHON_OR_SKIP(r);
    const QJsonObject graph = r.json();
    std::size_t withNeighbours = 0;
    for(const auto& entry : neighbors[s]) {
      EXPECT_EQ(positions[s][entry.first].size(), entry.second.size());
      std::set<int> mine;
      for(int l : entry.second)
        if(l != 0)
          mine.insert(l);
      if(mine.empty())
        continue;
      ++withNeighbours;
      std::set<int> theirs;
      for(const QJsonValue& v : graph.value(QString::number(entry.first)).toArray())
        theirs.insert(v.toInt());
      EXPECT_EQ(mine, theirs) << "label " << entry.first;
    }
    // The loop starts from the lists, so this count catches labels that only the graph has.
    EXPECT_EQ(withNeighbours, std::size_t(graph.size()));
  }
}

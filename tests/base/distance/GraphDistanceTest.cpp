// Shortest paths along the edges: the layer's search against scipy, and the process with its two
// kinds of sources.

#include "DistanceTestUtil.h"

#include "MeshProcessDistance.hpp"
#include "MeshProcessDistanceDiffusion.hpp"

#include "algo/Dijkstra.h"
#include "base/Units.h"

#include <limits>
#include <string>
#include <utility>

using namespace vlt;
using namespace vlt::test;

namespace {

// The value dijkstra gives a vertex that no source reaches. The process does not pass it on: there
// such a vertex has no entry at all.
constexpr double Unreached = std::numeric_limits<double>::max();

// Two surfaces side by side in one complex, with no edge between them.
Surface joined(const Surface& a, const Surface& b)
{
  // The first surface keeps its point numbers and the second follows after them. With 121 points
  // in a, point 0 of b becomes 121, and its triangles are shifted to match.
  Surface s = a;
  const unsigned offset = unsigned(a.points.size());
  s.points.insert(s.points.end(), b.points.begin(), b.points.end());
  // Taken by value, so the shift does not touch the triangles of b.
  for(auto t : b.triangles) {
    for(unsigned& i : t)
      i += offset;
    s.triangles.push_back(t);
  }
  return s;
}

// The edges of the complex as [a, b, length] by point number, for the oracle.
QJsonArray edgeList(SurfaceWorld& w)
{
  // The oracle knows points by number and the complex by cell index; this map turns one into the
  // other, so that its answer can be read by position.
  const std::map<CCIndex, int> number = w.pointNumbers();
  QJsonArray edges;
  for(const CCIndex& e : w.cs().cellsOfDimension(1)) {
    const auto ab = w.cs().edgeBounds(e);
    edges.append(QJsonArray{number.at(ab.first), number.at(ab.second),
                            norm(w.mesh.indexAttr()[ab.first].pos - w.mesh.indexAttr()[ab.second].pos)});
  }
  return edges;
}

} // namespace

TEST(Dijkstra, EqualsScipyWithEdgeLengthsAndWithStartWeights)
{
  // The sheet has 11 x 11 = 121 points and the separate plane 9 more. Both sources lie on the
  // sheet, so points 121 to 129 are never reached.
  SurfaceWorld w(joined(jitteredSheet(10), plane(2, 2, 1.0, 0.0, 20, 0)));
  const std::vector<int> sources = {5, 60};
  struct Case {
    const char* name;
    std::vector<double> weights;
  };
  const Case cases[] = {{"from 0", {}}, {"from their weights", {0.5, 2.0}}};
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject in{{"n", int(w.cells.vertices.size())}, {"edges", edgeList(w)}};
    QJsonArray src, weights;
    std::vector<CCIndex> cells;
    for(int s : sources) {
      src.append(s);
      cells.push_back(w.cells.vertices[std::size_t(s)]);
    }
    for(double x : c.weights)
      weights.append(x);
    in["sources"] = src;
    // The key is left out when there are no weights, which matches the empty list given to
    // dijkstra: both then start from 0.
    if(!c.weights.empty())
      in["weights"] = weights;
    const OracleResult r = distanceOracle("dijkstra", in);
    VLT_PYTHON_OR_SKIP(r);
    const QJsonArray expected = r.json()["d"].toArray();

    const AttrMap<CCIndex, double> d = dijkstra(w.cs(), w.mesh.indexAttr(), cells, c.weights);
    // Every vertex has an entry, reached or not.
    ASSERT_EQ(d.size(), w.cells.vertices.size());
    for(std::size_t i = 0; i < w.cells.vertices.size(); ++i) {
      // The oracle writes null for a point without a path, which corresponds to Unreached here.
      if(expected[int(i)].isNull())
        EXPECT_EQ(d[w.cells.vertices[i]], Unreached) << i;
      else
        EXPECT_NEAR(d[w.cells.vertices[i]], expected[int(i)].toDouble(), 1e-12) << i;
    }
  }
  // A vertex listed twice starts at its smaller weight; one of another complex is passed over.
  const AttrMap<CCIndex, double> twice =
      dijkstra(w.cs(), w.mesh.indexAttr(), {w.cells.vertices[0], w.cells.vertices[0], CCIndexFactory.getIndex()}, {3, 1, 0});
  EXPECT_EQ(twice[w.cells.vertices[0]], 1.0);
  EXPECT_EQ(twice[w.cells.vertices.back()], Unreached);
}

TEST(GraphDistance, SelectedSourcesFillTheSignalWhereTheyReach)
{
  SurfaceWorld w(joined(plane(3, 3, 1.0, 0.0), plane(1, 1, 1.0, 0.0, 10, 0)));
  w.select({0});
  AttrMap<CCIndex, double>& earlier = w.mesh.signalAttr<double>("Distance");
  // Old values on the separate square, which the selected vertex cannot reach. They show whether
  // the process empties the signal before filling it.
  earlier[w.cells.faces.back()] = 42;
  earlier[w.cells.vertices.back()] = 42;

  Process* p = w.setup.getProcess("Mesh/Distance/Graph Distance");
  ASSERT_NE(p, nullptr);
  p->setParms(p->parmDefaults());
  // An empty signal name falls back to "Distance", and an empty source complex name means the
  // selected vertices.
  p->setParm("Signal", "");
  p->setParm("CC SourceSink", "");
  ASSERT_TRUE(p->run());

  const AttrMap<CCIndex, double>& d = w.mesh.signalAttr<double>("Distance");
  EXPECT_EQ(d[w.cells.vertices[0]], 0.0);
  // Vertex 15 is the corner opposite vertex 0 on the 4 x 4 points, three diagonals away; vertex 3
  // is three sides of length 1 along the first row.
  EXPECT_DOUBLE_EQ(d[w.cells.vertices[15]], 3 * std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(d[w.cells.vertices[3]], 3.0);
  for(std::size_t i = 16; i < 20; ++i)
    EXPECT_EQ(d.count(w.cells.vertices[i]), 0u) << "unreached vertex " << i;
  EXPECT_EQ(d[w.cells.faces.back()], 0.0) << "the earlier face value is gone; an unreached face reads the default";
  const std::vector<CCIndex> corners = w.cs().faceVertices(w.cells.faces[0]);
  // A reached face takes the mean of its three corners.
  EXPECT_DOUBLE_EQ(d[w.cells.faces[0]], (d[corners[0]] + d[corners[1]] + d[corners[2]]) / 3);
  EXPECT_EQ(w.mesh.signal(), "Distance");
  EXPECT_EQ(w.mesh.signalUnit("Distance"), UM);
  // The upper bound is the largest distance reached; the unreached square does not count towards
  // it.
  EXPECT_EQ(w.mesh.signalBounds("Distance")[1], 3 * std::sqrt(2.0));
}

TEST(GraphDistance, SourceComplexStartsAtTheRecordedAmounts)
{
  SurfaceWorld w(plane(4, 0 + 1, 1.0, 0.0));
  // The source complex holds vertices 0 (amount 2) and 4 (no record: amount 0).
  CCStructure& sources = w.mesh.ccStructure("SourceSink");
  // The source complex uses the same cell indices as the mesh, which is how its points are found
  // again among the mesh's vertices.
  ASSERT_TRUE(sources.addCell(w.cells.vertices[0], ccf::OrientedSet()));
  ASSERT_TRUE(sources.addCell(w.cells.vertices[4], ccf::OrientedSet()));
  auto& records = w.mesh.attributes.attrMap<CCIndex, SourceSinkData>("SourceSink Data");
  records[w.cells.vertices[0]].amount = 2;

  Process* p = w.setup.getProcess("Mesh/Distance/Graph Distance");
  p->setParms(p->parmDefaults());
  ASSERT_TRUE(p->run());
  const AttrMap<CCIndex, double>& d = w.mesh.signalAttr<double>("Distance");
  // Each vertex takes the cheaper way: vertex 1 costs 2 + 1 = 3 from vertex 0 and 0 + 3 = 3 from
  // vertex 4, while vertex 2 costs 4 from the one and 2 from the other.
  EXPECT_EQ(valuesOf(d, {w.cells.vertices.begin(), w.cells.vertices.begin() + 5}),
            (std::vector<double>{2, 3, 2, 1, 0}));
}

TEST(GraphDistance, WithoutSourceVerticesTheSelectionIsUsed)
{
  // The defaults name the complex "SourceSink": on a plain selection there is none, or an earlier
  // run left it empty; or no complex is named. No complex and no records are made.
  enum class Sources { DefaultNameOfNone, EmptyComplex, NoName };
  for(const auto& [sources, what] : {std::pair{Sources::DefaultNameOfNone, "defaults, no complex"},
                                     std::pair{Sources::EmptyComplex, "empty complex"},
                                     std::pair{Sources::NoName, "no name"}}) {
    SCOPED_TRACE(what);
    SurfaceWorld w(plane(4, 1, 1.0, 0.0));
    if(sources == Sources::EmptyComplex)
      w.mesh.ccStructure("SourceSink");
    w.select({2});
    // Listed before the run, because looking up a complex by name would itself make one; the
    // process must test for it without doing so.
    const QStringList complexes = w.mesh.ccNames();
    Process* p = w.setup.getProcess("Mesh/Distance/Graph Distance");
    p->setParms(p->parmDefaults());
    if(sources == Sources::NoName)
      p->setParm("CC SourceSink", "");
    // An empty text means that nothing was thrown; the result of run is checked inside the call.
    ASSERT_EQ(thrownText([&] { EXPECT_TRUE(p->run()); }), "");
    const AttrMap<CCIndex, double>& d = w.mesh.signalAttr<double>("Distance");
    EXPECT_EQ(valuesOf(d, {w.cells.vertices.begin(), w.cells.vertices.begin() + 5}),
              (std::vector<double>{2, 1, 0, 1, 2}));
    EXPECT_EQ(w.mesh.ccNames(), complexes);
    EXPECT_FALSE(w.mesh.attributes.attrList().contains("SourceSink Data"));
  }
}

TEST(GraphDistance, RefusesMissingSourcesAndUnmatchedWeights)
{
  SurfaceWorld w(plane(2, 2, 1.0, 0.0));
  const std::string path = "Mesh/Distance/Graph Distance";
  Process* p = w.setup.getProcess(QString::fromStdString(path));
  struct Case {
    const char* name;
    const char* sourceCC;
    std::string error;
  };
  // Nothing selected, with no source complex named, an empty one or none of the default name;
  // and a source complex named otherwise that does not exist, even with a vertex selected: it is
  // not made.
  w.mesh.ccStructure("Empty");
  for(const Case& c : {Case{"selection", "", "No selected vertices"},
                       Case{"empty source complex", "Empty",
                            "No selected vertices, and no source vertices in cell complex 'Empty'"},
                       Case{"default source complex", "SourceSink",
                            "No selected vertices, and no source vertices in cell complex 'SourceSink'"},
                       Case{"source complex", "Elsewhere",
                            "No cell complex of sources named: Elsewhere (an empty name takes the selected vertices)"}}) {
    SCOPED_TRACE(c.name);
    // The selection is not cleared between cases, so this one has to stay last: the others need a
    // mesh with nothing selected.
    if(c.sourceCC == std::string("Elsewhere"))
      w.select({0});
    p->setParms(p->parmDefaults());
    p->setParm("CC SourceSink", c.sourceCC);
    EXPECT_EQ(thrownText([&] { p->run(); }), path + "::run " + c.error);
    // Asked with exists, since ccStructure and signalAttr would make what they are asked for.
    EXPECT_FALSE(w.mesh.exists("SourceSink"));
    EXPECT_FALSE(w.mesh.exists("Elsewhere"));
    EXPECT_FALSE(w.mesh.signalExists("Distance"));
  }
  // A source complex with vertices and no records of that name.
  w.mesh.ccStructure("SourceSink").addCell(w.cells.vertices[0], ccf::OrientedSet());
  p->setParms(p->parmDefaults());
  p->setParm("SourceSink Attribute", "Missing");
  EXPECT_EQ(thrownText([&] { p->run(); }), path + "::run No source and sink attribute named: Missing");
  EXPECT_FALSE(w.mesh.attributes.attrList().contains("Missing"));
  AttrMap<CCIndex, double> signal;
  // One vertex and two weights do not match. The value set here shows that the refusal comes
  // before the signal is emptied or written.
  signal[w.cells.vertices[0]] = 5;
  GraphDistance g(w.setup);
  EXPECT_EQ(thrownText([&] { g.run(w.cs(), w.mesh.indexAttr(), {w.cells.vertices[0]}, {1, 2}, signal); }),
            path + "::run If weights provided there must be the same number as vertices");
  EXPECT_EQ(signal[w.cells.vertices[0]], 5);
}

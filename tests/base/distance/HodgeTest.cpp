// Hodge star values, the initial condition and the heat and Poisson solves on the cotangent
// Laplacian.

#include "DistanceTestUtil.h"
#include "ThreadCount.h"

#include "MeshProcessDistance.hpp"

#include "core/ProcessThread.h"
#include "data/CCDrawParms.h"
#include "data/CalcBounds.h"

#include <omp.h>

#include <QRegularExpression>

#include <string>
#include <utility>

using namespace vlt;
using namespace vlt::test;

namespace {

using P = Surface::Point;

// Edge weights of the Hodge signal by the point numbers of the edge's ends (lower first).
std::map<std::pair<int, int>, double> edgeWeights(SurfaceWorld& w, const AttrMap<CCIndex, double>& hodge)
{
  // Cells carry no point number of their own, so this map turns each end of an edge back into its
  // index in the surface's point list, the form in which the expected values are written.
  const std::map<CCIndex, int> number = w.pointNumbers();
  std::map<std::pair<int, int>, double> out;
  for(const CCIndex& e : w.cs().cellsOfDimension(1)) {
    const auto ab = w.cs().edgeBounds(e);
    // Sorting the two numbers makes the key independent of the edge's direction: ends 3 and 1 are
    // stored under {1, 3}. std::minmax returns references here. They stay valid because they point
    // into the map, not at temporaries.
    out[std::minmax(number.at(ab.first), number.at(ab.second))] = hodge[e];
  }
  return out;
}

Surface triangles(std::vector<P> points, std::vector<std::vector<unsigned>> tris)
{
  Surface s;
  s.points = std::move(points);
  s.triangles = std::move(tris);
  return s;
}

} // namespace

TEST(HodgeValues, AreasDualAreasAndCotangentWeightsOfSmallMeshes)
{
  const double r3 = std::sqrt(3.0);
  // Faces and vertices are listed in the order of the surface's triangles and points. The edge map
  // must name every edge of the mesh, lower point number first, because the check looks each one
  // up with at(), which throws on a missing key.
  struct Case {
    const char* name;
    Surface surface;
    std::vector<double> faces, vertices;
    std::map<std::pair<int, int>, double> edges;
    int messages;  // lines on standard error
  };
  // A face holds its area, a vertex a third of the area of each face around it, an edge half the
  // sum of the cotangents of the angles opposite it. In the square, points 0 and 3 touch both
  // triangles, 2 * 0.5 / 3 = 1/3, and the diagonal faces two right angles, so it weighs 0. In the
  // obtuse triangle the angle at (1, 0.5) has cotangent (-1 + 0.25) / 1 = -0.75, which gives edge
  // 0-1 the weight -0.375.
  const Case cases[] = {
    {"equilateral triangle of side 1",
     triangles({P(0, 0, 0), P(1, 0, 0), P(0.5, r3 / 2, 0)}, {{0, 1, 2}}),
     {0.4330127},
     {0.1443376, 0.1443376, 0.1443376},
     {{{0, 1}, 0.2886751}, {{1, 2}, 0.2886751}, {{0, 2}, 0.2886751}},
     0},
    {"unit square split along a diagonal", plane(1, 1, 1.0, 0.0), {0.5, 0.5}, {1 / 3.0, 1 / 6.0, 1 / 6.0, 1 / 3.0},
     {{{0, 1}, 0.5}, {{1, 3}, 0.5}, {{2, 3}, 0.5}, {{0, 2}, 0.5}, {{0, 3}, 0.0}},
     0},
    {"obtuse triangle: the long edge weighs less than nothing",
     triangles({P(0, 0, 0), P(2, 0, 0), P(1, 0.5, 0)}, {{0, 1, 2}}),
     {0.5},
     {1 / 6.0, 1 / 6.0, 1 / 6.0},
     {{{0, 1}, -0.375}, {{0, 2}, 1.0}, {{1, 2}, 1.0}},
     0},
    {"a face without area beside a sound one adds nothing",
     triangles({P(0, 0, 0), P(1, 0, 0), P(0.5, 1, 0), P(2, 0, 0)}, {{0, 1, 2}, {0, 3, 1}}),
     {0.5, 0.0},
     {1 / 6.0, 1 / 6.0, 1 / 6.0, 0.0},
     {{{0, 1}, 0.375}, {{1, 2}, 0.25}, {{0, 2}, 0.25}, {{0, 3}, 0.0}, {{1, 3}, 0.0}},
     1},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceWorld w(c.surface);
    AttrMap<CCIndex, double> hodge;
    StderrCapture err;
    ASSERT_TRUE(HodgeValues(w.setup).run(w.cs(), w.mesh.indexAttr(), hodge));
    // Each message ends its line, so the newlines count the messages. Only the case with the flat
    // face expects one.
    EXPECT_EQ(QString::fromStdString(err.text()).count('\n'), c.messages) << err.text();
    for(std::size_t i = 0; i < c.faces.size(); ++i)
      EXPECT_NEAR(hodge[w.cells.faces[i]], c.faces[i], 1e-7) << "face " << i;
    for(std::size_t i = 0; i < c.vertices.size(); ++i)
      EXPECT_NEAR(hodge[w.cells.vertices[i]], c.vertices[i], 1e-7) << "vertex " << i;
    // This walks the edges of the mesh, not those of the table, so an edge the table forgot cannot
    // go unnoticed. The finite check comes first because a cotangent taken in a face of area 0
    // would divide by zero.
    for(const auto& e : edgeWeights(w, hodge)) {
      ASSERT_TRUE(std::isfinite(e.second));
      EXPECT_NEAR(e.second, c.edges.at(e.first), 1e-7) << e.first.first << "-" << e.first.second;
    }
  }
}

TEST(HodgeValues, MatchNumpyCotangentLaplacianOnOneAndAllThreads)
{
  const Surface s = jitteredSheet(8);
  // The reference is computed once, before the loop, so the run on one thread and the run on all
  // threads are held to the same numbers.
  const OracleResult r = distanceOracle("cotan", surfaceJson(s));
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject expected = r.json();
  for(int threads : {1, omp_get_max_threads()}) {
    SCOPED_TRACE(threads);
    SurfaceWorld w(s);
    AttrMap<CCIndex, double> hodge;
    // An ASSERT inside the lambda leaves only the lambda, not the test. The comparisons below run
    // either way.
    withThreads(threads, [&] { ASSERT_TRUE(HodgeValues(w.setup).run(w.cs(), w.mesh.indexAttr(), hodge)); });
    for(std::size_t i = 0; i < w.cells.faces.size(); ++i)
      EXPECT_NEAR(hodge[w.cells.faces[i]], expected["face"].toArray()[int(i)].toDouble(), 1e-12);
    for(std::size_t i = 0; i < w.cells.vertices.size(); ++i)
      EXPECT_NEAR(hodge[w.cells.vertices[i]], expected["vertex"].toArray()[int(i)].toDouble(), 1e-12);
    const auto weights = edgeWeights(w, hodge);
    // Equal counts together with the lookup of each listed edge below show that both sides hold
    // the same edges. Each entry is an array of lower number, higher number and weight.
    ASSERT_EQ(weights.size(), std::size_t(expected["edges"].toArray().size()));
    for(const QJsonValue& e : expected["edges"].toArray()) {
      const QJsonArray a = e.toArray();
      EXPECT_NEAR(weights.at({a[0].toInt(), a[1].toInt()}), a[2].toDouble(), 1e-12);
    }
  }
}

TEST(HodgeValues, EdgesWithoutTwoFacesAndDefaultNamesThroughTheProcess)
{
  // A dangling edge beside a triangle: one line, weight 0; the empty name writes "Hodge Values".
  SurfaceWorld w(triangles({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, {{0, 1, 2}}));
  const CCIndex far = CCIndexFactory.getIndex(), dangling = CCIndexFactory.getIndex();
  // The new vertex goes into the complex before the edge, whose boundary refers to it. With one
  // end NEG and the other POS, the edge runs from point 1 to the new vertex.
  ASSERT_TRUE(w.cs().addCell(far, ccf::OrientedSet()));
  ccf::OrientedSet ends;
  ends.insert(ccf::OrientedObject<CCIndex>(w.cells.vertices[1], ccf::NEG));
  ends.insert(ccf::OrientedObject<CCIndex>(far, ccf::POS));
  ASSERT_TRUE(w.cs().addCell(dangling, ends));
  w.mesh.indexAttr()[far].pos = P(3, 0, 0);

  HodgeValues p(w.setup);
  p.setParm("Hodge Signal", "");
  StderrCapture err;
  ASSERT_TRUE(p.run());
  // The whole text is compared, so this also shows that the triangle's own three edges, with one
  // face each, print nothing.
  EXPECT_EQ(err.text(), "edge " + to_string(dangling) + " has 0 incident faces\n");
  const AttrMap<CCIndex, double>& hodge = w.mesh.signalAttr<double>("Hodge Values");
  EXPECT_EQ(hodge[dangling], 0.0);
  EXPECT_NEAR(hodge[w.cells.faces[0]], 0.5, 1e-12);
  EXPECT_EQ(hodge[far], 0.0);
}

// A face of two vertices has no area: Hodge Values ends false and says so, and Hodge Distance,
// which runs it, passes its reason on.
TEST(HodgeValues, AFaceOfTwoVerticesEndsTheRunWithItsReason)
{
  SurfaceWorld w(triangles({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, {{0, 1, 2}}));
  // Beside the triangle, a face bounded by two edges between the same two vertices.
  const CCIndex a = CCIndexFactory.getIndex(), b = CCIndexFactory.getIndex();
  const CCIndex there = CCIndexFactory.getIndex(), back = CCIndexFactory.getIndex(), face = CCIndexFactory.getIndex();
  ASSERT_TRUE(w.cs().addCell(a, ccf::OrientedSet()));
  ASSERT_TRUE(w.cs().addCell(b, ccf::OrientedSet()));
  // Adds an edge directed from its NEG end to its POS end. Both vertices must already be in the
  // complex.
  const auto edge = [&](CCIndex e, CCIndex from, CCIndex to) {
    ccf::OrientedSet ends;
    ends.insert(ccf::OrientedObject<CCIndex>(from, ccf::NEG));
    ends.insert(ccf::OrientedObject<CCIndex>(to, ccf::POS));
    return w.cs().addCell(e, ends);
  };
  ASSERT_TRUE(edge(there, a, b));
  ASSERT_TRUE(edge(back, b, a));
  ccf::OrientedSet sides;
  // One edge runs from a to b and the other from b to a, so taking both as POS closes the loop:
  // each vertex is entered once and left once.
  sides.insert(ccf::OrientedObject<CCIndex>(there, ccf::POS));
  sides.insert(ccf::OrientedObject<CCIndex>(back, ccf::POS));
  ASSERT_TRUE(w.cs().addCell(face, sides));
  // Checks the setup itself: without exactly two vertices here, the failures expected below would
  // have another cause.
  ASSERT_EQ(w.cs().faceVertices(face).size(), 2u);
  w.mesh.indexAttr()[a].pos = P(3, 0, 0);
  w.mesh.indexAttr()[b].pos = P(4, 0, 0);

  // The inner process puts its own path in front of its reason, and the outer one puts its path
  // and "HodgeValues failed: " in front of that, so the second expected text contains the whole
  // first one.
  const QString values = "Mesh/Distance/Hodge/Hodge Values::run A face has fewer than three vertices";
  const std::pair<const char*, QString> cases[] = {
    {"Mesh/Distance/Hodge/Hodge Values", values},
    {"Mesh/Distance/Hodge Distance", "Mesh/Distance/Hodge Distance::run HodgeValues failed: " + values},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.first);
    Process* p = w.setup.getProcess(c.first);
    ASSERT_NE(p, nullptr);
    p->setParms(p->parmDefaults());
    // Emptied before the run, so that the message compared below can only come from this run. The
    // failure is reported by a false result plus this message, not by an exception.
    p->clearErrorMessage();
    StderrCapture err;
    EXPECT_FALSE(p->run());
    EXPECT_EQ(p->errorMessage(), c.second);
  }
}

TEST(HodgeInit, OneAtTheSelectedVerticesZeroElsewhere)
{
  struct Case {
    const char* name;
    std::vector<int> selected;
    std::vector<double> expected;
  };
  const Case cases[] = {
    {"two selected", {1, 3}, {0, 1, 0, 1}},
    {"nothing selected", {}, {0, 0, 0, 0}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceWorld w(plane(1, 1, 1.0, 0.0));
    w.select(c.selected);
    // The signal is filled with 7 under the default name before the run. The expected zeros must
    // therefore be written by the process, as a vertex it skipped would still read 7. The empty
    // name set below makes it write into this same map.
    AttrMap<CCIndex, double>& earlier = w.mesh.signalAttr<double>("Hodge Init");
    for(const CCIndex& v : w.cells.vertices)
      earlier[v] = 7;
    earlier[w.cells.faces[0]] = 7;
    HodgeInit p(w.setup);
    p.setParm("Init Signal", "");
    ASSERT_TRUE(p.run());
    EXPECT_EQ(valuesOf(earlier, w.cells.vertices), c.expected);
    EXPECT_EQ(earlier[w.cells.faces[0]], 7) << "faces keep their values";
  }
  // The list form: a vertex listed twice holds 1 all the same.
  SurfaceWorld w(plane(1, 1, 1.0, 0.0));
  AttrMap<CCIndex, double> signal;
  ASSERT_TRUE(HodgeInit(w.setup).run(w.cs(), w.mesh.indexAttr(), {w.cells.vertices[2], w.cells.vertices[2]}, signal));
  EXPECT_EQ(valuesOf(signal, w.cells.vertices), (std::vector<double>{0, 0, 1, 0}));
}

TEST(HodgeSolves, ZeroInputGivesZeroWithTheSolversLines)
{
  SurfaceWorld w(plane(3, 3, 1.0, 0.0));
  // The input map is never filled: its vertices read as 0, so the solver starts with a residual of
  // 0 and stops after no iterations.
  AttrMap<CCIndex, double> hodge, zero, out;
  ASSERT_TRUE(HodgeValues(w.setup).run(w.cs(), w.mesh.indexAttr(), hodge));
  StderrCapture err;
  ASSERT_TRUE(HodgeSolveHeat(w.setup).run(w.cs(), 0.5, hodge, zero, out));
  EXPECT_EQ(err.text(), "CG iterations:0 norm:0\n0 CG iterations on heat equation.\nHeat equation solution has bounds (0,0)\n");
  EXPECT_EQ(valuesOf(out, w.cells.vertices), std::vector<double>(16, 0.0));

  // Without vertices nothing is solved.
  StackMesh empty;
  StderrCapture none;
  ASSERT_TRUE(HodgeSolvePoisson(empty.setup).run(empty.mesh.ccStructure("Empty"), hodge, zero, out));
  EXPECT_NE(none.text().find("Poisson solution has bounds (1.79769e+308,-1.79769e+308)\n"), std::string::npos)
      << none.text();
}

TEST(HodgeSolves, HeatKeepsTheWeightedSumAndPoissonSolvesAgainstScipy)
{
  // Small enough that conjugate gradients reach the Poisson solve's absolute tolerance of 1e-30.
  const Surface s = jitteredSheet(4);
  SurfaceWorld w(s);
  AttrMap<CCIndex, double> hodge, input, heat, poisson, symmetric;
  ASSERT_TRUE(HodgeValues(w.setup).run(w.cs(), w.mesh.indexAttr(), hodge));
  // An input whose weighted and plain sums are both 0, so that the Poisson systems have solutions.
  QJsonArray f;
  // Despite its name, plain collects the sum of the vertex weights, that is the total area, while
  // weighted collects the sum of weight times input.
  double weighted = 0, plain = 0;
  for(std::size_t i = 0; i < w.cells.vertices.size(); ++i) {
    input[w.cells.vertices[i]] = std::sin(0.7 * double(i)) + 0.5;
    weighted += hodge[w.cells.vertices[i]] * input[w.cells.vertices[i]];
    plain += hodge[w.cells.vertices[i]];
  }
  for(const CCIndex& v : w.cells.vertices) {
    // Subtracting the weighted mean W / A makes the weighted sum W - (W / A) * A = 0. The rows of
    // the Laplacian sum to 0, so a right side with any other sum has no solution.
    input[v] -= weighted / plain;
    f.append(input[v]);
  }
  // The plain sum 0 for the symmetric form.
  AttrMap<CCIndex, double> integrated;
  QJsonArray g;
  double sum = 0;
  for(const CCIndex& v : w.cells.vertices)
    sum += input[v];
  for(const CCIndex& v : w.cells.vertices) {
    // The symmetric form takes its right side without vertex weights, so here the ordinary mean is
    // removed instead.
    integrated[v] = input[v] - sum / double(w.cells.vertices.size());
    g.append(integrated[v]);
  }

  StderrCapture err;
  ASSERT_TRUE(HodgeSolveHeat(w.setup).run(w.cs(), 0.3, hodge, input, heat));
  // Diffusion moves heat without creating any, so the weighted sum of the result must equal that
  // of the input, which is 0. The scale for the tolerance is therefore summed from absolute
  // values, as the signed sum would give none.
  double before = 0, after = 0;
  for(const CCIndex& v : w.cells.vertices) {
    before += hodge[v] * std::abs(input[v]);
    after += hodge[v] * heat[v];
  }
  EXPECT_NEAR(after, 0.0, 1e-10 * before);

  ASSERT_TRUE(HodgeSolvePoisson(w.setup).run(w.cs(), hodge, input, poisson));
  ASSERT_TRUE(HodgeSolveSymmetricPoisson(w.setup).run(w.cs(), hodge, integrated, symmetric));
  EXPECT_TRUE(QString::fromStdString(err.text()).contains(QRegularExpression("\\d+ CG iterations on Poisson equation.\n")));
  EXPECT_TRUE(QString::fromStdString(err.text()).contains(" CG iterations on symmetric Poisson equation.\n"));
  // The flag tells which system the solution belongs to: true pairs it with f and the weighted
  // form, false with g and the symmetric one. The arrays u, f and g are all filled in vertex
  // order, so their entries match.
  for(const auto& run : {std::make_pair(&poisson, true), std::make_pair(&symmetric, false)}) {
    QJsonObject in = surfaceJson(s);
    QJsonArray u;
    for(const CCIndex& v : w.cells.vertices)
      u.append((*run.first)[v]);
    in["u"] = u;
    in["f"] = run.second ? f : g;
    in["weighted"] = run.second;
    // A squared residual of 1e-9 is a residual of about 3.2e-5, which is why the symmetric form is
    // allowed 1e-4 and the other one far less.
    const OracleResult r = distanceOracle("poisson", in);
    VLT_PYTHON_OR_SKIP(r);
    // The symmetric solve stops at |r|^2 below 1e-9.
    EXPECT_LT(r.json()["residual"].toDouble(), run.second ? 1e-10 : 1e-4) << (run.second ? "Poisson" : "symmetric Poisson");
  }
}

TEST(HodgeProcesses, RefuseBadParametersBeforeWritingAnything)
{
  SurfaceWorld w(plane(2, 2, 1.0, 0.0));
  struct Case {
    const char* path;
    std::vector<std::pair<const char*, const char*>> parms;
    const char* expected;
  };
  // An expected text starting with "::" gets the path in front, so the Hodge Init case expects
  // "Mesh/Distance/Hodge/Hodge Init::run No cell complex". The text about "abc" is compared as it
  // stands.
  const Case cases[] = {
    {"Mesh/Distance/Hodge/Solve Heat", {{"Diffusion Constant", "0"}}, "::run Diffusion constant must be > 0"},
    {"Mesh/Distance/Hodge/Solve Heat", {{"Diffusion Constant", "-1"}}, "::run Diffusion constant must be > 0"},
    {"Mesh/Distance/Hodge/Solve Heat", {{"Diffusion Constant", "abc"}}, "Parameter 'Diffusion Constant' must be a number, got 'abc'"},
    {"Mesh/Distance/Hodge/Distance Field", {{"Diffusion Scale", "0"}}, "::run Diffusion Scale must be > 0"},
    {"Mesh/Distance/Hodge Distance", {{"Diffusion Scale", "-1"}}, "::run Diffusion Scale must be >= 0"},
    {"Mesh/Distance/Hodge/Hodge Values", {{"Stack", "Nowhere"}}, "::run No stack (mesh)"},
    {"Mesh/Distance/Hodge/Hodge Init", {{"CC Name", "Nothing"}}, "::run No cell complex"},
    {"Mesh/Distance/Hodge/Solve Symmetric Poisson", {{"CC Name", "Nothing"}}, "::run No cell complex"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.parms[0].second);
    Process* p = w.setup.getProcess(c.path);
    ASSERT_NE(p, nullptr);
    // Starting from the defaults leaves the listed parameters as the only cause of the refusal.
    p->setParms(p->parmDefaults());
    for(const auto& parm : c.parms)
      p->setParm(parm.first, parm.second);
    // The list of attributes is taken before the run and compared after it, so a signal created
    // ahead of the parameter check would show up as a new name.
    const QStringList before = w.mesh.attributes.attrList();
    // A process's own messages start with its name; the parameter readers' do not.
    const std::string expected = c.expected[0] == ':' ? std::string(c.path) + c.expected : c.expected;
    EXPECT_EQ(thrownText([&] { p->run(); }), expected);
    EXPECT_EQ(w.mesh.attributes.attrList(), before);
  }
}

TEST(HodgeProcesses, TheDistanceFieldOfARunIsShownAsTheVertexSignal)
{
  // The field holds values on the vertices only: the faces show it through the vertex choice,
  // with the range of its values.
  SurfaceWorld w(jitteredSheet(4));
  w.select({0});
  // Distance Field reads the signals these two write, so they have to run first. Its default
  // initial signal has another name, which is why "Init Signal" is set below.
  for(const char* path : {"Mesh/Distance/Hodge/Hodge Values", "Mesh/Distance/Hodge/Hodge Init"}) {
    Process* p = w.setup.getProcess(path);
    p->setParms(p->parmDefaults());
    ASSERT_TRUE(p->run()) << path;
  }
  CCDrawParms& dp = w.mesh.drawParms("Mesh");
  // The faces start on a different choice, so the check at the end can only pass if the run
  // changed it.
  dp.renderChoice("Faces", "Labels");
  dp.setRenderChoice("Faces", "Labels");

  Process* field = w.setup.getProcess("Mesh/Distance/Hodge/Distance Field");
  field->setParms(field->parmDefaults());
  field->setParm("Init Signal", "Hodge Init");
  StderrCapture quiet;
  // The process runs through the thread class rather than by a direct call. Its errors are
  // therefore read from errorText() once the thread has ended, and the wait is limited to 60
  // seconds so that a hanging run fails the test.
  ProcessThread thread(field, Process::run_action);
  thread.start();
  ASSERT_TRUE(thread.wait(60000));
  ASSERT_EQ(thread.errorText(), "");

  const AttrMap<CCIndex, double>& d = w.mesh.signalAttr<double>("Distance Solution");
  // An empty signal would pass the loop below without checking anything.
  ASSERT_GT(d.size(), 0u);
  for(const auto& entry : d)
    ASSERT_EQ(w.cs().dimensionOf(entry.first), 0);
  EXPECT_EQ(w.mesh.signal(), "Distance Solution");
  EXPECT_EQ(dp.currentRenderChoice("Faces"), "Vertex Distance Solution");
  EXPECT_EQ(w.mesh.signalBounds("Distance Solution"), calcBounds(d));
}

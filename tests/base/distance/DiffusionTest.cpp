// Diffusion with sources and sinks: the two records and their payloads, the two providers, the
// mesh diffusion to its steady state, and setting and showing the sources and sinks.

#include "DistanceTestUtil.h"

#include "MeshProcessDistanceDiffusion.hpp"

#include "algo/StructureEdits.h"
#include "algo/UpdateGeometry.h"
#include "base/Information.h"
#include "data/AttributesImpl.h"
#include "data/CCDrawParms.h"
#include "data/ColorMapLookup.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>

using namespace vlt;
using namespace vlt::test;

namespace {

using V1 = Vector<1, double>;
// Refusal texts begin with this path, so the tests below build their expected messages by joining
// it with a suffix such as "::initialize No signal name".
const std::string DiffusionPath = "Mesh/Distance/Diffusion/Diffusion";

// Two vertices joined by an edge, and a third on its own, as the solver graph of the providers.
struct Pair {
  // The world comes first because ia refers into its mesh and both providers are built from its
  // setup; members are constructed in the order they are declared.
  StackMesh world;
  CCStructure cs{2};
  CCIndex a = CCIndexFactory.getIndex(), b = CCIndexFactory.getIndex(), alone = CCIndexFactory.getIndex();
  CCIndex e = CCIndexFactory.getIndex();
  AttrMap<CCIndex, CCIndexData>& ia = world.mesh.indexAttr();
  AttrMap<CCIndex, DiffusionData> diffusion;
  AttrMap<CCIndex, SourceSinkData> sources;
  MeshDiffusionDerivs diffusionDerivs{world.setup};
  MeshSourceSinkDerivs sourceDerivs{world.setup};
  Solver<V1> solver;

  // Builds the complex a - e - b with the third vertex apart, then gives both providers the same
  // index map and each its own record map. No solver is initialised here, so a test can first set
  // measures, records and parameters, or take a map away.
  Pair()
  {
    for(const CCIndex& v : {a, b, alone})
      cs.addCell(v, ccf::OrientedSet());
    ccf::OrientedSet ends;
    // The edge runs from a, its negative end, to b, its positive end. The vertices are already in
    // the complex when the edge's boundary names them.
    ends.insert(ccf::OrientedObject<CCIndex>(a, ccf::NEG));
    ends.insert(ccf::OrientedObject<CCIndex>(b, ccf::POS));
    cs.addCell(e, ends);
    diffusionDerivs.indexAttr = sourceDerivs.indexAttr = &ia;
    diffusionDerivs.cellData = &diffusion;
    sourceDerivs.cellData = &sources;
    // The solver holds the addresses of this object's own members, so a Pair has to stay where it
    // was built; a copy's solver would still point at the providers of the first one.
    solver.derivs = {&diffusionDerivs, &sourceDerivs};
  }
  // Asks one provider alone for its part of the rate at v. Each call has its own dx, so nothing
  // from another provider or an earlier call is mixed in.
  V1 derivative(SolverDerivs<V1>& p, CCIndex v)
  {
    V1 dx;
    p.calcDerivatives(solver, v, dx);
    return dx;
  }
  // With the default n this reads the diagonal entry, the change of v's rate with v's own value.
  // With a neighbour n it reads the entry for v's rate against n's value, so swapping v and n
  // gives another number when their measures differ.
  double jacobian(SolverDerivs<V1>& p, CCIndex v, CCIndex n = CCIndex())
  {
    Matrix<1, 1, double> j;
    if(n == CCIndex())
      p.calcJacobian(solver, v, j);
    else
      p.calcJacobian(solver, v, n, j);
    return j(0, 0);
  }
};

// A mesh diffusion on a 6 x 6 grid with a source of 10 at vertex 0 and a sink at vertex 48.
struct Grid : SurfaceWorld {
  // The process belongs to the setup; this pointer is only a shortcut for the tests and is never
  // deleted here.
  Process* diffusion;
  Grid() : SurfaceWorld(plane(6, 6, 1.0, 0.0))
  {
    auto& records = mesh.attributes.attrMap<CCIndex, SourceSinkData>("SourceSink Data");
    // The fields are label, fixed flag, amount, production and decay. Both records are fixed, so
    // the solver holds vertex 0 at 10 and vertex 48 at 0 and solves the other 47.
    records[cells.vertices[0]] = SourceSinkData{1, true, 10.0, 0, 0};
    records[cells.vertices[48]] = SourceSinkData{2, true, 0.0, 0, 0};
    diffusion = setup.getProcess(QString::fromStdString(DiffusionPath));
    diffusion->setParms(diffusion->parmDefaults());
  }
  // The steady state: free vertices the mean of their neighbours (all measures are 1).
  // The oracle's answer; its "c" holds the concentrations.
  OracleResult steady()
  {
    const std::map<CCIndex, int> number = pointNumbers();
    QJsonArray edges;
    for(const CCIndex& e : cs().cellsOfDimension(1)) {
      const auto ab = cs().edgeBounds(e);
      edges.append(QJsonArray{number.at(ab.first), number.at(ab.second)});
    }
    // The grid has 7 x 7 = 49 points. The two fixed pairs repeat the records made in the
    // constructor, so a change to a source there has to be made here too.
    const QJsonObject in{{"n", 49}, {"edges", edges}, {"fixed", QJsonArray{QJsonArray{0, 10.0}, QJsonArray{48, 0.0}}}};
    return distanceOracle("steady", in);
  }
};

} // namespace

// Checks the byte layout as well as the round trip, because stored data depends on it: an 8 byte
// count, then a 4 byte key and the payload for each record that differs from the default, then the
// default payload.
TEST(DiffusionRecords, DefaultsSaveAsCountAndDefaultAndRecordsRoundTrip)
{
  QByteArray bytes;
  Attributes::Attribute<CCIndex, SourceSinkData> sources("SourceSink Data");
  Attributes::Attribute<CCIndex, DiffusionData> diffusion("Diffusion Data");
  const CCIndex v(7), w(9);
  sources.attrMap()[v];
  diffusion.attrMap()[v];
  // Reading w here also makes a record for it. It equals the default, as v's does, so neither is
  // counted in the size checked below.
  EXPECT_EQ(diffusion.attrMap()[w].edgeMeasureSum, 4.0) << "a made record is (0, 4, 1)";
  ASSERT_TRUE(sources.write(bytes));
  // 8 bytes of count and 32 of default record: label 4, flag padded to 4, and three doubles of 8.
  // The diffusion record is three doubles, which gives 8 + 24 = 32 in the next check.
  EXPECT_EQ(bytes.size(), 40);
  ASSERT_TRUE(diffusion.write(bytes));
  EXPECT_EQ(bytes.size(), 32);

  sources.attrMap()[v] = SourceSinkData{-3, true, 2.5, 0.25, 0.125};
  ASSERT_TRUE(sources.write(bytes));
  // The count, one entry of 4 + 32 bytes, and the default at the end.
  ASSERT_EQ(bytes.size(), 8 + 36 + 32);
  const char* at = bytes.constData() + 8;
  quint32 key;
  qint32 label;
  double amount;
  // The fields are copied out with memcpy because the bytes at these offsets need not be aligned
  // for their types.
  std::memcpy(&key, at, 4);
  std::memcpy(&label, at + 4, 4);
  std::memcpy(&amount, at + 12, 8);
  EXPECT_EQ(key, 7u);
  EXPECT_EQ(label, -3);
  EXPECT_EQ(QByteArray(at + 8, 4), QByteArray("\x01\0\0\0", 4)) << "the flag, then three zero bytes";
  EXPECT_EQ(amount, 2.5);

  Attributes::Attribute<CCIndex, SourceSinkData> back("SourceSink Data");
  ASSERT_TRUE(back.read(bytes, false, "SourceSink Data"));
  EXPECT_EQ(back.attrMap().size(), 1u);
  EXPECT_TRUE(back.attrMap()[v] == sources.attrMap()[v]);

  diffusion.attrMap()[w].concentration[0] = 3;
  // Changing the default after records exist turns v, until now left out as equal to it, into a
  // record that has to be written. If the writer still skipped it, v would read back with a
  // vertexMeasure of 2 instead of 1.
  diffusion.attrMap().defaultVal().vertexMeasure = 2;
  ASSERT_TRUE(diffusion.write(bytes));
  Attributes::Attribute<CCIndex, DiffusionData> again("Diffusion Data");
  ASSERT_TRUE(again.read(bytes, false, "Diffusion Data"));
  EXPECT_EQ(again.attrMap().defaultVal().vertexMeasure, 2.0);
  EXPECT_EQ(again.attrMap()[w].concentration[0], 3.0);
  EXPECT_EQ(again.attrMap()[v].vertexMeasure, 1.0) << "now differs from the default";

  // A short payload, and a cell beyond 32 bits, fail as other attributes do.
  StderrCapture quiet;
  EXPECT_FALSE(again.read(bytes.left(bytes.size() - 1), false, "Diffusion Data"));
  // This index needs 33 bits and the key has only 32. A shortened key would come out as 0 and name
  // another cell, so the write has to fail.
  sources.attrMap()[CCIndex(0x100000000ULL)] = SourceSinkData{1, true, 1, 0, 0};
  EXPECT_FALSE(sources.write(bytes));
}

// Works the rates out by hand on three vertices. Diffusion gives the sum over the edges of edge
// measure times the difference of concentrations, divided by the vertex measure; the sources give
// production less decay times concentration.
TEST(DiffusionProviders, DerivativesAndJacobiansOfTheFixtures)
{
  Pair p;
  p.ia[p.a].measure = 1;
  p.ia[p.b].measure = 4;
  p.ia[p.e].measure = 2;
  // This is the starting value: initSolver takes the concentrations from these records, so it has
  // to be set before that call.
  p.diffusion[p.a].concentration[0] = 10;
  p.sources[p.b] = SourceSinkData{0, false, 0, 2.0, 0.5};
  // The provider's parameters are added to the values of a record. At b that makes a production of
  // 1 + 2 = 3 and a decay of 0.5 + 0.5 = 1.
  p.sourceDerivs.setParm("Production", "1");
  p.sourceDerivs.setParm("Decay", "0.5");
  p.solver.initSolver(&p.cs);

  // At a: 2 * (0 - 10) / 1 = -20. At b the same flow is spread over a measure of 4: 2 * (10 - 0) /
  // 4 = 5. The Jacobian entries follow as -2 / 1 and 2 / 4.
  EXPECT_EQ(p.derivative(p.diffusionDerivs, p.a)[0], -20.0);
  EXPECT_EQ(p.derivative(p.diffusionDerivs, p.b)[0], 5.0);
  EXPECT_EQ(p.jacobian(p.diffusionDerivs, p.a), -2.0);
  EXPECT_EQ(p.jacobian(p.diffusionDerivs, p.b, p.a), 0.5);
  // Alone: measure 0 became 1, no neighbours.
  EXPECT_EQ(p.ia[p.alone].measure, 1.0);
  EXPECT_EQ(p.diffusion[p.alone].vertexMeasure, 1.0);
  // The sum is counted anew by initSolver, so the 4 of a newly made record does not stay on a
  // vertex without edges.
  EXPECT_EQ(p.diffusion[p.alone].edgeMeasureSum, 0.0);
  EXPECT_EQ(p.derivative(p.diffusionDerivs, p.alone)[0], 0.0);
  EXPECT_EQ(p.jacobian(p.diffusionDerivs, p.alone), 0.0);

  // Written straight into the solver's state, with no new initSolver, which would load the value
  // from the records again. The rate is then 3 - 1 * 4 = -1, and its derivative is minus the total
  // decay.
  p.solver.vertexAttr[p.b].x[0] = 4;
  EXPECT_EQ(p.derivative(p.sourceDerivs, p.b)[0], -1.0);
  EXPECT_EQ(p.jacobian(p.sourceDerivs, p.b), -1.0);
  // Without a record: nothing, and no record is made.
  EXPECT_EQ(p.derivative(p.sourceDerivs, p.a)[0], 0.0);
  EXPECT_EQ(p.jacobian(p.sourceDerivs, p.a), 0.0);
  EXPECT_EQ(p.sources.count(p.a), 0u);

  // A fixed record holds its vertex: Dirichlet flag from its label (1 for one of 0 or less).
  p.sources[p.a] = SourceSinkData{-3, true, 6.0, 0, 0};
  p.sources[p.alone] = SourceSinkData{5, true, 1.0, 0, 0};
  // Fixed values and Dirichlet flags are set up by initSolver, so records added after the first
  // call need a second one. The amount 6 then replaces the concentration of 10 that a started
  // with.
  p.solver.initSolver(&p.cs);
  EXPECT_EQ(p.solver.vertexAttr[p.a].dirichlet[0], 1);
  EXPECT_EQ(p.solver.vertexAttr[p.a].x[0], 6.0);
  EXPECT_EQ(p.solver.vertexAttr[p.alone].dirichlet[0], 5);
  EXPECT_EQ(p.solver.vertexAttr[p.b].dirichlet[0], 0);
  // Vertex a has a record now, but being fixed it takes no part in production or decay. Otherwise
  // the parameters alone would give 1 - 0.5 * 6 = -2.
  EXPECT_EQ(p.derivative(p.sourceDerivs, p.a)[0], 0.0);
}

// Each case takes one map away and calls the entry point that needs it. The whole text is
// compared, including the difference between "Source Sink" for the derivatives and "Source sink"
// for the Jacobian.
TEST(DiffusionProviders, MissingMapsAreRefusedWithTheirTexts)
{
  const std::string ss = "Mesh/Distance/Diffusion/Derivs/SourceSink Derivs";
  struct Case {
    const char* name;
    std::function<void(Pair&)> call;
    std::string expected;
  };
  const Case cases[] = {
    {"diffusion without index",
     [](Pair& p) {
       p.diffusionDerivs.indexAttr = nullptr;
       p.derivative(p.diffusionDerivs, p.a);
     },
     "Diffusion::initialize Index data attribute map empty"},
    {"diffusion diagonal without records",
     [](Pair& p) {
       p.diffusionDerivs.cellData = nullptr;
       p.jacobian(p.diffusionDerivs, p.a);
     },
     "Diffusion::initialize Diffusion data attribute map empty"},
    {"source/sink without index",
     [](Pair& p) {
       p.sourceDerivs.indexAttr = nullptr;
       // This call initialises both providers. The diffusion provider still has its index map, so
       // the message has to come from the source and sink provider.
       p.solver.initSolver(&p.cs);
     },
     ss + "::initialize Index data attribute map empty"},
    {"source/sink without records",
     [](Pair& p) {
       p.sourceDerivs.cellData = nullptr;
       p.derivative(p.sourceDerivs, p.a);
     },
     ss + "::initialize Source Sink attribute map empty"},
    {"source/sink diagonal without records",
     [](Pair& p) {
       p.sourceDerivs.cellData = nullptr;
       p.jacobian(p.sourceDerivs, p.a);
     },
     ss + "::initialize Source sink attribute map empty"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, since the call leaves a null pointer behind in the provider.
    Pair p;
    EXPECT_EQ(thrownText([&] { c.call(p); }), c.expected);
  }
}

// Runs the whole process with an implicit and an explicit method and compares both with the same
// independent answer, then passes the records on to the display and the graph distance to see that
// the run left them as they were.
TEST(MeshDiffusion, ConvergesToTheSteadyStateWithNewtonAndWithEuler)
{
  struct Case {
    const char* method;
    std::vector<std::pair<const char*, const char*>> parms;
  };
  const Case cases[] = {
    {"Newton", {{"Converge Threshold", "1e-8"}}},
    {"Euler", {{"Method", "Euler"}, {"Dt", "0.1"}, {"Max Steps", "100"}, {"Converge Threshold", "1e-6"}}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Grid g;
    const OracleResult r = g.steady();
    VLT_PYTHON_OR_SKIP(r);
    std::vector<double> expected;
    for(const QJsonValue& x : r.json()["c"].toArray())
      expected.push_back(x.toDouble());
    ASSERT_EQ(expected.size(), g.cells.vertices.size());
    for(const auto& parm : c.parms)
      g.diffusion->setParm(parm.first, parm.second);
    g.diffusion->setParm("Print Stats", "No");
    StderrCapture quiet;
    ASSERT_TRUE(g.diffusion->initialize(nullptr));
    ASSERT_TRUE(g.diffusion->run());
    const std::vector<double> c1 = valuesOf(g.mesh.signalAttr<double>("Diffusion"), g.cells.vertices);
    // One tolerance serves both methods. It is far wider than the thresholds, which stop the
    // solver on its own norm and do not bound the distance to the exact answer.
    for(std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(c1[i], expected[i], 1e-3) << i;

    // Only the two fixed records are left: the Jacobian made none. So the display shows two
    // points and the graph distance from them is not zero everywhere.
    auto& records = g.mesh.attributes.attrMap<CCIndex, SourceSinkData>("SourceSink Data");
    EXPECT_EQ(records.size(), 2u);
    // The display has to run before the graph distance, because it fills the complex "SourceSink"
    // from which that process takes its starting vertices by default.
    ASSERT_TRUE(g.setup.getProcess("Mesh/Distance/Vis SourceSink")->run());
    EXPECT_EQ(g.mesh.ccStructure("SourceSink").cellsOfDimension(0).size(), 2u);
    Process* distance = g.setup.getProcess("Mesh/Distance/Graph Distance");
    distance->setParms(distance->parmDefaults());
    ASSERT_TRUE(distance->run());
    // Vertex 24 is the centre of the 7 x 7 points, three diagonals from either corner. The search
    // starts at the recorded amounts, so the way from vertex 48 costs 0 + 4.24 and the one from
    // vertex 0 costs 10 + 4.24; the smaller wins.
    EXPECT_DOUBLE_EQ(g.mesh.signalAttr<double>("Distance")[g.cells.vertices[24]], 3 * std::sqrt(2.0));
  }
}

TEST(MeshDiffusion, FirstStepShowsTheNewSignalAndLaterStepsLeaveTheDisplay)
{
  Grid g;
  g.diffusion->setParm("Print Stats", "No");
  StderrCapture err;
  ASSERT_TRUE(g.diffusion->initialize(nullptr));
  g.diffusion->step();
  // This line is printed even with "Print Stats" set to "No", which is why stderr is captured and
  // searched.
  EXPECT_NE(err.text().find("Max concentration: 10\n"), std::string::npos);
  EXPECT_EQ(g.mesh.signal(), "Diffusion");
  EXPECT_EQ(g.mesh.signalBounds("Diffusion"), (Vector<2, double>(0, 10)));
  ColorMap jet;
  setColors(jet, "Jet", 0);
  EXPECT_TRUE(g.mesh.signalColorMap("Diffusion").colors == jet.colors);
  EXPECT_EQ(g.mesh.drawParms("Mesh").currentRenderChoice("Faces"), "Diffusion");
  EXPECT_EQ(g.mesh.signalAttr<double>("Diffusion")[g.cells.vertices[48]], 0.0) << "the sink";

  // Stands for a range chosen by the user during a run. It differs from the data's 0 to 10, so a
  // second step that fitted the bounds again would be noticed.
  g.mesh.setSignalBounds(Vector<2, double>(5, 6), "Diffusion");
  g.diffusion->step();
  EXPECT_EQ(g.mesh.signalBounds("Diffusion"), (Vector<2, double>(5, 6)));
  EXPECT_EQ(g.mesh.signalAttr<double>("Diffusion")[g.cells.vertices[0]], 10.0) << "the source";
}

TEST(MeshDiffusion, EachLaunchFitsTheColourBarToItsResult)
{
  // A first launch before the sources are set leaves 0 everywhere; the next, with them, reaches
  // the source's 10, and the bar shows the range of the new values.
  Grid g;
  g.diffusion->setParm("Print Stats", "No");
  auto& records = g.mesh.attributes.attrMap<CCIndex, SourceSinkData>("SourceSink Data");
  // The records are copied first, because the reference below sees the same map that is about to
  // be emptied.
  const std::map<CCIndex, SourceSinkData> sources(records.begin(), records.end());
  records.clear();
  // A launch is initialize followed by one step. The capture lives inside the lambda, so each call
  // returns only its own output and the second search cannot find the text of the first.
  const auto launch = [&] {
    StderrCapture err;
    EXPECT_TRUE(g.diffusion->initialize(nullptr));
    g.diffusion->step();
    return err.text();
  };
  EXPECT_NE(launch().find("Max concentration: 0\n"), std::string::npos);
  EXPECT_EQ(g.mesh.signalBounds("Diffusion"), (Vector<2, double>(0, 0)));

  for(const auto& entry : sources)
    records[entry.first] = entry.second;
  EXPECT_NE(launch().find("Max concentration: 10\n"), std::string::npos);
  EXPECT_EQ(g.mesh.signalBounds("Diffusion"), (Vector<2, double>(0, 10)));
  // The range is held in two places, the signal's bounds and the first channel of its colour map,
  // and both have to follow the new values.
  EXPECT_EQ(g.mesh.signalColorMap("Diffusion").channels.front().bounds, (Vector<2, double>(0, 10)));
}

TEST(MeshDiffusion, AStepAfterADivisionIsThatOfASolverStartedOnTheDividedMesh)
{
  // A 4 x 4 grid with uneven concentrations, a fixed source and a decaying vertex. Mid-run a
  // triangle is halved; its new vertex takes a decaying record, as a tissue model gives its
  // daughters, and the running solver starts again on the divided mesh.
  SurfaceWorld w(plane(4, 4, 1.0, 0.0));
  CCStructure& cs = w.cs();
  AttrMap<CCIndex, CCIndexData>& ia = w.mesh.indexAttr();
  // Sets the measures from the positions, so here they are uneven, unlike the grid above. The
  // solver uses them, so this has to come before initSolver, and again after the division.
  ASSERT_TRUE(updateGeometry(cs, ia));
  AttrMap<CCIndex, DiffusionData> diffusion;
  AttrMap<CCIndex, SourceSinkData> sources;
  // The points lie in rows of 5, so i % 5 is the column and the values rise from 0 to 2.8 across
  // the sheet; vertex 7, in column 2, starts at 1.4.
  for(std::size_t i = 0; i < w.cells.vertices.size(); ++i)
    diffusion[w.cells.vertices[i]].concentration[0] = double(i % 5) * 0.7;
  sources[w.cells.vertices[0]] = SourceSinkData{1, true, 3.0, 0, 0};
  sources[w.cells.vertices[12]] = SourceSinkData{2, false, 0, 0.5, 0.25};
  // A solver with its own providers on maps that belong to the test. Two Runs therefore share
  // concentrations and records and differ only in what the solver itself has kept from earlier
  // steps.
  struct Run {
    MeshDiffusionDerivs diffusionDerivs;
    MeshSourceSinkDerivs sourceDerivs;
    Solver<V1> solver;
    Run(SurfaceWorld& w, AttrMap<CCIndex, DiffusionData>& d, AttrMap<CCIndex, SourceSinkData>& s)
      : diffusionDerivs(w.setup), sourceDerivs(w.setup)
    {
      diffusionDerivs.indexAttr = sourceDerivs.indexAttr = &w.mesh.indexAttr();
      diffusionDerivs.cellData = &d;
      sourceDerivs.cellData = &s;
      diffusionDerivs.setParm("Diffusion", "0.3");
      solver.derivs = {&diffusionDerivs, &sourceDerivs};
      // A Step of 0.2 spans four Dt of 0.05, so one solve covers several Euler steps and an error
      // left over from the old mesh has time to spread.
      for(const auto& p : {std::make_pair("Method", "Euler"), std::make_pair("Dt", "0.05"),
                           std::make_pair("Step", "0.2"), std::make_pair("Print Stats", "No")})
        solver.setParm(p.first, p.second);
    }
  };
  // Takes a copy of the values over the vertices the complex has at the time of the call, which
  // includes those made by the division. A vertex without a record gets one here, starting at 0.
  auto concentrations = [&] {
    std::map<CCIndex, double> out;
    for(CCIndex v : cs.cellsOfDimension(0))
      out[v] = diffusion[v].concentration[0];
    return out;
  };

  Run running(w, diffusion, sources);
  running.solver.initSolver(&cs);
  running.solver.solve();
  const std::size_t before = cs.cellsOfDimension(0).size();
  std::set<CCIndex> made;
  ASSERT_TRUE(subdivideBisectTriangle(cs, ia, {w.cells.faces[7]}, nullptr, &made));
  ASSERT_TRUE(updateGeometry(cs, ia));
  ASSERT_GT(cs.cellsOfDimension(0).size(), before);
  // The set holds the new cells of every dimension; only vertices take part in the solver, so the
  // edges and faces are passed over.
  for(CCIndex c : made)
    if(cs.dimensionOf(c) == 0)
      sources[c] = SourceSinkData{3, false, 0, 0.2, 0.5};
  const std::map<CCIndex, double> divided = concentrations();
  // Without this call the solver would go on with the vertices and neighbours of the mesh before
  // the division.
  running.solver.initSolver(&cs);
  running.solver.solve();
  const std::map<CCIndex, double> stepped = concentrations();
  // Guards the comparison at the end: if the step changed nothing, two idle solvers would agree as
  // well.
  EXPECT_NE(stepped, divided);

  // The first solver wrote its result into the shared map, so the values from just after the
  // division are put back before the second one reads them.
  for(const auto& entry : divided)
    diffusion[entry.first].concentration[0] = entry.second;
  Run fresh(w, diffusion, sources);
  fresh.solver.initSolver(&cs);
  fresh.solver.solve();
  // Compared for exact equality: the restarted solver has to do the same arithmetic as a new one,
  // not merely come close.
  EXPECT_EQ(concentrations(), stepped);
}

TEST(MeshDiffusion, RefusalsAndTheDivergingRun)
{
  Grid g;
  // Made directly and never initialised, so it has no mesh. The text names "::run" although step
  // is what was called.
  MeshDiffusion fresh(g.setup);
  EXPECT_EQ(thrownText([&] { fresh.step(); }), DiffusionPath + "::run No mesh");

  struct Case {
    const char* name;
    const char* parm;
    const char* value;
    std::string expected;
  };
  const Case cases[] = {
    {"provider of another class", "Diffusion Derivs", "Mesh/Distance/Graph Distance",
     "::initialize Unable to make diffusion derivatives process"},
    {"no source/sink provider", "SourceSink Derivs", "Mesh/Nowhere", "::initialize Unable to make source sink derivatives process"},
    {"no signal name", "Signal", "", "::initialize No signal name"},
    {"no complex", "CC Name", "Nothing", "::initialize No cell complex"},
    {"no sources and sinks", "SourceSink Attribute", "Missing",
     "::initialize No source and sink attribute named: Missing"},
  };
  // Taken before the failures. A refused initialize must not add an attribute to the mesh, neither
  // the misnamed one nor a new signal, so the list is compared after every case.
  const QStringList attributes = g.mesh.attributes.attrList();
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the defaults each time, so that only the one parameter of the case is wrong and
    // decides the message.
    g.diffusion->setParms(g.diffusion->parmDefaults());
    g.diffusion->setParm(c.parm, c.value);
    EXPECT_EQ(thrownText([&] { g.diffusion->initialize(nullptr); }), DiffusionPath + c.expected);
    EXPECT_EQ(g.mesh.attributes.attrList(), attributes);
  }

  // A complex without vertices has nothing to solve: the run ends at once.
  g.diffusion->setParms(g.diffusion->parmDefaults());
  // Asking for a complex by a new name makes it, empty.
  g.mesh.ccStructure("Empty");
  g.diffusion->setParm("CC Name", "Empty");
  ASSERT_TRUE(g.diffusion->initialize(nullptr));
  {
    StderrCapture quiet;
    g.diffusion->run();
  }
  EXPECT_FALSE(g.diffusion->step());

  // Euler far beyond its stable step grows until the values are no numbers; the run then ends
  // with the solver's message.
  g.diffusion->setParms(g.diffusion->parmDefaults());
  // With a diffusion of 1 and six edges of measure 1, a step of 10 multiplies a lone deviation by
  // 1 - 10 * 6 = -59, so the values soon overflow. The threshold of 0 keeps the run from ending as
  // converged.
  for(const auto& parm : {std::make_pair("Method", "Euler"), std::make_pair("Dt", "10"), std::make_pair("Step", "10"),
                          std::make_pair("Print Stats", "No"), std::make_pair("Converge Threshold", "0")})
    g.diffusion->setParm(parm.first, parm.second);
  StderrCapture quiet;
  ASSERT_TRUE(g.diffusion->initialize(nullptr));
  EXPECT_EQ(thrownText([&] { g.diffusion->run(); }),
            DiffusionPath + "::step The solution diverged (the norm is not a number); try a smaller Dt");
}

TEST(SourceSink, SetClearAndShowTheRecordedVertices)
{
  SurfaceWorld w(plane(3, 3, 1.0, 0.0));
  Process* set = w.setup.getProcess("Mesh/Distance/Set SourceSink");
  ASSERT_NE(set, nullptr);
  set->setParms(set->parmDefaults());
  auto& records = w.mesh.attributes.attrMap<CCIndex, SourceSinkData>("SourceSink Data");
  // These references are taken before the first run and read after each one, so they follow the
  // display only as long as it refills the same complex and attribute.
  const auto& points = w.mesh.ccStructure("SourceSink");
  const auto& labels = w.mesh.customVertexAttr<int>("SourceSink", "SourceSink");
  // The helper select only adds to the selection, so the flags of all vertices are cleared first.
  auto selectOnly = [&](const std::vector<int>& vs) {
    for(const CCIndex& v : w.cells.vertices)
      w.mesh.indexAttr()[v].selected = false;
    w.select(vs);
  };

  // Three sinks of label 2.
  selectOnly({0, 1, 2});
  set->setParm("Label", "2");
  set->setParm("Amount", "0");
  ASSERT_TRUE(set->run());
  EXPECT_EQ(records.size(), 3u);
  // The outer parentheses keep the macro from splitting the braced record at its commas.
  EXPECT_TRUE((records[w.cells.vertices[1]] == SourceSinkData{2, true, 0.0, 0, 0}));
  EXPECT_EQ(points.cellsOfDimension(0).size(), 3u);
  EXPECT_EQ(labels[w.cells.vertices[2]], 2);
  ColorMap& colors = w.mesh.customVertexColorMap("SourceSink", "SourceSink");
  ColorMap scheme;
  setColors(scheme, "Vertex Index", 0);
  EXPECT_EQ(getColor(colors, 0, 2), scheme.colors[2]);
  EXPECT_EQ(getColor(colors, 0, 0)[3], 0) << "label 0 is not drawn";
  EXPECT_EQ(w.mesh.customVertexPointSize("SourceSink", "SourceSink"), 8.0);
  EXPECT_EQ(w.mesh.drawParms("SourceSink").currentRenderChoice("Vertices"), "SourceSink");

  // Set again on one of them: the last label and amount, production kept; a later point size is
  // not taken.
  records[w.cells.vertices[1]].production = 3;
  selectOnly({1});
  set->setParm("Label", "4");
  set->setParm("Amount", "7.5");
  w.setup.getProcess("Mesh/Distance/Vis SourceSink")->setParm("Point Size", "3");
  ASSERT_TRUE(set->run());
  EXPECT_TRUE((records[w.cells.vertices[1]] == SourceSinkData{4, true, 7.5, 3, 0}));
  EXPECT_EQ(w.mesh.customVertexPointSize("SourceSink", "SourceSink"), 8.0);

  // Clear removes exactly the selected records; the display shows the rest.
  selectOnly({0, 2, 5});
  set->setParm("Clear", "Yes");
  ASSERT_TRUE(set->run());
  EXPECT_EQ(records.size(), 1u);
  EXPECT_EQ(points.cellsOfDimension(0), std::vector<CCIndex>{w.cells.vertices[1]});

  // Without a complex to take the selection from.
  w.mesh.setCCName("");
  EXPECT_EQ(thrownText([&] { set->run(); }), "Mesh/Distance/Set SourceSink::run Error, no cell complex selected");
}

TEST(SourceSink, NothingSelectedChangesNothingAndSaysSo)
{
  SurfaceWorld w(plane(2, 2, 1.0, 0.0));
  auto& records = w.mesh.attributes.attrMap<CCIndex, SourceSinkData>("SourceSink Data");
  records[w.cells.vertices[3]] = SourceSinkData{1, true, 5.0, 0, 0};
  Process* set = w.setup.getProcess("Mesh/Distance/Set SourceSink");
  // Catches the status messages for the length of the test. The handler holds this object's
  // address, so the destructor takes it out again before the object is gone.
  struct Status {
    QString text;
    Status() { Information::init([this](const QString& t, bool) { text = t; }); }
    ~Status() { Information::init(nullptr); }
  } status;
  for(const char* clear : {"No", "Yes"}) {
    SCOPED_TRACE(clear);
    // Emptied for each round, or the second could pass on the message of the first.
    status.text.clear();
    set->setParms(set->parmDefaults());
    set->setParm("Clear", clear);
    ASSERT_TRUE(set->run());
    EXPECT_EQ(status.text, "Mesh/Distance/Set SourceSink: no cells selected");
    EXPECT_EQ(records.size(), 1u);
    EXPECT_TRUE((records[w.cells.vertices[3]] == SourceSinkData{1, true, 5.0, 0, 0}));
  }
}

TEST(SourceSink, TheDisplayDoesNotReplaceAComplexWithEdgesOrFaces)
{
  // The display's complex named as the mesh itself: refused by the display and by Set SourceSink,
  // which then records nothing.
  SurfaceWorld w(plane(2, 2, 1.0, 0.0));
  auto cellsOf = [&] {
    std::vector<std::vector<CCIndex>> cells;
    for(unsigned short d = 0; d <= 2; ++d)
      cells.push_back(w.cs().cellsOfDimension(d));
    return cells;
  };
  const auto before = cellsOf();
  auto& records = w.mesh.attributes.attrMap<CCIndex, SourceSinkData>("SourceSink Data");
  // Vertex 3 gets the only record, while vertex 0 is the one selected. Set SourceSink thus has
  // something to record and gets as far as the display's refusal.
  records[w.cells.vertices[3]].amount = 1;
  w.select({0});
  Process* vis = w.setup.getProcess("Mesh/Distance/Vis SourceSink");
  Process* set = w.setup.getProcess("Mesh/Distance/Set SourceSink");
  vis->setParms(vis->parmDefaults());
  set->setParms(set->parmDefaults());
  // Set SourceSink shows its result through this same process, so the name set here applies to it
  // too, and its refusal carries the display's path.
  vis->setParm("CC Name", "Mesh");
  const std::string refused =
    "Mesh/Distance/Vis SourceSink::run Cell complex 'Mesh' has edges or faces, it is not replaced by the sources and sinks";
  EXPECT_EQ(thrownText([&] { vis->run(); }), refused);
  EXPECT_EQ(thrownText([&] { set->run(); }), refused);
  EXPECT_EQ(cellsOf(), before);
  // Still only vertex 3: the display's complex is checked before a record is written for vertex 0,
  // so a refusal leaves no half-done change.
  EXPECT_EQ(records.size(), 1u);
  EXPECT_FALSE(w.mesh.customVertexAttrList("Mesh").contains("Mesh"));

  // A complex of points, as the display makes it, is rebuilt.
  vis->setParm("CC Name", "Points");
  ASSERT_TRUE(vis->run());
  // The second run meets the points made by the first. Having neither edges nor faces, they may be
  // replaced.
  ASSERT_TRUE(vis->run());
  EXPECT_EQ(w.mesh.ccStructure("Points").cellsOfDimension(0), std::vector<CCIndex>{w.cells.vertices[3]});
}

// The activator-inhibitor model on a cell graph: derivatives and Jacobian blocks, a solve against
// scipy, the limits, the record payload, the split hook, and the solver process.

#include "PythonOracle.h"
#include "StderrCapture.h"
#include "TestProcesses.h"
#include "TissueTestUtil.h"

#include "../solver/TestGraph.h"

#include "core/Registration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>

using namespace tissuetest;
using vlt::MeinhardtAI;
using CellData = MeinhardtAI::CellData;
using V2 = vlt::Vector<2, double>;
using M2 = vlt::Matrix<2, 2, double>;

namespace {

// Gives each test a mesh, a solver process and the model that the solver finds by name. A test
// either drives the model directly, with tieModel() and its own records, or runs the solver, which
// works on the records of the mesh. The two record maps are separate, so values put into one are
// not seen through the other.
class Meinhardt : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    solver = std::make_unique<TestMeinhardtSolver>(setup);
    ASSERT_TRUE(solver->getProcess(meinhardtModelName, model));
  }

  // The registry's processes were built with this test's record as parent: drop them with it.
  void TearDown() override
  {
    for(const auto& f : vlt::Registration::factories)
      f->reload();
  }

  // The cell graph "Cells" of the mesh: cell i at distance dist[i] from the origin with area
  // area[i], and the edges with their measures.
  vlt::test::Graph makeGraph(const std::vector<double>& area, const std::vector<double>& dist,
                             const std::vector<std::pair<unsigned, unsigned>>& ends, const std::vector<double>& measure)
  {
    // The mesh gets a copy of the complex under the name "Cells". The indices in g stay good for
    // it, because attributes and cells are looked up by index.
    vlt::test::Graph g(area.size(), ends);
    mesh->ccStructure("Cells") = g.cs;
    IndexAttr& ia = mesh->indexAttr();
    for(std::size_t i = 0; i < area.size(); ++i) {
      ia[g.vertices[i]].measure = area[i];
      // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the distance is
      // dist[i] while no single coordinate equals it: distance 5 becomes (3, 0, 4).
      ia[g.vertices[i]].pos = P3(0.6 * dist[i], 0, 0.8 * dist[i]);
    }
    for(std::size_t i = 0; i < ends.size(); ++i)
      ia[g.edges[i]].measure = measure[i];
    return g;
  }

  // The model on the mesh's graph with a record map of the test.
  void tieModel()
  {
    // initialize() has to come first, as initDerivs() throws "Cell graph not initialized" without
    // it. Call this again after a change to the graph or the parameters.
    model->initialize(*mesh, mesh->ccStructure("Cells"), mesh->indexAttr(), records);
    model->initDerivs(numeric, numeric.vertexAttr, numeric.edgeAttr);
  }

  // The map that the solver process uses, found by its name among the attributes of the mesh.
  MeinhardtAI::CellDataAttr& meshRecords() { return mesh->attributes.attrMap<CCIndex, CellData>("Meinhardt Data"); }

  std::unique_ptr<TestMeinhardtSolver> solver;
  TestMeinhardtModel* model = nullptr;
  MeinhardtAI::CellDataAttr records;
  vlt::Solver<V2> numeric;
};

} // namespace

TEST_F(Meinhardt, DerivativesOfTwoCells)
{
  // Cell 0 at distance 5 (area 2), cell 1 at distance 12 (area 4), one wall of length 1.5.
  const vlt::test::Graph g = makeGraph({2, 4}, {5, 12}, {{0, 1}}, {1.5});
  // Exchange is weighted by wall length over the area of the receiving cell, 1.5 / 2 = 0.75; the
  // area 4 of the neighbour does not enter. This gives diffA = 0.5 * 1 * 0.75 = 0.375 and diffH =
  // 2 * 0.2 * 0.75 = 0.3.
  const double w = 1.5 / 2;
  const double diffA = 0.5 * (1.5 - 0.5) * w, diffH = 2 * (0.4 - 0.2) * w;
  const double autoA = 1 * 0.5 * 0.5 / (1 + 0.2);
  struct Case {
    const char* band;
    bool produceA, produceH;
    double da, dh;
  };
  // The band is "min max" in distance from the origin, and a max of 0 means no upper bound. Cell 0
  // at distance 5 is inside "5 0" and "0 5" but outside "5.5 0" and "0 4", where only the base
  // production 0.1 drops out. Without produceA the autocatalytic term goes instead and the 0.1
  // stays.
  const Case cases[] = {
    {"0 0", true, true, 0.1 + autoA - 0.5 + diffA, 0.25 + 0.05 - 1.5 * 0.2 + diffH},
    {"5 0", true, true, 0.1 + autoA - 0.5 + diffA, 0.25 + 0.05 - 1.5 * 0.2 + diffH},  // bounds inclusive
    {"5.5 0", true, true, autoA - 0.5 + diffA, 0.25 + 0.05 - 1.5 * 0.2 + diffH},
    {"0 5", true, true, 0.1 + autoA - 0.5 + diffA, 0.25 + 0.05 - 1.5 * 0.2 + diffH},
    {"0 4", true, true, autoA - 0.5 + diffA, 0.25 + 0.05 - 1.5 * 0.2 + diffH},
    {"0 0", false, true, 0.1 - 0.5 + diffA, 0.25 + 0.05 - 1.5 * 0.2 + diffH},
    {"0 0", true, false, 0.1 + autoA - 0.5 + diffA, 9 - 1.5 * 0.2 + diffH},  // dh keeps what it held
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.band << " A " << c.produceA << " H " << c.produceH);
    model->setParm("AProdDist", c.band);
    tieModel();
    records[g.vertices[0]] = CellData{c.produceA, c.produceH, 0.5, 0.2, 0, 0};
    records[g.vertices[1]] = CellData{true, true, 1.5, 0.4, 0, 0};
    // The 9s show what is assigned and what is added. dx[0] never keeps its 9. dx[1] keeps it when
    // produceH is off, since decay and diffusion are then added to the old value: 9 - 0.3 + 0.3.
    V2 dx(9, 9);
    model->calcDerivatives(numeric, g.vertices[0], dx);
    EXPECT_NEAR(dx[0], c.da, 1e-15);
    EXPECT_NEAR(dx[1], c.dh, 1e-15);
  }
}

TEST_F(Meinhardt, AnalyticBlocksMatchCentralDifferences)
{
  // A triangle of cells, a fourth joined to one of them, and a cell without neighbours.
  const vlt::test::Graph g =
    makeGraph({1.0, 2.5, 0.7, 1.8, 1.2}, {1, 2, 3, 4, 5}, {{0, 1}, {1, 2}, {2, 0}, {2, 3}}, {0.9, 1.3, 0.4, 2.2});
  tieModel();
  const double a[] = {0.8, 1.7, 0.3, 2.4, 1.1}, h[] = {0.4, 0.9, 1.6, 0.2, 0.5};
  for(std::size_t i = 0; i < 5; ++i) {
    // Only a and h are set, in place. Assigning a whole new CellData would wipe the wall lengths
    // that tieModel() has already put into the records.
    CellData& c = records[g.vertices[i]];
    c.a = a[i];
    c.h = h[i];
  }
  // One cell without each kind of production, so that the blocks are also compared where those
  // terms are missing.
  records[g.vertices[3]].produceA = false;
  records[g.vertices[1]].produceH = false;
  EXPECT_EQ(records[g.vertices[4]].wallLength, 0.0);
  // Cell 2 touches the edges to cells 1, 0 and 3, so its wall length is the sum of 1.3, 0.4 and
  // 2.2. The cell without neighbours above has 0.
  EXPECT_NEAR(records[g.vertices[2]].wallLength, 1.3 + 0.4 + 2.2, 1e-15);

  const vlt::CCStructure& cs = mesh->ccStructure("Cells");
  for(CCIndex v : g.vertices) {
    M2 analytic, numerical;
    model->calcJacobian(numeric, v, analytic);
    // Passing v twice gives the derivatives of v by its own values, the diagonal block. With v and
    // n below they are taken by the values of the neighbour, which reach v through diffusion
    // alone.
    model->numericalJacobian(numeric, v, v, numerical);
    for(std::size_t r = 0; r < 2; ++r)
      for(std::size_t c = 0; c < 2; ++c)
        EXPECT_NEAR(analytic(r, c), numerical(r, c), 1e-6) << "diagonal " << r << c;
    for(CCIndex n : cs.neighbors(v)) {
      M2 block, diff;
      block(0, 0) = block(0, 1) = block(1, 0) = block(1, 1) = 5;  // assigned, not added to
      model->calcJacobian(numeric, v, n, block);
      model->numericalJacobian(numeric, v, n, diff);
      for(std::size_t r = 0; r < 2; ++r)
        for(std::size_t c = 0; c < 2; ++c)
          EXPECT_NEAR(block(r, c), diff(r, c), 1e-6) << "neighbour " << r << c;
    }
  }
}

TEST_F(Meinhardt, EulerOnAChainMatchesScipy)
{
  std::vector<double> area, dist, measure, a0, h0;
  std::vector<std::pair<unsigned, unsigned>> ends;
  for(unsigned i = 0; i < 10; ++i) {
    area.push_back(1 + 0.1 * i);
    dist.push_back(i);
    a0.push_back(1 + 0.3 * std::sin(i));
    h0.push_back(0.5 + 0.2 * std::cos(i));
    if(i + 1 < 10) {
      ends.emplace_back(i, i + 1);
      measure.push_back(0.5 + 0.05 * i);
    }
  }
  const vlt::test::Graph g = makeGraph(area, dist, ends, measure);
  model->setParm("AProdDist", "1.5 6.5");  // no cell on a bound
  // A step of 1 at Dt 1e-4 takes 10000 Euler steps, so the limit of 20000 does not cut the solve
  // short.
  for(const auto& p : {std::pair<const char*, const char*>{"Method", "Euler"}, {"Dt", "1e-4"}, {"Step", "1"},
                       {"Max Steps", "20000"}})
    solver->setParm(p.first, p.second);
  solver->initialize(nullptr);
  // The start values go in after initialize(), which has tied the solver to the records of the
  // mesh, and before the step that reads them.
  for(unsigned i = 0; i < 10; ++i) {
    CellData& c = meshRecords()[g.vertices[i]];
    c.a = a0[i];
    c.h = h0[i];
  }
  EXPECT_TRUE(solver->step());

  // The oracle gets the parameters from the model itself, so a changed default changes both sides
  // alike. The band and the end time T = 1 are written out and must agree with "AProdDist" and
  // "Step" above.
  QJsonObject parms;
  for(const char* name : {"AProd", "AAProd", "ADecay", "ADiff", "HProd", "HAProd", "HDecay", "HDiff"})
    parms[name] = model->parmDouble(name);
  parms["AProdDist"] = QJsonArray{1.5, 6.5};
  QJsonArray edges;
  for(std::size_t i = 0; i < ends.size(); ++i)
    edges.append(QJsonArray{int(ends[i].first), int(ends[i].second), measure[i]});
  auto array = [](const std::vector<double>& v) {
    QJsonArray out;
    for(double x : v)
      out.append(x);
    return out;
  };
  const QJsonObject input{{"a", array(a0)},       {"h", array(h0)}, {"area", array(area)}, {"dist", array(dist)},
                          {"edges", edges},        {"parms", parms}, {"T", 1.0}};
  const auto r = vlt::test::runPython("tests/base/tissue/model_oracle.py", {"meinhardt"}, QJsonDocument(input).toJson());
  // Leaves the test as skipped when Python cannot be used. The step itself has been checked by
  // then.
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray wantA = r.json()["a"].toArray(), wantH = r.json()["h"].toArray();
  for(unsigned i = 0; i < 10; ++i) {
    const CellData& c = meshRecords()[g.vertices[i]];
    // The tolerance is relative, 0.1 percent, to leave room for the first-order error of Euler
    // steps.
    EXPECT_NEAR(c.a, wantA[int(i)].toDouble(), 1e-3 * std::fabs(wantA[int(i)].toDouble())) << i;
    EXPECT_NEAR(c.h, wantH[int(i)].toDouble(), 1e-3 * std::fabs(wantH[int(i)].toDouble())) << i;
    // Guards against a step that does nothing.
    EXPECT_NE(c.a, a0[i]);
  }
}

TEST_F(Meinhardt, LimitsClampAndReport)
{
  struct Case {
    double value, min, max, result;
    std::string messages;
  };
  // The minimum is applied first and the maximum to its result, so with min 0 and max -1 the value
  // -0.5 becomes 0 and then -1, with both messages. NaN becomes 0 here. Numbers are printed with
  // six significant digits, 1.234567891 as 1.23457.
  const Case cases[] = {
    {-0.5, 0, 10, 0, "X concentration less than minimum, -0.5 < 0\n"},
    {12, 0, 10, 10, "X concentration more than maximum, 12 > 10\n"},
    {std::nan(""), 0, 10, 0, "X concentration is Nan\n"},
    {3.25, 0, 10, 3.25, ""},
    {-0.5, 0, -1, -1, "X concentration less than minimum, -0.5 < 0\nX concentration more than maximum, 0 > -1\n"},
    {1.234567891, 2, 10, 2, "X concentration less than minimum, 1.23457 < 2\n"},
  };
  for(const Case& c : cases) {
    vlt::test::StderrCapture err;
    double v = c.value;
    // Clamping is no failure: the value is changed in place and the result is true in all these
    // cases.
    EXPECT_TRUE(model->checkConcentrations("X", v, c.min, c.max));
    EXPECT_EQ(v, c.result);
    EXPECT_EQ(err.text(), c.messages);
  }

  const vlt::test::Graph g = makeGraph({1, 1, 1}, {0, 0, 0}, {}, {});
  model->setParm("AMax", "10");
  tieModel();
  const double a[] = {-0.5, std::nan(""), 12};
  for(std::size_t i = 0; i < 3; ++i)
    records[g.vertices[i]] = CellData{true, true, a[i], 1, 0, 0};
  vlt::test::StderrCapture err;
  // printStats() does more than print: it clamps the records and writes them to the signals. The
  // maximum it prints is taken before clamping, so it says 12 while record and signal end at 10,
  // and the NaN does not take part in it.
  EXPECT_TRUE(model->printStats());
  EXPECT_EQ(err.text(), "Activator concentration less than minimum, -0.5 < 0\n"
                        "Activator concentration is Nan\n"
                        "Activator concentration more than maximum, 12 > 10\n"
                        "Max morphogen conc: 12 activator, 1 inhibitor.\n");
  const double clamped[] = {0, 0, 10};
  for(std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[g.vertices[i]].a, clamped[i]);
    EXPECT_EQ(mesh->signalAttr<double>("Activator")[g.vertices[i]], clamped[i]);
    EXPECT_EQ(mesh->signalAttr<double>("Inhibitor")[g.vertices[i]], 1.0);
  }
}

TEST(MeinhardtPayload, FortyByteRecords)
{
  vlt::Attributes store;
  MeinhardtAI::CellDataAttr& m = store.attrMap<CCIndex, CellData>("M");
  const CCIndex a = vlt::CCIndexFactory.getIndex(), b = vlt::CCIndexFactory.getIndex();
  m[a] = CellData();
  QByteArray bytes;
  ASSERT_TRUE(store.savePayload("M", bytes));
  // A record equal to the default is not written on its own. What remains is 8 bytes of count,
  // here 0, and the 40 bytes of the default record, which begins with its two flags, both true.
  QByteArray expected(48, '\0');
  expected[8] = 1;
  expected[9] = 1;
  EXPECT_EQ(bytes, expected);

  // NaN makes this record differ from the default, so now both are written: 8 bytes, twice 4 bytes
  // of index with 40 of record, and the default at the end.
  m[a].a = std::nan("");
  m[b] = CellData{false, true, 1.5, 2.5, 3.5, 4.5};
  ASSERT_TRUE(store.savePayload("M", bytes));
  ASSERT_EQ(bytes.size(), 8 + 2 * 44 + 40);
  vlt::Attributes::Attribute<CCIndex, CellData> back("M");
  ASSERT_TRUE(back.read(bytes, false, "M"));
  EXPECT_TRUE(std::isnan(back.attrMap()[a].a));
  EXPECT_EQ(back.attrMap()[b], (CellData{false, true, 1.5, 2.5, 3.5, 4.5}));

  // Cut inside the count, inside the first index, one byte before the end of the first record, and
  // one byte before the end of the default. Each must be refused, even the last, where both
  // records are complete.
  for(int size : {5, 8 + 3, 8 + 4 + 39, 8 + 88 + 39}) {
    vlt::Attributes::Attribute<CCIndex, CellData> cut("M");
    // The reader reports on stdout, not stderr. The capture has to be ended in each round before
    // the next one starts.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(cut.read(bytes.left(size), false, "M"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ReadPOD Error reading past end of attribute"),
              std::string::npos)
      << size;
  }
}

TEST(MeinhardtHook, DaughtersOfACellTakeItsConcentrations)
{
  MeinhardtAI::CellDataAttr m;
  const CCIndex parent = vlt::CCIndexFactory.getIndex(), p = vlt::CCIndexFactory.getIndex(),
                n = vlt::CCIndexFactory.getIndex(), wall = vlt::CCIndexFactory.getIndex();
  m[parent] = CellData{true, true, 2, 3, 4, 5};
  m[p] = CellData{false, false, 0, 0, 7, 8};
  MeinhardtAI::Subdivide hook(m);
  vlt::CCStructure cs(2);
  const vlt::ccf::SplitStructG<CCIndex> split(parent, wall, p, n);
  // Concentrations belong to faces, so splits of edges and volumes must leave the map alone.
  // count() is used for the check because operator[] would itself create the record.
  for(unsigned short dim : {1, 3})
    hook.splitCellUpdate(dim, cs, split);
  EXPECT_EQ(m.count(n), 0u);
  hook.splitCellUpdate(2, cs, split);
  // Only a and h come from the parent. A daughter that has a record keeps its own flags and its 7
  // and 8; one without starts from a default record, with zeros and not the 4 and 5 of the parent.
  EXPECT_EQ(m[p], (CellData{false, false, 2, 3, 7, 8}));
  EXPECT_EQ(m[n], (CellData{true, true, 2, 3, 0, 0}));
}

TEST_F(Meinhardt, SolverProcessRewindsStepsAndShowsTheSignals)
{
  const vlt::test::Graph g = makeGraph({1, 1, 1}, {1, 2, 3}, {{0, 1}, {1, 2}}, {1, 1});
  // Reads what is shown, which is a copy of the records and can lag behind them.
  auto signals = [&] {
    std::vector<double> s;
    for(CCIndex v : g.vertices)
      s.push_back(mesh->signalAttr<double>("Activator")[v]);
    return s;
  };
  solver->initialize(nullptr);
  EXPECT_TRUE(solver->rewind(nullptr));
  for(CCIndex v : g.vertices) {
    EXPECT_EQ(meshRecords()[v].a, 1.0);
    EXPECT_EQ(meshRecords()[v].h, 0.5);
    EXPECT_EQ(mesh->signalAttr<double>("Inhibitor")[v], 0.5);
  }
  const std::vector<double> shown = signals();
  EXPECT_EQ(shown, std::vector<double>(3, 1.0));

  // Statistics off: the records move on, the signals stay.
  solver->setParm("Step", "0.1");
  // Each change of a parameter is followed by initialize(), which makes the solver take it up.
  solver->initialize(nullptr);
  EXPECT_TRUE(solver->step());
  EXPECT_NE(meshRecords()[g.vertices[0]].a, 1.0);
  EXPECT_EQ(signals(), shown);

  // Statistics on: printed and shown after every step, even when nothing is solved.
  solver->setParm("Print Meinhardt Stats", "Yes");
  // With Dt 0 the records do not move, so the record read before the step must be what the signals
  // show after it. They still held the rewound values until now.
  solver->setParm("Dt", "0");
  solver->initialize(nullptr);
  const double a = meshRecords()[g.vertices[0]].a;
  vlt::test::StderrCapture err;
  EXPECT_TRUE(solver->step());
  EXPECT_EQ(meshRecords()[g.vertices[0]].a, a);
  EXPECT_NE(err.text().find("Max morphogen conc: "), std::string::npos);
  EXPECT_EQ(signals()[0], a);

  // Each launch adds the activator noise once, in [0, ANoise^2).
  model->setParm("ANoise", "0.5");
  solver->initialize(nullptr);
  const double noisy = meshRecords()[g.vertices[0]].a;
  // Equality is allowed since the noise can be 0. The bound is 0.5 * 0.5 = 0.25 above the old
  // value.
  EXPECT_GE(noisy, a);
  EXPECT_LT(noisy, a + 0.25);
}

// Initialising again after the graph has changed must leave nothing of the old graph in the
// solver. The running solver and a new one start from the same records and must agree exactly.
TEST_F(Meinhardt, AStepAfterADivisionIsThatOfASolverStartedOnTheDividedGraph)
{
  // A chain of five cells; cell 2 divides into two daughters joined to each other and each to one
  // of its neighbours, its record removed, as a tissue model does between steps.
  const vlt::test::Graph g = makeGraph({1, 1.2, 1.4, 1.6, 1.8}, {1, 2, 3, 4, 5}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
                                       {0.5, 0.6, 0.7, 0.8});
  for(const auto& p : {std::pair<const char*, const char*>{"Method", "Euler"}, {"Dt", "0.01"}, {"Step", "0.05"}})
    solver->setParm(p.first, p.second);
  solver->initialize(nullptr);
  for(std::size_t i = 0; i < 5; ++i)
    meshRecords()[g.vertices[i]] = CellData{true, i != 3, 1 + 0.3 * double(i), 0.5 + 0.1 * double(i), 0, 0};
  ASSERT_TRUE(solver->step());

  vlt::CCStructure& cs = mesh->ccStructure("Cells");
  IndexAttr& ia = mesh->indexAttr();
  const CCIndex parent = g.vertices[2];
  // The edges go before the vertex that bounds them. Attributes are kept apart from the complex,
  // so the position and the record of the parent can still be read for the daughters afterwards.
  for(CCIndex e : cs.cobounds(parent))
    ASSERT_TRUE(cs.deleteCell(e));
  ASSERT_TRUE(cs.deleteCell(parent));
  const CCIndex p = vlt::CCIndexFactory.getIndex(), n = vlt::CCIndexFactory.getIndex();
  for(CCIndex d : {p, n}) {
    ASSERT_TRUE(cs.addCell(d, vlt::ccf::OrientedSet()));
    ia[d].measure = 0.7;
    ia[d].pos = ia[parent].pos;
    meshRecords()[d] = meshRecords()[parent];
  }
  const std::pair<CCIndex, CCIndex> walls[] = {{g.vertices[1], p}, {p, n}, {n, g.vertices[3]}};
  for(const auto& w : walls) {
    const CCIndex e = vlt::CCIndexFactory.getIndex();
    // An edge is bounded by its two vertices with opposite signs. The three new ones restore the
    // chain as 1, p, n, 3.
    ASSERT_TRUE(cs.addCell(e, vlt::ccf::OrientedSet{+w.first, -w.second}));
    ia[e].measure = 0.4;
  }
  meshRecords().erase(parent);
  // The state of the six cells before the step, kept to put the records back for the second
  // solver.
  std::map<CCIndex, CellData> divided;
  for(CCIndex v : cs.cellsOfDimension(0))
    divided[v] = meshRecords()[v];

  auto stepped = [&] {
    std::map<CCIndex, CellData> out;
    for(const auto& entry : divided)
      out[entry.first] = meshRecords()[entry.first];
    return out;
  };
  solver->initialize(nullptr);
  ASSERT_TRUE(solver->step());
  const std::map<CCIndex, CellData> running = stepped();
  // The step must have changed something, or the comparison below would hold for two solvers that
  // do nothing.
  EXPECT_NE(running, divided);

  for(const auto& entry : divided)
    meshRecords()[entry.first] = entry.second;
  TestMeinhardtSolver fresh(setup);
  for(const auto& q : {std::pair<const char*, const char*>{"Method", "Euler"}, {"Dt", "0.01"}, {"Step", "0.05"}})
    fresh.setParm(q.first, q.second);
  fresh.initialize(nullptr);
  ASSERT_TRUE(fresh.step());
  EXPECT_EQ(stepped(), running);
  // Neither solver may bring back the record of the divided cell, which a lookup with operator[]
  // would do.
  EXPECT_EQ(meshRecords().count(parent), 0u);
}

TEST_F(Meinhardt, Refusals)
{
  const std::string s = meinhardtSolverName, m = meinhardtModelName;
  struct Case {
    const char* what;
    const char* ccName;
    const char* modelName;
    std::string error;
  };
  const Case cases[] = {
    {"no complex name", "", meinhardtModelName, s + "::initialize CC Name empty"},
    {"no such model", "Cells", "Model/None", s + "::initialize Unable to make Meinhart AI Process: Model/None"},
    {"a model of another class", "Cells", otherProcessName,
     s + "::initialize Unable to make Meinhart AI Process: " + otherProcessName},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed before each case, so that finding it afterwards proves that this very call made it.
    mesh->attributes.erase("Meinhardt Data");
    solver->setParm("CC Name", c.ccName);
    solver->setParm("Meinhardt Process", c.modelName);
    EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }), c.error);
    EXPECT_TRUE(mesh->attributes.attrList().contains("Meinhardt Data"));  // made before the checks
  }

  // A model on which initialize() was never called. step() refuses because the model only supplies
  // derivatives for a solver; the other calls need the graph or the records and must throw before
  // they look up the undefined CCIndex.
  TestMeinhardtModel fresh(setup);
  vlt::Solver<V2> numeric;
  V2 x;
  const std::pair<std::function<void()>, std::string> untied[] = {
    {[&] { fresh.step(); }, "MeinhardAI::step This process defines derivatives, please run solver process"},
    {[&] { fresh.initDerivs(numeric, numeric.vertexAttr, numeric.edgeAttr); }, m + "::initDerivs Cell graph not initialized"},
    {[&] { fresh.initValues(); }, m + "::initValues Attribute map empty"},
    {[&] { fresh.updateSignal(); }, m + "::updateSignal Attribute map empty"},
    {[&] { fresh.printStats(); }, m + "::printStats Attribute map empty"},
    {[&] { fresh.getValues(numeric, CCIndex(), x); }, "MeinhardAI::getValues Attribute map not set"},
    {[&] { fresh.setValues(numeric, CCIndex(), x); }, "MeinhardAI::setValues Attribute map not set"},
  };
  for(const auto& u : untied)
    EXPECT_EQ(thrownText(u.first), u.second);
}

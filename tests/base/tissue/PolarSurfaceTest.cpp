// The polar surface of revolution: geometry against closed forms, the root search, the growth
// table, growth steps, the split hook and the polar attribute in mesh files.

#include "PythonOracle.h"
#include "StderrCapture.h"
#include "TestProcesses.h"
#include "TextFile.h"
#include "TissueTestUtil.h"

#include "base/Environment.h"
#include "core/Registration.h"
#include "data/AttributesImpl.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <omp.h>

#include <cmath>
#include <map>
#include <random>

using namespace tissuetest;
using vlt::PolarSurface2D;
using PolarData = PolarSurface2D::PolarData;
using PolarAttr = PolarSurface2D::PolarAttr;

namespace {

const double pi = std::acos(-1.0);

// The fixture holds a growth process and the surface process it reaches by name. Tests set
// parameters on surface and then start growth, which works because growth's own lookup yields the
// same object.
class PolarSurface : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    ASSERT_TRUE(dir.isValid());
    growth = std::make_unique<TestGrowthProcess>(setup);
    ASSERT_TRUE(growth->getProcess(surfaceModelName, surface));
    // A straight profile along +x of length 10, given away from the origin so that it must be
    // moved; the growth rate 1 everywhere, the growth scale function 2.
    useProfile({{5, 3}, {15, 3}});
    surface->setParm("ArcLength Growth", writeFunction("g.func", {{0, 1}, {1, 1}}));
    surface->setParm("Growth Scale Func", writeFunction("f.func", {{0, 2}, {1, 2}}));
  }

  // The registry's processes were built with this test's record as parent: drop them with it.
  void TearDown() override
  {
    for(const auto& f : vlt::Registration::factories)
      f->reload();
  }

  QString write(const QString& name, const QString& text) { return vlt::test::writeFile(dir, name, text.toUtf8()); }
  QString writeFunction(const QString& name, const std::vector<std::pair<double, double>>& points)
  {
    QString text = QString("fver 1 1\nname: g\nsamples: 20\nflip: off\npoints: %1\n").arg(points.size());
    for(const auto& p : points)
      text += QString("%1 %2\n").arg(p.first, 0, 'g', 17).arg(p.second, 0, 'g', 17);
    return write(name, text);
  }
  void useProfile(const std::vector<std::pair<double, double>>& points)
  {
    QString text = QString("cver 1 1\nname: profile\npoints: %1 %1\ntype: open\n").arg(points.size());
    for(const auto& p : points)
      text += QString("%1 %2 0 1\n").arg(p.first, 0, 'g', 17).arg(p.second, 0, 'g', 17);
    surface->setParm("Surface Contour", write("profile.con", text));
  }

  // The surface alone, on maps of the test.
  void prepare()
  {
    // A parameter set with setParm takes effect here, so a test that changes one calls prepare
    // again. The complex is empty, so initialize has no cells to place and the tests fill polar by
    // hand.
    ASSERT_TRUE(surface->processParms());
    vlt::CCStructure none(2);
    surface->initialize(none, &polar, &ia);
  }

  PolarAttr& meshPolar() { return mesh->attributes.attrMap<CCIndex, PolarData>("Polar"); }
  vlt::CCStructure& cells() { return mesh->ccStructure("Surface"); }

  QTemporaryDir dir;
  std::unique_ptr<TestGrowthProcess> growth;
  // Not owned: getProcess fills it in, and it must not be used after TearDown has reloaded the
  // registry.
  TestSurfaceProcess* surface = nullptr;
  PolarAttr polar;
  IndexAttr ia;
};

void expectNear(const P3& got, const P3& want, double tol)
{
  EXPECT_NEAR(norm(got - want), 0.0, tol) << "got " << got << ", want " << want;
}

// On the surface y = 0: an apex fan of six triangles and a ring of six quads around it, polygons
// listed in the order of rising theta.
std::vector<Polygon> disc()
{
  // Theta turns from +x towards -z: at(1.5, 1) is about (0.75, 0, -1.3). The last sector asks for
  // k + 1 = 6, whose computed sine is not quite zero, so buildFaces has to join that corner with k
  // = 0; the 13 vertices counted in the growth test (apex, 6 at 1.5, 6 at 4) rest on that.
  auto at = [](double r, int k) { return P3(r * std::cos(k * pi / 3), 0, -r * std::sin(k * pi / 3)); };
  std::vector<Polygon> faces;
  for(int k = 0; k < 6; ++k) {
    faces.push_back({P3(0, 0, 0), at(1.5, k), at(1.5, k + 1)});
    faces.push_back({at(1.5, k), at(4, k), at(4, k + 1), at(1.5, k + 1)});
  }
  return faces;
}

} // namespace

TEST_F(PolarSurface, StraightProfileIsTheFlatDisc)
{
  prepare();
  EXPECT_NEAR(surface->contour().totalLength(), 10.0, 1e-12);
  for(double theta : {0.0, 0.7, -2.0, 3.0})
    for(double r : {0.0, 2.5, 10.0, 13.0}) {  // 13 lies on the straight continuation past the end
      SCOPED_TRACE(testing::Message() << "r " << r << " theta " << theta);
      const P3 radial(std::cos(theta), 0, -std::sin(theta));
      expectNear(surface->polarToCartesian(r, theta), radial * r, 1e-9);
      expectNear(surface->polarToTangentR(r, theta), radial, 1e-6);
      const P3 n = surface->polarToNormal(r, theta);
      EXPECT_NEAR(std::fabs(n.y()), 1.0, 1e-9);
      EXPECT_NEAR(std::hypot(n.x(), n.z()), 0.0, 1e-6);
      EXPECT_NEAR(surface->polarToTangentTheta(r, theta) * radial, 0.0, 1e-6);
    }

  // A cell without coordinates lies at the apex, and asking inserts its record.
  const CCIndex c = vlt::CCIndexFactory.getIndex();
  EXPECT_EQ(surface->polarData(c), PolarData());
  EXPECT_EQ(polar.count(c), 1u);
}

TEST_F(PolarSurface, RootSearchRecoversRandomTargetsOnACone)
{
  // From (1, 1) to (5, 4) is a length of 5, doubled by the scale 2. A point at r lies 0.8 r from
  // the axis and 0.6 r along it.
  useProfile({{1, 1}, {5, 4}});  // a cone of half-opening atan(4/3), scaled to slant length 10
  surface->setParm("Surface Scale", "2");
  prepare();
  ASSERT_NEAR(surface->contour().totalLength(), 10.0, 1e-9);
  // The fixed seed gives the same engine sequence in each run. r stays off the apex, where theta
  // has no meaning, and theta stays within one turn, so that both can be compared directly without
  // wrapping.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> rs(0.1, 9.9), thetas(-pi, pi);
  const CCIndex w = vlt::CCIndexFactory.getIndex();
  for(int i = 0; i < 100; ++i) {
    const double r = rs(rng), theta = thetas(rng);
    const P3 target = surface->polarToCartesian(r, theta);
    // w lends its r as the start of the search for v. Its theta is 0 whatever the target, so the
    // tight bound on theta below shows that theta comes from the target and not from the guess.
    polar[w] = PolarData{rs(rng), 0.0};  // the starting guess
    const CCIndex v = vlt::CCIndexFactory.getIndex();
    ASSERT_TRUE(surface->setPoint(v, w, target));
    EXPECT_NEAR(polar[v].r, r, PolarSurface2D::Tolerance);
    EXPECT_NEAR(polar[v].theta, theta, 1e-12);
    expectNear(ia[v].pos, target, 2 * PolarSurface2D::Tolerance);
    expectNear(ia[v].nrml, surface->polarToNormal(r, theta), 1e-6);
  }

  // The step limit: with 0 or 1 steps exactly one correction, which fails when it was large.
  struct Case {
    const char* steps;
    double start;
    bool ok;
  };
  // From 6.0 the single correction is 3, far too large to count as converged; from 50 tolerances
  // away it is small enough. With 20 steps the large first correction from 9.0 can be followed by
  // a small one that ends the search.
  const Case cases[] = {{"0", 6.0, false}, {"1", 6.0, false}, {"0", 3.0 + 50 * PolarSurface2D::Tolerance, true},
                        {"20", 9.0, true}};
  for(const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps << " steps from " << c.start);
    surface->setParm("Root Search Max Steps", c.steps);
    prepare();
    const CCIndex v = vlt::CCIndexFactory.getIndex();
    polar[w] = PolarData{c.start, 0.0};
    vlt::test::StderrCapture err;
    // setPoint stores its last r even when it returns false, so the check on r below holds for the
    // failing cases too: 6.0 is corrected to 3.0, yet reported as not found.
    EXPECT_EQ(surface->setPoint(v, w, surface->polarToCartesian(3.0, 1.0)), c.ok);
    EXPECT_NEAR(polar[v].r, 3.0, PolarSurface2D::Tolerance);  // the profile is straight: one step lands
    EXPECT_EQ(err.text().find("Surface::SetPoint:Error failed to find root, pos:") != std::string::npos, !c.ok)
      << err.text();
  }
}

TEST_F(PolarSurface, GrowthTableIsTheRunningIntegral)
{
  // Prefilled with -1, so that an entry sampleIntegral leaves out fails the check. The caller
  // provides room for TableSteps + 1 values, both ends of the range included.
  std::vector<double> table(PolarSurface2D::TableSteps + 1, -1.0);
  {
    vlt::test::StderrCapture err;
    surface->sampleIntegral(writeFunction("one.func", {{0, 1}, {1, 1}}), table.data());
    EXPECT_EQ(err.text(), "");
  }
  for(int i = 0; i <= PolarSurface2D::TableSteps; ++i)
    ASSERT_NEAR(table[std::size_t(i)], i * 1e-4, 1e-12) << i;

  // The function falls from 1 to -1 over the first half, which adds up to 0, and stays at -1 over
  // the second, which gives -0.5.
  const QString negative = writeFunction("neg.func", {{0, 1}, {0.5, -1}, {1, -1}});
  vlt::test::StderrCapture err;
  surface->sampleIntegral(negative, table.data());
  EXPECT_EQ(err.text(), "Surface::sampleIntegral: Warning: " + negative.toStdString() + " goes negative.\n");
  EXPECT_NEAR(table.back(), -0.5, 1e-3);  // the negative part is kept

  // Another growth type leaves the table at zero.
  surface->setParm("Growth Type", "1");
  ASSERT_TRUE(surface->processParms());
  for(double x : surface->growthTable())
    ASSERT_EQ(x, 0.0);
}

TEST_F(PolarSurface, GrowthStepIsTheSameOnOneAndOnAllThreadsAndSurvivesAFile)
{
  surface->setParm("Growth Scale Out Mult", "0.5");
  buildFaces(cells(), mesh->indexAttr(), disc());
  // Looks up the surface process by name and has it derive the coordinates of vertices and faces
  // from their positions, so before can be read without setting any.
  growth->initialize(nullptr);
  PolarAttr& p = meshPolar();

  std::map<CCIndex, PolarData> before;
  for(unsigned short d : {0, 2})
    for(CCIndex c : cells().cellsOfDimension(d))
      before[c] = p[c];
  ASSERT_EQ(before.size(), 13u + 12u);

  // Runs one step from the saved start with the given number of threads. Positions are not put
  // back, since the step works from the coordinates and writes positions anew.
  auto grownOn = [&](int threads) {
    for(const auto& entry : before)
      p[entry.first] = entry.second;
    const int saved = vlt::vltOmpNumThreads;
    vlt::vltOmpNumThreads = threads;
    EXPECT_TRUE(growth->step());
    vlt::vltOmpNumThreads = saved;
    std::map<CCIndex, PolarData> after;
    for(const auto& entry : before)
      after[entry.first] = p[entry.first];
    return after;
  };
  const std::map<CCIndex, PolarData> one = grownOn(1);
  // At least two threads, so that the comparison means something on a machine with one core too.
  // The maps are compared without tolerance: a cell's result must not depend on how the cells are
  // shared out.
  const std::map<CCIndex, PolarData> all = grownOn(std::max(2, omp_get_max_threads()));
  EXPECT_EQ(one, all);

  const double ds = surface->arcLengthStep();
  ASSERT_NEAR(ds, 1e-3, 1e-15);
  int apex = 0;
  for(const auto& entry : before) {
    const PolarData& was = entry.second;
    const PolarData& now = one.at(entry.first);
    if(was.r == 0)
      ++apex;
    // The table is read at the entry at or below r, without interpolation. For r = 1.5005, k is
    // 1500 and the entry 0.15; with Dt 0.1, scale function 2 and multiplier 0.5, r grows by 0.1 *
    // 0.15 * 2 * 0.5 = 0.015.
    const double k = std::floor(was.r / ds);
    EXPECT_NEAR(now.r, was.r == 0 ? 0.0 : was.r + 0.1 * (k * 1e-4) * 2 * 0.5, 1e-12);
    EXPECT_EQ(now.theta, was.theta);
    expectNear(mesh->indexAttr()[entry.first].pos, surface->polarToCartesian(now.r, now.theta), 1e-12);
  }
  EXPECT_EQ(apex, 1);

  // Saved and loaded, every cell keeps its coordinates.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(mesh->write(buffer, false));
  vlt::Mesh loaded("loaded");
  buffer.close();
  buffer.open(QIODevice::ReadOnly);
  ASSERT_TRUE(loaded.read(buffer, false));
  PolarAttr& back = loaded.attributes.attrMap<CCIndex, PolarData>("Polar");
  // A cell missing from the file gets a default record from this lookup. That is right for a cell
  // at the default, which a payload leaves out, and shows as a mismatch for the others.
  for(const auto& entry : one)
    EXPECT_EQ(back[entry.first], entry.second);
}

TEST_F(PolarSurface, GrowthAfterADivisionIsThatOfAFreshStartAndOfEachCellAlone)
{
  surface->setParm("Growth Scale Out Mult", "0.5");
  const Built b = buildFaces(cells(), mesh->indexAttr(), disc());
  growth->initialize(nullptr);
  // This step comes before the division, and growth is not initialized again after it, so the next
  // step has to pick up the new cells by itself.
  ASSERT_TRUE(growth->step());

  TestDivideProcess parms(setup);
  PolarSurface2D::Subdivide hook(surface);
  vlt::ccf::SplitStructG<CCIndex> split(b.faces[1]);
  ASSERT_TRUE(vlt::divideCell2d(cells(), mesh->indexAttr(), split, parms, &hook,
                                vlt::Cell2dDivideParms::SHORTEST_WALL, {P3()}));

  // The coordinates, positions and normals of every cell, saved and put back.
  using State = std::map<CCIndex, std::pair<PolarData, std::pair<P3, P3>>>;
  auto state = [&] {
    State out;
    for(unsigned short d : {0, 2})
      for(CCIndex c : cells().cellsOfDimension(d))
        out[c] = {meshPolar()[c], {mesh->indexAttr()[c].pos, mesh->indexAttr()[c].nrml}};
    return out;
  };
  auto restore = [&](const State& s) {
    for(const auto& entry : s) {
      meshPolar()[entry.first] = entry.second.first;
      mesh->indexAttr()[entry.first].pos = entry.second.second.first;
      mesh->indexAttr()[entry.first].nrml = entry.second.second.second;
    }
  };
  const State divided = state();

  ASSERT_TRUE(growth->step());
  const State running = state();
  // Dividing a quad cuts two of its walls, which adds two vertices, and replaces one face by two.
  EXPECT_EQ(running.size(), 13u + 2u + 12u + 1u);

  restore(divided);
  TestGrowthProcess fresh(setup);
  fresh.initialize(nullptr);
  ASSERT_TRUE(fresh.step());
  EXPECT_EQ(state(), running);

  restore(divided);
  // Growing the cells one at a time, with 0.1 equal to the Dt of TestGrowthProcess, must give
  // exactly the values of the whole step: a cell's growth depends on no neighbour and on no order.
  for(unsigned short d : {0, 2})
    for(CCIndex c : cells().cellsOfDimension(d))
      surface->growPoint(c, 0.1, 0.0);
  EXPECT_EQ(state(), running);
}

TEST_F(PolarSurface, ProcessRefusals)
{
  struct Case {
    const char* what;
    const char* surfaceProcess;
    const char* ccName;
    const char* polarName;
    std::string error;
  };
  const std::string g = growthModelName, s = surfaceModelName;
  const Case cases[] = {
    {"no such process", "Model/None", "Surface", "Polar", g + "::initialize: Unable to create surface process"},
    {"not a surface process", otherProcessName, "Surface", "Polar", g + "::initialize: Unable to create surface process"},
    {"no complex name, checked first", surfaceModelName, "", "", s + "::initialize: Cell complex name empty"},
    {"no attribute name", surfaceModelName, "Surface", "", s + "::initialize: Polar attribute name is empty"},
  };
  // All three parameters are set in each round, so no case inherits from the one before. Errors
  // thrown by the surface process pass through growth's initialize unchanged.
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    growth->setParm("Surface Process", c.surfaceProcess);
    surface->setParm("CC Name", c.ccName);
    surface->setParm("Polar Attribute", c.polarName);
    EXPECT_EQ(thrownText([&] { growth->initialize(nullptr); }), c.error);
  }
  TestGrowthProcess fresh(setup);
  EXPECT_EQ(thrownText([&] { fresh.step(); }), g + "::step Invalid mesh");
  EXPECT_EQ(thrownText([&] { surface->polarAttr(); }), "PolarSurface2DParms::polarAttr Not initialized");
  EXPECT_FALSE(surface->step());
}

TEST_F(PolarSurface, SplitChildrenSitAtTheirPolarCentroids)
{
  // An irregular octagon off the apex: the daughters have four or more corners, so their area
  // centroids differ from their corner means.
  std::vector<P3> octagon;
  const double radii[] = {3, 3.6, 4.4, 5, 5.2, 4.6, 3.8, 3.2};
  for(int k = 0; k < 8; ++k) {
    // Theta runs from 0.2 to 0.9, clear of the jump at plus or minus pi, so (r, theta) can be
    // treated as plain plane coordinates.
    const double theta = 0.2 + 0.1 * k, r = radii[k];
    octagon.push_back(P3(r * std::cos(theta), 0, -r * std::sin(theta)));
  }
  Built b = buildFaces(cells(), mesh->indexAttr(), {octagon});
  surface->initialize(nullptr);
  PolarAttr& p = meshPolar();
  const CCIndex parent = b.faces[0];
  ASSERT_EQ(p.count(parent), 1u);

  TestDivideProcess parms(setup);
  PolarSurface2D::Subdivide hook(surface);
  vlt::ccf::SplitStructG<CCIndex> split(parent);
  ASSERT_TRUE(vlt::divideCell2d(cells(), mesh->indexAttr(), split, parms, &hook,
                                vlt::Cell2dDivideParms::SHORTEST_WALL, {P3()}));
  EXPECT_EQ(p.count(parent), 0u);

  // The wall's new vertices were placed on the surface from their coordinates.
  for(CCIndex v : cells().cellsOfDimension(0)) {
    const PolarData& d = p[v];
    expectNear(mesh->indexAttr()[v].pos, surface->polarToCartesian(d.r, d.theta), 1e-9);
  }

  // Corners go out in face order as (r, theta) pairs, so the oracle's centroids are taken in the
  // parameter plane and not in space. The same child order is used again when the answers are
  // read.
  QJsonArray polygons;
  for(CCIndex child : {split.childP, split.childN}) {
    QJsonArray corners;
    for(CCIndex v : cells().faceVertices(child))
      corners.append(QJsonArray{p[v].r, p[v].theta});
    EXPECT_GE(corners.size(), 4);
    polygons.append(corners);
  }
  const auto r = vlt::test::runPython("tests/base/tissue/model_oracle.py", {"centroid"},
                                      QJsonDocument(QJsonObject{{"polygons", polygons}}).toJson());
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray want = r.json()["centroids"].toArray();
  int i = 0;
  for(CCIndex child : {split.childP, split.childN}) {
    const QJsonArray c = want[i++].toArray();
    EXPECT_NEAR(p[child].r, c[0].toDouble(), 1e-12);
    EXPECT_NEAR(p[child].theta, c[1].toDouble(), 1e-12);
    expectNear(mesh->indexAttr()[child].pos, surface->polarToCartesian(p[child].r, p[child].theta), 1e-12);
  }
}

TEST(PolarPayload, DefaultsAreLeftOutAndNaNIsAlwaysWritten)
{
  vlt::Attributes store;
  PolarAttr& p = store.attrMap<CCIndex, PolarData>("P");
  const CCIndex a = vlt::CCIndexFactory.getIndex(), b = vlt::CCIndexFactory.getIndex();
  p[a] = PolarData();
  QByteArray bytes;
  ASSERT_TRUE(store.savePayload("P", bytes));
  // The 24 bytes are 8 at the front, zero as no entry follows, and one value of 16 bytes at the
  // end; the record of a, equal to the default, takes no room.
  EXPECT_EQ(bytes.size(), 24);
  EXPECT_EQ(bytes, QByteArray(24, '\0'));

  // NaN compares unequal to everything, the default included, so this record cannot be taken for a
  // default one.
  p[a] = PolarData{std::nan(""), 0.0};
  p[b] = PolarData{2.5, -1.25};
  ASSERT_TRUE(store.savePayload("P", bytes));
  // Each written entry takes 20 bytes, a key of 4 and two doubles, which makes 64 in all.
  ASSERT_EQ(bytes.size(), 8 + 2 * 20 + 16);

  vlt::Attributes::Attribute<CCIndex, PolarData> back("P");
  ASSERT_TRUE(back.read(bytes, false, "P"));
  EXPECT_TRUE(std::isnan(back.attrMap()[a].r));
  EXPECT_EQ(back.attrMap()[b], (PolarData{2.5, -1.25}));

  // Short payloads: a key is read as a plain field, a value in one piece.
  struct Case {
    int size;
    const char* message;
  };
  // The cuts fall inside the front field (4 bytes), inside the first key (10), inside the first
  // value (22) and one byte before the end (63).
  for(const Case& c : {Case{4, "ReadPOD Error reading past end of attribute"},
                       Case{8 + 2, "ReadPOD Error reading past end of attribute"},
                       Case{8 + 4 + 10, "ReadChar Error reading past end of attribute"},
                       Case{8 + 40 + 15, "ReadChar Error reading past end of attribute"}}) {
    vlt::Attributes::Attribute<CCIndex, PolarData> cut("P");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(cut.read(bytes.left(c.size), false, "P"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(c.message), std::string::npos) << c.size;
  }
}

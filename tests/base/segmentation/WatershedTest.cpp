// The watersheds on vertices and faces, the fusion of labels, the auto-segmentation pipeline and
// the border distance, on flat grids whose signals make the answers plain.

#include "FinishesWithin.h"
#include "SegmentationTestUtil.h"
#include "StatusTexts.h"

#include "MeshProcessSegmentationLabels.hpp"
#include "MeshProcessSegmentationWatershed.hpp"
#include "MeshProcessSignal.hpp"
#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessSignalSeeding.hpp"

#include "algo/BorderDistance.h"
#include "algo/FaceAttr.h"
#include "algo/LabelPropagation.h"
#include "base/UserCancel.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>

using namespace vlt;
using namespace sigtest;

namespace {

// Runs f, which must end within the limit, on a thread of its own, then delivers the status texts
// it posted from there.
void endsWithin(std::chrono::seconds limit, const char* what, const std::function<void()>& f)
{
  test::finishesWithin(limit, what, f);
  QCoreApplication::processEvents();
}

// A flat grid of nx by ny unit squares (two triangles each) as the current complex, with one
// signal "S" made current. Vertex (i, j) is vertices[j (nx + 1) + i]; square (i, j) holds the
// faces 2 (j nx + i) and 2 (j nx + i) + 1.
// Each build makes a new complex, so the cases of a table share the fixture's mesh.
class Grid : public WithMesh {
public:
  void build(unsigned nx, unsigned ny, double h = 1.0)
  {
    _nx = nx;
    cc = QString("cc%1").arg(++_built);
    cells = addSurface(*mesh, cc, plane(nx, ny, h, 0));
    signal = &mesh->signalAttr<double>("S");
    mesh->setSignal("S");
  }
  CCStructure& cs() { return mesh->ccStructure(cc); }
  std::map<CCIndex, double> entries() const { return std::map<CCIndex, double>(signal->begin(), signal->end()); }
  AttrMap<CCIndex, CCIndexData>& ia() { return mesh->indexAttr(); }
  CCIndex vertex(unsigned i, unsigned j) const { return cells.vertices[j * (_nx + 1) + i]; }
  CCIndex face(unsigned i, unsigned j, unsigned k) const { return cells.faces[2 * (j * _nx + i) + k]; }
  double x(CCIndex c) { return ia()[c].pos[0]; }
  std::vector<int> labelsOf(const std::vector<CCIndex>& list) { return segtest::labels(*mesh, list); }
  // Labels every face by the column of its square.
  void labelColumns(const std::function<int(unsigned)>& labelOf)
  {
    for(unsigned k = 0; k < cells.faces.size(); ++k)
      ia()[cells.faces[k]].label = labelOf((k / 2) % _nx);
  }

  QString cc;
  Cells cells;
  AttrMap<CCIndex, double>* signal = nullptr;

private:
  unsigned _nx = 0, _built = 0;
};

// ---- failures -------------------------------------------------------------------------------

// The texts each entry point throws without a mesh, a complex or a signal name; nothing changes.
TEST(SegmentationFailures, EntryPointsGiveTheirTexts)
{
  SetupProcess empty; // no stack, so no mesh
  SetupProcess bare;  // a mesh without a complex
  ASSERT_NE(bare.getStack("Stack1", Process::CreateStack), nullptr);
  SetupProcess unnamed; // a complex, but no signal
  ASSERT_NE(unnamed.getStack("Stack1", Process::CreateStack), nullptr);
  Mesh* mesh = unnamed.getMesh("Stack1", Process::CurrentStack);
  ASSERT_NE(mesh, nullptr);
  addSurface(*mesh, "cc", plane(1, 1, 1, 0));
  struct Case {
    SetupProcess& setup;
    std::function<void(SetupProcess&)> call;
    const char* text;
  };
  const char* ws = "Mesh/Segmentation/Watershed Segmentation";
  const char* wf = "Mesh/Segmentation/Watershed Segmentation Faces";
  const char* cl = "Mesh/Segmentation/Combine Labels";
  const char* as = "Mesh/Segmentation/Auto Segmentation";
  auto step = [](auto tag) {
    return [](SetupProcess& s) {
      typename decltype(tag)::type p(s);
      p.initialize(nullptr);
      p.step();
    };
  };
  auto run = [](auto tag) {
    return [](SetupProcess& s) {
      typename decltype(tag)::type p(s);
      p.run();
    };
  };
  struct Ws { using type = SegmentMesh; };
  struct Wf { using type = SegmentMeshFaces; };
  struct Cl { using type = MeshCombineRegions; };
  struct As { using type = MeshAutoSegment; };
  struct Bd { using type = MeshBorderDistance; };
  auto unnamedBorder = [](SetupProcess& s) {
    MeshBorderDistance p(s);
    p.setParm("Border Signal", "");
    p.run();
  };
  const std::vector<Case> cases = {
    {empty, step(Ws{}), ":step No mesh selected"},
    {bare, step(Ws{}), "::step No mesh selected"},
    {unnamed, step(Ws{}), ":step No signal name"},
    {empty, step(Wf{}), ":run No mesh selected"},
    {bare, step(Wf{}), ":run No cell complex"},
    {unnamed, step(Wf{}), ":run No signal name"},
    {empty, step(Cl{}), ":run No mesh selected"},
    {bare, step(Cl{}), ":run No cell complex"},
    {unnamed, step(Cl{}), ":run No signal name"},
    {empty, run(As{}), ":run No mesh selected"},
    {bare, run(As{}), ":run No mesh selected"},
    {unnamed, run(As{}), ":run No signal name"},
    {empty, run(Bd{}), "::run No stack (mesh)"},
    {bare, run(Bd{}), "::run No cell complex"},
    {unnamed, unnamedBorder, "::run No border signal name"},
  };
  const char* paths[] = {ws, wf, cl, as, "Mesh/Signal/Border Distance"};
  for(std::size_t k = 0; k < cases.size(); ++k) {
    const std::string expected = std::string(paths[k / 3]) + cases[k].text;
    SCOPED_TRACE(expected);
    const auto before = segtest::LabelState(*mesh);
    EXPECT_EQ(thrownText([&] { cases[k].call(cases[k].setup); }), expected);
    EXPECT_TRUE(segtest::LabelState(*mesh) == before);
  }
  // "Max Steps" 0: the step does nothing, not even resolve its data.
  MeshCombineRegions none(empty);
  none.setParm("Max Steps", "0");
  none.initialize(nullptr);
  EXPECT_FALSE(none.step());
}

// ---- vertex watershed -----------------------------------------------------------------------

class VertexWatershed : public Grid {};

// Two basins on a 10 x 4 grid with a ridge at x = 5, seeded by one face at each end.
TEST_F(VertexWatershed, TwoBasinsMeetOnTheRidgeAndStepsAddUp)
{
  build(10, 4);
  for(CCIndex v : cells.vertices)
    (*signal)[v] = 5 - std::abs(x(v) - 5);
  ia()[face(0, 0, 0)].label = 1;
  ia()[face(9, 0, 0)].label = 2;
  const std::vector<int> seeds = labelsOf(cells.faces);

  SegmentMesh all(setup);
  EXPECT_FALSE(all.step(cs(), ia(), *signal, 0));
  for(CCIndex v : cells.vertices)
    EXPECT_EQ(ia()[v].label, x(v) < 5 ? 1 : x(v) > 5 ? 2 : -1) << x(v);
  const std::vector<int> vertexLabels = labelsOf(cells.vertices), faceLabels = labelsOf(cells.faces);
  for(CCIndex f : cells.faces)
    EXPECT_EQ(ia()[f].label, x(f) < 5 ? 1 : 2);

  // "Steps" 1: one queue entry per step, until the step says the queue is empty.
  segtest::setLabels(*mesh, cells.faces, seeds);
  SegmentMesh single(setup);
  single.initialize(nullptr);
  int stepsTaken = 1;
  while(single.step(cs(), ia(), *signal, 1))
    ++stepsTaken;
  EXPECT_EQ(labelsOf(cells.vertices), vertexLabels);
  EXPECT_EQ(labelsOf(cells.faces), faceLabels);
  EXPECT_GT(stepsTaken, 30);
}

TEST_F(VertexWatershed, CasesOfSeedsSignalsAndSelections)
{
  struct Case {
    const char* name;
    std::function<void(Grid&)> arrange;
    std::function<int(double x, unsigned j)> expected; // vertex (x, j) after the run
  };
  // An 8 x 2 grid: seeds on the faces of the first and last square.
  const Case cases[] = {
    {"no labelled face: every vertex stays 0", [](Grid&) {}, [](double, unsigned) { return 0; }},
    {"labels 3 and 5 meet: the vertex between becomes -1",
     [](Grid& g) {
       for(unsigned k = 0; k < 2; ++k) {
         g.ia()[g.face(0, 0, k)].label = 3;
         g.ia()[g.face(7, 1, k)].label = 5;
       }
     },
     [](double x, unsigned) { return x < 4 ? 3 : x > 4 ? 5 : -1; }},
    {"a flat signal: the fronts move in queue order and meet in the middle",
     [](Grid& g) {
       for(CCIndex v : g.cells.vertices)
         (*g.signal)[v] = 1.0;
       for(unsigned k = 0; k < 2; ++k) {
         g.ia()[g.face(0, 0, k)].label = 3;
         g.ia()[g.face(7, 1, k)].label = 5;
       }
     },
     [](double x, unsigned) { return x < 4 ? 3 : x > 4 ? 5 : -1; }},
    {"selected vertices x <= 2 only: the others keep their labels and still count",
     [](Grid& g) {
       g.ia()[g.face(0, 0, 0)].label = 3;
       for(CCIndex v : g.cells.vertices) {
         g.ia()[v].selected = g.x(v) <= 2;
         if(g.x(v) > 2)
           g.ia()[v].label = 8;
       }
     },
     // x = 2 meets an unselected 8 across the selection's edge
     [](double x, unsigned) { return x < 2 ? 3 : x > 2 ? 8 : -1; }},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(8, 2);
    for(CCIndex v : cells.vertices)
      (*signal)[v] = x(v) == 4 ? 9 : 1;
    c.arrange(*this);
    SegmentMesh p(setup);
    EXPECT_FALSE(p.step(cs(), ia(), *signal, 0));
    for(unsigned j = 0; j <= 2; ++j)
      for(unsigned i = 0; i <= 8; ++i)
        EXPECT_EQ(ia()[vertex(i, j)].label, c.expected(i, j)) << i << "," << j;
  }
}

// ---- face watershed -------------------------------------------------------------------------

class FaceWatershed : public Grid {
public:
  // A row of n squares: 2 n faces in a strip, each beside the one before and after it.
  std::vector<CCIndex> row(unsigned n)
  {
    build(n, 1);
    std::vector<CCIndex> strip;
    for(unsigned i = 0; i < n; ++i)
      for(unsigned k : {1u, 0u})
        strip.push_back(face(i, 0, k));
    return strip;
  }
};

TEST_F(FaceWatershed, TheLowerSignalWinsEqualSignalsGoToTheLowerIndex)
{
  struct Case {
    const char* name;
    double left, right;
    bool leftWins;
  };
  const Case cases[] = {
    {"right lower", 2.0, 1.0, false},
    {"left lower", 1.0, 2.0, true},
    {"equal: the lower index", 1.5, 1.5, true},
    {"infinity is never chosen", std::numeric_limits<double>::infinity(), 7.0, false},
    {"not a number is never chosen", std::nan(""), 7.0, false},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CCIndex> f = row(2); // f[1] lies between f[0] and f[2]
    const bool leftLower = f[0] < f[2];
    const CCIndex lowIndex = leftLower ? f[0] : f[2], highIndex = leftLower ? f[2] : f[0];
    ia()[lowIndex].label = 4;
    ia()[highIndex].label = 9;
    (*signal)[lowIndex] = c.left;
    (*signal)[highIndex] = c.right;
    ia()[f[3]].label = 9;
    SegmentMeshFaces p(setup);
    EXPECT_FALSE(p.step(cs(), ia(), *signal, 0));
    EXPECT_EQ(ia()[f[1]].label, c.leftWins ? 4 : 9);
  }
}

TEST_F(FaceWatershed, KeysEqualInSinglePrecisionLeaveInQueueOrder)
{
  const std::vector<CCIndex> f = row(2);
  ia()[f[1]].label = 5;
  const CCIndex first = std::min(f[0], f[2]), second = std::max(f[0], f[2]);
  // In double the second would leave first.
  (*signal)[first] = 1.0000000002;
  (*signal)[second] = 1.0000000001;
  ia()[f[3]].label = -2; // left alone
  SegmentMeshFaces p(setup);
  EXPECT_TRUE(p.step(cs(), ia(), *signal, 1));
  EXPECT_EQ(ia()[first].label, 5);
  EXPECT_EQ(ia()[second].label, 0);
  EXPECT_FALSE(p.step(cs(), ia(), *signal, 1));
  EXPECT_EQ(ia()[second].label, 5);
  EXPECT_EQ(ia()[f[3]].label, -2);
}

TEST_F(FaceWatershed, AnInterruptedLaunchContinuesWithItsQueue)
{
  const std::vector<CCIndex> f = row(5);
  for(std::size_t i = 0; i < f.size(); ++i)
    (*signal)[f[i]] = double(i);
  ia()[f[0]].label = 3;
  SegmentMeshFaces p(setup);
  p.initialize(nullptr);
  progressCancel();
  EXPECT_TRUE(p.step(cs(), ia(), *signal, 0)); // cancelled before anything was taken
  progressClearCancel();
  EXPECT_EQ(ia()[f[1]].label, 0);
  // A second seed arrives; the next launch keeps what was queued and adds the new seed's faces.
  ia()[f[9]].label = 6;
  p.initialize(nullptr);
  EXPECT_TRUE(p.step(cs(), ia(), *signal, 2));
  EXPECT_EQ(ia()[f[1]].label, 3);
  EXPECT_EQ(ia()[f[2]].label, 3);
  EXPECT_EQ(ia()[f[8]].label, 0);
  EXPECT_FALSE(p.step(cs(), ia(), *signal, 0));
  for(std::size_t i = 0; i < f.size(); ++i)
    EXPECT_EQ(ia()[f[i]].label, i < 9 ? 3 : 6) << i;
}

// A seed face without a finite signal is never chosen, so the faces it queued take nothing and
// spread nothing; an unlabelled face without one is left out and named.
TEST_F(FaceWatershed, FacesOfNonFiniteSignalEndTheRunUnlabelled)
{
  const double nan = std::nan("");
  const std::vector<CCIndex> f = row(4);
  const std::vector<double> values = {nan, 1, 1, nan, 1, 1, 1, 1};
  const std::vector<int> seeds = {4, 0, 0, 0, 0, 6, 0, 0};
  for(std::size_t i = 0; i < f.size(); ++i) {
    (*signal)[f[i]] = values[i];
    ia()[f[i]].label = seeds[i];
  }
  test::StatusTexts status;
  SegmentMeshFaces p(setup);
  endsWithin(std::chrono::seconds(10), "Watershed Segmentation Faces",
             [&] { EXPECT_FALSE(p.step(cs(), ia(), *signal, 0)); });
  EXPECT_EQ(labelsOf(f), (std::vector<int>{4, 0, 0, 0, 6, 6, 6, 6}));
  EXPECT_TRUE(status.texts.contains("Watershed Segmentation Faces: 1 faces with a non-finite signal left out"))
    << status.texts.join("\n").toStdString();
}

// ---- combine labels -------------------------------------------------------------------------

// Bands of 4 square columns, one label each; the faces beside a wall carry `wall`, the others 10.
// Areas are 1/2 and signals whole numbers, so every sum is exact.
class CombineLabels : public Grid {
public:
  void bands(const std::vector<int>& labels, double wall)
  {
    build(unsigned(4 * labels.size()), 3);
    labelColumns([&](unsigned i) { return labels[i / 4]; });
    for(CCIndex f : cells.faces) {
      const double column = std::floor(x(f));
      const bool besideWall = (int(column) % 4 == 3 && column + 1 < 4 * labels.size()) ||
                              (int(column) % 4 == 0 && column > 0);
      (*signal)[f] = besideWall ? wall : 10;
    }
  }
  std::set<int> bandLabels()
  {
    std::set<int> out;
    for(CCIndex f : cells.faces)
      out.insert(ia()[f].label);
    return out;
  }
  std::vector<int> bandsNow(std::size_t n)
  {
    std::vector<int> out;
    for(std::size_t b = 0; b < n; ++b)
      out.push_back(ia()[face(unsigned(4 * b + 1), 1, 0)].label);
    return out;
  }
};

TEST_F(CombineLabels, DimWallsFuseTheSmallerLabelIntoTheLarger)
{
  struct Case {
    const char* name;
    std::vector<int> labels;
    double wall;
    std::vector<int> afterOneStep;
  };
  const Case cases[] = {
    {"dim wall: 2 into 7", {2, 7}, 10, {7, 7}},
    {"dim wall, larger label first: 2 into 7 still", {7, 2}, 10, {7, 7}},
    {"bright wall: nothing fused", {2, 7}, 100, {2, 7}},
    {"chain: 2 into 5 and 5 into 9 in one step", {2, 5, 9}, 10, {5, 9, 9}},
    {"two partners: the pair examined last, (2, 9)", {5, 2, 9}, 10, {5, 9, 9}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bands(c.labels, c.wall);
    MeshCombineRegions p(setup);
    p.restart(10);
    EXPECT_EQ(p.step(cs(), ia(), *signal, 1.0, 1.2), c.afterOneStep != c.labels);
    EXPECT_EQ(bandsNow(c.labels.size()), c.afterOneStep);
    EXPECT_EQ(bandLabels(), std::set<int>(c.afterOneStep.begin(), c.afterOneStep.end()));
  }
}

// A face whose signal is not a number, inside a band or beside the wall, leaves the means of the
// others: the dim wall still fuses, the bright one still does not.
TEST_F(CombineLabels, FacesOfNaNSignalMeasureNothing)
{
  for(const double wall : {10.0, 100.0}) {
    SCOPED_TRACE(wall);
    bands({2, 7}, wall);
    (*signal)[face(1, 1, 0)] = std::nan("");
    (*signal)[face(3, 1, 1)] = std::nan("");
    MeshCombineRegions p(setup);
    p.restart(10);
    EXPECT_EQ(p.step(cs(), ia(), *signal, 1.0, 1.2), wall == 10.0);
    EXPECT_EQ(bandsNow(2), wall == 10.0 ? std::vector<int>({7, 7}) : std::vector<int>({2, 7}));
  }
}

TEST_F(CombineLabels, LaterStepsMeasureTheBordersAsTheyAreNow)
{
  // 3 into 4 first; then the wall 4 | 8 is dim against the grown 4, beyond the step limit of 1.
  bands({3, 4, 8}, 10);
  MeshCombineRegions p(setup);
  p.restart(1);
  std::vector<std::vector<int>> steps;
  while(p.step(cs(), ia(), *signal, 1.0, 1.2))
    steps.push_back(bandsNow(3));
  EXPECT_EQ(steps, (std::vector<std::vector<int>>{{4, 8, 8}, {8, 8, 8}}));
}

TEST_F(CombineLabels, EachStepIsTheSameOnOneThreadAndOnAll)
{
  auto stepsWith = [this](int threads) {
    std::vector<std::vector<int>> out;
    withThreads(threads, [&] {
        bands({2, 11, 5, 9, 3, 7}, 10);
      (*signal)[face(9, 1, 0)] = 40; // a brighter spot in one wall
      MeshCombineRegions p(setup);
      p.restart(10);
      while(p.step(cs(), ia(), *signal, 1.0, 1.2))
        out.push_back(labelsOf(cells.faces));
    });
    return out;
  };
  const auto one = stepsWith(1);
  EXPECT_GE(one.size(), 2u);
  EXPECT_EQ(stepsWith(4), one);
}

// ---- auto segmentation ----------------------------------------------------------------------

// A Voronoi tissue of 3 x 3 cells on a 30 x 30 um grid of 0.5 um squares: bright walls where
// the two nearest seeds are about as near, a floor that rises away from each cell's seed.
class AutoSegmentation : public Grid {
public:
  void tissue()
  {
    build(60, 60, 0.5);
    const double jitter[9][2] = {{0.7, -1.1}, {-0.9, 0.4}, {1.3, 0.8}, {-0.2, 1.4}, {0.6, -0.7},
                                 {-1.2, -0.3}, {0.9, 1.1}, {-0.5, -1.3}, {1.1, 0.2}};
    for(int k = 0; k < 9; ++k)
      seeds.push_back(P3(5 + 10 * (k % 3) + jitter[k][0], 5 + 10 * (k / 3) + jitter[k][1], 0));
    for(CCIndex v : cells.vertices) {
      const P3& p = ia()[v].pos;
      double d1 = 1e9, d2 = 1e9;
      for(const P3& s : seeds) {
        const double d = norm(p - s);
        if(d < d1) {
          d2 = d1;
          d1 = d;
        } else if(d < d2)
          d2 = d;
      }
      const double t = (d2 - d1) / 2;
      (*signal)[v] = 20 + 2 * d1 + 200 * std::exp(-t * t / 0.5);
    }
  }
  bool runAuto()
  {
    MeshAutoSegment p(setup);
    return p.run(*mesh, cc, "S", false, false, 2.0, 2.0, 1.0, 5.0, 1.0, 1.1);
  }

  std::vector<P3> seeds;
};

TEST_F(AutoSegmentation, OneLabelPerCellAsTheImageWatershedFindsThem)
{
  tissue();
  const std::map<CCIndex, double> before = entries();
  ASSERT_TRUE(runAuto());
  EXPECT_EQ(entries(), before);

  // The -1 vertices on the walls take the label of their faces, as the image watershed gives
  // every pixel one.
  std::vector<CCIndex> walls;
  for(CCIndex v : cells.vertices)
    if(ia()[v].label < 0)
      walls.push_back(v);
  vertexLabelsFromFaces(cs(), ia(), walls);
  std::set<int> atSeeds, all;
  QJsonArray image, markers, labels;
  for(CCIndex v : cells.vertices) {
    image.append((*signal)[v]);
    labels.append(ia()[v].label);
    all.insert(ia()[v].label);
    int marker = 0;
    for(std::size_t k = 0; k < seeds.size(); ++k)
      if(std::abs(ia()[v].pos[0] - seeds[k][0]) <= 0.25 && std::abs(ia()[v].pos[1] - seeds[k][1]) <= 0.25)
        marker = int(k) + 1;
    markers.append(marker);
    if(marker)
      atSeeds.insert(ia()[v].label);
  }
  EXPECT_EQ(atSeeds.size(), 9u);
  EXPECT_EQ(all, atSeeds);
  const auto r = vlt::test::runPython("tests/base/segmentation/segmentation_oracle.py", {"watershed"},
                                      QJsonDocument(QJsonObject{{"width", 61},
                                                                {"height", 61},
                                                                {"image", image},
                                                                {"markers", markers},
                                                                {"labels", labels}})
                                          .toJson());
  VLT_PYTHON_OR_SKIP(r);
  EXPECT_LE(r.json()["error"].toDouble(), 0.05) << r.out.toStdString();
}

// Segmented once, then again over a selection that cuts through the middle column of cells, at a
// threshold that fuses across the cut: the labels beyond it are found again at every step, and the
// run ends at the first step that fuses nothing new. The faces outside keep their labels.
TEST_F(AutoSegmentation, OverASelectionItEndsWhenAStepFusesNothingNew)
{
  tissue();
  ASSERT_TRUE(runAuto());
  std::vector<CCIndex> outside;
  std::vector<int> outsideLabels;
  for(CCIndex c : cells.faces) {
    if(x(c) < 16.0)
      ia()[c].selected = true;
    else {
      outside.push_back(c);
      outsideLabels.push_back(ia()[c].label);
    }
  }
  for(CCIndex v : cells.vertices)
    ia()[v].selected = x(v) < 16.0;
  const std::map<CCIndex, double> before = entries();
  endsWithin(std::chrono::seconds(60), "Auto Segmentation over a selection", [&] {
    EXPECT_TRUE(MeshAutoSegment(setup).run(*mesh, cc, "S", false, false, 2.0, 2.0, 1.0, 5.0, 1.0, 2.0));
  });
  EXPECT_EQ(labelsOf(outside), outsideLabels);
  EXPECT_EQ(entries(), before);
}

// Asks for a cancel when the first stage that starts after the seeding (the border blur) reports
// its end: the blur has read its last poll by then, so the request reaches the watershed, whose
// first poll throws.
class CancelAfterSeeding : public ProgressSink {
public:
  CancelAfterSeeding(const AttrMap<CCIndex, CCIndexData>& ia, std::vector<CCIndex> vertices)
      : _ia(ia), _vertices(std::move(vertices))
  {
    Progress::instance().setSink(this);
  }
  ~CancelAfterSeeding() override
  {
    Progress::instance().setSink(nullptr);
    progressClearCancel();
  }
  void start(const QString&, int max, bool) override
  {
    _maximum = max;
    if(!_armed)
      for(CCIndex v : _vertices)
        if(_ia[v].label > 0)
          _armed = true;
  }
  void advance(int step) override
  {
    if(_armed && step >= _maximum)
      progressCancel();
  }
  void setMessage(const QString&) override {}
  void setMaximum(int) override {}
  void stop() override {}

private:
  const AttrMap<CCIndex, CCIndexData>& _ia;
  const std::vector<CCIndex> _vertices;
  std::atomic<int> _maximum{0};
  std::atomic<bool> _armed{false};
};

TEST_F(AutoSegmentation, TheSignalComesBackAlsoAfterACancelInTheWatershed)
{
  tissue();
  // Half the faces carry an entry, one vertex none.
  for(std::size_t k = 0; k < cells.faces.size(); k += 2)
    (*signal)[cells.faces[k]] = double(k);
  const CCIndex bare = vertex(0, 0);
  signal->erase(bare);
  std::map<CCIndex, double> before = entries();
  before[bare] = 0;

  {
    CancelAfterSeeding cancel(ia(), cells.vertices);
    EXPECT_THROW(withThreads(1, [&] { runAuto(); }), UserCancelException);
  }
  // Cancelled in the watershed: it had seeded the vertices around the seeds, and grew nothing.
  std::size_t labelled = 0;
  for(CCIndex v : cells.vertices)
    labelled += ia()[v].label != 0;
  EXPECT_GT(labelled, 0u);
  EXPECT_LT(labelled, 9u * 8);
  EXPECT_EQ(entries(), before);

  ASSERT_TRUE(runAuto());
  EXPECT_EQ(entries(), before);
}

// A face of the largest label (as a PLY file may hold one) raises the label counter to it: a run
// that would number a label past it is refused with the labels, the counter and the signal as
// they were, and one whose last label is the largest runs.
TEST_F(AutoSegmentation, RunsThatWouldNumberPastTheLargestLabelAreRefusedBeforeAnyChange)
{
  tissue();
  const int largest = std::numeric_limits<int>::max();
  ia()[cells.faces[0]].label = largest;
  std::map<CCIndex, int> start;
  for(const auto& e : ia())
    start[e.first] = e.second.label;
  auto restart = [&](int counter) {
    for(const auto& [cell, label] : start)
      ia()[cell].label = label;
    mesh->labelCounter = counter;
  };
  // The seeds of Auto Seeding, and those Auto Segmentation finds after its blur, counted from a
  // counter of 0, which ends at 1 + seeds; the grid is one region of faces.
  const auto seedsOf = [&](const AttrMap<CCIndex, double>& values) {
    restart(0);
    EXPECT_TRUE(MeshLocalMinima(setup).run(*mesh, cs(), ia(), values, 2.0));
    return mesh->labelCounter - 1;
  };
  const int seeds = seedsOf(*signal);
  AttrMap<CCIndex, double> blurred = *signal;
  MeshGaussianBlur(setup).run(cs(), ia(), blurred, 2.0);
  const int blurredSeeds = seedsOf(blurred);
  ASSERT_GT(seeds, 1);
  ASSERT_GT(blurredSeeds, 1);

  const std::function<bool()> seeding = [&] {
    MeshLocalMinima p(setup);
    p.setParm("Radius", "2.0");
    return p.run();
  };
  const std::function<bool()> segmentation = [&] { return runAuto(); };
  const std::function<bool()> connected = [&] { return MeshRelabelConnected(setup).run(); };
  const std::string none = "No free label left: the mesh holds label 2147483647";
  // Seeding skips one label, then takes one per seed.
  auto onePast = [&](int seeds) {
    return QString("Only %1 free labels left above label %2, %3 needed").arg(seeds).arg(largest - seeds).arg(seeds + 1)
      .toStdString();
  };
  struct Case {
    const char* name;
    std::function<bool()> run;
    int counter;
    std::string refused;  // empty: the run numbers up to the largest label
    int made;             // the new labels a run that is not refused leaves
  };
  const Case cases[] = {
    {"seeding from the largest label", seeding, largest, none, 0},
    {"seeding one past", seeding, largest - seeds, onePast(seeds), 0},
    {"seeding up to the largest label", seeding, largest - 1 - seeds, "", seeds},
    {"segmentation from the largest label", segmentation, largest, none, 0},
    {"segmentation one past", segmentation, largest - blurredSeeds, onePast(blurredSeeds), 0},
    {"segmentation up to the largest label", segmentation, largest - 1 - blurredSeeds, "", 9},
    {"connected cells from the largest label", connected, largest, none, 0},
    {"connected cells on the largest label", connected, largest - 1, "", 1},
  };
  const std::map<CCIndex, double> values = entries();
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart(c.counter);
    const segtest::LabelState before(*mesh);
    bool ran = false;
    EXPECT_EQ(thrownText([&] { ran = c.run(); }), c.refused);
    EXPECT_EQ(entries(), values);
    if(!c.refused.empty()) {
      EXPECT_TRUE(segtest::LabelState(*mesh) == before);
      continue;
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(mesh->labelCounter, largest);
    // A cell keeps its label, loses it (0, or -1 on a wall) or takes a new one above the counter:
    // none wrapped around.
    std::set<int> made;
    for(const auto& [cell, label] : start) {
      const int now = ia()[cell].label;
      if(now > c.counter)
        made.insert(now);
      else
        EXPECT_TRUE(now == label || now == 0 || now == -1) << now;
    }
    EXPECT_EQ(int(made.size()), c.made);
  }
}

// ---- signals that are not finite ------------------------------------------------------------

// A wave over a 16 x 16 grid, its minima 6 apart, with a 5 x 5 patch of vertices (x and y in 7
// to 11, over the minimum at (9, 9)) of another signal; the faces hold the means of their
// vertices, as the signal filters leave them.
class NonFiniteSignal : public Grid {
public:
  static bool inPatch(double x, double y) { return x >= 7 && x <= 11 && y >= 7 && y <= 11; }
  bool inPatch(CCIndex c) { return inPatch(ia()[c].pos[0], ia()[c].pos[1]); }
  // The patch holds NaN, or a wall whose peak at its centre keeps it from holding a seed.
  void wave(bool wall)
  {
    build(16, 16);
    const double pi = std::acos(-1.0);
    for(CCIndex v : cells.vertices) {
      const P3& p = ia()[v].pos;
      const double peak = 1e9 - std::hypot(p[0] - 9, p[1] - 9);
      (*signal)[v] = !inPatch(v) ? std::cos(pi * p[0] / 3) + std::cos(pi * p[1] / 3) : wall ? peak : std::nan("");
    }
    faceAttrFromVertices(cs(), *signal, cells.faces);
  }
  // Auto Seeding with radius 2, numbering from the same label in every run.
  void seed()
  {
    mesh->labelCounter = 0;
    ASSERT_TRUE(MeshLocalMinima(setup).run(*mesh, cs(), ia(), *signal, 2.0));
  }
  // Watershed Segmentation as a launch runs it.
  void segment(bool fillCorners)
  {
    SegmentMesh p(setup);
    p.setParm("Fill Corners", fillCorners ? "Yes" : "No");
    p.initialize(nullptr);
    endsWithin(std::chrono::seconds(10), "Watershed Segmentation", [&] {
      while(p.step(cs(), ia(), *signal, p.parmUInt("Steps"))) {
      }
    });
  }
  std::size_t count(const std::vector<CCIndex>& list, const std::function<bool(CCIndex)>& test)
  {
    return std::size_t(std::count_if(list.begin(), list.end(), test));
  }
};

// Left out, the patch changes nothing outside it: the other vertices are labelled as when the
// patch is a wall above everything, which the flooding reaches last.
TEST_F(NonFiniteSignal, WatershedLeavesThePatchOutAndLabelsTheRestAsAroundAWall)
{
  for(const bool fillCorners : {true, false}) {
    SCOPED_TRACE(fillCorners ? "Fill Corners Yes" : "Fill Corners No");
    wave(true);
    seed();
    segment(fillCorners);
    const std::vector<int> aroundWall = labelsOf(cells.vertices);

    wave(false);
    seed();
    // The face pass runs before the faces take the vertices' labels: every NaN face but the seeds'
    // is open to it then.
    const std::size_t openNaN =
      count(cells.faces, [&](CCIndex f) { return std::isnan((*signal)[f]) && ia()[f].label == 0; });
    test::StatusTexts status;
    segment(fillCorners);
    const std::vector<int> vertexLabels = labelsOf(cells.vertices);
    for(std::size_t k = 0; k < cells.vertices.size(); ++k)
      EXPECT_EQ(vertexLabels[k], inPatch(cells.vertices[k]) ? 0 : aroundWall[k]) << k;
    EXPECT_TRUE(status.texts.contains("Watershed Segmentation: 25 vertices with a non-finite signal left out"))
      << status.texts.join("\n").toStdString();
    if(!fillCorners)
      continue;
    // Every face of finite signal is filled; the 32 inside the patch stay open.
    EXPECT_EQ(count(cells.faces, [&](CCIndex f) { return std::isfinite((*signal)[f]) && ia()[f].label <= 0; }), 0u);
    EXPECT_EQ(count(cells.faces, [&](CCIndex f) { return ia()[f].label == 0; }), 32u);
    EXPECT_TRUE(status.texts.contains(
      QString("Watershed Segmentation Faces: %1 faces with a non-finite signal left out").arg(openNaN)))
      << status.texts.join("\n").toStdString();
  }
}

// The blurs spread the NaN: the watershed leaves out exactly the vertices that the border blur
// (radius 1.5, so one ring around the patch) made NaN, labels every other one, and the signal
// comes back bit for bit.
TEST_F(NonFiniteSignal, AutoSegmentationEndsAndLeavesTheBlurredPatchOut)
{
  wave(false);
  const std::map<CCIndex, double> before = entries();
  AttrMap<CCIndex, double>& blurred = mesh->signalAttr<double>("Blurred");
  for(CCIndex v : cells.vertices)
    blurred[v] = (*signal)[v];
  ASSERT_TRUE(MeshGaussianBlur(setup).run(cs(), ia(), blurred, 1.5));

  test::StatusTexts status;
  endsWithin(std::chrono::seconds(20), "Auto Segmentation", [&] {
    EXPECT_TRUE(MeshAutoSegment(setup).run(*mesh, cc, "S", false, false, 2.0, 2.0, 1.5, 5.0, 1.0, 1.1));
  });
  std::size_t leftOut = 0;
  for(CCIndex v : cells.vertices) {
    const bool nan = std::isnan(blurred[v]);
    leftOut += nan;
    if(nan || inPatch(v))
      EXPECT_EQ(ia()[v].label, 0);
    else
      EXPECT_NE(ia()[v].label, 0);
  }
  EXPECT_EQ(leftOut, 49u);
  EXPECT_TRUE(status.texts.contains(
    QString("Watershed Segmentation: %1 vertices with a non-finite signal left out").arg(leftOut)))
    << status.texts.join("\n").toStdString();
  // The fusion's steps, which come after, keep the count beside their own.
  ASSERT_FALSE(status.texts.isEmpty());
  EXPECT_TRUE(status.texts.last().endsWith(QString("%1 vertices with a non-finite signal left out").arg(leftOut)))
    << status.texts.join("\n").toStdString();
  const std::map<CCIndex, double> after = entries();
  ASSERT_EQ(after.size(), before.size());
  for(const auto& e : before)
    EXPECT_EQ(std::memcmp(&e.second, &after.at(e.first), sizeof(double)), 0);
}

// ---- border distance ------------------------------------------------------------------------

class BorderDistances : public Grid {};

TEST_F(BorderDistances, GrowAwayFromTheWallOfAStrip)
{
  build(20, 4);
  labelColumns([](unsigned i) { return i < 10 ? 1 : 2; });
  Process* p = setup.getProcess("Mesh/Signal/Border Distance");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->run());
  EXPECT_EQ(mesh->signal(), QString("Border Distance"));
  AttrMap<CCIndex, double>& d = mesh->signalAttr<double>("Border Distance");
  std::map<CCIndex, double> first;
  for(CCIndex f : cells.faces) {
    EXPECT_NEAR(d[f], std::abs(x(f) - 10), 1.0) << x(f);
    first[f] = d[f];
  }
  // Along each row of one kind of triangle the distance rises away from the wall.
  for(unsigned j = 0; j < 4; ++j)
    for(unsigned k = 0; k < 2; ++k)
      for(unsigned i = 0; i + 1 < 20; ++i) {
        const CCIndex a = face(i, j, k), b = face(i + 1, j, k);
        if(i + 1 < 10) {
          EXPECT_GT(d[a], d[b]) << i;
        } else if(i >= 10) {
          EXPECT_LT(d[a], d[b]) << i;
        }
      }
  ASSERT_TRUE(p->run());
  for(CCIndex f : cells.faces)
    EXPECT_EQ(d[f], first[f]);

  // The across labels, and a refresh of listed faces only keeps the others.
  BorderDistance border;
  border.init(cs(), ia(), cells.faces, true);
  EXPECT_EQ(border.acrossLabel[face(0, 0, 0)], 2);
  EXPECT_EQ(border.acrossLabel[face(19, 0, 0)], 1);
  std::vector<CCIndex> right;
  for(CCIndex f : cells.faces)
    if(x(f) > 10)
      right.push_back(f);
  border.init(cs(), ia(), right, false);
  for(CCIndex f : cells.faces)
    EXPECT_EQ(border.distance[f], first[f]);
}

} // namespace

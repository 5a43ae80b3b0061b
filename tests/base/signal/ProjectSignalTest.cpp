// Projection of stack intensity onto a surface, against a numpy sampling of the same voxels.

#include "AttributeState.h"
#include "CancelAt.h"
#include "FinishesWithin.h"
#include "SignalTestUtil.h"

#include "MeshProcessSignal.hpp"

#include "base/UserCancel.h"
#include "data/CalcBounds.h"
#include "data/Store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <chrono>

using namespace vlt;
using namespace sigtest;

namespace {

// A stack of 24 x 20 x 16 voxels of 0.5 x 0.5 x 1 um whose intensity grows with z (and a little
// with x and y, so that a mixed-up axis shows).
class ProjectSignalTest : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    stack->setSize(Vector<3, unsigned>(24, 20, 16));
    stack->setStep(P3(0.5, 0.5, 1.0));
    stack->setOrigin(P3(-1.0, 0.5, -2.0));
    auto& voxels = stack->currentStore()->data();
    for(unsigned z = 0; z < 16; ++z)
      for(unsigned y = 0; y < 20; ++y)
        for(unsigned x = 0; x < 24; ++x)
          voxels[x + 24 * (y + 20 * z)] = ushort(200 + 300 * z + 3 * x + 7 * y);
  }

  // The numpy values of the listed cells.
  std::vector<double> reference(const std::vector<CCIndex>& cells, double minDist, double maxDist, bool max)
  {
    const QString raw = QDir::current().filePath("voxels.raw");
    QFile f(raw);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const auto& voxels = stack->currentStore()->data();
    f.write(reinterpret_cast<const char*>(voxels.data()), qint64(voxels.size() * sizeof(ushort)));
    f.close();
    QJsonArray list;
    for(CCIndex c : cells) {
      const CCIndexData& e = mesh->indexAttr()[c];
      for(std::size_t k = 0; k < 3; ++k)
        list.append(e.pos[k]);
      for(std::size_t k = 0; k < 3; ++k)
        list.append(e.nrml[k]);
    }
    const QJsonObject spec{{"size", QJsonArray{24, 20, 16}},
                           {"step", jsonPoint(stack->step())},
                           {"origin", jsonPoint(stack->origin())},
                           {"voxels", raw},
                           {"cells", list},
                           {"minDist", minDist},
                           {"maxDist", maxDist},
                           {"max", max}};
    result = oracle("project", spec);
    std::vector<double> values;
    for(const auto& v : result.json()["values"].toArray())
      values.push_back(v.toDouble());
    return values;
  }

  test::OracleResult result;
};

} // namespace

TEST_F(ProjectSignalTest, ValuesEqualTheNumpySamplingOnAPlaneAndASphere)
{
  // A plane reaching beyond the stack on x, and a sphere inside it (normals outward, so the
  // samples go inwards).
  struct Case {
    const char* name;
    Surface surface;
    const char* minDist;
    const char* maxDist;
    bool partlyOutside;
    P3 step;
  };
  const P3 usual(0.5, 0.5, 1.0), uneven(0.7, 0.7, 0.9);
  const Case cases[] = {
    {"plane", plane(14, 10, 1.0, 5.3, -2.0, 0.2), "2.0", "6.0", true, usual},
    {"plane, one depth", plane(6, 4, 1.7, 9.1, 0.3, 1.1), "1.5", "1.5", false, usual},
    {"sphere", sphere(3.5, 2, P3(5.1, 5.2, 6.3)), "0.5", "3.0", false, usual},
    // Vertices on the borders between voxels, where the index rule is most easily missed.
    {"plane on voxel borders", plane(22, 19, 0.7, 7.7, -1.0 + 0.35, 0.5 + 0.35), "1.0", "4.0", false, uneven},
  };
  for(const Case& c : cases)
    for(const char* maxProject : {"No", "Yes"}) {
      SCOPED_TRACE(std::string(c.name) + ", max " + maxProject);
      stack->setStep(c.step);
      const QString cc = QString(c.name) + maxProject;
      const Cells cells = addSurface(*mesh, cc, c.surface);
      MeshProjectSignal p(setup);
      p.setParm("CC Name", cc);
      p.setParm("Min Dist", c.minDist);
      p.setParm("Max Dist", c.maxDist);
      p.setParm("Max Project", maxProject);
      ASSERT_TRUE(p.run());

      std::vector<CCIndex> all = cells.vertices;
      all.insert(all.end(), cells.faces.begin(), cells.faces.end());
      const std::vector<double> expected =
        reference(all, QString(c.minDist).toDouble(), QString(c.maxDist).toDouble(), maxProject[0] == 'Y');
      VLT_PYTHON_OR_SKIP(result);
      ASSERT_EQ(expected.size(), all.size());
      const AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
      ASSERT_EQ(signal.size(), all.size());
      int outside = 0;
      for(std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(signal[all[i]], expected[i]) << "cell " << i;
        outside += expected[i] == 0.0;
      }
      // Cells beyond the stack get 0 in either mode.
      EXPECT_EQ(outside > 0, c.partlyOutside);
      EXPECT_EQ(mesh->signalBounds("Signal"), calcBounds(signal));
    }
}

// The sampling rule on a column a reader can count: 2 x 1 x 4 voxels of 1 um from the origin,
// 10 (z + 1) + 100 x. N + 1 samples from the far end, N = 2 L + 3, L the whole voxels between the
// ends; the mean divides by N + 1, samples outside the stack included.
TEST_F(ProjectSignalTest, SamplesCountedByHand)
{
  stack->setSize(Vector<3, unsigned>(2, 1, 4));
  stack->setStep(P3(1, 1, 1));
  stack->setOrigin(P3(0, 0, 0));
  auto& voxels = stack->currentStore()->data();
  for(unsigned z = 0; z < 4; ++z)
    for(unsigned x = 0; x < 2; ++x)
      voxels[x + 2 * z] = ushort(10 * (z + 1) + 100 * x);
  struct Case {
    const char* name;
    P3 pos, nrml;
    double maxDist;
    double mean, max;
  };
  const Case cases[] = {
    // z from 0.6 to 3.6 in thirds: voxels 0, 1 and 2 three times each, voxel 3 once.
    {"L = 3, ten samples", P3(0.5, 0.5, 3.6), P3(0, 0, 1), 3.0, (3 * 10 + 3 * 20 + 3 * 30 + 40) / 10.0, 40},
    // z from 2.6 to 5.6: four samples beyond the top.
    {"samples above the stack", P3(0.5, 0.5, 5.6), P3(0, 0, 1), 3.0, (3 * 30 + 3 * 40) / 10.0, 40},
    // x and z from 0.6 to 1.6 in fifths: five samples in voxel (0, 0, 0), the last in (1, 0, 1).
    {"a slanted normal as stored, L = 1", P3(1.6, 0.5, 1.6), P3(1, 0, 1), 1.0, (5 * 10 + 120) / 6.0, 120},
  };
  const CCStructure& cs = mesh->ccStructure("Surface");
  for(const Case& c : cases)
    for(const bool max : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (max ? ", max" : ", mean"));
      const CCIndex cell = CCIndexFactory.getIndex();
      mesh->indexAttr()[cell].pos = c.pos;
      mesh->indexAttr()[cell].nrml = c.nrml;
      AttrMap<CCIndex, double> signal;
      MeshProjectSignal p(setup);
      ASSERT_TRUE(p.run(stack->currentStore(), cs, mesh->indexAttr(), {cell}, signal, 0.0, c.maxDist, max));
      EXPECT_DOUBLE_EQ(signal[cell], max ? c.max : c.mean);
    }
}

TEST_F(ProjectSignalTest, ClearChoicesWithAndWithoutASelection)
{
  const Cells cells = addSurface(*mesh, "Surface", plane(4, 4, 1.0, 6.0, 1.0, 1.0));
  const std::vector<CCIndex> picked{cells.faces[3], cells.faces[10], cells.faces[11]};
  const CCIndex stale = CCIndexFactory.getIndex(); // a cell of no complex with a value
  struct Case {
    const char* clear;
    bool selection;
    const char* dimension;
    // Cells of the list that get new values, keep the old one, lose it; the stale entry stays.
    std::size_t fresh, kept, gone;
    bool staleStays;
  };
  const std::size_t nv = cells.vertices.size(), nf = cells.faces.size();
  const Case cases[] = {
    {"Yes", false, "All", nv + nf, 0, 0, false},
    {"Yes", true, "Faces", 3, 0, nv + nf - 3, false},
    {"No", false, "All", nv + nf, 0, 0, true},
    {"No", true, "Faces", 3, nv + nf - 3, 0, true},
    {"Auto", false, "All", nv + nf, 0, 0, false},
    {"Auto", true, "Faces", 3, nv + nf - 3, 0, true},
    {"Auto", true, "All", nv + 3, nf - 3, 0, true}, // vertices: none selected, so all
    {"Auto", false, "Vertices", nv, 0, nf, false},
    // As a view file of the older window holds them: the words in another case.
    {"auto", true, "faces", 3, nv + nf - 3, 0, true},
    {"YES", false, "vertices", nv, 0, nf, false},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clear) + (c.selection ? ", selection, " : ", none, ") + c.dimension);
    auto& ia = mesh->indexAttr();
    for(CCIndex f : cells.faces)
      ia[f].selected = false;
    if(c.selection)
      for(CCIndex f : picked)
        ia[f].selected = true;
    AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
    signal.clear();
    for(const auto* list : {&cells.vertices, &cells.faces})
      for(CCIndex x : *list)
        signal[x] = -5.0;
    signal[stale] = -5.0;

    MeshProjectSignal p(setup);
    p.setParm("Clear", c.clear);
    p.setParm("Dimension", c.dimension);
    ASSERT_TRUE(p.run());
    std::size_t fresh = 0, kept = 0, gone = 0;
    for(const auto* list : {&cells.vertices, &cells.faces})
      for(CCIndex x : *list) {
        if(!signal.count(x))
          ++gone;
        else if(signal[x] == -5.0)
          ++kept;
        else
          ++fresh;
      }
    EXPECT_EQ(fresh, c.fresh);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(gone, c.gone);
    EXPECT_EQ(signal.count(stale) == 1, c.staleStays);
    if(c.selection && std::string(c.dimension) == "Faces") {
      for(CCIndex f : picked)
        EXPECT_NE(signal[f], -5.0);
    }
  }

  // A dimension or clear word outside the choices, the empty one included, is refused and the
  // signal stays as it was.
  const std::size_t before = mesh->signalAttr<double>("Signal").size();
  for(const auto& [parm, value] : std::vector<std::pair<const char*, const char*>>{
        {"Dimension", "Volumes"}, {"Dimension", "Bogus"}, {"Dimension", ""}, {"Clear", "Sometimes"}}) {
    MeshProjectSignal p(setup);
    p.setParm(parm, value);
    EXPECT_NE(thrownText([&] { p.run(); }).find(std::string("Parameter '") + parm + "' must be one of"), std::string::npos)
      << value;
    EXPECT_EQ(mesh->signalAttr<double>("Signal").size(), before) << value;
  }
}

TEST_F(ProjectSignalTest, RangeUnitAndStatusGoToTheProjectedSignal)
{
  const Cells cells = addSurface(*mesh, "Surface", plane(4, 4, 1.0, 6.0, 1.0, 1.0));
  mesh->signalAttr<double>("Other")[cells.faces[0]] = 1.0;
  mesh->setSignal("Other");
  mesh->setSignalUnit("old", "Other");

  MeshProjectSignal p(setup);
  p.setParm("Signal", "Projected");
  p.setParm("Use Absolute", "Yes");
  ASSERT_TRUE(p.run());
  EXPECT_EQ(mesh->signalBounds("Projected"), (Vector<2, double>(0.0, 60000.0)));
  EXPECT_EQ(mesh->signalUnit("Projected"), "AUI");
  EXPECT_EQ(mesh->signalUnit("Other"), "old");
  // The current signal changes only when the run is shown.
  EXPECT_EQ(mesh->signal(), "Other");
  QWidget window;
  EXPECT_TRUE(p.finalize(&window));
  EXPECT_EQ(mesh->signal(), "Projected");
  EXPECT_TRUE(mesh->drawParms("Surface").renderGroup("Faces").visible);
  EXPECT_EQ(mesh->drawParms("Surface").renderGroup("Faces").currentRenderChoice, "Projected");
  EXPECT_TRUE(mesh->drawParms("Surface").isChanged(CCDrawParms::Signal));
}

TEST_F(ProjectSignalTest, WithoutUsableVoxelsNothingChanges)
{
  const Cells cells = addSurface(*mesh, "Surface", plane(2, 2, 1.0, 6.0, 1.0, 1.0));
  AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
  signal[cells.faces[0]] = 7.0;
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  const Case cases[] = {
    {"store without voxels", [&] { stack->currentStore()->reset(); }},
    {"a stack without voxels, as beside a mesh opened alone", [&] { stack->setSize(Vector<3, unsigned>(0u, 0u, 0u)); }},
    {"no current store", [&] { stack->setCurrentStoreName("Gone"); }},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    MeshProjectSignal p(setup);
    EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Signal/Project Signal::run No current stack or store");
    EXPECT_EQ(signal.size(), 1u);
    EXPECT_EQ(signal[cells.faces[0]], 7.0);
    QWidget window;
    EXPECT_TRUE(p.finalize(&window));
    EXPECT_TRUE(mesh->signal().isEmpty()); // nothing recorded to show
  }
}

// A number that does not parse fails the run before the signal is cleared or written, in every
// mode that reads it; a number that the mode does not read stays unread.
TEST_F(ProjectSignalTest, ANumberThatDoesNotParseLeavesTheSignalAsItWas)
{
  const Cells cells = addSurface(*mesh, "Surface", plane(4, 4, 1.0, 6.0, 1.0, 1.0));
  AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
  struct Case {
    const char* parm;
    const char* value;
    const char* absolute;
    std::string thrown;  // empty: the run goes on
  };
  const Case cases[] = {
    {"Min Dist", "abc", "No", "Parameter 'Min Dist' must be a number, got 'abc'"},
    {"Max Dist", "2,5", "No", "Parameter 'Max Dist' must be a number, got '2,5'"},
    {"Max Signal", "abc", "Yes", "Parameter 'Max Signal' must be a number, got 'abc'"},
    {"Min Signal", "2,5", "Yes", "Parameter 'Min Signal' must be a number, got '2,5'"},
    {"Max Signal", "abc", "No", ""},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parm) + " " + c.value + ", Use Absolute " + c.absolute);
    for(const auto* list : {&cells.vertices, &cells.faces})
      for(CCIndex x : *list)
        signal[x] = -5.0;
    mesh->setSignalBounds(Vector<2, double>(-5.0, 5.0), "Signal");
    const test::AttributeState before = test::attributeState(mesh->attributes);
    MeshProjectSignal p(setup);
    p.setParm(c.parm, c.value);
    p.setParm("Use Absolute", c.absolute);
    EXPECT_EQ(thrownText([&] { p.run(); }), c.thrown);
    if(!c.thrown.empty())
      EXPECT_EQ(test::changedAttributes(before, test::attributeState(mesh->attributes)), "");
    else
      EXPECT_NE(signal[cells.faces[0]], -5.0);
  }
}

// Every sample beyond the stack: the run is refused, as one without voxels is, and the signal,
// its range and the current signal stay as they were, however "Clear" reads.
TEST_F(ProjectSignalTest, SamplesAllOutsideTheStackAreRefusedAndTheSignalKept)
{
  struct Case {
    const char* name;
    Surface surface;
    const char* minDist;
    const char* maxDist;
  };
  const Case cases[] = {
    {"above the stack, sampled upwards", plane(6, 4, 1.0, 15.0, 0.2, 1.1), "-100", "-90"},
    {"beside the stack", plane(6, 4, 1.0, 5.0, 40.2, 1.1), "2.0", "6.0"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cells cells = addSurface(*mesh, c.name, c.surface);
    AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
    signal.clear();
    for(CCIndex f : cells.faces)
      signal[f] = 7.0;
    mesh->setSignalBounds(Vector<2, double>(-5.0, 5.0), "Signal");
    const test::AttributeState before = test::attributeState(mesh->attributes);
    MeshProjectSignal p(setup);
    p.setParm("CC Name", c.name);
    p.setParm("Clear", "Yes");
    p.setParm("Min Dist", c.minDist);
    p.setParm("Max Dist", c.maxDist);
    EXPECT_EQ(thrownText([&] { p.run(); }),
              "Mesh/Signal/Project Signal::run No sample between Min Dist and Max Dist lies in the stack");
    EXPECT_EQ(test::changedAttributes(before, test::attributeState(mesh->attributes)), "");
    EXPECT_EQ(mesh->signalBounds("Signal"), (Vector<2, double>(-5.0, 5.0)));
    QWidget window;
    EXPECT_TRUE(p.finalize(&window));
    EXPECT_TRUE(mesh->signal().isEmpty()); // nothing recorded to show
  }
}

// A plane above the stack with its normals along +z: each cell's samples run down one column of
// voxels at most half a voxel apart, so a span past the stack meets every voxel of its column
// however far it reaches, on one side or on both. A far span costs its part inside, its largest
// sample is that of a near span, its mean divides by all its samples, and Stop reaches it.
TEST_F(ProjectSignalTest, FarSpansEndWithTheValuesOfTheirPartInside)
{
  auto& voxels = stack->currentStore()->data();
  for(unsigned z = 0; z < 16; ++z)
    for(unsigned y = 0; y < 20; ++y)
      for(unsigned x = 0; x < 24; ++x)
        voxels[x + 24 * (y + 20 * z)] = ushort(1 + (x * 7919u + y * 104729u + z * 1299709u) % 50000u);
  const double top = 15.25; // the stack's voxels reach z = 14; the samples of 1e20 fall off their borders
  const Cells cells = addSurface(*mesh, "Surface", plane(10, 8, 1.0, top, -0.75, 0.75));
  std::vector<CCIndex> all = cells.vertices;
  all.insert(all.end(), cells.faces.begin(), cells.faces.end());
  for(CCIndex c : all)
    ASSERT_EQ(mesh->indexAttr()[c].nrml, P3(0, 0, 1));

  auto project = [&](const char* minDist, const char* maxDist, const char* maxProject) {
    MeshProjectSignal p(setup);
    p.setParm("Min Dist", minDist);
    p.setParm("Max Dist", maxDist);
    p.setParm("Max Project", maxProject);
    test::finishesWithin(std::chrono::seconds(60), "Project Signal", [&] { EXPECT_TRUE(p.run()); });
    std::vector<double> values;
    for(CCIndex c : all)
      values.push_back(mesh->signalAttr<double>("Signal")[c]);
    return values;
  };
  // The sum of a cell's column, and N + 1 as the sampling rule counts it.
  auto column = [&](CCIndex c) {
    const P3 p = mesh->indexAttr()[c].pos;
    const unsigned x = unsigned((p[0] + 1.0) / 0.5 - 0.5), y = unsigned((p[1] - 0.5) / 0.5 - 0.5);
    double sum = 0.0;
    for(unsigned z = 0; z < 16; ++z)
      sum += voxels[x + 24 * (y + 20 * z)];
    return sum;
  };
  auto samples = [&](double minDist, double maxDist) {
    const double nearZ = std::trunc(top - minDist + 2.0 - 0.5), farZ = std::trunc(top - maxDist + 2.0 - 0.5);
    return 2.0 * std::trunc(std::abs(farZ - nearZ)) + 4.0;
  };

  const std::vector<double> nearest = project("0", "20", "Yes");
  for(const FarSpan& far : farSpans()) {
    SCOPED_TRACE(std::string(far.minDist) + " to " + far.maxDist);
    EXPECT_EQ(project(far.minDist, far.maxDist, "Yes"), nearest);
    // Two or three samples meet each voxel of the column; the rest lie outside and count.
    const std::vector<double> means = project(far.minDist, far.maxDist, "No");
    const double n = samples(QString(far.minDist).toDouble(), QString(far.maxDist).toDouble());
    for(std::size_t i = 0; i < all.size(); ++i) {
      const double sum = means[i] * n, col = column(all[i]);
      ASSERT_GE(sum, 2.0 * col * (1 - 1e-12)) << i;
      ASSERT_LE(sum, 3.0 * col * (1 + 1e-12)) << i;
    }
  }

  // Stop reaches a far span, pressed as it runs or before its first cell, and the signal stays
  // as it was.
  const test::AttributeState before = test::attributeState(mesh->attributes);
  MeshProjectSignal p(setup);
  p.setParm("Clear", "Yes");
  p.setParm("Max Dist", "1e20");
  {
    test::CancelAt cancel(1);
    EXPECT_THROW(p.run(), UserCancelException);
  }
  p.setParm("Max Dist", "1e11");
  test::finishesWithin(std::chrono::seconds(60), "Project Signal, stopped", [&] {
    const test::CancelAt cancel(1);
    progressCancel();
    EXPECT_THROW(p.run(), UserCancelException);
  });
  EXPECT_EQ(test::changedAttributes(before, test::attributeState(mesh->attributes)), "");
}

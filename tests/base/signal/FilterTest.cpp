// Filters of a vertex signal over radius neighbourhoods, the signal gradient and auto seeding:
// against a ball reference from scipy, their invariants, selection, cancel and what run() adds.

#include "SignalTestUtil.h"

#include "CancelAt.h"

#include "MeshProcessAxis.hpp"
#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessSignalSeeding.hpp"

#include "base/UserCancel.h"
#include "data/CalcBounds.h"

#include <algorithm>
#include <memory>
#include <set>

using namespace vlt;
using namespace sigtest;

namespace {

using Values = AttrMap<CCIndex, double>;
using IndexAttr = AttrMap<CCIndex, CCIndexData>;

// A fixed scatter of values 0 .. 999, one per vertex.
double scattered(std::size_t i) { return double((i * 2654435761u + 12345u) % 1000u); }

// The signal holds value(i) at the i-th vertex and 5000 on every face.
void fill(Values& signal, const Cells& cells, const std::function<double(std::size_t)>& value)
{
  // Old entries go first, so the map ends up holding just the listed vertices and faces. With
  // scattered as the value, vertices 0, 1 and 2 get 345, 106 and 867.
  signal.clear();
  for(std::size_t i = 0; i < cells.vertices.size(); ++i)
    signal[cells.vertices[i]] = value(i);
  // No mean of values between 0 and 999 reaches 5000, so a face still holding it was not written
  // by the filter.
  for(CCIndex f : cells.faces)
    signal[f] = 5000.0;
}

// The result follows cells.vertices, so index i means the same vertex here, in scattered(i) and in
// the selection flags. Face entries are left out.
std::vector<double> vertexValues(const Values& signal, const Cells& cells)
{
  std::vector<double> v;
  for(CCIndex c : cells.vertices)
    v.push_back(signal[c]);
  return v;
}

// Checks each face against the plain mean of its vertices as they stand after the filter: corners
// at 345, 106 and 867 must give 1318 / 3 = 439.33. A failed ASSERT leaves this helper only, and
// the calling test goes on.
void expectFacesFromVertices(const CCStructure& cs, const Values& signal, const Cells& cells)
{
  for(CCIndex f : cells.faces) {
    double sum = 0.0;
    const std::vector<CCIndex> vs = cs.faceVertices(f);
    for(CCIndex v : vs)
      sum += signal[v];
    ASSERT_NEAR(signal[f], sum / double(vs.size()), 1e-9);
  }
}

// A typed run of one filter on the signal, through a process built over the record.
using TypedRun = std::function<void(const Process&, const CCStructure&, const IndexAttr&, Values&)>;

struct Filter {
  const char* name;
  TypedRun run;
  bool onePass;  // opening and closing make two
};

std::vector<Filter> filters(double radius)
{
  return {
    {"blur", [=](const Process& p, const CCStructure& cs, const IndexAttr& ia, Values& s) { MeshGaussianBlur(p).run(cs, ia, s, radius); }, true},
    {"dog", [=](const Process& p, const CCStructure& cs, const IndexAttr& ia, Values& s) { MeshDiffGaussians(p).run(cs, ia, s, radius / 2, radius); }, true},
    {"normalise", [=](const Process& p, const CCStructure& cs, const IndexAttr& ia, Values& s) { MeshNormalize(p).run(cs, ia, s, radius); }, true},
    {"dilate", [=](const Process& p, const CCStructure& cs, const IndexAttr& ia, Values& s) { MeshDilation(p).run(cs, ia, s, radius); }, true},
    {"erode", [=](const Process& p, const CCStructure& cs, const IndexAttr& ia, Values& s) { MeshErosion(p).run(cs, ia, s, radius); }, true},
    {"open", [=](const Process& p, const CCStructure& cs, const IndexAttr& ia, Values& s) { MeshOpening(p).run(cs, ia, s, radius); }, false},
    {"close", [=](const Process& p, const CCStructure& cs, const IndexAttr& ia, Values& s) { MeshClosing(p).run(cs, ia, s, radius); }, false},
    {"gradient", [](const Process& p, const CCStructure& cs, const IndexAttr& ia, Values& s) { MeshSignalGrad(p).run(cs, ia, s); }, true},
  };
}

// Builds a process of class P over the parent.
using Maker = std::function<std::unique_ptr<Process>()>;
// Lets a table of cases name a process class without building it yet. Each call makes a new
// instance that the caller owns.
template <typename P> Maker maker(const Process& parent)
{
  // The parent is held by reference, so it must outlive the maker and is not to be a temporary.
  return [&parent] { return std::unique_ptr<Process>(new P(parent)); };
}

// A sphere of radius 6 with 642 vertices (edges about 0.8) as the current complex, its signal "S"
// current and filled with the scatter.
class FilterSphere : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    cells = addSurface(*mesh, "Sphere", sphere(6.0, 3));
    // The pointer refers to the map inside the mesh, so what a process writes after looking up "S"
    // by name is what the tests read through it.
    signal = &mesh->signalAttr<double>("S");
    mesh->setSignal("S");
    fill(*signal, cells, scattered);
  }
  const CCStructure& cs() { return mesh->ccStructure("Sphere"); }

  // The vertex values after the process ran with the parameters, from the scatter.
  std::vector<double> after(Process& p, const std::map<QString, QString>& parms)
  {
    // The refill makes the result independent of any filter that ran before, so calls may come in
    // any order.
    fill(*signal, cells, scattered);
    // Parameters not listed keep the values the process already has. No caller here passes
    // "Signal", so the run works on the current signal, which has to be "S".
    for(const auto& parm : parms)
      p.setParm(parm.first, parm.second);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(p.run());
    return vertexValues(*signal, cells);
  }

  Cells cells;
  // Borrowed from the mesh, not owned.
  Values* signal = nullptr;
};

} // namespace

// Points, values and radii go to the reference as JSON, the typed runs work on the same data, and
// the two results are compared vertex by vertex. Typed runs take the radius as an argument, so no
// parameter text is involved.
TEST(SignalFilters, FiltersAndSeedsEqualABallReference)
{
  const std::pair<const char*, Surface> shapes[] = {{"plane", plane(24, 20, 1.0, 0.0)},
                                                    {"sphere", sphere(8.0, 3, P3(1, 2, 3))}};
  for(const auto& shape : shapes) {
    SCOPED_TRACE(shape.first);
    // A new setup for each shape, so labels and signal entries of the plane cannot reach the
    // sphere.
    SetupProcess setup;
    setup.getStack("Stack1", Process::CreateStack);
    Mesh& mesh = *setup.getMesh("Stack1");
    const Cells cells = addSurface(mesh, "Surface", shape.second);
    const CCStructure& cs = mesh.ccStructure("Surface");
    IndexAttr& ia = mesh.indexAttr();
    Values& signal = mesh.signalAttr<double>("Signal");

    // Both arrays follow cells.vertices, so positions in the returned lists, and the indices in
    // "minima", refer to the same vertices.
    QJsonArray points, values;
    for(std::size_t i = 0; i < cells.vertices.size(); ++i) {
      points.append(jsonPoint(ia[cells.vertices[i]].pos));
      values.append(scattered(i));
    }
    // These radii are written again in the typed runs below, and both places must change together.
    // Dilate and erode share "morph".
    const QJsonObject radius{{"blur", 2.5}, {"dog1", 1.5}, {"dog2", 3.5}, {"normalise", 2.5}, {"morph", 1.75},
                             {"seed", 1.75}};
    const auto result = oracle("ball", {{"points", points}, {"values", values}, {"radius", radius}});
    VLT_PYTHON_OR_SKIP(result);
    const QJsonObject expected = result.json();

    struct Case {
      const char* key;
      std::function<void()> run;
      // Dilation and erosion pick a value that is already in the input, so they must match
      // exactly. The others do arithmetic and get 1e-9, which normalise scales by 65535 to about
      // 6.6e-5.
      double tolerance;
    };
    const Case cases[] = {
      {"blur", [&] { MeshGaussianBlur(setup).run(cs, ia, signal, 2.5); }, 1e-9},
      {"dog", [&] { MeshDiffGaussians(setup).run(cs, ia, signal, 1.5, 3.5); }, 1e-9},
      {"normalise", [&] { MeshNormalize(setup).run(cs, ia, signal, 2.5); }, 1e-9 * 65535},
      {"dilate", [&] { MeshDilation(setup).run(cs, ia, signal, 1.75); }, 0.0},
      {"erode", [&] { MeshErosion(setup).run(cs, ia, signal, 1.75); }, 0.0},
    };
    for(const Case& c : cases) {
      SCOPED_TRACE(c.key);
      // The filters write in place, so without a refill the second case would start from the
      // blurred values.
      fill(signal, cells, scattered);
      c.run();
      const QJsonArray want = expected[c.key].toArray();
      ASSERT_EQ(want.size(), int(cells.vertices.size()));
      for(std::size_t i = 0; i < cells.vertices.size(); ++i)
        ASSERT_NEAR(signal[cells.vertices[i]], want[int(i)].toDouble(), c.tolerance) << i;
      expectFacesFromVertices(cs, signal, cells);
    }

    fill(signal, cells, scattered);
    ASSERT_TRUE(MeshLocalMinima(setup).run(mesh, cs, ia, signal, 1.75));
    // Seeds are collected by rising vertex index, so the comparison also expects the reference
    // list in rising order.
    std::vector<int> seeds, want;
    for(std::size_t i = 0; i < cells.vertices.size(); ++i)
      if(ia[cells.vertices[i]].label > 0)
        seeds.push_back(int(i));
    for(const QJsonValue& v : expected["minima"].toArray())
      want.push_back(v.toInt());
    // Without this, two empty lists would count as agreement.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(seeds, want);
  }
}

TEST_F(FilterSphere, ConstantInConstantOut)
{
  struct Case {
    const char* name;
    Maker make;
    double in, out;
  };
  // A weighted mean of equal values is that value, and so is their minimum or maximum. The
  // difference of two blurs is 7 - 7 = 0, and a constant has no slope. Normalisation keeps a flat
  // 7 but turns a flat -4 into 0.
  const Case cases[] = {
    {"blur", maker<MeshGaussianBlur>(setup), 7.0, 7.0},
    {"difference of Gaussians", maker<MeshDiffGaussians>(setup), 7.0, 0.0},
    {"normalise, flat: kept", maker<MeshNormalize>(setup), 7.0, 7.0},
    {"normalise, negative: against 0", maker<MeshNormalize>(setup), -4.0, 0.0},
    {"dilate", maker<MeshDilation>(setup), 7.0, 7.0},
    {"erode", maker<MeshErosion>(setup), 7.0, 7.0},
    {"open", maker<MeshOpening>(setup), 7.0, 7.0},
    {"close", maker<MeshClosing>(setup), 7.0, 7.0},
    {"gradient", maker<MeshSignalGrad>(setup), 7.0, 0.0},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill(*signal, cells, [&](std::size_t) { return c.in; });
    // Replaces the 5000 that fill() put on the faces, so the signal is constant over all its
    // cells.
    for(CCIndex f : cells.faces)
      (*signal)[f] = c.in;
    const std::unique_ptr<Process> p = c.make();
    // Only the signal is named. Radii keep their defaults, as the expected values do not depend on
    // them.
    p->setParm("Signal", "S");
    ASSERT_TRUE(p->run());
    for(CCIndex v : cells.vertices)
      ASSERT_NEAR((*signal)[v], c.out, 1e-9);
    for(CCIndex f : cells.faces)
      ASSERT_NEAR((*signal)[f], c.out, 1e-9);
  }
}

// A vertex whose neighbourhood holds no number, even after a first pass, keeps its NaN, and the
// faces around it average that; the start value of the extreme reaches no entry.
TEST_F(FilterSphere, MorphologyKeepsANaNWithoutANumberAround)
{
  const double radius = 1.7;
  const CCIndex centre = cells.vertices[0];
  const P3 at = mesh->indexAttr()[centre].pos;
  // The patch reaches 2 * 1.7 + 0.1 = 3.5 from the centre. Opening and closing make two passes:
  // for the centre to stay NaN, each vertex within 1.7 of it must still be NaN after the first, so
  // the input must be NaN out to 3.4. The 0.1 is margin.
  auto fillNaN = [&] {
    fill(*signal, cells, scattered);
    for(CCIndex v : cells.vertices)
      if(norm(mesh->indexAttr()[v].pos - at) <= 2 * radius + 0.1)
        (*signal)[v] = std::nan("");
  };
  fillNaN();
  std::size_t patch = 0;
  for(CCIndex v : cells.vertices)
    patch += std::isnan((*signal)[v]);
  // The patch must be more than a few vertices, yet leave over three quarters of the sphere with
  // numbers, so that both kinds of neighbourhood occur.
  ASSERT_GT(patch, 20u);
  ASSERT_LT(patch, cells.vertices.size() / 4);
  struct Case {
    const char* name;
    Maker make;
  };
  const Case cases[] = {
    {"dilate", maker<MeshDilation>(setup)},
    {"erode", maker<MeshErosion>(setup)},
    {"open", maker<MeshOpening>(setup)},
    {"close", maker<MeshClosing>(setup)},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fillNaN();
    const std::unique_ptr<Process> p = c.make();
    p->setParm("Signal", "S");
    p->setParm("Radius", QString::number(radius));
    ASSERT_TRUE(p->run());
    EXPECT_TRUE(std::isnan((*signal)[centre]));
    // One NaN corner makes the mean of a face NaN, so the faces touching the centre must be NaN
    // even if their other corners received a number.
    const std::set<CCIndex> around = cs().incidentCells(centre, 2);
    ASSERT_FALSE(around.empty());
    for(CCIndex f : around)
      EXPECT_TRUE(std::isnan((*signal)[f]));
    std::size_t stillNaN = 0;
    for(const auto& e : *signal) {
      // Written as "not greater" because a comparison with NaN is false: NaN entries pass, while
      // an infinity or a value near the largest double fails. The loop covers faces as well as
      // vertices.
      ASSERT_FALSE(std::abs(e.second) > 1e300) << e.second;
      stillNaN += std::isnan(e.second);
    }
    // The centre and its faces alone make around.size() + 1 entries, so a smaller count means that
    // some were replaced.
    EXPECT_GT(stillNaN, around.size());
  }
}

TEST_F(FilterSphere, MorphologyOrdersAndDifferenceWithoutFirstBlur)
{
  // Taken right after SetUp, so input[i] is scattered(i); each later refill restores the same
  // values.
  const std::vector<double> input = vertexValues(*signal, cells);
  MeshDilation dilate(setup);
  MeshErosion erode(setup);
  MeshOpening open(setup);
  MeshClosing close(setup);
  const std::map<QString, QString> radius{{"Radius", "1.7"}};
  const std::vector<double> d = after(dilate, radius), e = after(erode, radius), o = after(open, radius),
                            c = after(close, radius);
  // The four inequalities would also hold for filters that change nothing. This counts vertices
  // where dilation raised and opening lowered the value, and more than 160 of the 642 are
  // required.
  std::size_t moved = 0;
  for(std::size_t i = 0; i < input.size(); ++i) {
    EXPECT_GE(d[i], input[i]);
    EXPECT_LE(e[i], input[i]);
    EXPECT_LE(o[i], input[i]);
    EXPECT_GE(c[i], input[i]);
    moved += d[i] > input[i] && o[i] < input[i];
  }
  EXPECT_GT(moved, input.size() / 4);

  // Without a first blur the difference is minus the second one.
  fill(*signal, cells, scattered);
  // The typed blur with radius 3 is the reference for the runs below, whose second radius is 3.0.
  MeshGaussianBlur(setup).run(cs(), mesh->indexAttr(), *signal, 3.0);
  const std::vector<double> blurred = vertexValues(*signal, cells);
  // Zero and a negative first radius both count as no blur, and the first term is then 0. The
  // comparison is exact: a vertex blurred to 500 must give -500.
  for(const char* first : {"0", "-1"}) {
    SCOPED_TRACE(first);
    MeshDiffGaussians dog(setup);
    const std::vector<double> v = after(dog, {{"Radius 1", first}, {"Radius 2", "3.0"}});
    for(std::size_t i = 0; i < v.size(); ++i)
      ASSERT_EQ(v[i], -blurred[i]);
  }
  // A radius that is no number is refused before any vertex changes.
  fill(*signal, cells, scattered);
  MeshDiffGaussians refused(setup);
  refused.setParm("Radius 1", "none");
  EXPECT_EQ(thrownText([&] { refused.run(); }), "Parameter 'Radius 1' must be a number, got 'none'");
  for(std::size_t i = 0; i < cells.vertices.size(); ++i)
    ASSERT_EQ((*signal)[cells.vertices[i]], scattered(i)) << i;

  // A blur without members (radius 0 or less) keeps every vertex.
  for(double r : {0.0, -2.0}) {
    fill(*signal, cells, scattered);
    MeshGaussianBlur(setup).run(cs(), mesh->indexAttr(), *signal, r);
    EXPECT_EQ(vertexValues(*signal, cells), input);
  }
}

TEST_F(FilterSphere, SelectedVerticesChangeAndReadTheOthers)
{
  IndexAttr& ia = mesh->indexAttr();
  for(const Filter& f : filters(2.0)) {
    SCOPED_TRACE(f.name);
    // The first run has nothing selected and supplies the values that the selected vertices are
    // compared with. Flags from the previous filter must be cleared for it.
    for(CCIndex v : cells.vertices)
      ia[v].selected = false;
    fill(*signal, cells, scattered);
    f.run(setup, cs(), ia, *signal);
    const std::vector<double> whole = vertexValues(*signal, cells);

    std::vector<bool> selected;
    for(CCIndex v : cells.vertices) {
      selected.push_back(ia[v].pos[2] > 0.0);
      ia[v].selected = selected.back();
    }
    fill(*signal, cells, scattered);
    f.run(setup, cs(), ia, *signal);
    std::size_t changed = 0;
    for(std::size_t i = 0; i < cells.vertices.size(); ++i) {
      const double v = (*signal)[cells.vertices[i]];
      // An unselected vertex must keep its exact value. A selected one matches the whole run only
      // for filters with one pass: in opening and closing the second pass reads neighbours that
      // the first left unchanged when they are unselected, so values near the edge of the
      // selection may differ.
      if(!selected[i]) {
        ASSERT_EQ(v, scattered(i)) << i;
      } else if(f.onePass) {
        ASSERT_EQ(v, whole[i]) << i;  // the same neighbourhoods, unselected members included
      }
      // Unselected vertices were just shown to be unchanged, so only selected ones can add to this
      // count. It keeps a filter that does nothing from passing.
      changed += v != scattered(i);
    }
    EXPECT_GT(changed, cells.vertices.size() / 4);
    expectFacesFromVertices(cs(), *signal, cells);  // also the faces of unselected vertices
  }
}

TEST_F(FilterSphere, CancelLeavesTheSignal)
{
  for(const Filter& f : filters(2.0)) {
    SCOPED_TRACE(f.name);
    fill(*signal, cells, scattered);
    // A real copy, since the run works on the map that signal points to.
    const Values before = *signal;
    // Lives for one turn of the loop, so each filter meets a cancel of its own and none is left
    // when the next fill starts.
    test::CancelAt cancel(1);
    // The checks after this require that a cancelled filter has written neither vertices nor
    // faces, so results may go into the signal only once the calculation is through.
    EXPECT_THROW(f.run(setup, cs(), mesh->indexAttr(), *signal), UserCancelException);
    EXPECT_EQ(vertexValues(*signal, cells), vertexValues(before, cells));
    for(CCIndex c : cells.faces)
      ASSERT_EQ((*signal)[c], 5000.0);
  }
}

TEST_F(FilterSphere, RunTransfersFacesSetsRangesAndResolves)
{
  // Blur first gives every vertex of the signal it blurs the mean of its faces, whether that
  // signal is current or named; a second signal keeps every entry.
  Values& other = mesh->signalAttr<double>("Other");
  for(const char* current : {"S", "Other"}) {
    SCOPED_TRACE(std::string("current ") + current);
    mesh->setSignal(current);
    // The two signals get different face patterns, so a transfer that reads the wrong one gives a
    // different mean.
    for(std::size_t i = 0; i < cells.faces.size(); ++i) {
      (*signal)[cells.faces[i]] = double(i % 7);
      other[cells.faces[i]] = double(i % 5);
    }
    for(std::size_t i = 0; i < cells.vertices.size(); ++i)
      other[cells.vertices[i]] = scattered(i);
    const Values otherBefore = other;
    MeshGaussianBlur blur(setup);
    blur.setParm("Radius", "0");  // no blur: the transfer alone
    blur.setParm("Signal", "S");
    ASSERT_TRUE(blur.run());
    const CCIndex v = cells.vertices[0];
    double mean = 0.0;
    const std::set<CCIndex> around = cs().incidentCells(v, 2);
    for(CCIndex f : around) {
      // Face values were set by position in cells.faces, so the position is looked up again to
      // rebuild the expected value. Faces at 3, 8 and 13 hold 3, 1 and 6, which average to 10 / 3.
      const auto at = std::size_t(std::find(cells.faces.begin(), cells.faces.end(), f) - cells.faces.begin());
      mean += double(at % 7) / double(around.size());
    }
    EXPECT_NEAR((*signal)[v], mean, 1e-12);
    using Entries = std::map<CCIndex, double>;
    // Comparing as maps covers the keys too, so an entry added to or dropped from the other signal
    // fails like a changed value.
    EXPECT_EQ(Entries(other.begin(), other.end()), Entries(otherBefore.begin(), otherBefore.end()));
  }

  // Difference of Gaussians and normalisation set the range of the signal they processed, even
  // when another one is current; the other filters set none.
  mesh->setSignal("Other");
  // "Other" is marked with (-1, -1) and "S" with (-2, -2), so a range written to the wrong signal
  // shows up.
  mesh->setSignalBounds(Vector<2, double>(-1, -1), "Other");
  struct Case {
    Maker make;
    bool range;
  };
  const Case cases[] = {
    {maker<MeshDiffGaussians>(setup), true},
    {maker<MeshNormalize>(setup), true},
    {maker<MeshDilation>(setup), false},
  };
  for(const Case& c : cases) {
    const std::unique_ptr<Process> p = c.make();
    SCOPED_TRACE(p->name().toStdString());
    // Set again for each case; otherwise the range left by the previous process would hide whether
    // this one sets any.
    mesh->setSignalBounds(Vector<2, double>(-2, -2), "S");
    p->setParm("Signal", "S");
    fill(*signal, cells, scattered);
    ASSERT_TRUE(p->run());
    const Vector<2, double> unset(-2, -2), other(-1, -1);
    // The expected range is taken from the signal after the run, so it is that of the result and
    // not of the scatter.
    EXPECT_EQ(mesh->signalBounds("S"), c.range ? calcBounds(*signal) : unset);
    EXPECT_EQ(mesh->signalBounds("Other"), other);
  }
}

TEST(SignalFilters, RunFailureTexts)
{
  SetupProcess empty;  // no stack, so no mesh
  SetupProcess setup;  // a mesh without a complex or a current signal
  setup.getStack("Stack1", Process::CreateStack);
  SetupProcess withComplex;
  withComplex.getStack("Stack1", Process::CreateStack);
  addSurface(*withComplex.getMesh("Stack1"), "Surface", plane(1, 1, 1.0, 0.0));
  struct Case {
    std::function<void()> run;
    std::string expected;
  };
  // Each text is the process name, "::run " and the reason. Opening and closing report a missing
  // stack in their own words, with the stack's name after the colon, here empty.
  const Case cases[] = {
    {[&] { MeshGaussianBlur(empty).run(); }, "Mesh/Signal/Gaussian Blur::run No mesh selected"},
    {[&] { MeshDiffGaussians(empty).run(); }, "Mesh/Signal/Difference of Gaussians::run No mesh selected"},
    {[&] { MeshNormalize(empty).run(); }, "Mesh/Signal/Normalize Signal::run No mesh selected"},
    {[&] { MeshDilation(empty).run(); }, "Mesh/Signal/Dilate Signal::run No mesh selected"},
    {[&] { MeshErosion(empty).run(); }, "Mesh/Signal/Erode Signal::run No mesh selected"},
    {[&] { MeshSignalGrad(empty).run(); }, "Mesh/Signal/Signal Gradient::run No mesh selected"},
    {[&] { MeshLocalMinima(empty).run(); }, "Mesh/Segmentation/Auto Seeding::run No mesh selected"},
    {[&] { MeshOpening(empty).run(); }, "Mesh/Signal/Open Signal::run Stack not found or no current stack: "},
    {[&] { MeshClosing(empty).run(); }, "Mesh/Signal/Close Signal::run Stack not found or no current stack: "},
    {[&] { MeshClosing(setup).run(); }, "Mesh/Signal/Close Signal::run No cell complex"},
    {[&] { MeshLocalMinima(setup).run(); }, "Mesh/Segmentation/Auto Seeding::run No cell complex"},
    {[&] { MeshNormalize(withComplex).run(); }, "Mesh/Signal/Normalize Signal::run No signal name"},
    {[&] { MeshOpening(withComplex).run(); }, "Mesh/Signal/Open Signal::run No signal name"},
  };
  for(const Case& c : cases)
    EXPECT_EQ(thrownText(c.run), c.expected);
}

TEST(SignalGradient, TrianglesAndAFlatPatch)
{
  // The triangle gradient: the in-plane part of g for a linear function, whatever the corner
  // order; zero without area.
  const P3 g(0.3, -0.7, 1.1), a(0.2, 0.1, -0.4), b(1.9, 0.3, 0.2), c(0.5, 2.2, 0.9);
  const P3 n = ((b - a) ^ (c - a)).normalized();
  // Taking away the part along the unit normal n leaves what values on the three corners can
  // determine; a slope across the triangle's plane does not show in them.
  const P3 inPlane = g - n * (g * n);
  // The second order is a rotation, the third a reversal that flips the normal. The gradient must
  // not depend on either.
  const std::vector<P3> corners[] = {{a, b, c}, {b, c, a}, {c, b, a}};
  for(const auto& t : corners)
    EXPECT_LT(norm(triangleGradient(t[0], t[1], t[2], g * t[0], g * t[1], g * t[2]) - inPlane), 1e-12);
  // The corners lie on one line, then two coincide, then all three. The result must be exactly
  // zero, where a division by the area would give NaN or infinity.
  EXPECT_EQ(triangleGradient(P3(0, 0, 0), P3(1, 2, 3), P3(2, 4, 6), 1.0, 2.0, 5.0), P3());
  EXPECT_EQ(triangleGradient(a, b, b, 1.0, 2.0, 5.0), P3());
  EXPECT_EQ(triangleGradient(a, a, a, 1.0, 2.0, 5.0), P3());

  // A jittered, tilted 8 x 8 patch with s = g . p, g in its plane: |g| at every inner vertex.
  SetupProcess setup;
  setup.getStack("Stack1", Process::CreateStack);
  Mesh& mesh = *setup.getMesh("Stack1");
  const Cells cells = addSurface(mesh, "Patch", plane(8, 8, 1.0, 0.0));
  CCStructure& cs = mesh.ccStructure("Patch");
  IndexAttr& ia = mesh.indexAttr();
  // u and w are perpendicular unit vectors, so v = w ^ u completes the frame: u and v span the
  // patch and w is its normal. The expected length is then sqrt(0.4² + 0.9²), about 0.985.
  const P3 u = P3(1, 0.3, 0.2).normalized(), w = (u ^ P3(0.1, 1, -0.4)).normalized(), v = w ^ u;
  const P3 inPatch = u * 0.4 - v * 0.9;
  Values& signal = mesh.signalAttr<double>("Signal");
  for(std::size_t i = 0; i < cells.vertices.size(); ++i) {
    const P3 p = ia[cells.vertices[i]].pos;
    // The jitter of at most 0.2 runs along u and v only, so the patch stays flat while its
    // triangles become irregular. The shift by (3, -1, 2) and the 4.0 added to the signal do not
    // change the gradient.
    const P3 q = u * (p[0] + 0.2 * std::sin(7.0 * i)) + v * (p[1] + 0.2 * std::cos(5.0 * i)) + P3(3, -1, 2);
    ia[cells.vertices[i]].pos = q;
    signal[cells.vertices[i]] = inPatch * q + 4.0;
  }
  // And a vertex joined by one edge alone, and one on nothing.
  const CCIndex lone = CCIndexFactory.getIndex(), edge = CCIndexFactory.getIndex(), apart = CCIndexFactory.getIndex();
  ASSERT_TRUE(cs.addCell(lone, CCStructure::OrientedSet()));
  // The edge is bounded by lone and a corner of the patch, so lone is added before it. No face
  // uses the edge.
  ASSERT_TRUE(cs.addCell(edge, CCStructure::OrientedSet{-cells.vertices[0], +lone}));
  ASSERT_TRUE(cs.addCell(apart, CCStructure::OrientedSet()));
  ia[lone].pos = P3(-3, -3, -3);
  // Values other than 0, so the zeros expected at the end must have been written by the run.
  signal[lone] = 50.0;
  signal[apart] = 60.0;

  ASSERT_TRUE(MeshSignalGrad(setup).run(cs, ia, signal));
  // A row has 9 vertices, so j and i from 1 to 7 give indices 10 to 70 and leave out the border.
  // The signal is linear, so all faces around a vertex share one gradient and any weighted mean of
  // them has the same length.
  for(unsigned j = 1; j < 8; ++j)
    for(unsigned i = 1; i < 8; ++i)
      EXPECT_NEAR(signal[cells.vertices[j * 9 + i]], norm(inPatch), 1e-12) << i << ", " << j;
  EXPECT_EQ(signal[lone], 0.0);
  EXPECT_EQ(signal[apart], 0.0);
}

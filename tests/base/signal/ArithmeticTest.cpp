// Display ranges from percentiles, brightness, combination, transformation and trimming.

#include "SignalTestUtil.h"

#include "MeshProcessSignalArithmetic.hpp"


#include <limits>

using namespace vlt;
using namespace sigtest;

namespace {

using Range = Vector<2, double>;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Gives each test its own small surface, with the cells at hand to address faces and vertices by
// number.
class Arithmetic : public WithMesh {
protected:
  void SetUp() override
  {
    // The base class has to go first, because the next line already uses the mesh.
    WithMesh::SetUp();
    cells = addSurface(*mesh, "Surface", plane(3, 3, 1.0, 0.0));
  }
  Cells cells;
};

// These indices belong to no complex. That is enough for the rescale overload under test, which
// gets its cells as a list and their values from the signal passed in.
std::vector<CCIndex> freshCells(std::size_t n)
{
  std::vector<CCIndex> c(n);
  for(CCIndex& x : c)
    x = CCIndexFactory.getIndex();
  return c;
}

} // namespace

TEST_F(Arithmetic, RescaleBands)
{
  struct Case {
    const char* name;
    std::vector<double> values;  // NaN: the cell has no entry (reads as the default 0.5)
    double percentile;
    bool zeroRef;
    double minimum, maximum;
    Range expected;
  };
  // Filled from 99 down to 0, so a band read off in list order without ranking the values would
  // come out wrong.
  std::vector<double> hundred;
  for(int i = 0; i < 100; ++i)
    hundred.push_back(99 - i);
  // At 95 percent of 0..99 the band is 5 to 95: five values fall below it and four above.
  // Percentiles over 100 act as 100; zero or less returns the given bounds untouched, even 3 and 1
  // in falling order. With a zero reference, mixed signs give a symmetric range of the larger
  // magnitude (-2 and 5 give -5 to 5), one sign anchors the range at 0, and all zeros give 0 to 1
  // instead of an empty range.
  const Case cases[] = {
    {"95 of 0..99", hundred, 95.0, false, 0, 1, Range(5, 95)},
    {"100 of 0..99", hundred, 100.0, false, 0, 1, Range(0, 99)},
    {"150 of 0..99", hundred, 150.0, false, 0, 1, Range(0, 99)},
    {"0: the bounds as given", hundred, 0.0, true, 3, 1, Range(3, 1)},
    {"negative: the bounds as given", hundred, -5.0, false, -2, 8, Range(-2, 8)},
    {"one value, band below one value", {7}, 95.0, false, 0, 1, Range(7, 7)},
    {"ten values, 5 percent", {4, 1, 3, 9, 0, 2, 8, 6, 5, 7}, 5.0, false, 0, 1, Range(0, 9)},
    {"zero ref, both signs", {-2, 5}, 100.0, true, 0, 1, Range(-5, 5)},
    {"zero ref, positive", {2, 5}, 100.0, true, 0, 1, Range(0, 5)},
    {"zero ref, negative", {-5, -2}, 100.0, true, 0, 1, Range(-5, 0)},
    {"zero ref, zeros", {0, 0}, 100.0, true, 0, 1, Range(0, 1)},
    {"missing entries read as the default", {NaN, 2, NaN}, 100.0, false, 0, 1, Range(0.5, 2)},
  };
  MeshRescaleSignal p(setup);
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttrMap<CCIndex, double> signal(0.5);
    const std::vector<CCIndex> list = freshCells(c.values.size());
    for(std::size_t i = 0; i < list.size(); ++i)
      if(!std::isnan(c.values[i]))
        signal[list[i]] = c.values[i];
    // Taken before the run to show that reading a cell without an entry does not add one: {NaN, 2,
    // NaN} starts and ends with a single entry.
    const std::size_t entries = signal.size();
    // No case expects -7, so a run that returned true without writing the range would be caught.
    Range range(-7, -7);
    ASSERT_TRUE(p.run(list, mesh->indexAttr(), signal, c.zeroRef, c.percentile, c.minimum, c.maximum, range));
    EXPECT_EQ(range, c.expected);
    EXPECT_EQ(signal.size(), entries);
  }

  // NaN values take no part in the band.
  AttrMap<CCIndex, double> signal;
  const std::vector<CCIndex> list = freshCells(4);
  // NaN compares false with everything, so leaving it among the values would upset both sorting
  // and a search for the extremes.
  const double values[] = {3, NaN, -1, 2};
  for(std::size_t i = 0; i < 4; ++i)
    signal[list[i]] = values[i];
  Range range;
  ASSERT_TRUE(p.run(list, mesh->indexAttr(), signal, false, 100.0, 0, 1, range));
  EXPECT_EQ(range, Range(-1, 3));

  // No cells: refused with its reason, the range left.
  range = Range(4, 4);
  EXPECT_FALSE(p.run({}, mesh->indexAttr(), signal, false, 95.0, 0, 1, range));
  EXPECT_EQ(range, Range(4, 4));
  EXPECT_EQ(p.errorMessage(), "Mesh/Signal/Rescale Signal::run Empty cells vector, nothing to do");
}

TEST_F(Arithmetic, RescaleRunSetsOnlyTheRange)
{
  AttrMap<CCIndex, double>& s = mesh->signalAttr<double>("S");
  for(std::size_t i = 0; i < cells.faces.size(); ++i)
    s[cells.faces[i]] = double(i);
  mesh->setSignal("S");
  mesh->setSignalBounds(Range(-3, -3), "S");
  MeshRescaleSignal p(setup);
  p.setParm("Dimension", "Faces");
  p.setParm("Percentile", "100");
  ASSERT_TRUE(p.run());
  EXPECT_EQ(mesh->signalBounds("S"), Range(0, double(cells.faces.size() - 1)));
  EXPECT_EQ(s.size(), cells.faces.size());

  // A surface has no volumes, so the list of cells is empty. The run fails and the bounds of the
  // previous run have to survive.
  p.setParm("Dimension", "Volumes");
  EXPECT_FALSE(p.run());
  EXPECT_EQ(mesh->signalBounds("S"), Range(0, double(cells.faces.size() - 1)));
  EXPECT_EQ(p.errorMessage(), "Mesh/Signal/Rescale Signal::run Empty cells vector, nothing to do");
}

TEST_F(Arithmetic, BrightnessScalesActiveFacesAndRebuildsTheirVertices)
{
  AttrMap<CCIndex, double>& s = mesh->signalAttr<double>("S");
  mesh->setSignal("S");
  // Starts at 1 to leave face 0 without an entry, the case checked first after the run.
  for(std::size_t i = 1; i < cells.faces.size(); ++i)
    s[cells.faces[i]] = double(i);
  MeshBrightness p(setup);
  ASSERT_TRUE(p.run());
  EXPECT_EQ(s[cells.faces[0]], 0.0);  // no entry before: 0 after
  for(std::size_t i = 1; i < cells.faces.size(); ++i)
    EXPECT_EQ(s[cells.faces[i]], 2.0 * double(i));
  // Vertex 0 lies on faces 0 and 1 only.
  EXPECT_DOUBLE_EQ(s[cells.vertices[0]], (0.0 + 2.0) / 2);

  // With a selection only the selected faces and vertices change: vertex 6 lies on face 5.
  const double vertex6 = s[cells.vertices[6]];
  mesh->indexAttr()[cells.faces[5]].selected = true;
  mesh->indexAttr()[cells.vertices[0]].selected = true;
  // Face 5 goes from 10 to 5 and face 4 stays at 8. Vertex 0 is rebuilt from faces 0 and 1, which
  // did not change, so it is still 1. Vertex 6 touches face 5 but is not selected, so it keeps its
  // old value.
  p.setParm("Amount", "0.5");
  ASSERT_TRUE(p.run());
  EXPECT_EQ(s[cells.faces[5]], 5.0);
  EXPECT_EQ(s[cells.faces[4]], 8.0);
  EXPECT_DOUBLE_EQ(s[cells.vertices[0]], (0.0 + 2.0) / 2);
  EXPECT_EQ(s[cells.vertices[6]], vertex6);
}

TEST_F(Arithmetic, CombineReadsItsInputsAndNamesItsResult)
{
  // A on faces 0..2 and vertex 0; B on faces 1..3; B is 0 on face 2.
  AttrMap<CCIndex, double>& a = mesh->signalAttr<double>("A");
  AttrMap<CCIndex, double>& b = mesh->signalAttr<double>("B");
  const auto& f = cells.faces;
  const CCIndex v = cells.vertices[0];
  a[f[0]] = 1;
  a[f[1]] = 2;
  a[f[2]] = 3;
  a[v] = 5;
  b[f[1]] = 4;
  b[f[2]] = 0;
  b[f[3]] = 6;
  mesh->setSignal("A");
  struct Case {
    const char* operation;
    const char* second;
    std::map<CCIndex, double> expected;
  };
  // B is scaled by 2 first, and a missing entry counts as 0. Results cover the cells of either
  // input: face 3 has no A, so Add gives 0 + 2 * 6 = 12. Ratio leaves out cells whose divisor is
  // 0, namely faces 0 and 2 and the vertex, but keeps 0 / 12 = 0 on face 3.
  const Case cases[] = {
    {"Add", "B", {{f[0], 1}, {f[1], 2 + 2 * 4}, {f[2], 3}, {f[3], 12}, {v, 5}}},
    {"Subtract", "B", {{f[0], 1}, {f[1], 2 - 8}, {f[2], 3}, {f[3], -12}, {v, 5}}},
    {"Average", "B", {{f[0], 0.5}, {f[1], 5}, {f[2], 1.5}, {f[3], 6}, {v, 2.5}}},
    {"Multiply", "B", {{f[0], 0}, {f[1], 16}, {f[2], 0}, {f[3], 0}, {v, 0}}},
    {"Ratio", "B", {{f[1], 2.0 / 8}, {f[3], 0}}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.second);
    MeshCombineSignals p(setup);
    p.setParm("Signal 2", c.second);
    p.setParm("Scale 2", "2");
    p.setParm("Operation", c.operation);
    ASSERT_TRUE(p.run());
    const QString name = QString("A %1 %2").arg(c.operation, c.second);
    EXPECT_EQ(mesh->signal(), name);
    const AttrMap<CCIndex, double>& r = mesh->signalAttr<double>(name);
    // Comparing whole maps also catches entries that should not be there, which looking up the
    // expected cells alone would miss.
    std::map<CCIndex, double> got(r.begin(), r.end());
    EXPECT_EQ(got, c.expected);
    // The inputs are as they were.
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(b.size(), 3u);
    // The run made its result the current signal, and the first input is the current signal, so A
    // has to be restored before the next case.
    mesh->setSignal("A");
  }

  // A second signal that does not exist is refused: no result, and it is not made.
  {
    MeshCombineSignals p(setup);
    p.setParm("Signal 2", "Missing");
    EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Signal/Combine Signals::run No signal named: Missing");
    // signalAttr makes a signal on first use, as the start of this test relies on, so a careless
    // lookup of the second input would leave an empty one behind.
    EXPECT_FALSE(mesh->signalExists("Missing"));
    EXPECT_FALSE(mesh->signalExists("A Add Missing"));
    EXPECT_EQ(mesh->signal(), "A");
  }

  MeshCombineSignals p(setup);
  p.setParm("Signal 2", "B");
  p.setParm("Operation", "Divide");
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Parameter 'Operation' must be one of 'Add', 'Subtract', 'Average', 'Multiply', 'Ratio', got 'Divide'");
  EXPECT_FALSE(mesh->signalExists("A Divide B"));
  EXPECT_EQ(mesh->signal(), "A");
}

TEST_F(Arithmetic, TransformInverseAndInvert)
{
  AttrMap<CCIndex, double>& s = mesh->signalAttr<double>("S");
  const auto& f = cells.faces;
  s[f[0]] = 4;
  s[f[1]] = 0;
  s[f[2]] = -0.5;
  mesh->setSignal("S");
  struct Case {
    const char* operation;
    std::map<CCIndex, double> expected;
  };
  // Inverse is 1 / x and drops the entry of 0, which has none: 4 gives 0.25 and -0.5 gives -2.
  // Invert changes the sign and keeps all three entries.
  const Case cases[] = {
    {"Inverse", {{f[0], 0.25}, {f[2], -2}}},
    {"Invert", {{f[0], -4}, {f[1], -0.0}, {f[2], 0.5}}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    MeshTransformSignal p(setup);
    p.setParm("Operation", c.operation);
    ASSERT_TRUE(p.run());
    const QString name = QString("S %1").arg(c.operation);
    EXPECT_EQ(mesh->signal(), name);
    const AttrMap<CCIndex, double>& r = mesh->signalAttr<double>(name);
    const std::map<CCIndex, double> got(r.begin(), r.end());
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(s.size(), 3u);
    mesh->setSignal("S");
  }
  // The map comparison cannot tell -0.0 from 0.0, as the two are equal, so the sign bit is checked
  // separately.
  EXPECT_TRUE(std::signbit(mesh->signalAttr<double>("S Invert")[f[1]]));

  // A refused operation neither empties the signal of its result's name nor makes one.
  mesh->signalAttr<double>("S invert")[f[0]] = 1;
  // "Inverted" begins with the valid name "Invert", so refusing it shows that the whole word has
  // to match.
  for(const char* operation : {"Inverted", "Negate"}) {
    MeshTransformSignal p(setup);
    p.setParm("Operation", operation);
    EXPECT_EQ(thrownText([&] { p.run(); }),
              std::string("Parameter 'Operation' must be one of 'Invert', 'Inverse', got '") + operation + "'");
  }
  EXPECT_EQ(mesh->signalAttr<double>("S invert").size(), 1u);
  EXPECT_FALSE(mesh->signalExists("S Negate"));
  EXPECT_EQ(mesh->signal(), "S");
}

TEST_F(Arithmetic, TrimKeepsTheClosedInterval)
{
  AttrMap<CCIndex, double>& s = mesh->signalAttr<double>("S");
  const auto& f = cells.faces;
  const double values[] = {0.0, 1.0, -0.1, 1.5, NaN, 0.5};
  for(std::size_t i = 0; i < 6; ++i)
    s[f[i]] = values[i];
  mesh->setSignal("S");
  MeshTrimSignal p(setup);
  // Lies above the upper threshold, which is left at its default. The refusal comes before
  // anything is erased, so all six entries remain.
  p.setParm("Lower Threshold", "2.0");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Signal/Trim Signal::run Lower threshold must be <= upper threhsold");
  EXPECT_EQ(s.size(), 6u);
  p.setParm("Lower Threshold", "0.0");
  ASSERT_TRUE(p.run());
  EXPECT_EQ(s.size(), 4u);
  // Both ends of the interval are kept, 0.0 and 1.0, while -0.1 and 1.5 go. The NaN on face 4
  // stays too, being neither below the lower nor above the upper threshold.
  for(std::size_t i : {0, 1, 4, 5})
    EXPECT_EQ(s.count(f[i]), 1u) << i;

  // Naming a current signal does not create it, so the run finds none and throws.
  mesh->setSignal("None");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Signal/Trim Signal::run Signal 'None' does not exist");
}

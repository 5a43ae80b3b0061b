// The heat-method distance against the Euclidean distance on a flat grid and the great-circle
// distance on refined icospheres, its warnings and refusals, its thread independence, and the
// rescaling of a distance signal.

#include "DistanceTestUtil.h"
#include "StderrCapture.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace vlt::test {
namespace {

// Fixture for the tests below. build() has to come first: it sets the complex name and the cells
// that cs(), pos() and distance() rely on. Inputs and results pass between the processes through
// the mesh's named attribute maps, so a second build() in the same test works on the same "Hodge
// Values" and "Initial Set" maps.
class DistanceTest : public WithMesh {
protected:
  // The surface as complex `cc` with its Hodge values, the vertex `source` as the only source.
  Cells build(const Surface& s, std::size_t source, const QString& cc = "Tissue")
  {
    // Set before anything else because cs() looks the complex up by this name.
    ccName = cc;
    cells = addSurface(*mesh, cc, s);
    EXPECT_TRUE(Compute2DHodgeValues(setup).run(cs(), mesh->indexAttr(), attr("Hodge Values")));
    // The flag must be set before the next process runs, since that one turns selected vertices
    // into the initial set.
    mesh->indexAttr()[cells.vertices[source]].selected = true;
    EXPECT_TRUE(InitializeFromVertexSelection(setup).run<double>(cs(), mesh->indexAttr(), attr("Initial Set")));
    return cells;
  }
  CCStructure& cs() { return mesh->ccStructure(ccName); }
  DoubleAttr& attr(const QString& name) { return mesh->attributes.attrMap<CCIndex, double>(name, true); }
  std::vector<double> distance(double scale, const QString& output = "Distance")
  {
    // Keeps the solver's messages out of the test log. A test that checks those messages has to
    // call run() itself.
    StderrCapture quiet;
    EXPECT_TRUE(DistanceField(setup).run(cs(), scale, mesh->indexAttr(), attr("Hodge Values"), attr("Initial Set"),
                                         attr(output)));
    // Read back in the order of cells.vertices, so entry i belongs to pos(i).
    return at(attr(output), cells.vertices);
  }
  const Surface::Point& pos(std::size_t i) { return mesh->indexAttr()[cells.vertices[i]].pos; }

  QString ccName;
  Cells cells;
};

TEST_F(DistanceTest, FlatGridDistanceIsWithinTwoEdgesOfTheEuclideanDistance)
{
  const double h = 0.1;
  const unsigned side = 24;
  // A row has side + 1 = 25 vertices, so the middle one of the 625 is 12 * 25 + 12 = 312.
  const std::size_t centre = (side / 2) * (side + 1) + side / 2;
  build(plane(side, side, h, 0), centre);
  const std::vector<double> d = distance(1.0);
  double largest = 0;
  for(std::size_t i = 0; i < d.size(); ++i) {
    const double euclid = norm(pos(i) - pos(centre));
    EXPECT_NEAR(d[i], euclid, 2 * h) << i;
    largest = std::max(largest, d[i]);
  }
  EXPECT_EQ(d[centre], 0.0);
  // The corners lie 12 * 0.1 * sqrt(2) = 1.697 from the centre; the tolerance of 0.2 alone would
  // still accept 1.497 there.
  EXPECT_GT(largest, 1.5);
}

TEST_F(DistanceTest, SphereErrorAgainstTheGreatCircleDistanceIsSmallAndFallsWithRefinement)
{
  // Looser than the fixed bound of 0.05, so the coarsest level is judged by that bound alone and
  // each later level must also beat the one before.
  double previous = 1;
  for(unsigned level : {2u, 3u, 4u}) {
    SCOPED_TRACE(level);
    build(sphere(1.0, level), 0, QString("Sphere %1").arg(level));
    const std::vector<double> d = distance(1.0, QString("Distance %1").arg(level));
    const Surface::Point source = pos(0);
    double sum = 0;
    std::size_t count = 0;
    // Vertex 0 is the source; its arc is 0 and would divide by zero in the relative error.
    for(std::size_t i = 1; i < d.size(); ++i) {
      // On the unit sphere the dot product of two positions is the cosine of the arc between them.
      // Rounding can push it just past 1, where acos gives NaN, hence the clamp.
      const double arc = std::acos(std::max(-1.0, std::min(1.0, pos(i) * source)));
      sum += std::abs(d[i] - arc) / arc;
      ++count;
    }
    const double meanError = sum / double(count);
    EXPECT_LT(meanError, 0.05);
    EXPECT_LT(meanError, previous);
    previous = meanError;
    mesh->indexAttr()[cells.vertices[0]].selected = false;
  }
}

// Four threads split every loop as all threads do; on a loaded machine every parallel region of
// the thousand solver iterations waits for all of them, so more would only make the test slow.
TEST_F(DistanceTest, OneAndManyThreadsGiveTheSameDistances)
{
  build(sphere(1.0, 3), 5);
  std::vector<double> one, many;
  testutil::withThreads(1, [&] { one = distance(1.0, "One"); });
  testutil::withThreads(4, [&] { many = distance(1.0, "Many"); });
  ASSERT_EQ(one.size(), many.size());
  // The tolerance is 1e-6 absolute up to distance 1 and relative beyond, so it does not shrink to
  // nothing near the source.
  for(std::size_t i = 0; i < one.size(); ++i)
    EXPECT_NEAR(many[i], one[i], 1e-6 * std::max(1.0, one[i])) << i;
}

TEST_F(DistanceTest, RunReportsItsBoundsAndReadsTheScaleWithItsFallback)
{
  build(plane(6, 6, 0.2, 0), 0);
  // Reference for the exact comparison below: the run through parameters must give the very same
  // values as an explicit scale of 1.0.
  const std::vector<double> unit = distance(1.0, "Unit");
  DistanceField p(setup);
  p.setParm("Diffusion Scale", "wide");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Parameter 'Diffusion Scale' must be a number, got 'wide'");
  p.setParm("Diffusion Scale", "");
  StderrCapture err;
  ASSERT_TRUE(p.run());
  const std::vector<double> d = at(attr("Distance solution"), cells.vertices);
  for(std::size_t i = 0; i < d.size(); ++i)
    EXPECT_EQ(d[i], unit[i]) << i;
  std::ostringstream bounds;
  bounds << "Distance computation has bounds (0," << *std::max_element(d.begin(), d.end()) << ")\n";
  const std::string text = err.text();
  // Only the tail is compared, so the bounds must be the last thing printed, whatever comes before
  // them.
  EXPECT_EQ(text.substr(text.size() - bounds.str().size()), bounds.str());
  EXPECT_EQ(text.find("DistanceField: Diffusion may not have reached"), std::string::npos);
}

TEST_F(DistanceTest, HeatThatMissesAPartOfTheMeshIsReported)
{
  // Two separate grids: no heat reaches the second.
  Surface s = plane(3, 3, 0.2, 0);
  const Surface far = plane(3, 3, 0.2, 0, 5.0, 0);
  // Taken before the points are appended: the second grid's triangles count from 0 and must be
  // shifted past the first grid's 16 vertices.
  const unsigned offset = unsigned(s.points.size());
  s.points.insert(s.points.end(), far.points.begin(), far.points.end());
  for(auto t : far.triangles) {
    for(unsigned& v : t)
      v += offset;
    s.triangles.push_back(t);
  }
  build(s, 0);
  StderrCapture err;
  // Unreached vertices only cause a warning; the run still succeeds.
  ASSERT_TRUE(DistanceField(setup).run(cs(), 1.0, mesh->indexAttr(), attr("Hodge Values"), attr("Initial Set"),
                                       attr("Distance")));
  EXPECT_NE(err.text().find("DistanceField: Diffusion may not have reached the entire mesh; try increasing the "
                            "diffusion scale parameter.\n"),
            std::string::npos);
}

TEST_F(DistanceTest, NotANumberDistanceIsRefusedAndLeavesTheSolutionAlone)
{
  // A triangle whose three corners lie on one line has no cotangents.
  Surface s = plane(2, 1, 0.5, 0);
  // The grid has 3 * 2 = 6 vertices, so this point gets index 6. It lies midway between vertices 0
  // and 1, which makes the added triangle flat.
  s.points.push_back(Surface::Point(0.25, 0, 0));
  s.triangles.push_back({0, 6, 1});
  build(s, 0);
  attr("Distance")[cells.vertices[3]] = 42;
  StderrCapture quiet;
  EXPECT_EQ(thrownText([&] {
              DistanceField(setup).run(cs(), 1.0, mesh->indexAttr(), attr("Hodge Values"), attr("Initial Set"),
                                       attr("Distance"));
            }),
            "DistanceField: Solved distance is NaN; try different scale parameter.")
      << quiet.text();
  // Still one entry: the refused run added no vertex to the output map, not even with a partial
  // result.
  EXPECT_EQ(attr("Distance").size(), 1u);
  EXPECT_EQ(attr("Distance")[cells.vertices[3]], 42.0);
}

// ---- Rescaling ----------------------------------------------------------------------------------

TEST_F(DistanceTest, RescaleSignalMapsTheVertexValuesOntoTheRange)
{
  build(plane(1, 1, 1.0, 0), 0);  // four vertices
  // Positive maps low to the minimum and high to the maximum, Negative the reverse. The cutoff
  // replaces the lower bound in Positive: with 5, the value 6 gives 1 + (6 - 5) / (10 - 5) * 2 =
  // 1.4, and 2 and 4 clamp to 1. In Negative it replaces the upper bound: with 6, the value 4
  // gives (6 - 4) / (6 - 2) * 10 = 5. A maximum that is not a number counts as 0, so "abc" with -1
  // spans -1 to 0.
  const struct {
    const char* mode;
    const char* maxValue;
    const char* minValue;
    const char* cutoff;
    std::vector<double> in, out;
  } cases[] = {
      {"Positive", "1", "0", "None", {2, 4, 6, 10}, {0, 0.25, 0.5, 1}},
      {"Positive", "3", "1", "5", {2, 4, 6, 10}, {1, 1, 1.4, 3}},
      {"Negative", "1", "0", "None", {2, 4, 6, 10}, {1, 0.75, 0.5, 0}},
      {"Negative", "10", "0", "6", {2, 4, 6, 10}, {10, 5, 0, 0}},
      {"Positive", "abc", "-1", "None", {0, 1, 2, 3}, {-1, -2.0 / 3, -1.0 / 3, 0}},
      // An empty range maps everything to the lower end of the target.
      {"Positive", "1", "0.5", "None", {3, 3, 3, 3}, {0.5, 0.5, 0.5, 0.5}},
      {"Negative", "1", "0.5", "None", {3, 3, 3, 3}, {0.5, 0.5, 0.5, 0.5}},
      {"Positive", "1", "0", "20", {2, 4, 6, 10}, {0, 0, 0, 0}},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.cutoff);
    DoubleAttr signal;
    for(std::size_t i = 0; i < 4; ++i)
      signal[cells.vertices[i]] = c.in[i];
    // A face value above all vertex values: if it counted towards the range, 10 in the first case
    // would map to 8 / 97 instead of 1.
    signal[cells.faces[0]] = 99;
    ASSERT_TRUE(rescaleSignal(cs(), mesh->indexAttr(), signal, c.mode, c.maxValue, c.minValue, c.cutoff));
    for(std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(signal[cells.vertices[i]], c.out[i], 1e-12) << i;
    EXPECT_EQ(signal[cells.faces[0]], 99.0);
  }
  DoubleAttr signal;
  signal[cells.vertices[0]] = 5;
  // The mode is matched with its exact case, and "False" is refused here as well.
  for(const char* mode : {"positive", "False", ""})
    EXPECT_EQ(thrownText([&] { rescaleSignal(cs(), mesh->indexAttr(), signal, mode, "1", "0", "None"); }),
              "Distance Field::rescaleSignal can not read wether is Positive, Negative or False rescaling, only "
              "these three strings are accepted")
        << mode;
  // Any rescaled value would lie between 0 and 1, so 5 shows that the refusal came before the
  // signal was written.
  EXPECT_EQ(signal[cells.vertices[0]], 5.0);
}

}
}

// The Hodge values and the heat, Poisson and diffusion solves against the same quantities computed
// from the geometry by numpy and solved by scipy's sparse direct solver; their printed lines and the
// refusals of their runs.

#include "DistanceTestUtil.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include "base/Environment.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>

namespace vlt::test {
namespace {

// The program's debug output ("--debug") on while it lives.
class DebugOutput {
public:
  // The old value is stored by the initializer before the body overwrites the global flag, and the
  // destructor puts it back on every way out of the scope, including an exception or a failed
  // assertion.
  DebugOutput() : was(DEBUG) { DEBUG = true; }
  ~DebugOutput() { DEBUG = was; }
  DebugOutput(const DebugOutput&) = delete;
  DebugOutput& operator=(const DebugOutput&) = delete;

private:
  const bool was;
};

// Ties one surface, its cell complex and its Hodge values together. build() has to run first: it
// fills the fields the other helpers read. Vertex i of the complex is point i of the surface, the
// numbering that the oracle also uses, so vectors can be compared entry by entry.
class LaplacianTest : public WithMesh {
protected:
  // The surface as the current complex (named `cc`), with its Hodge values in "Hodge Values".
  Cells build(const Surface& s, const QString& cc = "Tissue")
  {
    surface = s;
    ccName = cc;
    cells = addSurface(*mesh, cc, s);
    // Later solves take these weights as given; that they are right is checked against the oracle
    // in the first test. A second build() works on another complex when the name differs, but
    // writes to the same attribute.
    EXPECT_TRUE(Compute2DHodgeValues(setup).run(cs(), mesh->indexAttr(), hodge()));
    return cells;
  }
  CCStructure& cs() { return mesh->ccStructure(ccName); }
  DoubleAttr& attr(const QString& name) { return mesh->attributes.attrMap<CCIndex, double>(name, true); }
  DoubleAttr& hodge() { return attr("Hodge Values"); }
  std::size_t vertexNumber(CCIndex v) const
  {
    return std::size_t(std::find(cells.vertices.begin(), cells.vertices.end(), v) - cells.vertices.begin());
  }
  // Sets the attribute to the values, one per vertex in surface order.
  void fill(DoubleAttr& a, const std::vector<double>& v)
  {
    for(std::size_t i = 0; i < v.size(); ++i)
      a[cells.vertices[i]] = v[i];
  }
  // A Poisson solution is fixed only up to a constant, so the mean is taken out before comparing.
  // Values 1, 2, 6 have mean 3 and become -2, -1, 3.
  static std::vector<double> centred(std::vector<double> v)
  {
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    for(double& x : v)
      x -= mean;
    return v;
  }

  Surface surface;
  QString ccName;
  Cells cells;
};

void expectClose(const std::vector<double>& ours, const std::vector<double>& theirs, double tolerance,
                 const char* what)
{
  // Different sizes end this function but not the calling test, and keep the loop from reading
  // past the shorter vector.
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for(std::size_t i = 0; i < ours.size(); ++i)
    EXPECT_NEAR(ours[i], theirs[i], tolerance) << what << " at " << i;
}

// The same relative to the largest value of theirs.
void expectRelativelyClose(const std::vector<double>& ours, const std::vector<double>& theirs, double tolerance,
                           const char* what)
{
  // One bound holds for all entries: if the largest magnitude is 50, a tolerance of 1e-6 allows
  // 5e-5 even where the value is near 0. An all-zero reference allows no difference at all.
  double largest = 0;
  for(double x : theirs)
    largest = std::max(largest, std::abs(x));
  expectClose(ours, theirs, tolerance * largest, what);
}

TEST_F(LaplacianTest, HodgeValuesAreTheAreasAndCotangentWeightsOfTheGeometry)
{
  // The open grid has rim edges with one adjacent triangle, the sphere only edges with two, so
  // both forms of the cotangent weight are compared.
  const struct {
    const char* name;
    Surface surface;
  } cases[] = {{"bumpy open grid", bumpyPlane(4, 3, 0.5)}, {"closed sphere", sphere(2.0, 1)}};
  for(const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.surface, c.name);
    const OracleResult r = distanceOracle("cotan", surface);
    VLT_PYTHON_OR_SKIP(r);
    const QJsonObject out = r.json();
    expectClose(at(hodge(), cells.faces), fromJson(out["face"]), 1e-12, "area");
    expectClose(at(hodge(), cells.vertices), fromJson(out["vertex"]), 1e-12, "dual area");
    std::map<std::pair<std::size_t, std::size_t>, double> ours;
    for(CCIndex e : cs().cellsOfDimension(1)) {
      const auto ab = cs().edgeBounds(e);
      // The smaller number goes first, so that an edge has one key whichever way its bounds are
      // listed. std::minmax returns references to the temporaries here; they are copied into the
      // key before the statement ends.
      ours[std::minmax(vertexNumber(ab.first), vertexNumber(ab.second))] = hodge()[e];
    }
    const QJsonArray weights = out["edges"].toArray();
    ASSERT_EQ(std::size_t(weights.size()), ours.size());
    for(const QJsonValue& w : weights) {
      const QJsonArray abw = w.toArray();
      // The type is written out because auto would keep references to temporaries that are gone
      // after this line.
      const std::pair<std::size_t, std::size_t> key = std::minmax(std::size_t(abw[0].toInt()), std::size_t(abw[1].toInt()));
      ASSERT_TRUE(ours.count(key));
      EXPECT_NEAR(ours[key], abw[2].toDouble(), 1e-12);
    }
  }
}

TEST_F(LaplacianTest, HeatAndPoissonSolvesMatchSparseDirectSolves)
{
  build(bumpyPlane(5, 4, 0.5));
  const std::size_t n = cells.vertices.size();
  std::vector<double> heat(n), poisson(n), symmetric(n);
  double weighted = 0, area = 0;
  for(std::size_t i = 0; i < n; ++i) {
    heat[i] = i % 7 == 0 ? 1.0 : 0.0;
    poisson[i] = std::sin(0.9 * double(i));
    symmetric[i] = 1000 * std::cos(1.3 * double(i));
    // For this equation the sum that must vanish is weighted by dual area, so the weighted mean is
    // subtracted. With areas 1 and 3 and values 2 and 6 it is 20 / 4 = 5, leaving -3 * 1 + 1 * 3 =
    // 0.
    weighted += poisson[i] * hodge()[cells.vertices[i]];
    area += hodge()[cells.vertices[i]];
  }
  // The Poisson right-hand sides must lie in the range of the Laplacian: they sum to 0.
  for(double& f : poisson)
    f -= weighted / area;
  // This right-hand side is not weighted by area, so its plain sum has to be 0 and the ordinary
  // mean is removed.
  symmetric = centred(symmetric);
  const double t = 0.3;
  const OracleResult r = distanceOracle(
      "solves", surface, {{"t", t}, {"heat", toJson(heat)}, {"poisson", toJson(poisson)}, {"symmetric", toJson(symmetric)}});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject out = r.json();

  fill(attr("Heat RHS"), heat);
  fill(attr("Poisson RHS"), poisson);
  fill(attr("Symmetric RHS"), symmetric);
  // Begins just before the three solves, because the lines are later read from the top in groups
  // of three.
  StderrCapture err;
  ASSERT_TRUE(SolveHeatEquation(setup).run(cs(), t, hodge(), attr("Heat RHS"), attr("Heat")));
  ASSERT_TRUE(SolvePoissonEquation().run(cs(), hodge(), attr("Poisson RHS"), attr("Poisson")));
  ASSERT_TRUE(SolveSymmetricPoissonEquation(setup).run(cs(), hodge(), attr("Symmetric RHS"), attr("Symmetric")));
  // The symmetric solve stops at a squared residual of 1e-9: on a right-hand side of the size
  // that the distance field's divergence reaches, that is well within 1e-6 of its solution.
  expectRelativelyClose(at(attr("Heat"), cells.vertices), fromJson(out["heat"]), 1e-6, "heat");
  // Both Poisson solutions are centred on our side only, the oracle's being used as they come;
  // heat needs no centring, as its solution is unique.
  expectRelativelyClose(centred(at(attr("Poisson"), cells.vertices)), fromJson(out["poisson"]), 1e-6, "Poisson");
  expectRelativelyClose(centred(at(attr("Symmetric"), cells.vertices)), fromJson(out["symmetric"]), 1e-6,
                        "symmetric Poisson");

  // Each solve prints the routine's summary, then its count and the bounds of its solution.
  std::istringstream lines(err.text());
  // Equations and solution attributes are listed in the order of the solves above; changing one
  // order means changing all.
  const char* equations[][2] = {{"heat equation", "Heat equation solution"},
                                {"Poisson equation", "Poisson solution"},
                                {"symmetric Poisson equation", "Symmetric Poisson solution"}};
  const char* solutions[] = {"Heat", "Poisson", "Symmetric"};
  for(int k = 0; k < 3; ++k) {
    std::string summary, count, bounds;
    std::getline(lines, summary);
    std::getline(lines, count);
    std::getline(lines, bounds);
    EXPECT_EQ(summary.rfind("CG iterations:", 0), 0u) << summary;
    // The prefix is 14 characters long, so the count starts at index 14 and ends before the next
    // space: 'CG iterations:12 ...' gives '12'.
    const std::string iterations = summary.substr(14, summary.find(' ', 14) - 14);
    EXPECT_EQ(count, iterations + " CG iterations on " + equations[k][0] + ".");
    const std::vector<double> x = at(attr(solutions[k]), cells.vertices);
    std::ostringstream expected;
    // The expected text goes through a stream with default formatting, so it is rounded to six
    // significant digits just as the printed bounds must be.
    expected << equations[k][1] << " has bounds (" << *std::min_element(x.begin(), x.end()) << ","
             << *std::max_element(x.begin(), x.end()) << ")";
    EXPECT_EQ(bounds, expected.str());
  }
}

TEST_F(LaplacianTest, HeatWithoutDiffusionReturnsItsInputAndAbsentInputsReadZero)
{
  build(bumpyPlane(3, 3, 0.5));
  std::vector<double> input(cells.vertices.size());
  for(std::size_t i = 0; i < input.size(); ++i)
    input[i] = 0.25 * double(i);
  fill(attr("Heat RHS"), input);
  // The entry is removed after filling, so the solve meets a vertex without a value; the expected
  // 1.25 becomes 0.
  attr("Heat RHS").erase(cells.vertices[5]);
  input[5] = 0;
  StderrCapture quiet;
  // With time 0 no diffusion takes place, so the solution is the input itself.
  ASSERT_TRUE(SolveHeatEquation(setup).run(cs(), 0.0, hodge(), attr("Heat RHS"), attr("Heat")));
  expectClose(at(attr("Heat"), cells.vertices), input, 1e-9, "heat");
  // The entry is back after the run: the solve is not read-only on its input attribute.
  EXPECT_EQ(attr("Heat RHS").count(cells.vertices[5]), 1u);
}

TEST_F(LaplacianTest, DiffusionHoldsItsNonzeroInputsAndMatchesTheSparseDirectSolve)
{
  build(bumpyPlane(5, 4, 0.5));
  const std::size_t n = cells.vertices.size();
  // A nonzero input means that the vertex is held at that value, 0 that it is free; a vertex can
  // thus not be held at 0.
  std::vector<double> input(n, 0.0);
  input[0] = 1.0;
  input[17] = 0.5;
  input[n - 1] = 2.0;
  const OracleResult r = distanceOracle("held", surface, {{"D", 0.5}, {"k", 0.2}, {"input", toJson(input)}});
  VLT_PYTHON_OR_SKIP(r);
  fill(attr("Diffusion RHS"), input);
  StdoutCapture out;
  StderrCapture err;
  ASSERT_TRUE(SolveDiffusionEquation(setup).run(cs(), 0.5, 0.2, 5000, 1e-12, false, hodge(), attr("Diffusion RHS"),
                                                attr("Diffusion")));
  const std::vector<double> x = at(attr("Diffusion"), cells.vertices);
  expectClose(x, fromJson(r.json()["x"]), 1e-6, "diffusion");
  // Held vertices get a much tighter bound than the solved ones: they are to come through
  // unchanged, not merely close to the oracle.
  for(std::size_t i : {std::size_t(0), std::size_t(17), n - 1})
    EXPECT_NEAR(x[i], input[i], 1e-12);
  EXPECT_EQ(out.text(), "");  // its parameter lines are debug output
  std::ostringstream bounds;
  bounds << "Diffusion solution has bounds (" << *std::min_element(x.begin(), x.end()) << ","
         << *std::max_element(x.begin(), x.end()) << ")\n";
  EXPECT_NE(err.text().find(" CG iterations on diffusion equation.\n" + bounds.str()), std::string::npos)
      << err.text();
}

TEST_F(LaplacianTest, DiffusionParametersAreReadAsNumbersWithFallbacks)
{
  build(bumpyPlane(3, 3, 0.5));
  fill(attr("Diffusion RHS"), std::vector<double>(cells.vertices.size(), 0.0));
  attr("Diffusion RHS")[cells.vertices[4]] = 1.0;
  // Row by row: fallback values, values that are given, and a limit of 2 iterations, too few to
  // reach 1e-12 here, so that run() returns false.
  const struct {
    const char* maxIteration;
    const char* useInitial;
    bool result;
    const char* parameterLine;
    bool initialGuess;
  } cases[] = {
      {"", "", true, "Numerical parameters are: 5000 maxIt, and 1e-12 solveError", false},
      {"300", "1", true, "Numerical parameters are: 300 maxIt, and 1e-12 solveError", true},
      {"2", "0", false, "Numerical parameters are: 2 maxIt, and 1e-12 solveError", false},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.maxIteration);
    SolveDiffusionEquation p(setup);
    p.setParm("Max iteration", c.maxIteration);
    p.setParm("Use initial", c.useInitial);
    p.setParm("Solve error", "1e-12");
    // The parameter lines are printed only in debug mode, so this must be alive during run().
    const DebugOutput parameterLines;
    StdoutCapture out;
    StderrCapture err;
    EXPECT_EQ(p.run(), c.result);
    EXPECT_NE(out.text().find(c.parameterLine), std::string::npos) << out.text();
    EXPECT_EQ(out.text().find("Using initial guess") != std::string::npos, c.initialGuess);
    EXPECT_EQ(err.text().find("Diffusion equation did not converge: max iterations reached\n") != std::string::npos,
              !c.result);
  }
  // Text that is no number is refused, also for the flag.
  for(const auto& [parm, text] : {std::pair<const char*, const char*>{"Max iteration", "abc"}, {"Use initial", "Yes"}}) {
    SolveDiffusionEquation p(setup);
    p.setParm(parm, text);
    EXPECT_EQ(thrownText([&] { p.run(); }), QString("Parameter '%1' must be a number, got '%2'").arg(parm, text).toStdString());
  }

  // A zero input everywhere with no initial guess needs no iteration.
  attr("Diffusion RHS")[cells.vertices[4]] = 0.0;
  StdoutCapture out;
  StderrCapture err;
  ASSERT_TRUE(SolveDiffusionEquation(setup).run(cs(), 0.1, 0.1, 10, 1e-12, false, hodge(), attr("Diffusion RHS"),
                                                attr("Diffusion")));
  // The newline in front of 0 keeps counts such as 10 from matching. The start vector 0 already
  // solves the system, so the residual is zero at once and both bounds are 0.
  EXPECT_NE(err.text().find("\n0 CG iterations on diffusion equation.\nDiffusion solution has bounds (0,0)\n"),
            std::string::npos)
      << err.text();
}

TEST_F(LaplacianTest, RunsRefuseMissingComplexesAndAttributeNamesBeforeTouchingTheMesh)
{
  build(bumpyPlane(2, 2, 0.5));
  mesh->ccStructure("Line") = CCStructure(1);
  const std::size_t attributes = mesh->attributes.attrList().size();
  const struct {
    const char* process;
    const char* parm;
    const char* value;
    const char* message;
  } cases[] = {
      {"init", "Complex Name", "None", "Initialize from Vertex Selection: Cell complex None does not exist."},
      {"init", "Attribute", "", "Initialize from Vertex Selection: An attribute name is needed."},
      {"hodge", "Complex Name", "None", "Compute 2D Hodge Values: Cell complex None does not exist."},
      {"hodge", "Complex Name", "Line", "Compute 2D Hodge Values: Cell complex Line is 1-dimensional."},
      {"hodge", "Attribute", "", "Compute 2D Hodge Values: An attribute name is needed."},
      {"symmetric", "Complex Name", "None", "Solve Symmetric Poisson Equation: Cell complex None does not exist."},
      {"symmetric", "Input Attribute", "", "Solve Symmetric Poisson Equation: Attribute names are needed."},
      {"heat", "Complex Name", "None", "Solve Heat Equation: Cell complex None does not exist."},
      {"heat", "Solution Attribute", "", "Solve Heat Equation: Attribute names are needed."},
      {"diffusion", "Complex Name", "None", "Solve Diffusion Equation: Cell complex None does not exist."},
      {"diffusion", "Hodge Attribute", "", "Solve Diffusion Equation: Attribute names are needed."},
      {"distance", "Complex Name", "None", "Compute Distance Field: Cell complex None does not exist."},
      {"distance", "Source Attribute", "", "Compute Distance Field: Attribute names are needed."},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::unique_ptr<Process> p;
    // Copied into a string so that == compares the text and not pointers. The last branch takes
    // any other kind, so a new kind needs a branch of its own.
    const std::string kind = c.process;
    if(kind == "init")
      p = std::make_unique<InitializeFromVertexSelection>(setup);
    else if(kind == "hodge")
      p = std::make_unique<Compute2DHodgeValues>(setup);
    else if(kind == "symmetric")
      p = std::make_unique<SolveSymmetricPoissonEquation>(setup);
    else if(kind == "heat")
      p = std::make_unique<SolveHeatEquation>(setup);
    else if(kind == "diffusion")
      p = std::make_unique<SolveDiffusionEquation>(setup);
    else
      p = std::make_unique<DistanceField>(setup);
    p->setParm(c.parm, c.value);
    EXPECT_EQ(thrownText([&] { p->run(); }), c.message);
    EXPECT_EQ(mesh->attributes.attrList().size(), attributes);
  }
  // With no current complex the name in the message is empty.
  mesh->setCCName("");
  EXPECT_EQ(thrownText([&] { SolveHeatEquation(setup).run(); }), "Solve Heat Equation: Cell complex  does not exist.");
}

TEST_F(LaplacianTest, InitialSetMarksTheSelectedVerticesAndLeavesOtherCellsAlone)
{
  build(bumpyPlane(2, 2, 0.5));
  DoubleAttr& set = attr("Initial Set");
  set[cells.faces[0]] = 7.0;
  for(std::size_t i : {1, 4})
    mesh->indexAttr()[cells.vertices[i]].selected = true;
  ASSERT_TRUE(InitializeFromVertexSelection(setup).run());
  for(std::size_t i = 0; i < cells.vertices.size(); ++i)
    EXPECT_EQ(set[cells.vertices[i]], i == 1 || i == 4 ? 1.0 : 0.0) << i;
  EXPECT_EQ(set[cells.faces[0]], 7.0);
  // Nine vertices and the one face: ten entries, so no edge or other face was added.
  EXPECT_EQ(set.size(), cells.vertices.size() + 1);
}

}
}

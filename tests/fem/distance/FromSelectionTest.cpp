// The distance-field processes run by name through the FEM test model: the solver chain with its
// default attribute names, and distance and diffusion from the selected vertices of triangle and
// wedge meshes with their signals, refusals and the start-face walk.

#include "CCTestMeshes.h"
#include "DistanceTestUtil.h"
#include "FemModelHost.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace vlt::test {
namespace {

// Runs registered processes by name on small grids, slabs and a cube, and checks the attributes,
// signals and exceptions that result. A test builds its complex in the fixture's mesh, marks
// vertices as selected, then calls run() for a result or refusal() for the text of an exception.
// Processes hand data on through named attributes of that mesh, so the order of runs matters:
// Hodge values and the initial set have to be there before a solver reads them.
const char* const NewDistance = "Model/Distance Field Test/Distance From Selected Vertices New";
const char* const OldDistance = "Model/Distance Field Test/Distance From Selected Vertices";
const char* const Diffuse = "Model/Distance Field Test/Diffuse From Selected Vertices";

class FromSelection : public FemModelHost {
protected:
  // A missing name is recorded as a failure yet null is still returned, since a fatal assertion
  // cannot leave a function that returns a value. A caller that has to stop on null asserts it
  // itself.
  Process* process(const QString& name)
  {
    Process* p = setup.getProcess(name);
    EXPECT_NE(p, nullptr) << name.toStdString();
    return p;
  }
  // Runs the named process with the parameter values; its standard streams are kept quiet.
  bool run(const QString& name, const std::vector<std::pair<const char*, const char*>>& parms = {})
  {
    Process* p = process(name);
    // The values stay on the process object after this function returns; nothing here puts the
    // earlier ones back, so a later run of the same object must set what it depends on.
    for(const auto& kv : parms)
      p->setParm(kv.first, kv.second);
    StderrCapture err;
    StdoutCapture out;
    return p->run();
  }
  std::string refusal(const QString& name, const std::vector<std::pair<const char*, const char*>>& parms)
  {
    StderrCapture quiet;
    return thrownText([&] { run(name, parms); });
  }
  DoubleAttr& attr(const QString& name) { return mesh->attributes.attrMap<CCIndex, double>(name, true); }
  DoubleAttr& signal(const QString& name) { return mesh->signalAttr<double>(name); }
  void select(CCIndex v) { mesh->indexAttr()[v].selected = true; }
};

TEST_F(FromSelection, SolverChainRunsByNameOnItsDefaultAttributes)
{
  // Six squares of side 0.2 make each side 1.2 long, with 7 x 7 = 49 vertices; the first and last
  // vertex are opposite corners, so their straight distance is 1.2 * sqrt(2), about 1.70.
  const Cells c = addSurface(*mesh, "Tissue", plane(6, 6, 0.2, 0));
  select(c.vertices[0]);
  // The order is needed: the distance step reads the initial set and the Hodge values that the two
  // steps before it write under their default names.
  ASSERT_TRUE(run("Distance Field/01 Initialize attribute from selected vertices"));
  ASSERT_TRUE(run("Distance Field/Compute 2D Hodge Values"));
  ASSERT_TRUE(run("Distance Field/05 Compute Distance Field"));
  const DoubleAttr& d = attr("Distance solution");
  EXPECT_EQ(d[c.vertices[0]], 0.0);
  const CCIndex far = c.vertices.back();
  EXPECT_NEAR(d[far], std::sqrt(2.0) * 1.2, 0.2);

  // The solvers take their inputs from their default attributes.
  for(CCIndex v : c.vertices) {
    attr("Heat RHS")[v] = v == far ? 1.0 : 0.0;
    // The symmetric Poisson equation has a solution only if its right-hand side sums to 0: 1 at
    // the far corner and -1/48 at each of the other 48 vertices.
    attr("Poisson RHS")[v] = v == far ? 1.0 : -1.0 / double(c.vertices.size() - 1);
    attr("Diffusion RHS")[v] = v == far ? 1.0 : 0.0;
  }
  ASSERT_TRUE(run("Distance Field/03 Solve Heat Equation"));
  ASSERT_TRUE(run("Distance Field/02b Solve Symmetric Poisson Equation"));
  ASSERT_TRUE(run("Distance Field/04 Solve Diffusion Equation", {{"Solve error", "1e-12"}}));
  EXPECT_GT(attr("Heat Solution")[far], attr("Heat Solution")[c.vertices[0]]);
  // -L x = f: a positive source is a minimum of x.
  EXPECT_LT(attr("Poisson Solution")[far], attr("Poisson Solution")[c.vertices[0]]);
  EXPECT_NEAR(attr("Diffusion Solution")[far], 1.0, 1e-12);
  EXPECT_GT(attr("Diffusion Solution")[c.vertices[0]], 0.0);
}

TEST_F(FromSelection, TriangleDistanceGoesToTheSignalAndItsFaceSignal)
{
  const Cells c = addSurface(*mesh, "Tissue", plane(8, 8, 0.25, 0));
  // With 9 vertices per row this is row 4, column 4, vertex 40: the middle of the grid.
  const CCIndex source = c.vertices[4 * 9 + 4];
  select(source);
  ASSERT_TRUE(run(NewDistance, {{"Solution Signal", ""},
                                {"Interpolate Distance Signal to Face Signal", "True"},
                                {"Rescale Signal", "Positive"},
                                {"Max rescaled signal value", "2"}}));
  const DoubleAttr& s = signal("Signal");
  const DoubleAttr& faces = signal("FaceSignal");
  EXPECT_EQ(s[source], 0.0);
  double largest = 0;
  for(CCIndex v : c.vertices) {
    largest = std::max(largest, s[v]);
    EXPECT_EQ(faces[v], s[v]);
  }
  EXPECT_NEAR(largest, 2.0, 1e-12);
  const CCStructure& cs = mesh->ccStructure("Tissue");
  for(CCIndex f : c.faces) {
    double sum = 0;
    for(CCIndex v : cs.incidentCells(f, 0))
      sum += s[v];
    // A face gets the mean of its three corners: 0, 0.5 and 1 would give 0.5.
    EXPECT_NEAR(faces[f], sum / 3, 1e-12);
  }

  // With the Hodge values in place the older process gives the distance before rescaling.
  ASSERT_TRUE(run(NewDistance, {{"Solution Signal", "Fresh"}, {"Rescale Signal", "False"}}));
  // This process does not compute Hodge values; it uses those the runs above left behind. Both
  // distances are unscaled, so they can be compared directly, where a field rescaled to 2 would
  // differ.
  ASSERT_TRUE(run(OldDistance, {{"Solution Signal", "Old"}}));
  for(CCIndex v : c.vertices)
    EXPECT_NEAR(signal("Old")[v], signal("Fresh")[v], 1e-12);
}

TEST_F(FromSelection, WedgeDistanceRunsOnTheTopAndFillsTheVolumeSignal)
{
  const Surface grid = plane(4, 3, 1.0, 0);
  // With 5 vertices per row, vertex 6 is row 1, column 1, so the source lies inside the top, away
  // from the rim.
  const Slab slab = addSlab(*mesh, "Slab", grid, 0.5);
  select(slab.top[6]);
  ASSERT_TRUE(run(NewDistance, {{"Element Type", "Linear Wedge"},
                                {"Interpolate Distance Signal to Volume Signal", "True"}}));
  const CCStructure& surface = mesh->ccStructure("DistanceSurface");
  EXPECT_EQ(std::set<CCIndex>(surface.cellsOfDimension(2).begin(), surface.cellsOfDimension(2).end()),
            std::set<CCIndex>(slab.topFaces.begin(), slab.topFaces.end()));
  const DoubleAttr& s = signal("Signal");
  const DoubleAttr& wedges = signal("WedgeSignal");
  EXPECT_EQ(s[slab.top[6]], 0.0);
  for(std::size_t i = 0; i < slab.top.size(); ++i) {
    EXPECT_EQ(wedges[slab.top[i]], s[slab.top[i]]) << i;
    // The distance exists on the top alone; a bottom vertex takes the value of the vertex above it
    // in the volume signal and gets no entry at all in the distance signal.
    EXPECT_EQ(wedges[slab.bottom[i]], s[slab.top[i]]) << i;
    EXPECT_EQ(s.count(slab.bottom[i]), 0u) << i;
  }
  for(std::size_t k = 0; k < slab.volumes.size(); ++k) {
    const auto& t = grid.triangles[k];
    // Wedge k was built from triangle k, so its corners are known. As the bottom copies the top,
    // the mean of all six corners equals that of the top three: 2(a + b + c) / 6 = (a + b + c) /
    // 3.
    EXPECT_NEAR(wedges[slab.volumes[k]], (s[slab.top[t[0]]] + s[slab.top[t[1]]] + s[slab.top[t[2]]]) / 3, 1e-12);
  }
}

TEST_F(FromSelection, WedgeRunWithoutSelectionChangesNothing)
{
  addSlab(*mesh, "Slab", plane(2, 2, 1.0, 0), 0.5);
  const QStringList before = mesh->attributes.attrList();
  // An empty selection makes run() return false, not throw, and it has to do so before the surface
  // complex or an attribute is created.
  EXPECT_FALSE(run(NewDistance, {{"Element Type", "Linear Wedge"}}));
  EXPECT_FALSE(mesh->exists("DistanceSurface"));
  EXPECT_EQ(mesh->attributes.attrList(), before);
}

TEST_F(FromSelection, BadChoicesAreRefusedBeforeTheSignalIsWritten)
{
  const Cells c = addSurface(*mesh, "Tissue", plane(3, 3, 0.5, 0));
  select(c.vertices[0]);
  // The signal starts at 7 everywhere, so a write by a refused run shows up.
  for(CCIndex v : c.vertices)
    signal("Signal")[v] = 7;
  const struct {
    const char* process;
    std::vector<std::pair<const char*, const char*>> parms;
    std::string message;
  } cases[] = {
      {NewDistance,
       {{"Rescale Signal", "No"}},
       "Parameter 'Rescale Signal' must be one of 'False', 'Positive', 'Negative', got 'No'"},
      {NewDistance,
       {{"Interpolate Distance Signal to Face Signal", "Yes"}},
       "Parameter 'Interpolate Distance Signal to Face Signal' must be one of 'True', 'False', got 'Yes'"},
      {NewDistance, {{"Element Type", "Linear Tetra"}},
       "Parameter 'Element Type' must be one of 'Linear Triangle', 'Linear Wedge', got 'Linear Tetra'"},
      {NewDistance, {{"Complex Name", "Other"}}, "Distance From Selected Vertices: Cell complex Other does not exist."},
      {OldDistance, {{"Hodge Attribute", ""}}, "Distance From Selected Vertices: Hodge values must be precomputed."},
      {Diffuse, {{"Solution Signal", "Labels"}}, "Diffuse From Selected Vertices: Signal Labels must be of type Double."},
  };
  // A signal of whole numbers under the name that the last row asks for, so that the type check is
  // what refuses it.
  mesh->signalAttr<int>("Labels")[c.vertices[0]] = 3;
  for(const auto& t : cases) {
    SCOPED_TRACE(t.message);
    // Parameters set by run() outlast a case, so the processes are reloaded; otherwise the bad
    // 'Rescale Signal' of the first row could still be in place and decide the message of the
    // second.
    for(const auto& f : Registration::factories)
      f->reload();
    EXPECT_EQ(refusal(t.process, t.parms), t.message);
    for(CCIndex v : c.vertices)
      ASSERT_EQ(signal("Signal")[v], 7.0);
    EXPECT_FALSE(mesh->signalExists("FaceSignal"));
  }
}

TEST_F(FromSelection, AnInputThatNamesNoAttributeIsRefusedAndNothingIsMade)
{
  // Every input a run reads is there under its default name but the one the case names: a missing
  // map would be read as empty (a distance of 0 everywhere, say) and left behind.
  const Cells c = addSurface(*mesh, "Tissue", plane(3, 3, 0.5, 0));
  select(c.vertices[0]);
  ASSERT_TRUE(run("Distance Field/Compute 2D Hodge Values"));
  ASSERT_TRUE(run("Distance Field/01 Initialize attribute from selected vertices"));
  for(const char* input : {"Heat RHS", "Poisson RHS", "Diffusion RHS"})
    for(CCIndex v : c.vertices)
      attr(input)[v] = v == c.vertices[0] ? 1.0 : 0.0;
  const struct {
    const char* process;
    const char* parm;
    std::string message;
  } cases[] = {
      {"Distance Field/05 Compute Distance Field", "Hodge Attribute", "Compute Distance Field: No attribute named: "},
      {"Distance Field/05 Compute Distance Field", "Source Attribute", "Compute Distance Field: No attribute named: "},
      {"Distance Field/03 Solve Heat Equation", "Hodge Attribute", "Solve Heat Equation: No attribute named: "},
      {"Distance Field/03 Solve Heat Equation", "Input Attribute", "Solve Heat Equation: No attribute named: "},
      {"Distance Field/02b Solve Symmetric Poisson Equation", "Input Attribute",
       "Solve Symmetric Poisson Equation: No attribute named: "},
      {"Distance Field/04 Solve Diffusion Equation", "Hodge Attribute",
       "Solve Diffusion Equation: No attribute named: "},
      {"Distance Field/04 Solve Diffusion Equation", "Input Attribute",
       "Solve Diffusion Equation: No attribute named: "},
      {OldDistance, "Hodge Attribute",
       "Distance From Selected Vertices: Hodge values must be precomputed, no attribute named: "},
      {Diffuse, "Hodge Attribute", "Diffuse From Selected Vertices: Hodge values must be precomputed, no attribute "
                                   "named: "},
  };
  const auto names = [&] {
    QStringList list = mesh->attributes.attrList();
    list.sort();
    return list.join(", ").toStdString();
  };
  const std::string before = names();
  for(const auto& k : cases) {
    SCOPED_TRACE(std::string(k.process) + " " + k.parm);
    Process* p = process(k.process);
    ASSERT_NE(p, nullptr);
    // The wrong name is put on the process here and the run below gets no parameters, so it works
    // only while getProcess() gives the same object for the same name.
    const ParmsSet parms(*p, {{k.parm, "Nowhere"}});
    EXPECT_EQ(refusal(k.process, {}), k.message + "Nowhere");
    EXPECT_EQ(names(), before);
  }
}

TEST_F(FromSelection, WalkAroundASelectedVertexWithOnlyQuadrilateralsEndsWithAMessage)
{
  cctest::Soup cube = cctest::cube();
  cube.volumes = cctest::newIndices(1);
  // Faces are named by 1-based numbers as in addSlab, all used in their own direction. Each of the
  // six is a quadrilateral, so the walk around the vertex finds no triangle to start from and has
  // to stop by itself.
  cube.volumeFaces = {{1, 2, 3, 4, 5, 6}};
  CCStructure& cs = mesh->ccStructure("Cube");
  ASSERT_TRUE(cctest::build(cs, cube));
  mesh->setCCName("Cube");
  select(cube.vertices[2]);
  EXPECT_EQ(refusal(NewDistance, {{"Element Type", "Linear Wedge"}}),
            "Distance From Selected Vertices: No triangular border face around selected vertex " +
                ccf::to_string(cube.vertices[2]));
}

TEST_F(FromSelection, DiffusionHoldsTheSelectionAtOne)
{
  const Cells c = addSurface(*mesh, "Tissue", plane(5, 5, 0.2, 0));
  select(c.vertices[0]);
  select(c.vertices[7]);
  ASSERT_TRUE(run("Distance Field/Compute 2D Hodge Values"));
  Process* p = process(Diffuse);
  EXPECT_TRUE(p->initialize(nullptr));
  // A decay that is no number is refused before anything is written; empty takes 0.1.
  const std::size_t attributes = mesh->attributes.attrList().size();
  EXPECT_EQ(refusal(Diffuse, {{"Decay Constant", "slow"}}), "Parameter 'Decay Constant' must be a number, got 'slow'");
  EXPECT_EQ(mesh->attributes.attrList().size(), attributes);
  ASSERT_TRUE(run(Diffuse, {{"Solve error", "1e-12"}, {"Decay Constant", ""}}));
  const DoubleAttr& s = signal("Signal");
  for(std::size_t i = 0; i < c.vertices.size(); ++i) {
    // Held vertices stay at 1. Elsewhere diffusion from them keeps the value above 0 and decay
    // keeps it below 1, both strictly.
    if(i == 0 || i == 7)
      EXPECT_NEAR(s[c.vertices[i]], 1.0, 1e-12);
    else
      EXPECT_TRUE(s[c.vertices[i]] > 0 && s[c.vertices[i]] < 1) << i << " " << s[c.vertices[i]];
  }
  mesh->setCCName("");
  EXPECT_EQ(thrownText([&] { p->initialize(nullptr); }), "DiffuseFromSelected::initialize No cell complex");
}

}
}

// The displays: signal bounds, growth, material and fixed-component views, directions and
// projected tensors, stress and strain outputs against numpy, and the element vectors.

#include "SetupFixture.h"

#include "ComplexState.h"
#include "PythonOracle.h"
#include "VLTProcessFemDisplay.h"

#include "data/ColorMapLookup.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <set>

namespace vlt::test {
namespace {


// A range of zero width could not be drawn, so equal values are widened. A positive value opens
// the range down to 0, as 5 gives 0 to 5; a value of 0 or less gets 1 as its upper end, as -2
// gives -2 to 1. Values that differ, such as 1 and 3, keep their own bounds.
TEST(CalcBoundsVis, SingleValuesWidenToAVisibleRange)
{
  const struct {
    std::vector<double> values;
    double lo, hi;
  } cases[] = {{{5, 5}, 0, 5}, {{-2, -2}, -2, 1}, {{0}, 0, 1}, {{1, 3}, 1, 3}};
  for(const auto& k : cases) {
    fem::DoubleAttr map;
    // Each value gets a key of its own, so two equal values stay two entries.
    for(double v : k.values)
      map[CCIndexFactory.getIndex()] = v;
    EXPECT_EQ(fem::calcBoundsVis(map), (Vector<2, double>(k.lo, k.hi))) << k.values.front();
  }
}

// The measure depends only on the differences of the principal stresses. For (-3, 0, 0) it is
// sqrt((9 + 0 + 9) / 2) = 3, with the sign lost, and three equal stresses give 0.
TEST(VonMises, UniaxialAndHydrostaticStates)
{
  EXPECT_EQ(fem::vonMisesStress(Point3d(-3, 0, 0)), 3);
  EXPECT_EQ(fem::vonMisesStress(Point3d(2.5, 2.5, 2.5)), 0);
}

// The display processes write their results into named signals and axis attributes of the mesh, so
// the tests fill the records, run a process and read those names back.
class Display : public FemSetup {};

TEST_F(Display, GrowthFieldsAsSignals)
{
  // This test builds no complex: the growth display needs only the records and their keys.
  const std::vector<CCIndex> cells = fresh(2);
  auto& growth = records<fem::Growth>("Fem Growth");
  auto& p = model<fem::VisGrowth>("Visualize Growth");
  const std::string name = "Model/FEM Test/Visualize Growth";
  // An empty attribute is reported as a message and does not throw.
  EXPECT_EQ(runModel(p), name + "::run Growth attribute is empty\n");

  growth[cells[0]].kIsoStrainThresh = 7;
  growth[cells[0]].label = 2;
  growth[cells[1]].kIsoStrainThresh = 3;
  // A map of one colour is set before the run. It must still have one colour afterwards, while the
  // label map, which nobody set, is filled with 16.
  setColors(mesh->signalColorMap("Growth"), "Single Cyan", 0);  // the user's colours stay
  p.setParm("Visualize", "KIso Thresh");
  EXPECT_EQ(runModel(p), name + "::run Growth attribute visualized for 2 cells\n");
  auto& signal = mesh->signalAttr<double>("Growth");
  EXPECT_EQ(signal[cells[0]], 7);
  EXPECT_EQ(signal[cells[1]], 3);
  EXPECT_EQ(mesh->signalAttr<int>("Growth Labels")[cells[0]], 2);
  EXPECT_EQ(mesh->signalUnit("Growth"), "KIso Thresh");
  EXPECT_EQ(mesh->signalColorMap("Growth").colors.size(), 1u);
  EXPECT_EQ(mesh->signalColorMap("Growth Labels").colors.size(), 16u);

  p.setParm("Visualize", "KOrt");
  // "KOrt" is a choice of the extended process below but not of this one, so the same word is
  // refused here and accepted there.
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Parameter 'Visualize' must be one of 'KPar', 'KPer', 'KIso', 'KPar Strain', 'KPer Strain', 'KIso Strain', "
            "'KPar Thresh', 'KPer Thresh', 'KIso Thresh', got 'KOrt'");
  EXPECT_EQ(signal.size(), 2u);  // refused before the signal is touched
  // The extended process reads its own records but writes the same signal "Growth", so the
  // reference taken earlier sees the new value.
  auto& ext = model<fem::VisGrowthExt>("Visualize Growth Ext");
  records<fem::GrowthExt>("Fem Growth Ext")[cells[0]].kOrt = 0.5;
  ext.setParm("Visualize", "KOrt");
  runModel(ext);
  EXPECT_EQ(signal[cells[0]], 0.5);

  p.setParm("Visualize", "KIso");
  p.setParm("Signal Name", "");
  EXPECT_EQ(thrownText([&] { p.run(); }), name + "::run Signal name is empty");
}

TEST_F(Display, MaterialOfMembranesWithoutFibreShowsTheMeanModulus)
{
  const Cells c = membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}});
  auto& material = records<fem::TransIsoMaterial>("TransIso Material");
  for(CCIndex f : c.faces)
    material[f] = fem::TransIsoMaterial(100, 300, 0.3, 1);
  // A material record whose key has no element. The display must cope with it, and treats it like
  // an element without a fibre.
  const CCIndex noElement = CCIndexFactory.getIndex();
  material[noElement] = fem::TransIsoMaterial(100, 300, 0.3, 1);
  auto& elements = records<fem::ElasticTriangle3>("Triangle Elements");
  // Only the second face gets a fibre direction. It then shows the second modulus, 300, while the
  // first shows the mean (100 + 300) / 2 = 200.
  elements[c.faces[1]].e2Dir = Point2d(1, 0);
  auto& p = model<fem::VisTransIsoMaterial>("Visualize Material");
  runModel(p);
  auto& signal = mesh->signalAttr<double>("Material");
  EXPECT_EQ(signal[c.faces[0]], 200);
  EXPECT_EQ(signal[c.faces[1]], 300);
  EXPECT_EQ(signal[noElement], 200);
  EXPECT_EQ(elements.size(), 2u);  // the look-up inserted nothing
  EXPECT_EQ(mesh->signalUnit("Material"), "Young E2 MPa");

  // Wedge elements show the plain modulus.
  p.setParm("Element Type", "Linear Wedge");
  // Type and attribute are changed together, since the attribute has to hold elements of the
  // chosen type. The same face that showed 200 now shows 300.
  p.setParm("Element Attribute", "Wedges");
  runModel(p);
  EXPECT_EQ(signal[c.faces[0]], 300);
}

TEST_F(Display, DirichletChoices)
{
  // The surface is added without elements, as the fixed components are read from the vertex
  // records alone.
  const Cells c = addSurface(*mesh, "FEM", Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
  auto& dirichlet = records<fem::Dirichlet>("Fem Dirichlet");
  dirichlet[c.vertices[0]].fixed = Point3i(1, 1, 0);
  dirichlet[c.vertices[1]].fixed = Point3i(0, 0, 0);
  dirichlet[c.vertices[2]].fixed = Point3i(2, -1, 2);
  auto& p = model<fem::VisDirichlet>("Visualize Dirichlet");
  // Values of vertex 0 and vertex 2 (-2 for none); vertex 1 never shows.
  const struct {
    const char* choice;
    int v0, v2;
  } cases[] = {{"X", 1, 2},   {"Y", 1, -1},  {"Z", -2, 2},  {"XY", 1, -2},
               {"XZ", -2, 2}, {"YZ", -2, -2}, {"XYZ", -2, -2}, {"AnyDir", 1, -1}};
  for(const auto& k : cases) {
    SCOPED_TRACE(k.choice);
    p.setParm("Visualize", k.choice);
    // The count is that of the records, so it stays 3 even where fewer vertices show a value.
    EXPECT_EQ(runModel(p), "Model/FEM Test/Visualize Dirichlet::run Dirichlet attribute visualized for 3 cells\n");
    auto& shown = mesh->customVertexAttr<int>("FEM", QString("Dirichlet ") + k.choice);
    EXPECT_EQ(shown.count(c.vertices[1]), 0u);
    // Asks for the entry before reading it, so that -2 can stand for no entry. -1 would not do,
    // because it is a label that can show.
    EXPECT_EQ(shown.count(c.vertices[0]) ? shown[c.vertices[0]] : -2, k.v0);
    EXPECT_EQ(shown.count(c.vertices[2]) ? shown[c.vertices[2]] : -2, k.v2);
  }
  // Clearing is itself a choice, so it leaves an empty attribute under its own name, "Dirichlet
  // Clear".
  p.setParm("Visualize", "Clear");
  EXPECT_EQ(runModel(p), "Model/FEM Test/Visualize Dirichlet::run Dirichlet attribute visualization cleared\n");
  EXPECT_EQ(mesh->customVertexAttr<int>("FEM", "Dirichlet Clear").size(), 0u);
  EXPECT_EQ(mesh->customVertexColorMap("FEM", "Dirichlet Clear").colors.size(), 1u);
  p.setParm("Visualize", "W");
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Parameter 'Visualize' must be one of 'X', 'Y', 'Z', 'XY', 'XZ', 'YZ', 'XYZ', 'AnyDir', 'Clear', got 'W'");
}

TEST_F(Display, DirectionsAndTensorsAlongAField)
{
  const Cells c = membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}});
  auto& elements = records<fem::ElasticTriangle3>("Triangle Elements");
  // Only the first face has an E2 direction and neither has a growth direction, which is why KPar
  // fails on both elements.
  elements[c.faces[0]].e2Dir = Point2d(1, 0);
  auto& dirs = model<fem::VisDirections>("Visualize Directions");
  dirs.setParm("Axis Length", "2");
  const std::string lines = runModel(dirs);
  EXPECT_NE(lines.find("::run 2 failed compute KPar on current configuration on 2 elements"), std::string::npos)
      << lines;
  auto& e2 = mesh->axisAttr("FEM", "E2 Direction");
  auto& kPar = mesh->axisAttr("FEM", "KPar Direction");
  EXPECT_NEAR(norm(e2[c.faces[0]].ev1() - Point3d(1, 0, 0)), 0, 1e-12);
  // The axis length goes into the eigenvalue, while ev1 stays a unit vector.
  EXPECT_EQ(e2[c.faces[0]].evals(), Point3d(2, 0, 0));
  EXPECT_EQ(kPar[c.faces[0]].ev1(), Point3d());

  // The tensor diag(3, 1, 0) along the gradient of x: component 3 on every face, or a failure.
  auto& tensors = mesh->axisAttr("FEM", "Stress Tensor");
  // The tensors are written by hand into the attribute that the projection reads, so no stress has
  // to be computed first.
  for(CCIndex f : c.faces)
    tensors[f] = SymmetricTensor(Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(3, 1, 0));
  auto& field = mesh->signalAttr<double>("X");
  // The value at a vertex is its x coordinate, so the gradient is (1, 0, 0) on both faces and
  // picks the component 3.
  for(CCIndex v : c.vertices)
    field[v] = mesh->indexAttr()[v].pos[0];
  auto& p = model<fem::DisplaySymmTensorAlongField>("Display Tensor Along Field");
  const std::string name = "Model/FEM Test/Display Tensor Along Field";
  p.setParm("Field", "X");
  // With threshold 0 the projection succeeds. With 5 it fails on both faces: the value becomes 0,
  // the failure is printed once, and both elements still count as updated.
  const struct {
    const char* threshold;
    double value;
    std::string lines;
  } cases[] = {{"0", 3, name + "::run 2 elements updated\n"},
               {"5", 0, name + " failed to find a projection along the vector field for the tensor\n" + name +
                            "::run 2 elements updated\n"}};
  for(const auto& k : cases) {
    SCOPED_TRACE(k.threshold);
    p.setParm("Threshold", k.threshold);
    EXPECT_EQ(runModel(p), k.lines);
    auto& values = mesh->signalAttr<double>("Projected Value");
    EXPECT_NEAR(values[c.faces[1]], k.value, 1e-12);
    EXPECT_NEAR(mesh->axisAttr("FEM", "Projected Tensor")[c.faces[0]].evals()[0], k.value, 1e-12);
  }
  // A field that names no signal is refused before the run reads it as an empty one.
  for(const char* missing : {"Missing", ""}) {
    p.setParm("Field", missing);
    EXPECT_EQ(thrownText([&] { p.run(); }), name + "::run No signal named: " + missing);
    // Asking for a signal by name could create it, so the refusal must also leave no signal of
    // that name behind.
    EXPECT_FALSE(mesh->signalExists(missing));
  }
}

// A wedge stretched by 1.1 along (1, 1, 0): the principal Cauchy stresses of the display equal
// numpy's eigh of the St. Venant-Kirchhoff Cauchy tensor.
TEST_F(Display, PrincipalStressesOfAStretchedWedgeMatchNumpy)
{
  const Cells3 c = prism({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1);
  auto& wedges = records<fem::ElasticWedge6>("Wedges");
  fem::ElasticWedge6& w = wedges[c.volumes[0]];
  // The vertices and the reference shape are taken before the points move. Set after the stretch,
  // the reference would equal the current shape and there would be no stress.
  ASSERT_TRUE(w.setVertices(fem(), mesh->indexAttr(), c.volumes[0]));
  ASSERT_TRUE(w.setRefCfgToCurrent(mesh->indexAttr(), true));
  // Equal moduli make the material isotropic, which is what the single E and nu given to the
  // Python script describe.
  records<fem::TransIsoMaterial>("TransIso Material")[c.volumes[0]] = fem::TransIsoMaterial(100, 100, 0.3);
  const Point3d d = Point3d(1, 1, 0) / std::sqrt(2.0);
  Matrix3d F;
  // F is the identity plus 0.1 times the outer product of d with itself. Each product of two
  // nonzero components of d is 0.5, so the upper block is 1.05 on the diagonal and 0.05 beside it,
  // and d is stretched by 1.05 + 0.05 = 1.1.
  for(int i = 0; i < 3; ++i)
    for(int j = 0; j < 3; ++j)
      F(i, j) = (i == j ? 1.0 : 0.0) + 0.1 * d[i] * d[j];
  for(CCIndex v : c.vertices)
    mesh->indexAttr()[v].pos = F * mesh->indexAttr()[v].pos;

  auto& p = model<fem::StressStrain>("Stress Strain");
  p.setParm("Element Type", "Linear Wedge");
  p.setParm("Element Attribute", "Wedges");
  p.setParm("Stress 1", "S1");
  p.setParm("Stress 2", "S2");
  p.setParm("Stress 3", "S3");
  runModel(p);
  std::vector<double> ours = {mesh->signalAttr<double>("S1")[c.volumes[0]], mesh->signalAttr<double>("S2")[c.volumes[0]],
                              mesh->signalAttr<double>("S3")[c.volumes[0]]};
  // The three signals come in no order this test relies on, while eigh gives its eigenvalues in
  // ascending order, so ours are sorted before comparing them one by one.
  std::sort(ours.begin(), ours.end());

  QJsonArray rows;
  for(int i = 0; i < 3; ++i)
    rows.append(QJsonArray{F(i, 0), F(i, 1), F(i, 2)});
  const QJsonObject in{{"F", rows}, {"E", 100.0}, {"nu", 0.3}};
  const OracleResult r = runPython("tests/fem/setup/stress_oracle.py", {}, QJsonDocument(in).toJson());
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray values = r.json()["values"].toArray();
  // The tolerance scales with the last value, the largest, so a small stress is not held to a
  // relative error of its own.
  for(int i = 0; i < 3; ++i)
    EXPECT_NEAR(ours[std::size_t(i)], values[i].toDouble(), 1e-9 * std::fabs(values[2].toDouble())) << i;
  // By the St. Venant-Kirchhoff law the stress along d is about 15.5 and the two across it about
  // 5.5.
  EXPECT_GT(ours[2], 1);  // stretched, not a trivial zero
  // The largest principal stress lies along the stretch.
  const SymmetricTensor& t = mesh->axisAttr("FEM", "Stress Tensor")[c.volumes[0]];
  const Point3d& s = t.evals();
  // Picks the eigenvector that belongs to the largest eigenvalue, so the test does not depend on
  // the order in which the tensor holds them.
  const Point3d axis = s[0] >= s[1] && s[0] >= s[2] ? t.ev1() : s[1] >= s[2] ? t.ev2() : t.ev3();
  // An eigenvector may point either way, hence the absolute value.
  EXPECT_NEAR(std::fabs(axis * d), 1, 1e-9);
}

TEST_F(Display, StressOutputsStrideAndRefusals)
{
  const Cells c = membrane(plane(3, 1, 1, 0));
  // Asking for the attribute is enough to make it exist under its name; a name that does not exist
  // is refused, as the table below shows.
  records<fem::TransIsoMaterial>("TransIso Material");  // every element takes the default
  auto& p = model<fem::StressStrain>("Stress Strain");
  p.setParm("Tensor Stride", "2");
  runModel(p);
  auto& tensors = mesh->axisAttr("FEM", "Stress Tensor");
  EXPECT_EQ(mesh->signalAttr<double>("Von Mises Stress").size(), c.faces.size());
  // The stride goes by the value of the cell index and not by the position in the list: with 2,
  // only even indices get a tensor. The scalar signals are written for every face.
  for(CCIndex f : c.faces)
    EXPECT_EQ(tensors.count(f), f.value % 2 == 0 ? 1u : 0u) << f.value;

  const std::string name = "Model/FEM Test/Stress Strain";
  // Each row spoils one parameter and the loop puts it back, so a row meets only its own error. An
  // empty name and an unknown name are refused with different messages.
  const struct {
    const char* parm;
    const char* value;
    std::string message;
  } cases[] = {
      {"Tensor Stride", "0", name + "::run Invalid tensor stride 0, it must be at least 1"},
      {"Material Type", "NeoHookean Iso",
       name + " and NeoHookean Iso::run Invalid element type or material type or their combination"},
      {"Material Attribute", "", name + "::run Invalid material type StVK TransIso or name "},
      {"Material Attribute", "Missing", name + "::run No attribute named: Missing"},
      {"Element Attribute", "Missing", name + "::run No attribute named: Missing"},
      {"Element Type", "Linear Quad",
       "Parameter 'Element Type' must be one of 'Linear Triangle', 'Linear Wedge', 'Linear Tetra', got 'Linear Quad'"},
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(k.parm);
    // Emptied before each run, so that a size of 0 afterwards shows the refusal came before any
    // tensor was written.
    tensors.clear();
    const QString saved = p.parm(k.parm);
    p.setParm(k.parm, k.value);
    EXPECT_EQ(thrownText([&] { p.run(); }), k.message);
    EXPECT_EQ(tensors.size(), 0u);
    p.setParm(k.parm, saved);
  }
}

TEST_F(Display, CumulativeStrainOfAStretchedMembrane)
{
  // Twice as long along x as before growth, and no growth: strain 1.5 along x, stretches 2, 1, 1.
  const Cells c = membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
  // Moves the corner at x = 1 to x = 2 after the element was made. The strain along x is then (2 *
  // 2 - 1) / 2 = 1.5, and the stretches add up to 2 + 1 + 1 = 4.
  mesh->indexAttr()[c.vertices[1]].pos = Point3d(2, 0, 0);
  auto& p = model<fem::CumulativeGrowthStrain>("Cumulative Growth Strain");
  runModel(p);
  const CCIndex f = c.faces[0];
  EXPECT_NEAR(mesh->signalAttr<double>("Total Strain Trace")[f], 1.5, 1e-12);
  EXPECT_NEAR(mesh->signalAttr<double>("Stretch Sum")[f], 4, 1e-12);
  EXPECT_NEAR(mesh->signalAttr<double>("Growth Trace")[f], 0, 1e-12);
  const SymmetricTensor& stretch = mesh->axisAttr("FEM", "Stretch Tensor")[f];
  EXPECT_NEAR(std::fabs(stretch.ev1()[0]), 1, 1e-12);
  EXPECT_NEAR(stretch.evals()[0], 2, 1e-12);
}

TEST_F(Display, CumulativeGrowthOfTetrahedraIsNone)
{
  const Cells3 c = twoTetrahedra();
  auto& tetras = records<fem::ElasticTetra4>("Tetras");
  // Only the vertices are set and no reference shape is taken. The expected results below are the
  // fixed values for no growth, so nothing has to be computed from the shape.
  for(CCIndex v : c.volumes)
    ASSERT_TRUE(tetras[v].setVertices(fem(), mesh->indexAttr(), v));
  auto& p = model<fem::CumulativeGrowthStrain>("Cumulative Growth Strain");
  p.setParm("Element Type", "Linear Tetra");
  p.setParm("Element Attribute", "Tetras");
  runModel(p);
  const CCIndex v = c.volumes[1];
  EXPECT_EQ(mesh->signalAttr<double>("Growth Trace")[v], 0);
  EXPECT_EQ(mesh->signalAttr<double>("Total Strain Trace")[v], 0);
  // With no strain the three stretches are 1 each, so their sum is 3 and not 0.
  EXPECT_EQ(mesh->signalAttr<double>("Stretch Sum")[v], 3);
  EXPECT_EQ(mesh->axisAttr("FEM", "Growth Tensor")[v], SymmetricTensor());
  EXPECT_EQ(mesh->axisAttr("FEM", "Stretch Tensor")[v], SymmetricTensor(Point3d(), Point3d(), Point3d(1, 1, 1)));
}

TEST_F(Display, TetrahedraSayOncePerRunWhatTheyCannotGive)
{
  const Cells3 c = twoTetrahedra();
  auto& tetras = records<fem::ElasticTetra4>("Tetras");
  for(CCIndex v : c.volumes) {
    ASSERT_TRUE(tetras[v].setVertices(fem(), mesh->indexAttr(), v));
    ASSERT_TRUE(tetras[v].setRefCfgToCurrent(mesh->indexAttr(), true));
  }
  records<fem::TransIsoMaterial>("TransIso Material");
  auto& stress = model<fem::StressStrain>("Stress Strain");
  auto& growth = model<fem::CumulativeGrowthStrain>("Cumulative Growth Strain");
  // The two processes have different types, so both are cast to the common base to fit into one
  // list.
  for(Process* p : {static_cast<Process*>(&stress), static_cast<Process*>(&growth)}) {
    p->setParm("Element Type", "Linear Tetra");
    p->setParm("Element Attribute", "Tetras");
  }
  // There are two elements, yet each row expects one line that counts them. The second row empties
  // the name of the normal stress, so that only the Biot message appears.
  const struct {
    Process& process;
    const char* normal;
    const char* biot;
    std::string line;
  } cases[] = {
      {stress, "Normal Stress", "No", "::run Normal stress and strain are not available for tetrahedra: NaN for 2 elements"},
      {stress, "", "Yes",
       "::run Biot strain is not implemented for tetrahedra: 2 elements keep their earlier stress and strain"},
      {growth, "", "No", "::run Cumulative growth strain is not available for tetrahedra: zero for 2 elements"},
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(k.line);
    // The growth process has no such parameters, so they are set only on a process that has them.
    if(k.process.hasParm("Normal Stress")) {
      k.process.setParm("Normal Stress", k.normal);
      k.process.setParm("Biot", k.biot);
    }
    EXPECT_EQ(runModel(k.process), k.process.name().toStdString() + k.line + "\n");
  }
  // The value is still there from the first case, because the later cases name no output for the
  // normal stress.
  EXPECT_TRUE(std::isnan(mesh->signalAttr<double>("Normal Stress")[c.volumes[0]]));
}

// Sets up one element with a known stress and a process that draws it. render() sets the vector,
// offset, size and width but neither the output complex nor the element attribute, so a test that
// changes those two has to set them back itself.
class Vectors : public FemSetup {
protected:
  // One triangle (0,0,0), (3,0,0), (0,3,0) with stress values (4, 1, 0) along x and y.
  Cells stressedTriangle()
  {
    // With sides of 3 the centre falls on (1, 1, 0), whole numbers that can be compared exactly.
    const Cells c = membrane(Surface{{{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}});
    records<fem::ElasticTriangle3>("Triangle Elements")[c.faces[0]].stress =
        SymmetricTensor(Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(4, 1, 0));
    return c;
  }
  fem::VectorRender& render(const char* vector)
  {
    auto& p = model<fem::VectorRender>("Vector Render");
    p.setParm("Draw Vector", vector);
    p.setParm("Offset", "2");
    p.setParm("Size", "1");
    p.setParm("Width", "3");
    return p;
  }
  CCStructure& out() { return mesh->ccStructure("Vectors"); }
  std::set<CCIndex> cellsOf(const CCStructure& cs)
  {
    std::set<CCIndex> all;
    // A drawing has only points and edges, so dimensions 0 and 1 cover it.
    for(unsigned short d = 0; d <= 1; ++d)
      all.insert(cs.cellsOfDimension(d).begin(), cs.cellsOfDimension(d).end());
    return all;
  }
};

TEST_F(Vectors, StressTipsAroundTheCentreAndReusedIndices)
{
  stressedTriangle();
  auto& p = render("Max");
  EXPECT_TRUE(p.run());
  // One centre and four tips, with one edge from the centre to each tip.
  ASSERT_EQ(out().cellsOfDimension(0).size(), 5u);
  ASSERT_EQ(out().cellsOfDimension(1).size(), 4u);
  const auto& ia = mesh->indexAttr();
  // Collects the tips in a set, as the order of the edges does not matter. Vectors of doubles are
  // used because a set needs keys that can be ordered.
  std::set<std::vector<double>> tips;
  for(CCIndex e : out().cellsOfDimension(1)) {
    const auto ends = out().bounds(e);
    ASSERT_EQ(ends.size(), 2u);
    std::vector<Point3d> at;
    for(CCIndex v : ends)
      at.push_back(ia[v].pos);
    // The two ends of an edge may come in either order, so the tip is the end that is not the
    // centre.
    const Point3d tip = at[0] == Point3d(1, 1, 0) ? at[1] : at[0];
    EXPECT_TRUE(at[0] == Point3d(1, 1, 0) || at[1] == Point3d(1, 1, 0));
    tips.insert({tip[0], tip[1], tip[2]});
  }
  // The largest stress, 4, lies along x, so at size 1 the tips reach 1 + 4 = 5 and 1 - 4 = -3 in
  // x, while y stays that of the centre.
  const std::set<std::vector<double>> expected{{5, 1, 3}, {-3, 1, 3}, {5, 1, -1}, {-3, 1, -1}};
  EXPECT_EQ(tips, expected);
  EXPECT_TRUE(mesh->drawParms("Vectors").isGroupVisible("Edges"));
  EXPECT_EQ(mesh->drawParms("Vectors").renderChoice("Edges", "Edges").size, 3.0f);

  const std::set<CCIndex> first = cellsOf(out());
  // Draws one index before the second run and one after it. If their values differ by exactly 1,
  // the run took none and reused the cells of the first drawing.
  const CCIndex before = CCIndexFactory.getIndex();
  EXPECT_TRUE(p.run());
  EXPECT_EQ(cellsOf(out()), first);
  EXPECT_EQ(CCIndexFactory.getIndex().value, before.value + 1);  // no index drawn meanwhile

  // "Both" per element: one centre, four vertices and four edges per vector.
  render("Both").run();
  // Two vectors share the centre: 1 + 2 * 4 = 9 vertices and 2 * 4 = 8 edges.
  EXPECT_EQ(out().cellsOfDimension(0).size(), 9u);
  EXPECT_EQ(out().cellsOfDimension(1).size(), 8u);
  // "None" leaves the drawing.
  render("None").run();
  EXPECT_EQ(out().cellsOfDimension(0).size(), 9u);
}

TEST_F(Vectors, AnOutputHoldingElementVerticesIsRefused)
{
  const Cells c = stressedTriangle();
  // A complex of points that shares a vertex with the elements.
  CCStructure& points = mesh->ccStructure("Points");
  points = CCStructure(0);
  points.addCell(c.vertices[1], {});
  auto& p = render("Both");
  // "FEM" is the complex of the elements themselves, while "Points" shares just one vertex with
  // them; a single shared vertex is enough to be refused, since drawing would move it.
  for(const char* output : {"FEM", "Points"}) {
    SCOPED_TRACE(output);
    p.setParm("Output CC", output);
    // The state is taken before the run and compared after it, so the refusal must leave the
    // output complex as it was.
    const ComplexState before = complexState(*mesh, output);
    EXPECT_EQ(thrownText([&] { p.run(); }), "Model/FEM Test/Vector Render::run The output cell complex \"" +
                                                std::string(output) + "\" holds vertices of the elements");
    EXPECT_EQ(complexState(*mesh, output), before);
  }
  EXPECT_EQ(complexState(*mesh, "FEM").positions, (std::vector<Point3d>{{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}));
}

TEST_F(Vectors, OnlyANewComplexOrAnEarlierDrawingIsWritten)
{
  stressedTriangle();
  // Complexes that share no vertex with the elements: a surface of 4 vertices, 5 edges and 2
  // faces, points, and a loop of edges.
  addSurface(*mesh, "Surface", plane(1, 1, 1, 5));
  CCStructure& points = mesh->ccStructure("Points");
  points = CCStructure(0);
  CCStructure& loop = mesh->ccStructure("Loop");
  // The loop has vertices and edges just as a drawing does, so having the same dimension is not
  // enough to pass for one.
  loop = CCStructure(1);
  const std::vector<CCIndex> dots = fresh(3), ring = fresh(3);
  for(std::size_t i = 0; i < 3; ++i) {
    points.addCell(dots[i], {});
    loop.addCell(ring[i], {});
  }
  // The signs give each edge its start and end, and the modulus closes the ring: 0 to 1, 1 to 2, 2
  // to 0.
  for(std::size_t i = 0; i < 3; ++i)
    loop.addCell(CCIndexFactory.getIndex(), +ring[i] - ring[(i + 1) % 3]);

  auto& p = render("Both");
  const std::string name = "Model/FEM Test/Vector Render";
  // Makes an attribute that exists but is empty. With no element vertices to compare, the check
  // for shared vertices finds nothing, and the complex has to be refused for not being a drawing.
  records<fem::ElasticTriangle3>("No Elements");
  const struct {
    const char* output;
    const char* elements;
  } cases[] = {{"Surface", "Triangle Elements"}, {"Points", "Triangle Elements"}, {"Loop", "Triangle Elements"},
               // with no elements at all, the elements' own complex
               {"FEM", "No Elements"}};
  for(const auto& k : cases) {
    SCOPED_TRACE(k.output);
    p.setParm("Output CC", k.output);
    p.setParm("Element Attribute", k.elements);
    const ComplexState before = complexState(*mesh, k.output);
    EXPECT_EQ(thrownText([&] { p.run(); }),
              name + "::run The output cell complex \"" + k.output + "\" is not an earlier vector drawing");
    EXPECT_EQ(complexState(*mesh, k.output), before);
  }

  // Its own earlier drawing is redrawn.
  p.setParm("Output CC", "Vectors");
  p.setParm("Element Attribute", "Triangle Elements");
  // The first run makes the complex and the second finds a drawing of its own there. The counts
  // stay those of one drawing, so the second replaces the first and does not add to it.
  EXPECT_TRUE(p.run());
  EXPECT_TRUE(p.run());
  EXPECT_EQ(out().cellsOfDimension(0).size(), 9u);
  EXPECT_EQ(out().cellsOfDimension(1).size(), 8u);
}

TEST_F(Vectors, Refusals)
{
  auto& p = render("Max");
  const std::string name = "Model/FEM Test/Vector Render";
  // This element is never given vertices. The first four rows are refused before it matters; the
  // last row sets the size to the value it already has, so the run gets as far as the element and
  // stops there.
  records<fem::ElasticTriangle3>("Triangle Elements")[CCIndexFactory.getIndex()];  // no vertices
  const struct {
    const char* parm;
    const char* value;
    std::string message;
  } cases[] = {
      {"Draw Type", "Velocity",
       "Parameter 'Draw Type' must be one of 'Material Anisotropy', 'Growth Anisotropy', 'Cauchy Stress', 'Green "
       "Strain', got 'Velocity'"},
      {"Draw Vector", "All", "Parameter 'Draw Vector' must be one of 'Max', 'Min', 'Both', 'None', got 'All'"},
      {"Output CC", "", name + "::run Must provide and output cell complex name"},
      {"Element Attribute", "Missing", name + "::run No attribute named: Missing"},
      {"Size", "1", name + "::run Element not initialized"},
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(k.parm);
    // Keeps the good value and puts it back after the check, so that the next row fails for its
    // own reason.
    const QString saved = p.parm(k.parm);
    p.setParm(k.parm, k.value);
    EXPECT_EQ(thrownText([&] { p.run(); }), k.message);
    p.setParm(k.parm, saved);
  }
}

}
}

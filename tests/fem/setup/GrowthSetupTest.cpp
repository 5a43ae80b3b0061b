// Growth set-up and the growth step: records from parameters and from morphogen signals, the
// extended records' checks, faces combining their volumes' growth, and membranes grown step by
// step through the model.

#include "SetupFixture.h"

#include "AttributeState.h"
#include "ThreadCount.h"
#include "VLTProcessFemSetup.h"

#include <cmath>
#include <functional>

namespace vlt::test {
namespace {

using fem::Growth;
using fem::GrowthExt;

// The two names have to be those that the growth processes use from their parameters, since
// several tests let a process write the records and read them back here.
class GrowthSetup : public FemSetup {
protected:
  AttrMap<CCIndex, Growth>& growth() { return records<Growth>("Fem Growth"); }
  AttrMap<CCIndex, GrowthExt>& growthExt() { return records<GrowthExt>("Fem Growth Ext"); }
};

TEST_F(GrowthSetup, SetGrowthStoresTheValuesInArgumentOrder)
{
  const std::vector<CCIndex> cells = fresh(2);
  auto& p = model<fem::SetGrowth>("Set Growth");
  StderrCapture err;
  // The qualified name reaches the overload that takes the values directly, even if the model's
  // class declares a run of its own. Ten different numbers make a swap of any two arguments
  // visible.
  EXPECT_TRUE(p.fem::SetGrowth::run(cells, growth(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
  EXPECT_EQ(err.text(), "Model/FEM Test/Set Growth::run Growth parameters for 2 cells set\n");
  // Looks at the last cell, so a loop that stops after the first one is noticed.
  const Growth& g = growth()[cells[1]];
  const double fields[] = {g.kPar,       g.kPer,           g.kIso,           g.kParStrain,      g.kPerStrain,
                           g.kIsoStrain, g.kParStrainThresh, g.kPerStrainThresh, g.kIsoStrainThresh};
  for(int i = 0; i < 9; ++i)
    EXPECT_EQ(fields[i], i + 1);
  EXPECT_EQ(g.label, 10);
}

TEST_F(GrowthSetup, ExtendedGrowthKeepsKOrtForTetrahedraOnly)
{
  const Cells3 c = twoTetrahedra();
  auto& p = model<fem::SetGrowthExt>("Set Growth Ext");
  // These three values stay set for all cases; only the element type and the dimension change.
  p.setParm("KOrt", "0.5");
  p.setParm("KOrt Strain Thresh", "0.25");
  p.setParm("KIso", "0.125");
  const std::string warning = "SetGrowthExt::run kOrt can not be assigned to element different than tetra, for the "
                              "other elements such growth parameters will  be set to 0.0\n";
  const std::string done = "Model/FEM Test/Set Growth Ext::run Growth parameters for 2 cells set\n";
  const std::string mismatch =
      "Model/FEM Test/Set Growth Ext::run mismatch between Element type dimension and user specified dimension: ";
  struct Case {
    const char* type;
    const char* dimension;
    std::string lines, thrown;
    // The kOrt expected in the record; -1 marks a case that must throw and leave no record.
    double kOrt;
  };
  // All cases run on the same two tetrahedra, so the type given as a parameter, and not the shape
  // of the cell, decides whether kOrt is kept.
  const Case cases[] = {
      {"Linear Tetra", "Volumes", done, "", 0.5},
      {"Linear Wedge", "Volumes", warning + done, "", 0},
      {"Linear Wedge", "Faces", "", mismatch + "Faces", -1},
      // A type outside the choices is refused.
      {"Linear Hexa", "Volumes", "",
       "Parameter 'Element Type' must be one of 'Linear Triangle', 'Linear Wedge', 'Linear Tetra', got 'Linear Hexa'",
       -1},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(std::string(k.type) + " " + k.dimension);
    // Records of an earlier case would otherwise break the check that a refused run stores
    // nothing.
    growthExt().clear();
    p.setParm("Element Type", k.type);
    p.setParm("Dimension", k.dimension);
    StderrCapture err;
    // Gives the empty text if nothing is thrown, so successful and refused cases share one check.
    // The refused ones must also print nothing, so they stop ahead of any warning.
    EXPECT_EQ(thrownText([&] { p.run(); }), k.thrown);
    EXPECT_EQ(err.text(), k.lines);
    if(k.kOrt < 0) {
      EXPECT_EQ(growthExt().size(), 0u);
      continue;
    }
    const GrowthExt& g = growthExt()[c.volumes[1]];
    EXPECT_EQ(g.kOrt, k.kOrt);
    EXPECT_EQ(g.kOrtStrain, 0);
    // The threshold is stored for the wedge type too; only kOrt itself is set to 0 there.
    EXPECT_EQ(g.kOrtStrainThresh, 0.25);
    EXPECT_EQ(g.kIso, 0.125);
  }
}

// The working values of the transforms read through KIso Strain with factor 1.
TEST_F(GrowthSetup, MorphogenTransformsAndThresholds)
{
  const std::vector<CCIndex> cells = fresh(4);
  using Faces = fem::SetGrowthMorphogensFaces;
  using Cells = fem::SetGrowthMorphogens;
  auto& faces = model<Faces>("Set Growth From Morphogens On Faces");
  auto& byCells = model<Cells>("Set Growth From Morphogens");
  // With a factor of 1 and no threshold on this field, kIsoStrain shows the transformed signal
  // itself.
  for(Process* p : {static_cast<Process*>(&faces), static_cast<Process*>(&byCells)})
    p->setParm("KStrainIso scaling factor 1", "1");
  auto& s = mesh->signalAttr<double>("M");
  struct Case {
    const char* name;
    double values[4];
    int function;  // -1 increasing cubic, 0 exponential, 1 decreasing cubic, 2 linear
    double exponent;
    double w[4];
  };
  // The cubic rows depend on the largest value, here 4: decreasing maps it to 0 and a signal of 0
  // to 1, and each increasing result is 1 minus the decreasing one, as in 0.19444 + 0.80556.
  // Without a positive value the signal passes through unchanged. With power 2 a negative value
  // gives 0, while with power 1 it stays as it is.
  const Case cases[] = {
      {"decreasing cubic", {1, 2, 4, 0}, 1, 1, {0.5, 0.19444444444444442, 0, 1}},
      {"decreasing cubic, no positive value", {-1, -2, 0, -3}, 1, 1, {-1, -2, 0, -3}},
      {"increasing cubic", {1, 2, 4, 0}, -1, 1, {0.5, 0.80555555555555558, 1, 0}},
      {"exponential, power 2", {-3, 3, 0, 1}, 0, 2, {0, 9, 0, 1}},
      {"exponential, power 1", {-3, 3, 0, 1}, 0, 1, {-3, 3, 0, 1}},
      {"linear", {-3, 3, 0, 1}, 2, 1, {-3, 3, 0, 1}},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The processes add to the records they find, so the results of the previous row have to go
    // first.
    growth().clear();
    for(int i = 0; i < 4; ++i)
      s[cells[i]] = k.values[i];
    StderrCapture err;
    // Each class is run with two of the four functions: -1 and 2 go to the faces class by name, 0
    // and 1 to the other one as its enum values.
    if(k.function < 0 || k.function == 2)
      faces.Faces::run(*mesh, cells, growth(), "M", "", "", k.function < 0 ? Faces::IncreasingCubic : Faces::Linear);
    else
      byCells.runBase(*mesh, cells, growth(), "M", "", "", Cells::FunctionEnum(k.function),
                      Point3d(k.exponent, 1, 1));
    for(int i = 0; i < 4; ++i)
      EXPECT_NEAR(growth()[cells[i]].kIsoStrain, k.w[i], 1e-15) << i;
  }

  // Factor 2, threshold 1: W = 0.4 adds nothing to KPar, W = 1 adds 1; KIso Strain ignores it.
  growth().clear();
  s[cells[0]] = 0.4;
  s[cells[1]] = 1;
  byCells.setParm("KPar scaling factor 1", "2");
  byCells.setParm("KPar Thresh", "1");
  byCells.setParm("KStrainIso scaling factor 1", "2");
  StderrCapture err;
  // Exponential with power 1 leaves W equal to the signal. KPar then gets 2 * 1 - 1 = 1 for the
  // second cell, while 2 * 0.4 = 0.8 stays below the threshold and gives 0.
  byCells.runBase(*mesh, {cells[0], cells[1]}, growth(), "M", "", "", Cells::Exponential, Point3d(1, 1, 1));
  EXPECT_EQ(err.text(), "Model/FEM Test/Set Growth From Morphogens::run Growth parameters for 2 cells set\n");
  EXPECT_EQ(growth()[cells[0]].kPar, 0);
  EXPECT_EQ(growth()[cells[1]].kPar, 1);
  EXPECT_DOUBLE_EQ(growth()[cells[0]].kIsoStrain, 0.8);
  EXPECT_EQ(growth()[cells[1]].kIsoStrain, 2);
}

TEST_F(GrowthSetup, MorphogensAddUpAndARefusedOneChangesNoRecord)
{
  const std::vector<CCIndex> cells = fresh(1);
  // The signals are powers of ten, so the sum shows which morphogens went in.
  mesh->signalAttr<double>("A")[cells[0]] = 1;
  mesh->signalAttr<double>("B")[cells[0]] = 10;
  mesh->signalAttr<double>("C")[cells[0]] = 100;
  auto& p = model<fem::SetGrowthMorphogensExt>("Set Growth Ext From Morphogens");
  p.setParm("KIso scaling factor 1", "1");
  p.setParm("KIso scaling factor 2", "2");  // morphogen 3 is scaled by morphogen 2's factors
  p.setParm("KOrt scaling factor 2", "0.5");
  // A value already in the record, which the run must add to and not replace.
  growthExt()[cells[0]].kIso = 1000;
  StderrCapture err;
  p.runBase(*mesh, cells, growthExt(), "A", "", "C", fem::SetGrowthMorphogensExt::Exponential, Point3d(1, 1, 1));
  // A gives 1 * 1 and C gives 2 * 100. The slot of B is empty; had it been read, 2 * 10 more would
  // show up.
  EXPECT_EQ(growthExt()[cells[0]].kIso, 1000 + 1 + 200);
  EXPECT_EQ(growthExt()[cells[0]].kOrt, 50);

  const GrowthExt before = growthExt()[cells[0]];
  // The power of 2 belongs to the second morphogen and is allowed with Exponential only. The check
  // has to come before anything is added, as the first morphogen alone would already change the
  // record.
  EXPECT_EQ(thrownText([&] {
              p.runBase(*mesh, cells, growthExt(), "A", "B", "C", fem::SetGrowthMorphogensExt::DecreasingCubic,
                        Point3d(1, 2, 1));
            }),
            "SetGrowthMorphogensFaces::run can't have exponent for Morphogen 2 != 1 and function type != Exponential");
  EXPECT_EQ(growthExt()[cells[0]], before);
}

TEST_F(GrowthSetup, FacesCombineTheGrowthOfTheirVolumes)
{
  const Cells3 c = twoTetrahedra();
  auto& p = model<fem::CellsToFacesGrowth>("Cells To Faces Growth");
  // faces[0] lies between the two volumes, so 1 and 3 give 2 as average, 4 as sum, 1 as minimum
  // and 3 as maximum. The label is never averaged or summed: Min takes the smaller one, the other
  // three methods the larger. A name outside these four, such as Mean, leaves zeros.
  const struct {
    const char* method;
    double kPar;
    int label;
  } cases[] = {{"Average", 2, 4}, {"Sum", 4, 4}, {"Min", 1, 1}, {"Max", 3, 4}, {"Mean", 0, 0}};
  for(const auto& k : cases) {
    SCOPED_TRACE(k.method);
    // Also removes the face records that the previous method wrote.
    growth().clear();
    growth()[c.volumes[0]].kPar = 1;
    growth()[c.volumes[0]].label = 1;
    growth()[c.volumes[1]].kPar = 3;
    growth()[c.volumes[1]].label = 4;
    StderrCapture err;
    p.fem::CellsToFacesGrowth::run(fem(), {c.faces[0], c.faces[1]}, growth(), k.method);
    EXPECT_EQ(growth()[c.faces[0]].kPar, k.kPar);
    EXPECT_EQ(growth()[c.faces[0]].label, k.label);
    // faces[1] has a single volume and takes over its whole record, whatever the method, even an
    // unknown one.
    EXPECT_EQ(growth()[c.faces[1]], growth()[c.volumes[0]]);
  }
}

class MembraneGrowth : public GrowthSetup {
protected:
  // Reference shapes through the model, growth records on the given faces, n growth steps.
  std::string grow(const Cells& c, const std::vector<CCIndex>& growing, double kIso, double dt, int n)
  {
    // The elements and their rest lengths have to exist before a growth step can scale them.
    runModel(model<Process>("Set Reference Configuration"));
    auto& set = model<fem::SetGrowth>("Set Growth");
    // QString::number keeps six significant digits, so rates and steps passed to this helper
    // should not need more.
    set.setParm("KIso", QString::number(kIso));
    select(growing);
    runModel(set);
    // Done after the growth records were written, so the change of selection cannot alter which
    // faces have one.
    select(c.faces, false);
    auto& step = model<Process>("Grow");
    step.setParm("Dt", QString::number(dt));
    // Collects what each step prints, so that a caller can count the steps and the updated
    // elements.
    std::string lines;
    for(int i = 0; i < n; ++i)
      lines += runModel(step);
    return lines;
  }
};

TEST_F(MembraneGrowth, RestLengthsScaleByTheIsotropicRateEveryStep)
{
  const Cells c = addSurface(*mesh, "FEM", plane(2, 1, 1, 0));
  std::vector<std::pair<std::string, Point3d>> results;
  for(int threads : {1, 0}) {
    SCOPED_TRACE(threads);
    testutil::withThreads(threads, [&] {
      // The second pass has to start from new elements and records, or it would go on growing the
      // result of the first.
      records<fem::ElasticTriangle3>("Triangle Elements").clear();
      growth().clear();
      // faces[2] gets no growth record and serves as the control; that is why each step reports 3
      // of 4.
      const std::string lines = grow(c, {c.faces[0], c.faces[1], c.faces[3]}, 0.5, 0.1, 3);
      std::string expected;
      for(int i = 0; i < 3; ++i)
        expected += "Model/FEM Test/Grow::run 3 of 4 elements updated\n";
      EXPECT_EQ(lines, expected);
      auto& elements = records<fem::ElasticTriangle3>("Triangle Elements");
      // Each step multiplies by 1 + Dt * KIso = 1.05, so three steps give 1.157625 and not the
      // 1.15 of a plain sum.
      const double scale = std::pow(1 + 0.1 * 0.5, 3);
      for(int i = 0; i < 3; ++i) {
        EXPECT_NEAR(elements[c.faces[0]].restLen[i], scale * elements[c.faces[0]].origLen[i], 1e-12);
        EXPECT_EQ(elements[c.faces[2]].restLen[i], elements[c.faces[2]].origLen[i]);  // no growth record
      }
      results.push_back({lines, elements[c.faces[3]].restLen});
    });
  }
  // Equal without a tolerance: the number of threads may change neither the text nor a single bit
  // of the rest lengths.
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(MembraneGrowth, AnElementWhoseVerticesCannotBeSetIsNotGrown)
{
  // A quadrilateral face: no triangle element can take its vertices.
  const std::vector<CCIndex> v = fresh(4), f = fresh(1);
  fem() = CCStructure(2);
  ASSERT_TRUE(ccFromFaces(fem(), v, f, {{0, 1, 2, 3}}));
  fem::ElasticTriangle3& e = records<fem::ElasticTriangle3>("Triangle Elements")[f[0]];
  // Known lengths put in by hand. With the record below, a step that went ahead would turn them
  // into 1.1.
  e.restLen = e.origLen = Point3d(1, 1, 1);
  growth()[f[0]].kIso = 1;
  auto& grow = model<fem::Grow>("Grow");
  StderrCapture err;
  grow.fem::Grow::run(*mesh, fem(), "Linear Triangle", "Triangle Elements", growth(), 0.1, 1e-6);
  // Searches for the line because other messages may be printed along with it.
  EXPECT_NE(err.text().find("Model/FEM Test/Grow::run 0 of 1 elements updated\n"), std::string::npos) << err.text();
  // e refers to the record in the map, so this reads what the step left there.
  EXPECT_EQ(e.restLen, Point3d(1, 1, 1));
}

TEST_F(MembraneGrowth, TetrahedraGrowOnlyThroughTheExtendedStep)
{
  const Cells3 c = twoTetrahedra();
  auto& grow = model<fem::Grow>("Grow");
  // The type is refused at the start, so no tetrahedra are needed yet; they are set up further
  // down for the extended step.
  EXPECT_EQ(thrownText([&] { grow.fem::Grow::run(*mesh, fem(), "Linear Tetra", "Tetras", growth(), 0.1, 1e-6); }),
            "Model/FEM Test/Grow::if you have tetra element, use GrowExt");
  EXPECT_EQ(thrownText([&] { grow.fem::Grow::run(*mesh, fem(), "", "Tetras", growth(), 0.1, 1e-6); }),
            "Model/FEM Test/Grow::run Invalid element type  or name Tetras");

  auto& tetras = records<fem::ElasticTetra4>("Tetras");
  for(CCIndex v : c.volumes) {
    // The vertices go first, since the reference shape is then taken from the positions of the
    // vertices that the element holds.
    ASSERT_TRUE(tetras[v].setVertices(fem(), mesh->indexAttr(), v));
    ASSERT_TRUE(tetras[v].setRefCfgToCurrent(mesh->indexAttr(), true));
  }
  // A copy and not a reference, because the step changes the record in the map.
  const fem::ElasticTetra4 before = tetras[c.volumes[0]];
  growthExt()[c.volumes[0]].kIso = 1;
  auto& ext = model<fem::GrowExt>("Grow Ext");
  StderrCapture err;
  EXPECT_TRUE(ext.fem::GrowExt::run(*mesh, fem(), "Linear Tetra", "Tetras", growthExt(), 0.1, 1e-6));
  // Counts both elements although only the first has a growth record; the second keeps its
  // original lengths, as checked below.
  EXPECT_EQ(err.text(), "Model/FEM Test/Grow Ext::run 2 elements updated\n");
  EXPECT_NEAR(tetras[c.volumes[0]].restLen[0], 1.1 * before.restLen[0], 1e-12);
  EXPECT_EQ(tetras[c.volumes[1]].restLen, tetras[c.volumes[1]].origLen);
}


TEST_F(MembraneGrowth, AStepThatCollapsesOrInvertsRestShapesIsRefusedAndChangesNothing)
{
  // Growth by 1 + Dt KIso per direction: 0 collapses every element, below 0 turns it inside out
  // (which the edge lengths of a membrane or a tetrahedron alone would not show).
  struct Case {
    const char* name;
    // A function and not a list of cells, because the mesh is reset for each case and the cells
    // must be made after that.
    std::function<std::vector<CCIndex>()> build;
    const char* type;
    const char* attribute;
    unsigned short dim;  // of the elements; tetrahedra take "Set Growth Ext" and "Grow Ext"
    double kIso, dt;
  };
  // The factors 1 + Dt * KIso are 0, -1, 0 and -2 in this order. At -1 each edge keeps its length
  // exactly, so this row fails unless the orientation is looked at too.
  const Case cases[] = {
      {"membranes to zero", [&] { return addSurface(*mesh, "FEM", plane(2, 1, 1, 0)).faces; }, "Linear Triangle",
       "Triangle Elements", 2, -1, 1},
      {"membranes inside out", [&] { return addSurface(*mesh, "FEM", plane(2, 1, 1, 0)).faces; }, "Linear Triangle",
       "Triangle Elements", 2, -2, 1},
      {"wedge to zero", [&] { return prism({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0.5).volumes; }, "Linear Wedge",
       "Wedge Elements", 3, -0.5, 2},
      {"tetrahedra inside out", [&] { return twoTetrahedra().volumes; }, "Linear Tetra", "Tetras", 3, -3, 1},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    mesh->reset();
    const std::vector<CCIndex> cells = k.build();
    // Tetrahedra need the extended pair of processes, because the plain growth step refuses them.
    const bool ext = QString(k.type) == "Linear Tetra";
    auto& refCfg = model<Process>("Set Reference Configuration");
    const ParmsSet elements(refCfg, {{"Element Type", k.type}, {"Element Attribute", k.attribute}});
    runModel(refCfg);
    auto& set = model<Process>(ext ? "Set Growth Ext" : "Set Growth");
    const ParmsSet dimension(set, {{"Dimension", k.dim == 2 ? "Faces" : "Volumes"}});
    set.setParm("KIso", QString::number(k.kIso));
    runModel(set);
    auto& step = model<Process>(ext ? "Grow Ext" : "Grow");
    const ParmsSet grown(step, {{"Element Type", k.type}, {"Element Attribute", k.attribute}});
    step.setParm("Dt", QString::number(k.dt));

    // Taken after the set-up, so that a difference found later can only come from the refused
    // step.
    const AttributeState before = attributeState(mesh->attributes);
    EXPECT_EQ(thrownText([&] { step.run(); }),
              QString("Model/FEM Test/%1::run %2 of %2 elements cannot grow, nothing was grown; element %3: growth "
                      "over Dt %4 shrinks its rest shape to zero or turns it inside out")
                  .arg(ext ? "Grow Ext" : "Grow")
                  .arg(cells.size())
                  .arg(QString::fromStdString(to_string(fem().cellsOfDimension(k.dim).front())))
                  .arg(k.dt)
                  .toStdString());
    // An empty text means that no attribute changed at all, so the step has to test each element
    // before it writes the first one.
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
  }
}

}
}

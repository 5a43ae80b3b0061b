// Material set-up: the modulus order refusal, moduli raised over a signal's range, and faces
// combining the records of their volumes.

#include "SetupFixture.h"
#include "ThreadCount.h"

#include "VLTProcessFemSetup.h"

#include <limits>
#include <string>

namespace vlt::test {
namespace {

using fem::TransIsoMaterial;

// Holds the one record map that the TransIso tests read and write under the name "TransIso
// Material". Most tests hand this map straight to a run overload that takes cells and records, so
// a refusal can be judged by what the map holds afterwards.
class MaterialSetup : public FemSetup {
protected:
  // Looks the map up anew at each call, so a test that clears it and later reads it works on the
  // same records.
  AttrMap<CCIndex, TransIsoMaterial>& materials() { return records<TransIsoMaterial>("TransIso Material"); }
};

TEST_F(MaterialSetup, FibreModulusBelowTheIsotropicOneNeedsPoissonZero)
{
  // The runs below are called with the class name spelled out, which selects that class's overload
  // and skips virtual dispatch.
  auto& p = model<fem::SetTransIsoMaterial>("Set TransIso Material");
  const std::vector<CCIndex> cells = fresh(2);
  // The order rule refuses E1E3 above E2 unless Poisson's ratio is 0: 200 over 100 fails with 0.3
  // and passes with 0. Equal moduli pass with 0.3, so the comparison is strict.
  const struct {
    double e1e3, e2, poisson;
    bool accepted;
  } cases[] = {{200, 100, 0.3, false}, {200, 100, 0, true}, {150, 150, 0.3, true}, {100, 200, 0.45, true}};
  for(const auto& k : cases) {
    // Without this the records of an accepted case would still be there when a later refusal is
    // checked for an empty map.
    materials().clear();
    StderrCapture err;
    const std::string thrown = thrownText([&] { p.fem::SetTransIsoMaterial::run(cells, materials(), k.e1e3, k.e2, k.poisson, 3); });
    if(k.accepted) {
      EXPECT_EQ(thrown, "");
      EXPECT_EQ(err.text(), "SetTransIsoMaterial::run Material properties for 2 cells set\n");
      EXPECT_EQ(materials()[cells[1]], TransIsoMaterial(k.e1e3, k.e2, k.poisson, 3));
    } else {
      EXPECT_EQ(thrown, "Model/FEM Test/Set TransIso Material::run the fiber young modulus has to be higher than the "
                        "iso Young modulus\nunless Poisson ratio is zero. Otherwhise there are inconsistency issues");
      EXPECT_EQ(materials().size(), 0u);
    }
  }
}

// The raise is the scaling factor times the signal's place in its range, and that range is
// stretched to contain 0. Auxin 2, 3, 4 spans 0 to 4, so with factor 10 the value 3 gives 100 + 10
// * 3/4 = 107.5. "Negative" counts from the top instead: 100 + 10 * (4 - 3)/4 = 102.5.
TEST_F(MaterialSetup, SignalsRaiseTheModuliOverTheirRangeFromZero)
{
  const std::vector<CCIndex> cells = fresh(3);
  auto& signal = mesh->signalAttr<double>("Auxin");
  signal[cells[0]] = 2;
  signal[cells[1]] = 3;
  signal[cells[2]] = 4;
  // The middle cell gets no value and reads as 0. The range is then -1 to 1, and factor 4 raises
  // E1E3 by 0, 2 and 4.
  mesh->signalAttr<double>("Negative")[cells[0]] = -1;
  mesh->signalAttr<double>("Negative")[cells[2]] = 1;
  auto& p = model<fem::SetTransIsoMaterialMorphogensFaces>("Set TransIso Material From Morphogens On Faces");
  p.setParm("Young E2 scaling factor", "10");
  p.setParm("Young E1E3 scaling factor", "4");
  p.setParm("Poisson", "0.2");
  p.setParm("Material Label", "6");
  struct Case {
    const char* name;
    const char* e1e3Signal;
    const char* e2Signal;
    const char* type;
    double e1e3[3], e2[3];
  };
  // An empty signal name leaves its modulus at the base of 100. "Unknown" names a signal with no
  // values, whose range has zero width, and the expected result is again the plain base and not a
  // division by zero.
  const Case cases[] = {
      {"positive", "", "Auxin", "Positive", {100, 100, 100}, {105, 107.5, 110}},
      {"negative", "", "Auxin", "Negative", {100, 100, 100}, {105, 102.5, 100}},
      {"below zero widens the range", "Negative", "", "Positive", {100, 102, 104}, {100, 100, 100}},
      {"a new signal is flat", "", "Unknown", "Positive", {100, 100, 100}, {100, 100, 100}},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The run raises the moduli a record already has, so results left from the previous case would
    // be raised a second time.
    materials().clear();
    StderrCapture err;
    EXPECT_TRUE(p.fem::SetTransIsoMaterialMorphogensFaces::run(*mesh, cells, materials(), k.e1e3Signal, k.e2Signal, k.type));
    EXPECT_EQ(err.text(), "SetTransIsoMaterialMorphogensCells::run Material properties for 3 cells set\n");
    for(int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(materials()[cells[i]].youngE1E3, k.e1e3[i]) << i;
      EXPECT_DOUBLE_EQ(materials()[cells[i]].youngE2, k.e2[i]) << i;
      EXPECT_EQ(materials()[cells[i]].poisson, 0.2);
      EXPECT_EQ(materials()[cells[i]].label, 6);
    }
  }
  // The type is matched with its case: "positive" in lower case is refused.
  EXPECT_EQ(thrownText([&] { p.fem::SetTransIsoMaterialMorphogensFaces::run(*mesh, cells, materials(), "", "Auxin", "positive"); }),
            "SetTransIsoMaterialMorphogensCells::run proportionality type not correctly specified");
}

// The threads share the signal: a cell without a value reads as 0 and adds no entry to it.
TEST_F(MaterialSetup, CellsWithoutASignalValueReadAsZeroOnAnyThreadCount)
{
  const std::vector<CCIndex> cells = fresh(6000);
  auto& signal = mesh->signalAttr<double>("Auxin");
  // Every third cell gets a value, 2000 of the 6000. The values run from 0 to 4, so with factor 8
  // a value v raises E2 by 8 * v/4 = 2v.
  for(std::size_t i = 0; i < cells.size(); i += 3)
    signal[cells[i]] = double(i % 5);
  // Taken before the runs: a lookup that inserts on a miss would make the map grow past this
  // count.
  const std::size_t entries = signal.size();
  auto& p = model<fem::SetTransIsoMaterialMorphogensFaces>("Set TransIso Material From Morphogens On Faces");
  p.setParm("Young E2 scaling factor", "8");
  for(const int threads : {1, 0}) {
    SCOPED_TRACE(threads);
    materials().clear();
    withThreads(threads, [&] {
      StderrCapture err;
      EXPECT_TRUE(p.fem::SetTransIsoMaterialMorphogensFaces::run(*mesh, cells, materials(), "", "Auxin", "Positive"));
    });
    EXPECT_EQ(signal.size(), entries);
    // Cell 9 has the value 9 % 5 = 4 and expects 108; cell 10 has none and expects 100. The
    // assertion stops at the first mismatch, which keeps a broken run from printing thousands of
    // failures.
    for(std::size_t i = 0; i < cells.size(); ++i)
      ASSERT_DOUBLE_EQ(materials()[cells[i]].youngE2, i % 3 ? 100 : 100 + 2.0 * double(i % 5)) << i;
  }
}

TEST_F(MaterialSetup, MorphogenMaterialOfCellsChecksBeforeWriting)
{
  const std::vector<CCIndex> cells = fresh(2);
  auto& p = model<fem::SetTransIsoMaterialMorphogens>("Set TransIso Material From Morphogens");
  // Returns the result of run, so the same lambda serves the call that succeeds and those that
  // throw.
  auto run = [&](const char* e1e3, const char* e2, const char* type) {
    return p.fem::SetTransIsoMaterialMorphogens::run(*mesh, cells, materials(), e1e3, e2, type);
  };
  {
    StderrCapture err;
    // With both signal names empty the run reports that there is nothing to scale and still
    // returns true. It writes no record, as the size check at the end of the test confirms.
    EXPECT_TRUE(run("", "", "Positive"));
    EXPECT_EQ(err.text(), "SetTransIsoMaterialMorphogensFaces::run No E2 and EIso scaling was specified, no rescaling "
                          "based on morphogen signal performed\n");
  }
  EXPECT_EQ(thrownText([&] { run("", "Auxin", "Both"); }),
            "SetTransIsoMaterialMorphogensFaces::run proportionality type not correctly specified");
  // Set after the "Both" case, so that refusal is seen with a readable Poisson's ratio. From here
  // on the text "soft" stays in the parameter.
  p.setParm("Poisson", "soft");
  EXPECT_EQ(thrownText([&] { run("", "Auxin", "Positive"); }),
            "SetTransIsoMaterialMorphogensFaces::run Poisson ratio does not contain any meaningful value");
  EXPECT_EQ(materials().size(), 0u);
}

// The first face lies between the two volumes and combines both records; the second borders the
// first volume alone and copies its record. Moduli and Poisson's ratio follow the method, for
// example E2 of 100 and 300 averages to 200 and sums to 400. The label is not added or averaged:
// it is the larger one, 5, except for "Min", which takes 2.
TEST_F(MaterialSetup, FacesCombineTheMaterialsOfTheirVolumes)
{
  const Cells3 c = twoTetrahedra();
  auto& p = model<fem::CellsToFacesTransIsoMaterial>("Cells To Faces TransIso Material");
  const struct {
    const char* method;
    TransIsoMaterial wall;
  } cases[] = {
      {"Average", TransIsoMaterial(100, 200, 0.1875, 5)},
      {"Sum", TransIsoMaterial(200, 400, 0.375, 5)},
      {"Min", TransIsoMaterial(100, 100, 0.125, 2)},
      {"Max", TransIsoMaterial(100, 300, 0.25, 5)},
      {"Median", TransIsoMaterial()},
  };
  // Clears the map first, so face records written by an earlier run are gone as well.
  auto setVolumes = [&](double poisson0, double poisson1) {
    materials().clear();
    materials()[c.volumes[0]] = TransIsoMaterial(100, 100, poisson0, 2);
    materials()[c.volumes[1]] = TransIsoMaterial(100, 300, poisson1, 5);
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(k.method);
    // Both ratios are exact binary fractions, so their sum 0.375 and mean 0.1875 can be compared
    // without a tolerance.
    setVolumes(0.25, 0.125);
    StderrCapture err;
    p.fem::CellsToFacesTransIsoMaterial::run(fem(), {c.faces[0], c.faces[1]}, materials(), k.method);
    EXPECT_EQ(materials()[c.faces[0]], k.wall);
    EXPECT_EQ(materials()[c.faces[1]], TransIsoMaterial(100, 100, 0.25, 2));  // boundary: its volume's copy
    // An unknown method is reported on stderr and does not throw. The shared face then holds a
    // default material, while the boundary face still gets its copy.
    EXPECT_EQ(err.text(), k.method == std::string("Median")
                              ? "CellsToFaceTranIsoMaterial::run Error, unknown combine method:Median\n"
                              : "");
  }
  // Summed Poisson ratios of 0.3 and 0.4 make a wall no solver can solve: no face is written.
  setVolumes(0.3, 0.4);
  // The shared face would get 200, 400 and 0.3 + 0.4 = 0.7. The boundary face's copy with 0.3
  // would be solvable, yet one bad face of the two holds back both.
  EXPECT_EQ(thrownText([&] {
              p.fem::CellsToFacesTransIsoMaterial::run(fem(), {c.faces[0], c.faces[1]}, materials(), "Sum");
            }),
            "CellsToFaceTranIsoMaterial::run 1 of 2 cells would get a material that cannot be solved: Poisson's "
            "ratio must lie between -0.666667 and 0.5 with E1E3 200 and E2 400, got 0.7");
  // Uses count because indexing could insert the records whose absence is being checked.
  EXPECT_EQ(materials().count(c.faces[0]) + materials().count(c.faces[1]), 0u);
}

TEST_F(MaterialSetup, MaterialsNoSolverCanSolveAreRefusedBeforeAnyRecordIsWritten)
{
  const std::vector<CCIndex> cells = fresh(2);
  const TransIsoMaterial kept(50, 80, 0.2, 9);
  auto& transIso = model<fem::SetTransIsoMaterial>("Set TransIso Material");
  const std::string prefix = "Model/FEM Test/Set TransIso Material::run ";
  // Both limits of Poisson's ratio are exclusive. The upper one stays at 0.5 while the lower one
  // moves with the moduli: -1 when they are equal, -0.666667 for 50 and 100, -0.25 for 400 and
  // 100. That last case also has E1E3 above E2 with a nonzero ratio, so its message shows that
  // solvability is checked before the order of the moduli.
  const struct {
    double e1e3, e2, poisson;
    std::string reason;
  } cases[] = {
      {0, 100, 0.3, "Young's modulus E1E3 must be a finite number above 0, got 0"},
      {-100, -100, 0.3, "Young's modulus E1E3 must be a finite number above 0, got -100"},
      {100, 0, 0, "Young's modulus E2 must be a finite number above 0, got 0"},
      {100, std::numeric_limits<double>::infinity(), 0.3, "Young's modulus E2 must be a finite number above 0, got inf"},
      {100, 100, 0.5, "Poisson's ratio must lie between -1 and 0.5, got 0.5"},
      {100, 100, 1.0, "Poisson's ratio must lie between -1 and 0.5, got 1"},
      {100, 100, -1, "Poisson's ratio must lie between -1 and 0.5, got -1"},
      {50, 100, 0.5, "Poisson's ratio must lie between -0.666667 and 0.5 with E1E3 50 and E2 100, got 0.5"},
      {400, 100, -0.3, "Poisson's ratio must lie between -0.25 and 0.5 with E1E3 400 and E2 100, got -0.3"},
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(k.reason);
    materials().clear();
    // One cell starts with a record and the other without, so both an overwritten and an added
    // record would show.
    materials()[cells[0]] = kept;
    EXPECT_EQ(thrownText([&] { transIso.fem::SetTransIsoMaterial::run(cells, materials(), k.e1e3, k.e2, k.poisson, 3); }),
              prefix + k.reason);
    EXPECT_EQ(materials().size(), 1u);
    EXPECT_EQ(materials()[cells[0]], kept);
  }
  // Just inside the bounds of a fibre modulus twice the isotropic one.
  EXPECT_EQ(thrownText([&] { transIso.fem::SetTransIsoMaterial::run(cells, materials(), 50, 100, 0.49, 3); }), "");

  auto& neoHookean = model<fem::SetNeoHookeanMaterial>("Set NeoHookean Material");
  auto& neoRecords = records<fem::NeoHookeanMaterial>("NeoHookean Material");
  // C1 has to be positive by itself: 0 and 100 fail although C1 + 3 C2 is 300. With C1 at 100, a
  // C2 of -40 gives -20 and is refused, while the -30 used after the loop gives 10 and passes.
  const struct {
    double c1, c2;
    std::string reason;
  } neoCases[] = {
      {0, 100, "C1 must be a finite number above 0, got 0"},
      {-5, 100, "C1 must be a finite number above 0, got -5"},
      {100, -40, "C1 + 3 C2 (the bulk modulus) must be above 0, got C1 100 and C2 -40"},
  };
  for(const auto& k : neoCases) {
    SCOPED_TRACE(k.reason);
    EXPECT_EQ(thrownText([&] { neoHookean.fem::SetNeoHookeanMaterial::run(cells, neoRecords, k.c1, k.c2, 0); }),
              "Model/FEM Test/Set NeoHookean Material::run " + k.reason);
    // The map is not cleared between these cases, since a refused run leaves it empty.
    EXPECT_EQ(neoRecords.size(), 0u);
  }
  EXPECT_EQ(thrownText([&] { neoHookean.fem::SetNeoHookeanMaterial::run(cells, neoRecords, 100, -30, 0); }), "");

  // The morphogen scaling writes the parameter's Poisson ratio into every record.
  auto& scaled = model<fem::SetTransIsoMaterialMorphogensFaces>("Set TransIso Material From Morphogens On Faces");
  scaled.setParm("Poisson", "0.5");
  materials().clear();
  materials()[cells[0]] = kept;
  // Empty signal names do not end this run early, unlike the run of SetTransIsoMaterialMorphogens.
  // The moduli in the message, 50 and 80, come from the record already there. The cell without a
  // record is counted too, hence 2 of 2.
  EXPECT_EQ(thrownText([&] {
              scaled.fem::SetTransIsoMaterialMorphogensFaces::run(*mesh, cells, materials(), "", "", "Positive");
            }),
            "SetTransIsoMaterialMorphogensCells::run 2 of 2 cells would get a material that cannot be solved: "
            "Poisson's ratio must lie between -0.727273 and 0.5 with E1E3 50 and E2 80, got 0.5");
  EXPECT_EQ(materials().size(), 1u);
  EXPECT_EQ(materials()[cells[0]], kept);
}

}
}

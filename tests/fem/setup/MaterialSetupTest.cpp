// Material set-up: the modulus order refusal, moduli raised over a signal's range, and faces
// combining the records of their volumes.

#include "SetupFixture.h"

#include "VLTProcessFemSetup.h"

namespace vlt::test {
namespace {

using fem::TransIsoMaterial;

class MaterialSetup : public FemSetup {
protected:
  AttrMap<CCIndex, TransIsoMaterial>& materials() { return records<TransIsoMaterial>("TransIso Material"); }
};

TEST_F(MaterialSetup, FibreModulusBelowTheIsotropicOneNeedsPoissonZero)
{
  auto& p = model<fem::SetTransIsoMaterial>("Set TransIso Material");
  const std::vector<CCIndex> cells = fresh(2);
  const struct {
    double e1e3, e2, poisson;
    bool accepted;
  } cases[] = {{200, 100, 0.3, false}, {200, 100, 0, true}, {150, 150, 0.3, true}, {100, 200, 0.45, true}};
  for(const auto& k : cases) {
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

TEST_F(MaterialSetup, SignalsRaiseTheModuliOverTheirRangeFromZero)
{
  const std::vector<CCIndex> cells = fresh(3);
  auto& signal = mesh->signalAttr<double>("Auxin");
  signal[cells[0]] = 2;
  signal[cells[1]] = 3;
  signal[cells[2]] = 4;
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
  const Case cases[] = {
      {"positive", "", "Auxin", "Positive", {100, 100, 100}, {105, 107.5, 110}},
      {"negative", "", "Auxin", "Negative", {100, 100, 100}, {105, 102.5, 100}},
      {"below zero widens the range", "Negative", "", "Positive", {100, 102, 104}, {100, 100, 100}},
      {"a new signal is flat", "", "Unknown", "Positive", {100, 100, 100}, {100, 100, 100}},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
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
  EXPECT_EQ(thrownText([&] { p.fem::SetTransIsoMaterialMorphogensFaces::run(*mesh, cells, materials(), "", "Auxin", "positive"); }),
            "SetTransIsoMaterialMorphogensCells::run proportionality type not correctly specified");
}

TEST_F(MaterialSetup, MorphogenMaterialOfCellsChecksBeforeWriting)
{
  const std::vector<CCIndex> cells = fresh(2);
  auto& p = model<fem::SetTransIsoMaterialMorphogens>("Set TransIso Material From Morphogens");
  auto run = [&](const char* e1e3, const char* e2, const char* type) {
    return p.fem::SetTransIsoMaterialMorphogens::run(*mesh, cells, materials(), e1e3, e2, type);
  };
  {
    StderrCapture err;
    EXPECT_TRUE(run("", "", "Positive"));
    EXPECT_EQ(err.text(), "SetTransIsoMaterialMorphogensFaces::run No E2 and EIso scaling was specified, no rescaling "
                          "based on morphogen signal performed\n");
  }
  EXPECT_EQ(thrownText([&] { run("", "Auxin", "Both"); }),
            "SetTransIsoMaterialMorphogensFaces::run proportionality type not correctly specified");
  p.setParm("Poisson", "soft");
  EXPECT_EQ(thrownText([&] { run("", "Auxin", "Positive"); }),
            "SetTransIsoMaterialMorphogensFaces::run Poisson ratio does not contain any meaningful value");
  EXPECT_EQ(materials().size(), 0u);
}

TEST_F(MaterialSetup, FacesCombineTheMaterialsOfTheirVolumes)
{
  const Cells3 c = twoTetrahedra();
  auto& p = model<fem::CellsToFacesTransIsoMaterial>("Cells To Faces TransIso Material");
  const struct {
    const char* method;
    TransIsoMaterial wall;
  } cases[] = {
      {"Average", TransIsoMaterial(100, 200, 0.375, 5)},
      {"Sum", TransIsoMaterial(200, 400, 0.75, 5)},
      {"Min", TransIsoMaterial(100, 100, 0.25, 2)},
      {"Max", TransIsoMaterial(100, 300, 0.5, 5)},
      {"Median", TransIsoMaterial()},
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(k.method);
    materials().clear();
    materials()[c.volumes[0]] = TransIsoMaterial(100, 100, 0.5, 2);
    materials()[c.volumes[1]] = TransIsoMaterial(100, 300, 0.25, 5);
    StderrCapture err;
    p.fem::CellsToFacesTransIsoMaterial::run(fem(), {c.faces[0], c.faces[1]}, materials(), k.method);
    EXPECT_EQ(materials()[c.faces[0]], k.wall);
    EXPECT_EQ(materials()[c.faces[1]], TransIsoMaterial(100, 100, 0.5, 2));  // boundary: its volume's copy
    EXPECT_EQ(err.text(), k.method == std::string("Median")
                              ? "CellsToFaceTranIsoMaterial::run Error, unknown combine method:Median\n"
                              : "");
  }
}

}
}

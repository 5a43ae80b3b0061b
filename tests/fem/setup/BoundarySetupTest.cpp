// Loads and boundary conditions through the model's processes: signed face values in volumes,
// fixed components, indenter faces, tractions and what an empty selection leaves.

#include "SetupFixture.h"
#include "StatusTexts.h"

#include "VLTProcessFemSetup.h"

namespace vlt::test {
namespace {

using fem::Dirichlet;
using fem::Indentation;
using fem::Pressure;

// Gives the shared setup a suite name of its own. The tests mark cells with select(), fetch a
// process by its name, run it through runModel(), which hands back the lines it printed, and then
// read the records the process wrote under their attribute names.
class BoundarySetup : public FemSetup {};

TEST_F(BoundarySetup, FacePressureFromVolumesIsTheSignedSumOfTheirPressures)
{
  const Cells3 c = twoTetrahedra();
  auto& volumePressure = records<double>("Fem Volume Pressure");
  // The two volumes get different pressures, so the wall between them shows both the difference
  // and its sign: 2 - 5 = -3.
  volumePressure[c.volumes[0]] = 2;
  volumePressure[c.volumes[1]] = 5;
  // One face of each kind: the wall, a face of the first volume, and two faces of the second that
  // its volume holds with opposite signs.
  select({c.faces[0], c.faces[1], c.faces[4], c.faces[5]});
  auto& p = model<fem::SetFacePressureFromVolumes>("Set Face Pressure From Volumes");
  EXPECT_EQ(runModel(p), "Model/FEM Test/Set Face Pressure From Volumes::run Pressure set for 4 faces\n");
  auto& pressure = records<Pressure>("Fem Pressure");
  EXPECT_EQ(pressure[c.faces[0]].value, -3);  // wall: +2 from A, -5 from B
  EXPECT_EQ(pressure[c.faces[1]].value, 2);   // boundary of A, positive
  EXPECT_EQ(pressure[c.faces[4]].value, -5);  // boundary of B, held negatively
  EXPECT_EQ(pressure[c.faces[5]].value, 5);
  // Every pressed face has its membrane element.
  auto& elements = records<fem::ElasticTriangle3>("Triangle Elements");
  EXPECT_EQ(elements.size(), 4u);
  EXPECT_TRUE(elements[c.faces[0]].verticesSet());

  // A volume without a record counts as 0, so the wall gets 0 - 2 = -2. The second run also has to
  // replace the -3 from the first, not add to it.
  volumePressure.clear();
  volumePressure[c.volumes[1]] = 2;
  runModel(p);
  EXPECT_EQ(pressure[c.faces[4]].value, -2);
  EXPECT_EQ(pressure[c.faces[0]].value, -2);

  // The complex is replaced by a two-dimensional one, which has no volumes to take pressures from.
  fem() = CCStructure(2);
  membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
  EXPECT_EQ(thrownText([&] { p.run(); }), "Model/FEM Test/Set Face Pressure From Volumes::run Must be a 3D mesh");
}

TEST_F(BoundarySetup, PressureInVolumesGoesOnlyToBoundaryFacesWithTheirSign)
{
  const Cells3 c = twoTetrahedra();
  fem::SetPressure plain(setup);
  // This process is built directly and not fetched by name, so it is given the name that its
  // messages start with.
  plain.setName("SetPressure");
  auto& pressure = records<Pressure>("Fem Pressure");
  // The stored label 4 is there to be kept: the run below passes -1 as its label.
  pressure[c.faces[1]] = Pressure{1, 4};
  {
    // The capture ends with this block, before the second one below starts.
    StderrCapture err;
    EXPECT_TRUE(plain.run(fem(), pressure, {c.faces[0], c.faces[1], c.faces[4]}, 0.5, -1));
    // The count covers the faces handed in, the interior wall included, although the wall gets no
    // pressure.
    EXPECT_EQ(err.text(), "SetPressure::run Pressure set for 3 faces\n");
  }
  EXPECT_EQ(pressure[c.faces[1]], (Pressure{0.5, 4}));   // a negative label keeps the stored one
  EXPECT_EQ(pressure[c.faces[4]], (Pressure{-0.5, 0}));  // held negatively by its volume
  EXPECT_EQ(pressure[c.faces[0]], (Pressure{0, 0}));     // interior wall: a default record only

  // A fresh index that was added to no complex. It is reported, but the run goes on and still
  // counts it.
  const CCIndex stranger = CCIndexFactory.getIndex();
  StderrCapture err;
  plain.run(fem(), pressure, {stranger}, 1, 2);
  EXPECT_EQ(err.text(), QString("SetPressure::run Cell %1 not in cell complex\nSetPressure::run Pressure set for 1 "
                                "faces\n")
                            .arg(stranger.value)
                            .toStdString());
}

TEST_F(BoundarySetup, DirichletReplacesTheGivenFlagsOfSelectedVertices)
{
  const Cells c = membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
  auto& dirichlet = records<Dirichlet>("Fem Dirichlet");
  // A parameter of -1 leaves its component alone and other values replace it: (1, 0, 0) with -1,
  // 1, -1 becomes (1, 1, 0). The second vertex is not selected and keeps (2, 2, 2).
  dirichlet[c.vertices[0]].fixed = Point3i(1, 0, 0);
  dirichlet[c.vertices[1]].fixed = Point3i(2, 2, 2);
  auto& p = model<fem::SetDirichlet>("Set Dirichlet");
  p.setParm("Fix X", "-1");
  p.setParm("Fix Y", "1");
  p.setParm("Fix Z", "-1");
  select({c.vertices[0]});
  EXPECT_EQ(runModel(p), "Model/FEM Test/Set Dirichlet::run Dirichlet conditions set for 1 vertices\n");
  EXPECT_EQ(dirichlet[c.vertices[0]].fixed, Point3i(1, 1, 0));
  EXPECT_EQ(dirichlet[c.vertices[1]].fixed, Point3i(2, 2, 2));
}

TEST_F(BoundarySetup, DirichletShowsItsCountAndWarnsWhenNothingIsSelected)
{
  const Cells c = membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
  // The same process is registered under two paths, and its messages must carry the path it was
  // fetched by.
  for(const QString path : {"Model/FEM Test/Set Dirichlet", "Model/FEM Morphogen/Set Dirichlet"}) {
    SCOPED_TRACE(path.toStdString());
    Process* p = setup.getProcess(path);
    ASSERT_NE(p, nullptr);
    {
      StatusTexts status;
      EXPECT_TRUE(p->run());
      // The count comes first and the warning last, so the warning is the text left showing.
      EXPECT_EQ(status.texts, QStringList({path + "::run Dirichlet conditions set for 0 vertices",
                                           path + "::run Warning, no vertex selected"}));
    }
    select({c.vertices[0]});
    StatusTexts status;
    EXPECT_TRUE(p->run());
    EXPECT_EQ(status.texts, QStringList{path + "::run Dirichlet conditions set for 1 vertices"});
    // Takes the selection back, since the next path has to start with nothing selected.
    select({c.vertices[0]}, false);
  }
}

TEST_F(BoundarySetup, IndenterMarksOnlyBoundaryFaces)
{
  const Cells3 c = twoTetrahedra();
  // All seven faces are selected but six are reported: the wall between the tetrahedra is no
  // boundary face and keeps the default record.
  select(c.faces);
  auto& p = model<fem::SetFacesForIndenter>("Set Faces For Indenter");
  p.setParm("Indenter Label", "3");
  EXPECT_EQ(runModel(p), "Model/FEM Test/Set Faces For Indenter::run Indenter set for 6 faces\n");
  auto& indentation = records<Indentation>("Fem Indentation");
  EXPECT_EQ(indentation[c.faces[0]], (Indentation{0, false}));
  // Starts at 1 because face 0 is the wall, checked just above.
  for(std::size_t f = 1; f < c.faces.size(); ++f)
    EXPECT_EQ(indentation[c.faces[f]], (Indentation{3, true})) << f;
  // Every selected face got its membrane element, the wall too.
  EXPECT_EQ(records<fem::ElasticTriangle3>("Triangle Elements").size(), 7u);
}

TEST_F(BoundarySetup, NeumannTakesTheDirectionText)
{
  const Cells c = membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
  auto& p = model<fem::SetNeumann>("Set Neumann");
  // Only two numbers are given; the missing third component is taken as 0, so the direction
  // becomes (1, 0, 0).
  p.setParm("Direction", "1 0");
  p.setParm("Amount", "2.5");
  p.setParm("Neumann Label", "7");
  select(c.faces);
  EXPECT_EQ(runModel(p), "Model/FEM Test/Set Neumann::run Neumann set for 1 faces\n");
  EXPECT_EQ(records<fem::Neumann>("Fem Neumann")[c.faces[0]], (fem::Neumann{Point3d(1, 0, 0), 2.5, 7}));
}

TEST_F(BoundarySetup, NothingSelectedChangesNoRecord)
{
  membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
  // Each row pairs a process with its exact output. An empty selection is no error: the run
  // reports 0, and only the Dirichlet process adds a warning.
  const struct {
    const char* process;
    const char* line;
  } cases[] = {
      {"Set Edge Pressure", "Model/FEM Test/Set Edge Pressure::run Edge Pressure set for 0 faces\n"},
      {"Set Faces For Indenter", "Model/FEM Test/Set Faces For Indenter::run Indenter set for 0 faces\n"},
      {"Set Dirichlet", "Model/FEM Test/Set Dirichlet::run Dirichlet conditions set for 0 vertices\n"
                        "Model/FEM Test/Set Dirichlet::run Warning, no vertex selected\n"},
  };
  for(const auto& k : cases)
    EXPECT_EQ(runModel(model<Process>(k.process)), k.line);
  // The maps are asked for their size and not indexed by a cell, so the check itself cannot add a
  // record.
  EXPECT_EQ(records<fem::PressureEdge>("Fem Pressure Edge").size(), 0u);
  EXPECT_EQ(records<Indentation>("Fem Indentation").size(), 0u);
  EXPECT_EQ(records<Dirichlet>("Fem Dirichlet").size(), 0u);
}

TEST_F(BoundarySetup, EdgePressureOnSelectedMembraneFaces)
{
  const Cells c = membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}});
  auto& p = model<fem::SetEdgePressure>("Set Edge Pressure");
  p.setParm("Pressure Edge", "0.25");
  p.setParm("Pressure Edge Label", "2");
  // Only the second of two faces is selected, so a single record shows that the other was left
  // out.
  select({c.faces[1]});
  runModel(p);
  auto& edge = records<fem::PressureEdge>("Fem Pressure Edge");
  EXPECT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[c.faces[1]], (fem::PressureEdge{0.25, 2}));
}

}
}

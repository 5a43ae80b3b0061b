// What a set-up that refuses or finds nothing to set, and a run that fails to start, leave of the
// mesh's attributes: the names it had, and no empty map to be saved with it.

#include "SetupFixture.h"

#include <QStringList>

namespace vlt::test {
namespace {

class LeftAttributes : public FemSetup {};

QStringList sortedNames(const Mesh& mesh)
{
  QStringList names = mesh.attributes.attrList();
  names.sort();
  return names;
}

TEST_F(LeftAttributes, RefusedSetUpsAndFailedStartsAddNoName)
{
  // A plain surface without elements or records, nothing selected, with a signal of labels.
  const Cells c = addSurface(*mesh, "Surface", plane(1, 1, 1, 0));
  mesh->signalAttr<int>("Labels")[c.faces[0]] = 1;
  const std::string noComplex = "::run Invalid cell complex name or no current cell complex: Nowhere";
  const struct {
    std::string process;
    std::vector<std::pair<const char*, const char*>> parms;
    std::string refusal;  // empty for a run that succeeds and sets nothing
    bool start;           // a solver, started by initialize
  } cases[] = {
      {"Model/FEM Test/Set Pressure", {{"CC Name", "Nowhere"}}, noComplex, false},
      {"Model/FEM Test/Set Neumann", {{"CC Name", "Nowhere"}}, noComplex, false},
      {"Model/FEM Test/Set Dirichlet", {{"CC Name", "Nowhere"}}, noComplex, false},
      {"Model/FEM Test/Set TransIso Material", {{"CC Name", "Nowhere"}}, noComplex, false},
      // The pressures of the volumes are read: without them the run is refused first.
      {"Model/FEM Test/Set Face Pressure From Volumes", {}, "::run No attribute named: Fem Volume Pressure", false},
      {"Model/FEM Test/Set Reference Configuration", {{"Thickness", "0"}}, "::run Invalid or undefined thickness 0",
       false},
      {"Model/FEM Morphogen/Create Elements", {}, "::run No faces selected", false},
      // A morphogen that names no signal of doubles would be read as 0 everywhere.
      {"Model/FEM Test/Set Growth From Morphogens", {{"Morphogen 1", "Nowhere"}}, "::run No signal named: Nowhere",
       false},
      {"Model/FEM Test/Set Growth From Morphogens", {{"Morphogen 2", "Labels"}},
       "::run Signal Labels must be of type Double", false},
      {"Model/FEM Test/Set Growth Ext From Morphogens", {{"Morphogen 2", "Nowhere"}}, "::run No signal named: Nowhere",
       false},
      {"Model/FEM Test/Set Growth From Morphogens On Faces", {{"Morphogen 3", "Nowhere"}},
       "::run No signal named: Nowhere", false},
      {"Model/FEM Test/Set Anisotropy Direction From Morphogens", {{"Morphogen 1", "Nowhere"}},
       "::run No signal named: Nowhere", false},
      {"Model/FEM Test/Set Dirichlet", {}, "", false},
      {"Model/FEM Morphogen/Set Dirichlet", {}, "", false},
      {"Model/FEM Test/FEM Solver", {}, "::initialize nothing to solve: no element or load in Surface", true},
      {"Model/FEM Morphogen/Morphogen Solver", {}, "::initialize nothing to solve: no element in Surface", true},
  };
  const QStringList before = sortedNames(*mesh);
  for(const auto& k : cases) {
    SCOPED_TRACE(k.process + " " + k.refusal);
    Process* p = setup.getProcess(QString::fromStdString(k.process));
    ASSERT_NE(p, nullptr);
    const ParmsSet parms(*p, k.parms);
    StderrCapture quiet;
    const std::string thrown = thrownText([&] { EXPECT_TRUE(k.start ? p->initialize(nullptr) : p->run()); });
    EXPECT_EQ(thrown, k.refusal.empty() ? "" : k.process + k.refusal);
    EXPECT_EQ(sortedNames(*mesh), before);
    // The next case starts from the same names whatever this one left.
    for(const QString& name : mesh->attributes.attrList())
      if(!before.contains(name))
        mesh->attributes.erase(name);
  }
}

}
}

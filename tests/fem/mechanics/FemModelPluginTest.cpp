// The FEM test model as a process library: found by name, cast across libraries, run through the
// process framework, and sharing one copy of the layer, TBB and GSL with the program.

#include "FemModel.h"

#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <link.h>

#include <string>
#include <vector>

namespace vlt::test {
namespace {

// Collects the path of every object the dynamic linker has mapped into the process. The callback
// must convert to a plain C function pointer, so it captures nothing and reaches the vector
// through the void pointer.
std::vector<std::string> loadedObjects()
{
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name ? info->dlpi_name : "");
        // A nonzero return would end the walk at this object.
        return 0;
      },
      &names);
  return names;
}

// Counts paths whose file name starts with `part`, so version suffixes still match:
// "/usr/lib/libtbb.so.12" counts for "libtbb.so", but "libtbbmalloc.so.2" does not. Without a
// slash, npos + 1 wraps to 0 and the whole string is compared.
std::size_t countNamed(const std::vector<std::string>& names, const std::string& part)
{
  std::size_t n = 0;
  for(const std::string& name : names) {
    const std::string file = name.substr(name.rfind('/') + 1);
    if(file.rfind(part, 0) == 0)
      ++n;
  }
  return n;
}

using FemModelLibrary = FemModel;

TEST_F(FemModelLibrary, ProcessesAreFoundAndCastAcrossLibraries)
{
  const char* names[] = {"FEM Solver",       "Element Derivs",       "Pressure Derivs",     "Pressure Edge Derivs",
                         "Neumann Derivs",   "Dirichlet Derivs",     "Indenter Derivs",     "Air Mesh Derivs",
                         "Collision 2D Derivs", "Collision 3D Derivs", "Indent Dirichlet", "Extensometer Dirichlet"};
  for(const char* n : names) {
    SCOPED_TRACE(n);
    Process* p = setup.getProcess(QString("Model/FEM Test/") + n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name(), QString("Model/FEM Test/") + n);
    const bool isSolver = QString(n) == "FEM Solver";
    // Matches the two experiment processes only: "Dirichlet Derivs" ends in "Derivs" and must
    // still cast to FemSolverDerivs.
    const bool isExperiment = QString(n).endsWith("Dirichlet");
    EXPECT_EQ(dynamic_cast<fem::FemSolver*>(p) != nullptr, isSolver);
    EXPECT_EQ(dynamic_cast<fem::FemSolverDerivs*>(p) != nullptr, !isSolver && !isExperiment);
  }
  EXPECT_NE(process<fem::IndentDirichlet>("Indent Dirichlet"), nullptr);
  EXPECT_NE(process<fem::ExtensometerDirichlet>("Extensometer Dirichlet"), nullptr);
  EXPECT_NE(process<fem::PressureEdgeDerivs>("Pressure Edge Derivs"), nullptr);
  EXPECT_EQ(solver->parmList("Derivs"),
            QStringList({"Element-Derivs", "Pressure-Derivs", "Neumann-Derivs", "Dirichlet-Derivs"}));
}

TEST_F(FemModelLibrary, HoldsOneCopyOfTheLayerTbbAndGsl)
{
  // The fixture's SetUp has already fetched processes from the library, so it is loaded by now. A
  // count of 2 would mean two copies, each with its own globals.
  const std::vector<std::string> objects = loadedObjects();
  EXPECT_EQ(countNamed(objects, "libfemmodel.so"), 1u);
  EXPECT_EQ(countNamed(objects, "libvltFemLib.so"), 1u);
  EXPECT_EQ(countNamed(objects, "libvlt.so"), 1u);
  EXPECT_EQ(countNamed(objects, "libtbb.so"), 1u);
  EXPECT_EQ(countNamed(objects, "libgsl.so"), 1u);
}

TEST_F(FemModelLibrary, StripRunsByNameToConvergence)
{
  const Cells c = membrane(plane(4, 1, 0.5, 0));
  auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
  for(CCIndex v : c.vertices) {
    // The flag converts to 0 or 1: vertices at x = 0 get (1, 1, 1), the others (0, 0, 1), which
    // leaves them free within the plane.
    const bool clamped = mesh->indexAttr()[v].pos[0] == 0;
    fixed[v].fixed = Point3i(clamped, clamped, 1);
  }
  for(CCIndex f : c.faces)
    records<fem::Neumann>("Fem Neumann")[f] = fem::Neumann{Point3d(1, 0, 0), 0.5, 0};

  Process* p = setup.getProcess("Model/FEM Test/FEM Solver");
  ASSERT_NE(p, nullptr);
  p->setParm("Converge Threshold", "1e-8");
  // Capturing has to begin before the run, since the convergence message is looked for in this
  // text.
  StderrCapture err;
  ASSERT_TRUE(p->initialize(nullptr));
  EXPECT_TRUE(p->run()) << err.text();
  EXPECT_TRUE(p->finalize(nullptr));
  EXPECT_NE(err.text().find("Converged, X Norm:"), std::string::npos) << err.text();
  double tip = 0;
  for(CCIndex v : c.vertices)
    tip = std::max(tip, mesh->indexAttr()[v].pos[0]);
  // The bar estimate q L^2 / (2 E A), with q = 0.25, L = 2 and E A = 50, gives 0.01, so the tip
  // should end near 2.01; the bound asks for half that stretch.
  EXPECT_GT(tip, 2.005);
}

}
}

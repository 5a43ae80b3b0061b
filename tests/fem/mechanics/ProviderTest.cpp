// The derivative providers on small membranes: loads, their Jacobian, fixed components, the
// element and material pairs, the refusals of the element provider and the forces after a
// division.

#include "FemModel.h"

#include "StderrCapture.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include "algo/StructureEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace vlt::test {
namespace {

using fem::Solver3;

// The corner order sets the side the normal points to, along (p1 - p0) x (p2 - p0). At least three
// points are needed; further ones would stay in the surface without a triangle.
Surface oneTriangle(const std::vector<Point3d>& p)
{
  Surface s;
  s.points = p;
  s.triangles = {{0, 1, 2}};
  return s;
}

// [a]x, the matrix of b -> a x b.
Matrix3d crossMatrix(const Point3d& a)
{
  // The diagonal is never written, so the matrix has to start out as zero. For a = (0, 0, 1) only
  // m(0, 1) = -1 and m(1, 0) = 1 remain, which turns b = (1, 0, 0) into (0, 1, 0).
  Matrix3d m;
  m(0, 1) = -a[2];
  m(0, 2) = a[1];
  m(1, 0) = a[2];
  m(1, 2) = -a[0];
  m(2, 0) = -a[1];
  m(2, 1) = a[0];
  return m;
}

// Tests first build a mesh and fill the attribute records, then call evaluate(): the providers
// bind to the records while the solver initialises, so a load added later is not seen by that
// evaluation.
class Providers : public FemModel {
protected:
  // The solver set up with the element provider (without which loads are refused) and the given
  // providers, the values taken and one provider evaluated.
  void evaluate(fem::FemSolverDerivs& provider, const QString& derivs)
  {
    useDerivs("Element-Derivs " + derivs);
    // A failed ASSERT leaves only this helper, not the test that called it. Initialising also
    // gives the vertices a dx of zero, which matters because providers add their forces to dx
    // instead of assigning them.
    ASSERT_TRUE(solver->initialize(nullptr));
    provider.getValues(*solver, solver->vertexAttr);
    provider.calcDerivatives(*solver, solver->vertexAttr);
  }
  Point3d dx(CCIndex v) { return solver->vertexAttr[v].dx; }
};

TEST_F(Providers, PressureAndNeumannLoadsPerVertex)
{
  const Cells c = membrane(oneTriangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  const CCIndex face = c.faces[0];
  struct Case {
    const char* name;
    double pressure;
    Point3d direction;
    double amount;
    Point3d expected;
  };
  // The triangle has area 0.5 and its normal along +z, and each corner takes a third of the load.
  // Pressure 3 gives 3 * 0.5 / 3 = 0.5. The Neumann direction is not normalised: (0, 0, 2) with
  // amount 1 gives 2 * 1 * 0.5 / 3 = 1/3.
  const Case cases[] = {
      {"pressure 3", 3.0, {}, 0, {0, 0, 0.5}},
      {"pressure -1.2", -1.2, {}, 0, {0, 0, -0.2}},
      {"neumann (0,0,2) amount 1", 0, {0, 0, 2}, 1, {0, 0, 1.0 / 3}},
      {"neumann (1,0,0) amount 0.6", 0, {1, 0, 0}, 0.6, {0.1, 0, 0}},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // An amount of zero marks a pressure case, so a Neumann case added to the table needs a
    // nonzero amount.
    const bool isPressure = k.amount == 0;
    if(isPressure)
      records<fem::Pressure>("Fem Pressure")[face].value = k.pressure;
    else
      records<fem::Neumann>("Fem Neumann")[face] = fem::Neumann{k.direction, k.amount, 0};
    // The two providers have different types, and the conditional needs one common type, hence the
    // cast to the base reference.
    evaluate(isPressure ? static_cast<fem::FemSolverDerivs&>(*pressure) : *neumann,
             isPressure ? "Pressure-Derivs" : "Neumann-Derivs");
    for(CCIndex v : c.vertices)
      for(int i = 0; i < 3; ++i)
        EXPECT_NEAR(dx(v)[i], k.expected[i], 1e-14);
    records<fem::Pressure>("Fem Pressure").clear();
    records<fem::Neumann>("Fem Neumann").clear();
  }
}

TEST_F(Providers, SwappedVerticesAndDegenerateFacesTurnOrDropThePressure)
{
  const Cells c = membrane(oneTriangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  auto& elements = records<fem::ElasticTriangle3>("Triangle Elements");
  // The swap is made in the element and not in the face of the complex: the pressure takes its
  // side from the element's vertex order. The force is 6 * 0.5 / 3 = 1 per corner, now along -z.
  std::swap(elements[c.faces[0]].vertices[1], elements[c.faces[0]].vertices[2]);
  records<fem::Pressure>("Fem Pressure")[c.faces[0]].value = 6;
  evaluate(*pressure, "Pressure-Derivs");
  EXPECT_EQ(dx(c.vertices[0]), Point3d(0, 0, -1));

  // All three corners on one line: no area, no force.
  mesh->indexAttr()[c.vertices[2]].pos = Point3d(2, 0, 0);
  records<fem::Neumann>("Fem Neumann")[c.faces[0]] = fem::Neumann{Point3d(0, 0, 1), 5, 0};
  // Both providers are listed so that both bind their loads; the pressure of 6 is still recorded.
  // evaluate() runs only the Neumann one, and the next line adds the pressure to the same dx, so
  // the zeros below cover both.
  evaluate(*neumann, "Pressure-Derivs Neumann-Derivs");
  pressure->calcDerivatives(*solver, solver->vertexAttr);
  for(CCIndex v : c.vertices)
    EXPECT_EQ(dx(v), Point3d(0, 0, 0));
}

TEST_F(Providers, LoadedFaceWithoutElementIsReportedAndAddsNoRecord)
{
  const Cells c = membrane(oneTriangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  // This index belongs to no cell of the complex and has no element record.
  const CCIndex stray = CCIndexFactory.getIndex();
  records<fem::Pressure>("Fem Pressure")[c.faces[0]].value = 3;
  records<fem::Pressure>("Fem Pressure")[stray].value = 3;
  auto& elements = records<fem::ElasticTriangle3>("Triangle Elements");
  // The capture has to be in place before evaluate(), since the report is written while the solver
  // initialises.
  StderrCapture err;
  evaluate(*pressure, "Pressure-Derivs");
  EXPECT_NE(err.text().find("Model/FEM Test/Pressure Derivs::initDerivs Uninitialized element found (cell):" +
                            std::to_string(stray.value) + "\n"),
            std::string::npos)
      << err.text();
  // Looking up the stray face's element must not insert an empty one, as operator[] on the map
  // would. Only the load with a usable element is kept.
  EXPECT_EQ(elements.size(), 1u);
  EXPECT_EQ(pressure->loads.size(), 1u);
  EXPECT_NEAR(dx(c.vertices[0])[2], 0.5, 1e-14);

  // The loads are copies: a new value reaches the solver only at its next graph build.
  records<fem::Pressure>("Fem Pressure")[c.faces[0]].value = 30;
  // calcDerivatives adds to dx, so without this reset the second evaluation would give 1.0 instead
  // of 0.5. Had the new pressure of 30 been picked up, the result would be 5.
  solver->vertexAttr[c.vertices[0]].dx = Point3d();
  pressure->calcDerivatives(*solver, solver->vertexAttr);
  EXPECT_NEAR(dx(c.vertices[0])[2], 0.5, 1e-14);
}

TEST_F(Providers, PressureJacobianIsTheDerivativeOfItsForces)
{
  // A tilted triangle without a zero coordinate, so that the blocks are tested with all three
  // components of the edge vectors.
  const std::vector<Point3d> x = {{0.1, -0.2, 0.3}, {1.2, 0.1, -0.4}, {-0.3, 0.9, 0.5}};
  const Cells c = membrane(oneTriangle(x));
  const double p = 2.5;
  records<fem::Pressure>("Fem Pressure")[c.faces[0]].value = p;
  evaluate(*pressure, "Pressure-Derivs");
  pressure->calcJacobian(*solver, solver->vertexAttr, solver->edgeAttr);

  // F = p/6 (x0 x x1 + x1 x x2 + x2 x x0), the same on every vertex: dF/dx_j = p/6 [x_(j+2) - x_(j+1)]x.
  const auto& e = records<fem::ElasticTriangle3>("Triangle Elements")[c.faces[0]];
  // Corners are read in the element's own order, because the cyclic indices in the formula refer
  // to that order.
  auto at = [&](std::size_t k) { return mesh->indexAttr()[e.vertices[k]].pos; };
  for(std::size_t k = 0; k < 3; ++k)
    for(std::size_t j = 0; j < 3; ++j) {
      // The row k does not enter, as every corner gets the same force. For j = 0 the terms holding
      // x0 are x0 x x1 and x2 x x0, whose derivatives are -[x1]x and [x2]x, together [x2 - x1]x.
      const Matrix3d expected = crossMatrix(at((j + 2) % 3) - at((j + 1) % 3)) * (p / 6);
      // Diagonal blocks are stored with the vertex, the others on the oriented edge from the row's
      // vertex k to the column's vertex j. The opposite edge holds the block with the two
      // exchanged.
      const Matrix3d& got = k == j ? solver->vertexAttr[e.vertices[k]].jacobian
                                   : solver->edgeAttr[solver->graph.orientedEdge(e.vertices[k], e.vertices[j])].jacobian;
      for(std::size_t r = 0; r < 3; ++r)
        for(std::size_t col = 0; col < 3; ++col)
          EXPECT_NEAR(got(r, col), expected(r, col), 1e-8) << k << j << r << col;
    }

  // Zero and negative steps parse as numbers and are refused by calcJacobian, which prints the
  // parsed value, so "-1e-6" comes back as -1e-06. Text that is no number already fails in the
  // parameter.
  const struct {
    const char* delta;
    const char* error;
  } refused[] = {
    {"0", "Model/FEM Test/Pressure Derivs::calcJacobian Invalid delta 0"},
    {"-1e-6", "Model/FEM Test/Pressure Derivs::calcJacobian Invalid delta -1e-06"},
    {"abc", "Parameter 'Delta' must be a number, got 'abc'"},
  };
  for(const auto& bad : refused) {
    pressure->setParm("Delta", bad.delta);
    EXPECT_EQ(thrownText([&] { pressure->calcJacobian(*solver, solver->vertexAttr, solver->edgeAttr); }), bad.error);
  }
}

TEST_F(Providers, DirichletRecordsBecomeFlagsAfterTheElementProvider)
{
  const Cells c = membrane(oneTriangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
  fixed[c.vertices[0]].fixed = Point3i(1, 0, 1);
  // The components are copied as they stand: 2 and -1 reach the solver unchanged and are not
  // reduced to 0 or 1.
  fixed[c.vertices[1]].fixed = Point3i(2, -1, 0);
  fixed[CCIndexFactory.getIndex()].fixed = Point3i(1, 1, 1);  // not in the complex: ignored

  useDerivs("Element-Derivs Dirichlet-Derivs");
  ASSERT_TRUE(solver->initialize(nullptr));
  EXPECT_EQ(solver->vertexAttr[c.vertices[0]].dirichlet, Point3i(1, 0, 1));
  EXPECT_EQ(solver->vertexAttr[c.vertices[1]].dirichlet, Point3i(2, -1, 0));
  EXPECT_EQ(solver->vertexAttr[c.vertices[2]].dirichlet, Point3i(0, 0, 0));
  EXPECT_TRUE(solver->hasDirichlet);
  // Vertex 2 has no record, and asking for it must not add one: two vertices and the foreign index
  // make three. The foreign index must not become a solver vertex either.
  EXPECT_EQ(fixed.size(), 3u);
  EXPECT_EQ(solver->vertexAttr.size(), 3u);

  // Listed first, it finds no vertex records yet and fixes nothing.
  useDerivs("Dirichlet-Derivs Element-Derivs");
  // The same solver held flags from the run before, so this also shows that initialising again
  // drops them.
  ASSERT_TRUE(solver->initialize(nullptr));
  for(CCIndex v : c.vertices)
    EXPECT_EQ(solver->vertexAttr[v].dirichlet, Point3i(0, 0, 0));
  EXPECT_FALSE(solver->hasDirichlet);

  // The pointer is cleared by hand and initDerivs called directly, since going through the
  // solver's initialisation could bind the attribute again.
  dirichlet->dirichletAttr = nullptr;
  EXPECT_EQ(thrownText([&] { dirichlet->initDerivs(*solver, solver->vertexAttr, solver->edgeAttr); }),
            "Model/FEM Test/Dirichlet Derivs::initDerivs Dirichlet attribute empty");
}

TEST_F(Providers, ElementAndMaterialPairs)
{
  struct Case {
    const char* element;
    const char* material;
    bool accepted;
  };
  const Case cases[] = {
      {"Linear Triangle", "StVK TransIso", true},  {"Linear Triangle", "StVK TransIso Biot", true},
      {"Linear Wedge", "StVK TransIso", true},     {"Linear Wedge", "NeoHookean Iso", true},
      {"Linear Tetra", "StVK TransIso", true},     {"Linear Triangle", "NeoHookean Iso", false},
      {"Linear Tetra", "StVK TransIso Biot", false}, {"Linear Wedge", "StVK TransIso Biot", false},
      {"Linear Tetra", "NeoHookean Iso", false},   {"Linear Hexa", "StVK TransIso", false},
      {"Linear Prism", "StVK TransIso", false},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(std::string(k.element) + " / " + k.material);
    // Taken anew for each case, because accepted pairs may add attributes under their own names; a
    // refused one is compared with the state just before it.
    const QStringList before = mesh->attributes.attrList();
    elementDerivs->setParm("Element Attribute", QString(k.element) + " Elements");
    elementDerivs->setParm("Material Attribute", QString(k.material) + " Material");
    elementDerivs->setParm("Element Type", k.element);
    elementDerivs->setParm("Material Type", k.material);
    // A type outside the choices is refused by the parameter itself.
    const bool choice = QStringList{"Linear Triangle", "Linear Wedge", "Linear Tetra"}.contains(k.element);
    // There are three outcomes: an empty text when nothing is thrown, the provider's refusal of a
    // pair of known types, and the parameter's refusal of "Linear Hexa" and "Linear Prism", which
    // never get as far as the pair check.
    const std::string expected =
        k.accepted ? std::string()
        : choice   ? QString("Model/FEM Test/Element Derivs::initialize: Element %1 does not suppport material %2.")
                       .arg(k.element, k.material)
                       .toStdString()
                   : "Parameter 'Element Type' must be one of 'Linear Triangle', 'Linear Wedge', 'Linear Tetra', got '"
                       + std::string(k.element) + "'";
    EXPECT_EQ(thrownText([&] { elementDerivs->initialize(*mesh); }), expected);
    if(!k.accepted) {
      EXPECT_EQ(mesh->attributes.attrList(), before) << "a refused pair touches no attribute";
    }
  }

  // The table's last case left "Linear Prism" behind. A valid type has to be set first, or its
  // refusal would come before the one for the empty name.
  elementDerivs->setParm("Element Type", "Linear Triangle");
  elementDerivs->setParm("Material Type", "StVK TransIso");
  elementDerivs->setParm("Element Attribute", "");
  elementDerivs->setParm("Material Attribute", "TransIso Material");
  EXPECT_EQ(thrownText([&] { elementDerivs->initialize(*mesh); }),
            "Model/FEM Test/Element Derivs::initialize: Invalid element type Linear Triangle or name ");
  elementDerivs->setParm("Element Attribute", "Triangle Elements");
  elementDerivs->setParm("Material Attribute", "");
  EXPECT_EQ(thrownText([&] { elementDerivs->initialize(*mesh); }),
            "Model/FEM Test/Element Derivs::initialize: Invalid material type StVK TransIso or name ");
  EXPECT_EQ(thrownText([&] { elementDerivs->step(); }),
            "Model/FEM Test/Element Derivs::step This process defines derivatives, please run solver process");

  fem::ElasticElementAttr attr;
  EXPECT_FALSE(attr.getAttr(*mesh, "", "Triangle Elements"));
  EXPECT_FALSE(attr.getAttr(*mesh, "Linear Triangle", ""));
  // Type names are matched with their case. "Tetra Elements" is a name the table above did not
  // use, so its absence afterwards shows that the refused call created nothing.
  EXPECT_FALSE(attr.getAttr(*mesh, "Linear tetra", "Tetra Elements"));
  EXPECT_FALSE(mesh->attributes.attrList().contains("Tetra Elements"));
  EXPECT_TRUE(attr.getAttr(*mesh, "Linear Tetra", "Tetra Elements"));
  EXPECT_TRUE(attr.tetraAttr && !attr.triangleAttr && !attr.wedgeAttr);
}

TEST_F(Providers, ElementProviderReportsUnsetElementsAndFailsOnRefusedKernels)
{
  const Cells c = membrane(oneTriangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  const CCIndex unset = CCIndexFactory.getIndex();
  records<fem::ElasticTriangle3>("Triangle Elements")[unset];  // vertices never set
  StderrCapture err;
  useDerivs("Element-Derivs");
  ASSERT_TRUE(solver->initialize(nullptr));
  EXPECT_NE(err.text().find("Model/FEM Test/Element Derivs::initDerivs: Uninitialized element found (cell):" +
                            std::to_string(unset.value) + "\n"),
            std::string::npos);
  // Only the face with set vertices is kept for evaluation; the unset record is reported and left
  // out.
  EXPECT_EQ(elementDerivs->elements, std::vector<CCIndex>{c.faces[0]});

  // Stretched along x: the element computes with the default material, which then is in the map.
  mesh->indexAttr()[c.vertices[1]].pos = Point3d(1.1, 0, 0);
  // getValues has to run again for the moved position to reach the solver. The solver is not
  // initialised again, and the element keeps its rest shape, so the corner at x = 1.1 is pulled
  // back towards -x.
  elementDerivs->getValues(*solver, solver->vertexAttr);
  elementDerivs->calcDerivatives(*solver, solver->vertexAttr);
  EXPECT_LT(dx(c.vertices[1])[0], 0);
  auto& material = records<fem::TransIsoMaterial>("TransIso Material");
  // The count comes before operator[], which would add the missing record itself and hide the
  // failure.
  ASSERT_EQ(material.count(c.faces[0]), 1u);
  EXPECT_EQ(material[c.faces[0]], fem::TransIsoMaterial());

  // A membrane has no analytic tangent, and Biot strain needs an isotropic material: such
  // refusals fail the evaluation instead of dropping the element's share.
  elementDerivs->setParm("Analytic Jacobian", "Yes");
  // Parameters are read at each call, so the change works without initialising again. The count is
  // 1 of 1 because the unset element is not in the list.
  EXPECT_EQ(thrownText([&] { elementDerivs->calcJacobian(*solver, solver->vertexAttr, solver->edgeAttr); }),
            "Model/FEM Test/Element Derivs::calcJacobian: 1 of 1 elements refused by the element kernel");
  elementDerivs->setParm("Analytic Jacobian", "No");
  elementDerivs->setParm("Material Type", "StVK TransIso Biot");
  material[c.faces[0]].youngE2 = 50;
  EXPECT_EQ(thrownText([&] { elementDerivs->calcDerivatives(*solver, solver->vertexAttr); }),
            "Model/FEM Test/Element Derivs::calcDerivatives: 1 of 1 elements refused by the element kernel");

  // The accepted material type is restored first, so that a refusal in the loop can only come from
  // Delta. The message repeats the text as given, even for "x".
  elementDerivs->setParm("Material Type", "StVK TransIso");
  for(const char* bad : {"0", "-1", "x"}) {
    elementDerivs->setParm("Delta", bad);
    EXPECT_EQ(thrownText([&] { elementDerivs->calcJacobian(*solver, solver->vertexAttr, solver->edgeAttr); }),
              std::string("Model/FEM Test/Element Derivs::calcJacobian: Invalid delta ") + bad);
  }
  // Delta still holds "x" here: forces do not depend on it, and this material type accepts the
  // changed youngE2.
  EXPECT_EQ(thrownText([&] { elementDerivs->calcDerivatives(*solver, solver->vertexAttr); }), "");
}

TEST_F(Providers, ForcesAfterADivisionAreThoseOfASolverStartedOnTheDividedMesh)
{
  // A stretched membrane under pressure; mid-run one triangle is halved, the faces it replaced
  // lose their element, material and load, the new faces get their own, and the running solver
  // starts again on the divided mesh. One thread, so that the additions come in one order.
  withThreads(1, [&] {
    // Two by two squares give eight triangles on nine vertices.
    const Cells c = membrane(plane(2, 2, 1.0, 0.0));
    auto& elements = records<fem::ElasticTriangle3>("Triangle Elements");
    auto& materials = records<fem::TransIsoMaterial>("TransIso Material");
    auto& loads = records<fem::Pressure>("Fem Pressure");
    for(CCIndex f : c.faces) {
      materials[f] = fem::TransIsoMaterial(100, 100, 0.3);
      loads[f].value = 0.5;
    }
    // Moved after the elements were made, so their rest shape stays unstretched and each one is 10
    // % longer along x.
    for(CCIndex v : c.vertices)
      mesh->indexAttr()[v].pos[0] *= 1.1;
    // The list is set on each start, because the processes made anew further down do not carry it
    // over.
    auto start = [&] {
      useDerivs("Element-Derivs Pressure-Derivs");
      ASSERT_TRUE(solver->initialize(nullptr));
    };
    auto forces = [&] {
      // Providers add to dx, so it is cleared once before all of them and not between them.
      for(auto& d : solver->vertexAttr)
        d.second.dx = Point3d();
      for(fem::SolverDerivs3* p : solver->derivs) {
        p->getValues(*solver, solver->vertexAttr);
        p->calcDerivatives(*solver, solver->vertexAttr);
      }
      std::map<CCIndex, Point3d> out;
      for(CCIndex v : solver->graph.cellsOfDimension(0))
        out[v] = solver->vertexAttr[v].dx;
      return out;
    };
    start();
    const std::map<CCIndex, Point3d> before = forces();

    CCStructure& cs = mesh->ccStructure("FEM");
    std::set<CCIndex> made;
    // `made` receives new cells of more than one dimension, so the loop over it picks out the
    // faces.
    ASSERT_TRUE(subdivideBisectTriangle(cs, mesh->indexAttr(), {c.faces[1]}, nullptr, &made));
    // Each face is looked up instead of assuming which ones went, as halving a shared edge also
    // replaces the neighbour.
    for(CCIndex f : c.faces)
      if(!cs.hasCell(f)) {
        elements.erase(f);
        materials.erase(f);
        loads.erase(f);
      }
    for(CCIndex f : made)
      if(cs.dimensionOf(f) == 2) {
        fem::ElasticTriangle3& e = elements[f];
        ASSERT_TRUE(e.setVertices(cs, mesh->indexAttr(), f));
        // The new faces take the current, stretched shape as their rest shape and so start without
        // strain, while the untouched faces keep theirs.
        ASSERT_TRUE(e.setRefCfgToCurrent(mesh->indexAttr(), true));
        e.thickness = 1;
        materials[f] = fem::TransIsoMaterial(100, 100, 0.3);
        loads[f].value = 0.5;
      }
    start();
    const std::map<CCIndex, Point3d> running = forces();
    // Halving adds exactly one vertex, the one on the cut edge.
    EXPECT_EQ(running.size(), before.size() + 1);

    freshProcesses();
    // The fixture's process pointers must be fetched again after the processes were replaced.
    // start and forces reach them through the fixture and so use the new solver.
    takeProcesses();
    start();
    // Compared without a tolerance: anything left over in the restarted solver from before the
    // division would show.
    EXPECT_EQ(forces(), running);
  });
}

}
}

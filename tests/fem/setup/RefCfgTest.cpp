// Reference shapes and stored directions: which cells the selection picks, the thickness and
// dimension refusals, direction failures and the selection of elements without a direction.

#include "SetupFixture.h"

#include "VLTProcessFemSetup.h"

#include "AttributeState.h"

#include <functional>
#include <type_traits>

namespace vlt::test {
namespace {

// Doubles as the prefix of the refusal messages. It is a plain character pointer, so one side of
// each concatenation has to be a std::string.
const char* const refCfg = "Model/FEM Test/Set Reference Configuration";

// The unit square cut along the diagonal between vertices 1 and 2, with both triangles wound the
// same way.
Surface square()
{
  return Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}};
}

// Gives the tests the process that sets reference shapes and the triangle records it fills. Both
// are fetched by name on each call, so parameters set through one reference are seen by later
// calls.
class RefCfg : public FemSetup {
protected:
  fem::SetRefCfg& process()
  {
    auto& p = model<fem::SetRefCfg>("Set Reference Configuration");
    // Written again on each call, so a test that wants another thickness has to set it after
    // calling this.
    p.setParm("Thickness", "0.5");
    return p;
  }
  fem::TriangleAttr& triangles() { return records<fem::ElasticTriangle3>("Triangle Elements"); }
};

TEST_F(RefCfg, MembranesTakeTheSelectedFacesOrAllAndTheThickness)
{
  const Cells c = addSurface(*mesh, "FEM", square());
  // Stretches the first triangle so that its sides 0-1, 1-2 and 2-0 measure 2, sqrt(5) and 1. With
  // three different lengths a wrong order of the sides would show.
  mesh->indexAttr()[c.vertices[1]].pos = Point3d(2, 0, 0);
  auto& p = process();
  // Nothing is selected yet, and the run then takes all faces.
  EXPECT_EQ(runModel(p), "SetRefCfg::run: Reference configurations set for 2 faces.\n");
  ASSERT_EQ(triangles().size(), 2u);
  const fem::ElasticTriangle3& e = triangles()[c.faces[0]];
  EXPECT_EQ(e.restLen, Point3d(2, std::sqrt(5.0), 1));
  EXPECT_EQ(e.origLen, e.restLen);  // "Set Pre-Growth" is on
  EXPECT_EQ(e.thickness, 0.5);

  // Needed so that the count below shows what the second run wrote and not what the first one
  // left.
  triangles().clear();
  select({c.faces[1]});
  EXPECT_EQ(runModel(p), "SetRefCfg::run: Reference configurations set for 1 faces.\n");
  EXPECT_EQ(triangles().size(), 1u);
  EXPECT_EQ(triangles().count(c.faces[1]), 1u);
}

// Covers refusals on two paths: the run that reads selection and parameters, and the overload that
// is handed its cells. A mixed selection is refused for membranes and wedges alike. Thickness 0 is
// a number and is refused by the run's own check, while an empty text already fails as a
// parameter.
TEST_F(RefCfg, RefusalsChangeNoElement)
{
  const Cells3 c = prism({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1);
  struct Case {
    const char* name;
    const char* type;
    const char* thickness;
    std::vector<CCIndex> selected;
    std::string message;
  };
  const std::string mismatch = std::string(refCfg) + "::run mismatch between element type and selection, make up your mind";
  const Case cases[] = {
      {"membranes with a face and a volume", "Linear Triangle", "1", {c.faces[0], c.volumes[0]}, mismatch},
      {"wedges with a face and a volume", "Linear Wedge", "1", {c.faces[0], c.volumes[0]}, mismatch},
      {"thickness 0", "Linear Triangle", "0", {}, std::string(refCfg) + "::run Invalid or undefined thickness 0"},
      {"thickness empty", "Linear Triangle", "", {}, "Parameter 'Thickness' must be a number, got ''"},
      {"unknown type", "Linear Quad", "1", {},
       "Parameter 'Element Type' must be one of 'Linear Triangle', 'Linear Wedge', 'Linear Tetra', got 'Linear Quad'"},
  };
  auto& p = process();
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The selection adds up from case to case, so the faces and volumes of the previous case are
    // deselected first.
    select(c.faces, false);
    select(c.volumes, false);
    select(k.selected);
    p.setParm("Element Type", k.type);
    p.setParm("Thickness", k.thickness);
    EXPECT_EQ(thrownText([&] { p.run(); }), k.message);
  }
  EXPECT_EQ(triangles().size(), 0u);
  EXPECT_EQ(records<fem::ElasticWedge6>("Triangle Elements").size(), 0u);

  // Given cells of the wrong dimension.
  p.setParm("Thickness", "1");
  // The valid volume stands before the face, so a check made cell by cell while writing would
  // leave one record behind. The empty map shows that the dimensions are checked for the whole
  // list first.
  EXPECT_EQ(thrownText([&] {
              p.fem::SetRefCfg::run(*mesh, fem(), {c.volumes[0], c.faces[1]}, "Linear Wedge", "Wedges", true);
            }),
            std::string(refCfg) + "::run: Supplied cells are not three-dimensional but elementType is Linear Wedge");
  EXPECT_EQ(records<fem::ElasticWedge6>("Wedges").size(), 0u);
  StderrCapture err;
  // The same call without the face succeeds, which pins the refusal above to the face.
  EXPECT_TRUE(p.fem::SetRefCfg::run(*mesh, fem(), {c.volumes[0]}, "Linear Wedge", "Wedges", true));
  EXPECT_EQ(err.text(), "SetRefCfg::run: Reference configurations set for 1 volumes.\n");
  EXPECT_TRUE(records<fem::ElasticWedge6>("Wedges")[c.volumes[0]].verticesSet());
}

// Elements of type E on the cells, their reference taken as the process would, but without its checks.
using SetElements = std::function<void(Mesh&, const CCStructure&, const std::vector<CCIndex>&)>;
// The vertices are set first because the reference shape is measured from their positions. The
// thickness is set in a branch that is discarded for other element types, which therefore need no
// such member.
template <typename E> SetElements setWithoutChecks()
{
  return [](Mesh& mesh, const CCStructure& cs, const std::vector<CCIndex>& cells) {
    auto& elements = mesh.attributes.attrMap<CCIndex, E>("Elements", true);
    for(CCIndex c : cells) {
      E& e = elements[c];
      EXPECT_TRUE(e.setVertices(cs, mesh.indexAttr(), c));
      EXPECT_TRUE(e.setRefCfgToCurrent(mesh.indexAttr(), true));
      if constexpr(std::is_same_v<E, fem::ElasticTriangle3>)
        e.thickness = 1;
    }
  };
}

// Each shape goes through two paths that must name the same element for the same reason: the
// process that sets the reference, and the solver's start with elements stored behind that
// process's back. A case's type text and the template argument of setWithoutChecks have to agree,
// since the solver looks for elements of the named type.
TEST_F(RefCfg, DegenerateElementsAreNamedWhenTheReferenceIsSetAndWhenTheRunStarts)
{
  struct Case {
    const char* name;
    const char* type;
    std::function<std::vector<CCIndex>()> build;  // the cells of the elements, the degenerate one first
    SetElements setDirectly;
    std::string why;
  };
  // The build functions are stored here and called in the loop, after the mesh is reset, so each
  // shape is built in an otherwise empty mesh.
  const Case cases[] = {
      {"zero-area triangle", "Linear Triangle",
       [&] {
         // (0, 1, 2) on a line, beside the good (0, 2, 3).
         const std::vector<CCIndex> v = fresh(4), f = fresh(2);
         CCStructure& cs = mesh->ccStructure("FEM");
         cs = CCStructure(2);
         // A fatal assertion cannot be used here, since the lambda returns a value and those
         // macros need a function returning void.
         EXPECT_TRUE(ccFromTriangles(cs, v, f, {{0, 1, 2}, {0, 2, 3}}));
         const Point3d pos[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
         for(std::size_t i = 0; i < v.size(); ++i)
           mesh->indexAttr()[v[i]].pos = pos[i];
         mesh->setCCName("FEM");
         return f;
       },
       setWithoutChecks<fem::ElasticTriangle3>(), "degenerate reference shape: the triangle has zero area"},
      {"zero-volume tetrahedron", "Linear Tetra",
       [&] {
         const Cells3 c = twoTetrahedra();
         mesh->indexAttr()[c.vertices[3]].pos = Point3d(0.3, 0.3, 0);  // A's apex onto its base
         return c.volumes;
       },
       setWithoutChecks<fem::ElasticTetra4>(), "degenerate reference shape: the tetrahedron has zero volume"},
      {"zero-thickness wedge layer", "Linear Wedge",
       [&] { return prism({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0).volumes; }, setWithoutChecks<fem::ElasticWedge6>(),
       "degenerate reference shape: the wedge has zero volume (a layer of zero thickness or a flat triangle)"},
  };
  auto& p = process();
  // The process, the solver's element derivatives and setWithoutChecks must all use the same
  // attribute name, or the solver would not find the elements stored directly.
  p.setParm("Element Attribute", "Elements");
  elementDerivs->setParm("Element Attribute", "Elements");
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    mesh->reset();
    const std::vector<CCIndex> cells = k.build();
    // Built inside the loop because the cell's name exists only after the build. The count is 1 of
    // 2 for the triangles and tetrahedra and 1 of 1 for the single wedge.
    const std::string element = QString(" %1 of %2 elements cannot be solved; element %3: ")
                                    .arg(1)
                                    .arg(cells.size())
                                    .arg(QString::fromStdString(to_string(cells.front())))
                                    .toStdString();
    p.setParm("Element Type", k.type);
    // Taken after the build, so that the positions it wrote do not count as changes made by the
    // refused run.
    const AttributeState before = attributeState(mesh->attributes);
    EXPECT_EQ(thrownText([&] { p.run(); }), refCfg + std::string("::run") + element + k.why);
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");

    // Set without the process, the same element stops the run before its first step.
    k.setDirectly(*mesh, fem(), cells);
    elementDerivs->setParm("Element Type", k.type);
    StderrCapture err;
    EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }),
              "Model/FEM Test/Element Derivs::initDerivs" + element + k.why);
    // The refusal must come from the check at the start and not from a solve that was tried and
    // ran away.
    EXPECT_EQ(err.text().find("diverged"), std::string::npos) << err.text();
  }
}

TEST_F(RefCfg, DirectionKindsAndFailures)
{
  const Cells c = addSurface(*mesh, "FEM", square());
  auto& p = model<fem::SetAnisoDir>("Set Anisotropy Direction");
  const std::string name = "Model/FEM Test/Set Anisotropy Direction";
  p.setParm("Kind", "KPer");
  // Triangles have no second growth direction: every element fails (each says so too).
  const std::string lines = runModel(p);
  // Searched for within the output, since each failing element also prints a line of its own.
  EXPECT_NE(lines.find(name + "::run 2 failed anisotropy projection and are assigned isotropic material properties\n" +
                       name + "::run 2 elements updated\n"),
            std::string::npos)
      << lines;
  // The lookups made the elements, with their vertices.
  ASSERT_EQ(triangles().size(), 2u);
  EXPECT_TRUE(triangles()[c.faces[0]].verticesSet());

  // Gives the elements their reference shape before the direction is projected; the lookups above
  // had set just their vertices. With it the "E2" kind succeeds for both and stores a direction of
  // about unit length.
  runModel(process());
  p.setParm("Kind", "E2");
  EXPECT_EQ(runModel(p), name + "::run 2 elements updated\n");
  EXPECT_GT(norm(triangles()[c.faces[0]].e2Dir), 0.99);
}

// Three faces tell the cases apart: face 0 is active without a direction, face 1 is active with
// one, and face 2 has none but is left out of the selection. The run adds failed faces to the
// selection and does not clear it first.
TEST_F(RefCfg, FailedDirectionsAreSelectedAmongTheActiveFaces)
{
  const Cells c = membrane(Surface{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}},
                                   {{0, 1, 2}, {1, 3, 2}, {1, 4, 3}}});
  triangles()[c.faces[1]].e2Dir = Point2d(1, 0);
  select({c.faces[0], c.faces[1]});
  auto& p = model<fem::DisplayFailedAnisotropyPropagation>("Display Failed Anisotropy");
  EXPECT_EQ(runModel(p), "Model/FEM Test/Display Failed Anisotropy::run Problem with propagation of material "
                         "anisotropy direction\n");
  const auto& ia = mesh->indexAttr();
  EXPECT_TRUE(ia[c.faces[0]].selected);
  EXPECT_TRUE(ia[c.faces[1]].selected);   // set before, not cleared
  EXPECT_FALSE(ia[c.faces[2]].selected);  // not active, though without a direction
}

TEST_F(RefCfg, CurrentDirectionsOfAnEmptyMapPrintNothing)
{
  addSurface(*mesh, "FEM", square());
  // The base type is enough here, as the test uses nothing but the run without arguments.
  Process& p = model<Process>("Compute Current Directions");
  // A map that is not there is refused, not read as empty.
  EXPECT_EQ(thrownText([&] { p.run(); }), "Model/FEM Test/Compute Current Directions::run No attribute named: "
                                          "Triangle Elements");
  // The refused run must not create the map it looked for, or a second run would find it empty and
  // pass.
  EXPECT_FALSE(mesh->attributes.attrList().contains("Triangle Elements"));
  // Called for its side effect: it creates the empty map, which turns the refusal above into a
  // silent success.
  records<fem::ElasticTriangle3>("Triangle Elements");
  EXPECT_EQ(runModel(p), "");
}

}
}

// The tissue process base: preparing the tissue complex and its dual graph in a mesh.

#include "TestProcesses.h"
#include "TissueTestUtil.h"

#include <functional>

using namespace tissuetest;

namespace {

// Checks that initializing a tissue process leaves the mesh with a tissue complex and a dual graph
// that name each other, and that a refused initialize changes nothing in the mesh. Each test takes
// the mesh of WithMesh and a process built on the same setup, fills the complexes by hand, runs
// initialize and compares cell counts, attributes and object addresses. The cases within a test
// share that one mesh and process, so each case first resets what it depends on.
class TissueProcess : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    process = std::make_unique<TestTissueProcess>(setup);
  }

  void expectMarked()
  {
    EXPECT_EQ(mesh->ccAttr("Tissue", "Type"), "Tissue");
    EXPECT_EQ(mesh->ccAttr("Tissue", "Dual"), "TissueDual");
    EXPECT_EQ(mesh->ccAttr("TissueDual", "Type"), "TissueDual");
    EXPECT_EQ(mesh->ccAttr("TissueDual", "Dual"), "Tissue");
  }

  std::unique_ptr<TestTissueProcess> process;
};

} // namespace

TEST_F(TissueProcess, PreparesBothComplexesAndMarksThem)
{
  struct Case {
    const char* name;
    std::function<void(vlt::Mesh&)> before;
    unsigned short tissueDim, dualDim;
    unsigned faces, dualVertices, dualEdges;
  };
  const Case cases[] = {
    {"new names: both made empty", [](vlt::Mesh&) {}, 2, 2, 0, 0, 0},
    {"a tissue of the dimension keeps its cells, a stale dual graph is rebuilt",
     [](vlt::Mesh& m) {
       // A 3 by 3 grid has 9 faces and 3 * 2 + 2 * 3 = 12 shared walls, hence 9 dual vertices and
       // 12 dual edges. The lone vertex added below must be gone, or the dual would count 10.
       buildFaces(m.ccStructure("Tissue"), m.indexAttr(), grid(3, 3));
       m.ccStructure("TissueDual").addCell(vlt::CCIndexFactory.getIndex(), vlt::ccf::OrientedSet());
     },
     2, 2, 9, 9, 12},
    {"an empty tissue of another dimension is made anew",
     [](vlt::Mesh& m) { m.ccStructure("Tissue") = vlt::CCStructure(3); }, 2, 2, 0, 0, 0},
    {"a dual complex of dimension 1 is made anew",
     [](vlt::Mesh& m) { m.ccStructure("TissueDual") = vlt::CCStructure(1); }, 2, 2, 0, 0, 0},
    {"a dual complex of dimension 3 is kept and emptied",
     [](vlt::Mesh& m) {
       m.ccStructure("TissueDual") = vlt::CCStructure(3);
       m.ccStructure("TissueDual").addCell(vlt::CCIndexFactory.getIndex(), vlt::ccf::OrientedSet());
     },
     2, 3, 0, 0, 0},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mesh->erase("Tissue");
    mesh->erase("TissueDual");
    c.before(*mesh);
    EXPECT_TRUE(process->initialize(*mesh));
    const vlt::CCStructure& tissue = mesh->ccStructure("Tissue");
    const vlt::CCStructure& dual = mesh->ccStructure("TissueDual");
    EXPECT_EQ(tissue.maxDimension(), c.tissueDim);
    EXPECT_EQ(dual.maxDimension(), c.dualDim);
    EXPECT_EQ(tissue.cellCount(2), c.faces);
    EXPECT_EQ(dual.cellCount(0), c.dualVertices);
    EXPECT_EQ(dual.cellCount(1), c.dualEdges);
    // The total over all dimensions is vertices plus edges, so the dual holds no cell of dimension
    // 2 or 3, even where its own dimension allows them.
    EXPECT_EQ(dual.cellCount(), c.dualVertices + c.dualEdges);
    // Addresses are compared because the process must work on the mesh's own complexes and not on
    // copies.
    EXPECT_EQ(&process->tissue().cellStructure(), &tissue);
    EXPECT_EQ(&process->tissue().dualGraph(), &dual);
    EXPECT_EQ(process->tissueName(), "Tissue");
    EXPECT_EQ(process->dualName(), "TissueDual");
    expectMarked();
  }
  // The geometry is made: walls and dual edges have their measures.
  buildFaces(mesh->ccStructure("Tissue"), mesh->indexAttr(), grid(2, 1, 2.0));
  // Two squares of side 2 share one wall of length 2, so this second initialize must yield a
  // single dual edge of measure 2.0.
  process->initialize(*mesh);
  const DualEdges edges = dualEdges(mesh->ccStructure("TissueDual"), mesh->indexAttr());
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_DOUBLE_EQ(edges.begin()->second, 2.0);
}

TEST_F(TissueProcess, RefusalsLeaveTheMeshAsItWas)
{
  struct Case {
    const char* name;
    const char* dimension;
    const char* dual;
    const char* text;
  };
  const Case cases[] = {
    {"dimension 1", "1", "TissueDual", "CellTissue::initialize Invalid cell dimension 1"},
    {"dimension not a number", "two", "TissueDual", "Parameter 'Dimension' must be a number, got 'two'"},
    {"cells of another dimension", "3", "TissueDual",
     "CellTissueProcess::initialize Cell complex Tissue has dimension 2, not 3: it is kept"},
    {"one complex in both roles", "2", "Tissue",
     "CellTissueProcess::initialize Tissue and Tissue Dual must be different cell complexes: Tissue"},
  };
  buildFaces(mesh->ccStructure("Tissue"), mesh->indexAttr(), grid(3, 3));
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared after the grid is built, so that a set flag at the end of the case can only come
    // from initialize.
    mesh->resetModified();
    process->setParm("Dimension", c.dimension);
    process->setParm("Tissue Dual", c.dual);
    EXPECT_EQ(thrownText([&] { process->initialize(*mesh); }), c.text);
    // Tissue alone: a refused call must not leave a new, empty TissueDual behind.
    EXPECT_EQ(mesh->ccNames(), QStringList{"Tissue"});
    EXPECT_EQ(mesh->ccStructure("Tissue").maxDimension(), 2);
    EXPECT_EQ(mesh->ccStructure("Tissue").cellCount(2), 9u);
    EXPECT_TRUE(mesh->ccAttrs().empty());
    EXPECT_FALSE(mesh->modified());
  }
}

/*
 * Runs CopySwapMeshes on two meshes with different contents and compares a Summary of each, taken
 * before the action, with the state afterwards. The tests cover copies in both directions, a swap,
 * refused actions, a transfer that cannot be written, and the start through initialize with a
 * window. SetUp builds both meshes anew for each test, so a test may overwrite or empty them.
 */
#include "PositionTestUtil.h"

#include "CommandRecorder.h"
#include "WithMesh.h"

#include "MeshProcessMulti.hpp"

#include "core/ProcessData.h"

#include <gtest/gtest.h>

using namespace vlt;
using namespace postest;

namespace {

// Mesh 1 holds "Cells" (labelled faces, a heat map, a signal); mesh 2 holds "Other".
class CopySwapTest : public vlt::test::WithMesh {
protected:
  void SetUp() override
  {
    vlt::test::WithMesh::SetUp();
    ASSERT_NE(setup.getStack("Stack2", Process::CreateStack), nullptr);
    mesh2 = setup.getMesh("Stack2", Process::CurrentStack);
    ASSERT_NE(mesh2, nullptr);
    setup.setCurrentStack("Stack1", "Main");

    const Surface s = addSurface(mesh->ccStructure("Cells"), mesh->indexAttr(),
                                 {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, 5);
    mesh->setCCName("Cells");
    mesh->heatAttr<double>("Area", "Labels")[5] = 2.5;
    mesh->signalAttr<double>("Signal")[s.vertices[2]] = 7;
    addSurface(mesh2->ccStructure("Other"), mesh2->indexAttr(), {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}}, 9);
    mesh2->setCCName("Other");
  }

  // Three values tell the meshes apart: mesh 1 gives "Cells", 2 faces and heat 2.5, mesh 2 gives
  // "Other" and 1 face. The heat is read at label 5, the label of mesh 1's faces.
  struct Summary {
    QStringList complexes;
    std::size_t faces;
    double heat;
    bool operator==(const Summary& o) const { return complexes == o.complexes && faces == o.faces && heat == o.heat; }
  };
  static Summary summary(Mesh& m)
  {
    const QString cc = m.ccName();
    // A mesh without its current complex counts 0 faces, so the structure is not asked for under a
    // name that does not exist.
    return {m.ccNames(), m.exists(cc) ? m.ccStructure(cc).cellsOfDimension(2).size() : 0,
            m.heatAttr<double>("Area", "Labels")[5]};
  }

  Mesh* mesh2 = nullptr;
};

} // namespace

TEST_F(CopySwapTest, CopyAndSwapMoveWhatTheMeshFileHolds)
{
  const Summary one = summary(*mesh), two = summary(*mesh2);
  CopySwapMeshes process(setup);

  ASSERT_TRUE(process.run("1 <-> 2"));
  EXPECT_EQ(summary(*mesh), two);
  EXPECT_EQ(summary(*mesh2), one);
  EXPECT_EQ(mesh2->ccName(), "Cells");

  ASSERT_TRUE(process.run("1 <- 2"));  // back: both now hold mesh 1's content
  EXPECT_EQ(summary(*mesh), one);
  EXPECT_EQ(summary(*mesh2), one);
  // The corner is looked up by its place in the vertex list, since SetUp keeps no index; it is the
  // third vertex, the one given the signal 7.
  const CCIndex corner = mesh->ccStructure("Cells").cellsOfDimension(0)[2];
  EXPECT_EQ(mesh->signalAttr<double>("Signal")[corner], 7);

  mesh->reset();
  ASSERT_TRUE(process.run("1 -> 2"));  // an empty mesh copies as an empty mesh
  EXPECT_TRUE(mesh2->ccNames().isEmpty());
  EXPECT_TRUE(mesh->ccNames().isEmpty());

  // The spaces belong to the action's name: "1->2" is refused with false and an error text, not an
  // exception.
  EXPECT_FALSE(process.run("1->2"));
  EXPECT_EQ(process.errorMessage(), "Error, bad action:1->2");
}

TEST_F(CopySwapTest, AFailedTransferChangesNeitherMesh)
{
  // A cell index past 32 bits cannot be stored in the mesh file, so mesh 1 cannot be written.
  mesh->ccStructure("Cells").addCell(CCIndex(std::uint64_t(1) << 33), ccf::OrientedSet());
  // Taken after the oversized cell is added, so the comparison below sees only what the process
  // does.
  const Summary one = summary(*mesh), two = summary(*mesh2);
  CopySwapMeshes process(setup);
  // The swap matters most here: mesh 2 could be written, yet must not reach mesh 1 once mesh 1 has
  // failed.
  for(const char* action : {"1 -> 2", "1 <-> 2"}) {
    SCOPED_TRACE(action);
    EXPECT_FALSE(process.run(action));
    EXPECT_TRUE(process.errorMessage().startsWith("Error, mesh 1 could not be copied: ")) << process.errorMessage().toStdString();
    EXPECT_EQ(summary(*mesh), one);
    EXPECT_EQ(summary(*mesh2), two);
  }
}

TEST_F(CopySwapTest, RunsFromInitializeOnTheGuiThreadWithAWindow)
{
  vlt::test::CommandRecorder window;
  setup.processData()->mainWindow = &window;
  const Summary one = summary(*mesh), two = summary(*mesh2);
  CopySwapMeshes process(setup);
  process.setParm("Action", "1 <-> 2");
  ASSERT_TRUE(process.initialize(nullptr));
  // The window is a local of this test, so the pointer to it is cleared before it goes out of
  // scope.
  setup.processData()->mainWindow = nullptr;

  EXPECT_EQ(summary(*mesh), two);
  EXPECT_EQ(summary(*mesh2), one);
  ASSERT_EQ(window.count(7), 2);  // both meshes reset by the window, at once
  for(const auto& c : window.commands)
    EXPECT_TRUE(c.onGuiThread);
}

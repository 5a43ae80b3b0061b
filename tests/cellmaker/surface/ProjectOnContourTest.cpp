// Project on Contour: faces of "Contour Surface" above, below and in the plane of a labelled image
// in the other stack take its labels, numbered on from the mesh's counter.

#include "SurfaceTestUtil.h"

#include "CellMakerTestUtil.h"

#include "SurfaceMaker.hpp"

#include "base/MeshBuilder.hpp"

#include "algo/UpdateGeometry.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "data/Store.h"

#include <QGLViewer/manipulatedFrame.h>

using namespace vlt;
using namespace vlt::test;

namespace {

// The surface stack "Stack1" with squares over pixels of a 4 x 4 image of 10 um pixels in
// "Stack2", whose slice holds label 1 + x + 4 y except for pixel (0, 0), which is 0.
struct ProjectWorld : StackMesh {
  Stack segmented{"Stack2"};
  std::vector<CCIndex> faces;

  ProjectWorld()
  {
    setup.processData()->stacks["Stack2"] = &segmented;
    segmented.setSize(Vector<3, unsigned>(4, 4, 1));
    segmented.setStep(P3(10, 10, 1));
    segmented.setOrigin(P3(0, 0, -0.5));
    Store& store = *segmented.currentStore();
    for(int i = 1; i < 16; ++i)
      store.data()[std::size_t(i)] = ushort(i + 1);
    segmented.labelCounter = 20;
    mesh.labelCounter = 10;
  }
  ~ProjectWorld() { setup.processData()->stacks.remove("Stack2"); }

  // One square per (pixel x, pixel y, height).
  void surface(const std::vector<P3>& at)
  {
    MeshBuilder b(mesh.indexAttr(), 2, 1e-10);
    for(const P3& p : at) {
      const P3 c((p.x() + 0.5) * 10, (p.y() + 0.5) * 10, p.z());
      b.addFace({c + P3(-2, -2, 0), c + P3(2, -2, 0), c + P3(2, 2, 0), c + P3(-2, 2, 0)}, 0, 0);
    }
    CCStructure& cs = mesh.ccStructure("Contour Surface");
    b.createMesh(cs);
    updateFaceGeometry(cs, mesh.indexAttr());
    faces = b.faces;
  }
  std::vector<int> labels()
  {
    std::vector<int> l;
    for(CCIndex f : faces)
      l.push_back(mesh.indexAttr()[f].label);
    return l;
  }
};

// Above (1, 1), below (2, 1), in the plane over (1, 2), above the unlabelled pixel, above (3, 3)
// but labelled already, and beside the image.
const std::vector<P3> Faces = {P3(1, 1, 5), P3(2, 1, -5), P3(1, 2, 0), P3(0, 0, 5), P3(3, 3, 5), P3(10, 1, 5)};

} // namespace

TEST(ProjectOnContour, LabelsFollowDirectionAndDoubleProjection)
{
  const struct {
    const char* direction;
    const char* twice;
    std::vector<int> labels;
    int counter;
  } cases[] = {
    {"Upwards", "No", {10 + 6, 0, 0, 0, 99, 0}, 16},
    {"Downwards", "No", {0, 10 + 7 + 20, 0, 0, 99, 0}, 37},
    {"Upwards", "Yes", {10 + 6, 10 + 7 + 20, 10 + 10, 0, 99, 0}, 37},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + " " + c.twice);
    ProjectWorld world;
    world.surface(Faces);
    world.mesh.indexAttr()[world.faces[4]].label = 99;
    ProjectOnContour project(world.setup);
    project.setParm("Upwards or downwards projection", c.direction);
    project.setParm("Double projection", c.twice);
    ASSERT_TRUE(project.run());
    EXPECT_EQ(world.labels(), c.labels);
    EXPECT_EQ(world.mesh.labelCounter, c.counter);
    // A second run finds nothing new to label.
    ASSERT_TRUE(project.run());
    EXPECT_EQ(world.labels(), c.labels);
    EXPECT_EQ(world.mesh.labelCounter, c.counter);
  }
}

TEST(ProjectOnContour, SelectionFramesAndRefusals)
{
  ProjectWorld world;
  world.surface(Faces);
  ProjectOnContour project(world.setup);
  project.setParm("Double projection", "Yes");
  world.mesh.indexAttr()[world.faces[1]].selected = true;
  ASSERT_TRUE(project.run());
  EXPECT_EQ(world.labels(), (std::vector<int>{0, 37, 0, 0, 0, 0}));

  // The image raised by 10: the face at height 5 now lies below it. A direction that is neither
  // is refused before any label changes.
  world.mesh.indexAttr()[world.faces[1]].selected = false;
  world.mesh.indexAttr()[world.faces[1]].label = 0;
  world.segmented.frame().setPosition(0, 0, 10);
  project.setParm("Upwards or downwards projection", "Downwards");
  project.setParm("Double projection", "No");
  ASSERT_TRUE(project.run());
  EXPECT_EQ(world.labels()[0], 37 + 6 + 20);
  project.setParm("Upwards or downwards projection", "sideways");
  world.mesh.indexAttr()[world.faces[0]].label = 0;
  EXPECT_EQ(thrown([&] { project.run(); }),
            "Parameter 'Upwards or downwards projection' must be one of 'Upwards', 'Downwards', got 'sideways'");
  EXPECT_EQ(world.labels()[0], 0);
  project.setParm("Upwards or downwards projection", "Downwards");

  world.mesh.ccStructure("Other");
  world.mesh.setCCName("Other");
  world.mesh.erase("Contour Surface");
  EXPECT_EQ(thrown([&] { project.run(); }),
            "Contour Surface required for projection. \nCheck if the right mesh is selected.");
  world.surface(Faces);
  project.setParm("Segmented Stack", "Stack9");
  EXPECT_EQ(thrown([&] { project.run(); }),
            "Tools/Cell Maker/Surface Maker/Project on Contour::run No other stack or bad stack name: Stack9");
  world.setup.processData()->meshes.clear();
  EXPECT_EQ(thrown([&] { project.run(); }), "Tools/Cell Maker/Surface Maker/Project on Contour::run No mesh selected");
}

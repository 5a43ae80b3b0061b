// The processes that keep the voxels passing a threshold: one above every voxel (the defaults
// 5000 and 10000 on an 8-bit stack) is refused with the stack's value range, before any voxel,
// the stack's geometry or a mesh changes.

#include "StackFixture.h"
#include "ThrownText.h"

#include "data/Mesh.h"

#include <gtest/gtest.h>

using namespace vlt;
using namespace vlt::test;

namespace {

using Threshold = StackFixture;

}

TEST_F(Threshold, AThresholdAboveEveryVoxelNamesTheStacksValues)
{
  // 8-bit values in a 2 x 2 x 2 stack.
  const Voxels eightBit = {0, 40, 80, 120, 160, 200, 240, 255};
  struct Case {
    const char* path;
    Parms parms;
    std::string error;  // empty: the threshold is met and the run goes ahead
  };
  const Case cases[] = {
    {"Mesh/Creation/Marching Cubes Surface", {},
     "Mesh/Creation/Marching Cubes Surface::run No voxel reaches the threshold 5000; the stack's values are 0 to 255"},
    {"Mesh/Creation/Marching Cubes Surface", {{"Threshold", "256"}},
     "Mesh/Creation/Marching Cubes Surface::run No voxel reaches the threshold 256; the stack's values are 0 to 255"},
    {"Stack/Filters/Binarize", {},
     "Stack/Filters/Binarize::run No voxel is above the threshold 5000; the stack's values are 0 to 255"},
    // Binarize keeps the voxels above the threshold: the brightest one meeting it is not enough.
    {"Stack/Filters/Binarize", {{"Threshold", "255"}},
     "Stack/Filters/Binarize::run No voxel is above the threshold 255; the stack's values are 0 to 255"},
    {"Stack/Filters/Binarize", {{"Threshold", "254"}}, ""},
    {"Stack/Filters/Normalize Stack", {},
     "Stack/Filters/Normalize Stack::run No voxel is above the threshold 10000; the stack's values are 0 to 255"},
    {"Stack/Canvas/AutoTrim", {{"Threshold", "255"}},
     "Stack/Canvas/AutoTrim::run No voxel is above the threshold 255; the stack's values are 0 to 255"},
  };
  const Vector<3, unsigned> size(2, 2, 2);
  for(const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.parms.empty() ? std::string() : " " + c.parms.begin()->second.toStdString()));
    Store& main = fill(size, eightBit);
    Mesh* mesh = setup.currentMesh();
    ASSERT_NE(mesh, nullptr);
    mesh->reset();
    Process& p = process(c.path, c.parms);
    bool ran = false;
    EXPECT_EQ(thrownText([&] { ran = p.run(); }), c.error);
    if(c.error.empty()) {
      EXPECT_TRUE(ran) << p.errorMessage().toStdString();
      EXPECT_TRUE(main.wasChanged());
      continue;
    }
    EXPECT_EQ(voxels(main), eightBit);
    EXPECT_FALSE(main.wasChanged());
    EXPECT_EQ(stack->size(), size);
    EXPECT_TRUE(mesh->ccNames().isEmpty());
  }
}

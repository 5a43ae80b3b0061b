// The cell-maker plug-in as the program loads it: opened at run time (this test does not link it),
// its registrations in their orders and its icons in the resource tree.

#include "Registrations.h"
#include "StackMesh.h"

#include "core/Process.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <utility>
#include <vector>

using namespace vlt;
using namespace vlt::test;

namespace {

void* library()
{
  static void* handle = dlopen(VLT_PROCESS_DIR "/vltUCellMaker.so", RTLD_NOW | RTLD_GLOBAL);
  return handle;
}

void expectOrder(const std::vector<std::pair<const char*, const char*>>& order)
{
  StackMesh world;
  expectNamedInOrder(world.setup, order, true);
}

} // namespace

TEST(CellMakerLibrary, RegistersEachUnitInItsOrder)
{
  ASSERT_NE(library(), nullptr) << dlerror();
  expectOrder({
    {"LoadPointCloud", "Tools/Cell Maker/Point Cloud/Load Point Cloud"},
    {"SavePointCloud", "Tools/Cell Maker/Point Cloud/Save Point Cloud"},
    {"DartThrowOnMesh", "Tools/Cell Maker/Point Cloud/Dart Throw On Mesh"},
    {"DartThrowUnderMesh", "Tools/Cell Maker/Point Cloud/Dart Throw Under Mesh"},
    {"RemovePointsOutsideMesh", "Tools/Cell Maker/Point Cloud/Remove Points Outside Mesh"},
    {"LabelPointCloud", "Tools/Cell Maker/Point Cloud/Label Point Cloud"},
    {"PointCloudRadial2D", "Tools/Cell Maker/Point Cloud/Point Cloud Radial 2D"},
    {"PointCloudAddToMesh", "Tools/Cell Maker/Point Cloud/Point Cloud Add"},
    {"StackPointCloud", "Tools/Cell Maker/Point Cloud/Stack Point Cloud"},
  });
  expectOrder({
    {"AddNoiseToPoints", "Tools/Cell Maker/Tools/Add Noise To Mesh"},
    {"ScaleMeshWithFunction", "Tools/Cell Maker/Tools/Scale Mesh with Function"},
    {"ConvexHullCGAL", "Tools/Cell Maker/Tools/Convex Hull From Mesh"},
    {"ProjectOnSphere", "Tools/Cell Maker/Tools/Project on Sphere"},
    {"ProjectOnCylinder", "Tools/Cell Maker/Tools/Project on Cylinder"},
  });
  expectOrder({{"ScaleMeshWithFunctions", "Tools/Cell Maker/Test Scale Mesh With Func"}});
}

TEST(CellMakerLibrary, IconsResolve)
{
  ASSERT_NE(library(), nullptr) << dlerror();
  for(const char* icon : {"LayerFiles", "Cylinder", "Icosahedron", "CHull", "Sphere", "Hex", "LocalMaxima"}) {
    const QString path = QString(":/images/%1.png").arg(icon);
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
  }
}

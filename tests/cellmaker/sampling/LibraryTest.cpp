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

// Loads the plug-in on the first call and hands out the same handle afterwards, so each test can
// run alone or in any order. RTLD_NOW resolves all symbols at once, which turns a missing one into
// a null handle here and not into a crash in a later call. The handle is never closed, so the
// registrations and icons stay available until the program ends.
void* library()
{
  static void* handle = dlopen(VLT_PROCESS_DIR "/vltUCellMaker.so", RTLD_NOW | RTLD_GLOBAL);
  return handle;
}

// Compares one list of registrations with the given order, in a fresh world for each call. The
// library has to be loaded before, since its processes are looked up through the setup.
void expectOrder(const std::vector<std::pair<const char*, const char*>>& order)
{
  StackMesh world;
  expectNamedInOrder(world.setup, order, true);
}

} // namespace

TEST(CellMakerLibrary, RegistersEachUnitInItsOrder)
{
  // A failed load ends the test with the loader's own message; dlerror() is called only when the
  // assertion fails.
  ASSERT_NE(library(), nullptr) << dlerror();
  // Every list is checked by itself: the order inside a list matters, while nothing is claimed
  // about the order between lists. A process added between two others therefore belongs at the
  // same place in its list. "Triangulate Faces" stands among the 2D processes although its menu
  // path does not contain "Mesh 2D", so the path does not tell which list an entry belongs to.
  expectOrder({
    {"MakePolygon", "Tools/Cell Maker/Mesh 2D/Shapes/Polygon"},
    {"MakeMeshRect", "Tools/Cell Maker/Mesh 2D/Cell Grids/Grid of Rectangular Cells"},
    {"MakeMeshHex", "Tools/Cell Maker/Mesh 2D/Cell Grids/Grid of Hexagonal Cells"},
    {"CollapsePoints", "Tools/Cell Maker/Mesh 2D/Tools/Collapse Points"},
    {"PolygonizeTriangles", "Tools/Cell Maker/Mesh 2D/Tools/Polygonize Triangles"},
    {"TriangulateFacesCM", "Tools/Cell Maker/Tools/Triangulate Faces"},
    {"RotateMesh2D", "Tools/Cell Maker/Mesh 2D/Tools/Rotate Mesh"},
    {"MapMeshOnBezier", "Tools/Cell Maker/Mesh 2D/Tools/Map 2D Mesh On Bezier"},
    {"Voronoi2DRectangle", "Tools/Cell Maker/Mesh 2D/Voronoi/Voronoi Rectangle"},
    {"Voronoi2D", "Tools/Cell Maker/Mesh 2D/Voronoi/Voronoi Cells"},
    {"MeshFromLabels2d", "Tools/Cell Maker/Mesh 2D/Labels/Mesh From Labels"},
  });
  // The two columns are separate strings and may differ: PointCloudAddToMesh appears in the menu
  // as "Point Cloud Add". Renaming one does not imply renaming the other.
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
  // MarchingCubes3D is the one entry here outside the "Tools/Cell Maker" tree. "Mesh From Labels"
  // is also the last part of a 2D name, so only the full path tells the two apart.
  expectOrder({
    {"MarchingCubesSphere", "Tools/Cell Maker/Mesh 3D/Marching Cubes/Sphere"},
    {"MarchingCubesMesh", "Tools/Cell Maker/Mesh 3D/Marching Cubes/Mesh"},
    {"MarchingCubes3D", "Mesh/Creation/Marching Cubes 3D"},
    {"SphereFromTetra", "Tools/Cell Maker/Mesh 3D/Shapes/Sphere From Tetra"},
    {"IcoSphere", "Tools/Cell Maker/Mesh 3D/Shapes/Icosphere"},
    {"PlatonicSolid", "Tools/Cell Maker/Mesh 3D/Shapes/Platonic Solid"},
    {"TetrahedraCubes", "Tools/Cell Maker/Mesh 3D/Tetrahedra/Cube of Tetrahedra"},
    {"CellMakerExtrudeFaces", "Tools/Cell Maker/Mesh 3D/From 2D Mesh/Extrude Faces"},
    {"Voronoi3D", "Tools/Cell Maker/Mesh 3D/Voronoi/Create Voronoi Cells"},
    {"VoronoiFromPointCloud3D", "Tools/Cell Maker/Mesh 3D/Voronoi/Voronoi Cells from Point Cloud"},
    {"Separate3DCells", "Tools/Cell Maker/Mesh 3D/Tools/Separate 3D Cells"},
    {"Combine3DCells", "Tools/Cell Maker/Mesh 3D/Tools/Combine 3D Cells"},
    {"CreateSurfaceMesh", "Tools/Cell Maker/Mesh 3D/Tools/Create Surface Mesh"},
    {"ScaleMeshWithFunctions", "Tools/Cell Maker/Test Scale Mesh With Func"},
    {"Reduce3DCellEdges", "Tools/Cell Maker/Mesh 3D/Tools/Reduce 3D Cell Edges"},
    {"Smooth3DCells", "Tools/Cell Maker/Mesh 3D/Tools/Smooth 3D Cells"},
    {"MeshFromLabels3d", "Tools/Cell Maker/Mesh 3D/Labels/Mesh From Labels"},
    {"CellMaker3DVolumesFrom2DLabels", "Tools/Cell Maker/Mesh 3D/From 2D Mesh/3D Volumes From 2D Labels"},
    {"VolumeExtract", "Tools/Cell Maker/Mesh 3D/Labels/Volume Extract"},
  });
  // The three processes that write default files come before the ones that build layers.
  expectOrder({
    {"CellLayersFileRadial", "Tools/Cell Maker/Mesh 3D/Cell Layers/Create Default File/Radial Cell Layers File"},
    {"CellLayersFileBlock", "Tools/Cell Maker/Mesh 3D/Cell Layers/Create Default File/Block Cell Layers File"},
    {"CellMakerSegSizeFuncs",
     "Tools/Cell Maker/Mesh 3D/Cell Layers/Create Default File/Segment Size Function Files"},
    {"CellMakerMakeRadial", "Tools/Cell Maker/Mesh 3D/Cell Layers/Radial Cell Layers"},
    {"CellMakerMakeSpherical", "Tools/Cell Maker/Mesh 3D/Cell Layers/Spherical Cell Layers"},
    {"CellMakerMakeBezier", "Tools/Cell Maker/Mesh 3D/Cell Layers/Bezier Cell Layers"},
    {"CellMakerMakeHejnowicz", "Tools/Cell Maker/Mesh 3D/Cell Layers/Hejnowicz Cell Layers"},
    {"CellMakerMakeBlock", "Tools/Cell Maker/Mesh 3D/Cell Layers/Block Cell Layers"},
  });
  expectOrder({
    {"MakeContourFiles", "Tools/Cell Maker/Surface Maker/Make Contour Files"},
    {"ContourEdit", "Tools/Cell Maker/Surface Maker/Contour Edit"},
    {"ContourEditXY", "Tools/Cell Maker/Surface Maker/XY Contour Edit"},
    {"ContourEditYZ", "Tools/Cell Maker/Surface Maker/YZ Contour Edit"},
    {"DuplicateContour", "Tools/Cell Maker/Surface Maker/Duplicate Contour"},
    {"ProjectOnContour", "Tools/Cell Maker/Surface Maker/Project on Contour"},
    {"SurfaceMaker", "Tools/Cell Maker/Surface Maker/Surface Maker"},
  });
}

TEST(CellMakerLibrary, SurfaceMakerProcessesSortByTheirPrefixes)
{
  // Loaded here too, because a test run with a filter may start with this one.
  ASSERT_NE(library(), nullptr) << dlerror();
  StackMesh world;
  // The numbers are padded with zeros so that they sort correctly as text. "Surface Maker" is
  // expected to have no prefix at all.
  const std::pair<const char*, const char*> prefixes[] = {
    {"Make Contour Files", "001"}, {"Contour Edit", "002"},        {"XY Contour Edit", "003"},
    {"YZ Contour Edit", "004"},    {"Duplicate Contour", "005"},   {"Project on Contour", "006"},
    {"Surface Maker", ""},
  };
  for(const auto& [name, prefix] : prefixes) {
    const Process* p = world.setup.getProcess(QString("Tools/Cell Maker/Surface Maker/") + name);
    // An unknown name gives a null pointer, so the test stops here before the prefix is read
    // through it.
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->prefix(), prefix) << name;
  }
  // Each editor has the four parameters once, with its own defaults.
  const Process* xy = world.setup.getProcess("Tools/Cell Maker/Surface Maker/XY Contour Edit");
  EXPECT_EQ(xy->parmNames(), (QStringList{"Contour file", "Fixed plane", "Tetragonize", "Resolution"}));
  // Names and defaults match by position, so "xycon.con" belongs to "Contour file" and "Z" to
  // "Fixed plane".
  EXPECT_EQ(xy->parmDefaults(), (QStringList{"xycon.con", "Z", "No", "150"}));
  const Process* yz = world.setup.getProcess("Tools/Cell Maker/Surface Maker/YZ Contour Edit");
  // The editors differ in the file and in the axis held fixed, which is the one missing from their
  // name: Z for XY and X for YZ.
  EXPECT_EQ(yz->parmDefaults(), (QStringList{"yzcon.con", "X", "No", "150"}));
}

TEST(CellMakerLibrary, IconsResolve)
{
  // A path starting with ":/" names a Qt resource compiled into a loaded binary. The icons come
  // with the plug-in, so they can be found only after it is open.
  ASSERT_NE(library(), nullptr) << dlerror();
  for(const char* icon : {"LayerFiles", "Cylinder", "Icosahedron", "CHull", "Sphere", "Hex", "LocalMaxima"}) {
    const QString path = QString(":/images/%1.png").arg(icon);
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // A file can exist and still not decode. QImage is null in that case, so the two checks tell a
    // missing icon from a broken one.
    EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
  }
}

// The label counter of a mesh: every process that hands out new labels takes them from it, so that
// next to the largest label each is refused with nothing changed, and after a renumbering its new
// labels lie above every label the mesh holds.

#include "SegmentationTestUtil.h"

#include "AttributeState.h"
#include "ComplexState.h"
#include "ThrownText.h"

#include "CellMakerMesh2D.hpp"
#include "CellLayers.hpp"
#include "CellMakerMesh3D.hpp"
#include "CellMakerMesh3DLayers.hpp"
#include "CellMakerPointCloud.hpp"
#include "MeshProcessLineage.hpp"
#include "MeshProcessSegmentationLabels.hpp"
#include "MeshProcessSegmentationProject.hpp"
#include "MeshProcessSegmentationStructure.hpp"
#include "MeshProcessSignalSeeding.hpp"
#include "MeshProcessStructure.hpp"
#include "SurfaceMaker.hpp"

#include "algo/Labels.h"
#include "cc/CCStructure.h"
#include "core/ProcessData.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <set>

using namespace vlt;
using namespace segtest;

namespace {

constexpr int Largest = std::numeric_limits<int>::max();

// A layers file of a block of 1 x 1 x 2 cells and the segment size functions, for the block maker.
struct LayerFiles {
  QTemporaryDir dir;
  QString layers = dir.filePath("Layers.v"), segY = dir.filePath("segY.func"), segZ = dir.filePath("segZ.func");
  LayerFiles()
  {
    writeCellLayersFileBlock(layers, 5, 5, 5, 2, 2, 2, 1, 1, 2);
    writeCellMakerFuncFile(segY);
    writeCellMakerFuncFile(segZ);
  }
};

bool makeBlockCells(const Process& setup, const char* add)
{
  static const LayerFiles files;
  CellMakerMakeBlock p(setup);
  p.setParm("File Name", files.layers);
  p.setParm("SegY Func", files.segY);
  p.setParm("SegZ Func", files.segZ);
  p.setParm("Add Cells", add);
  return p.run();
}

bool addBlockCells(const Process& setup) { return makeBlockCells(setup, "Yes"); }

// A plane of 6 x 6 squares with a vertex signal "S", its border faces unlabelled and the others
// labelled 2, 3, ...; a row of three labelled cubes "Cubes"; the block layer maker's two cells,
// labelled 7 and 8, "Block Mesh"; and an unlabelled "Contour Surface"
// of four triangles at height 5 over pixels of the segmented image "Stack2", whose 4 x 4 pixels of
// 10 um hold labels 1 to 16 (its counter 20).
class LabelCounter : public sigtest::WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    setup.processData()->stacks["Stack2"] = &segmented;
    segmented.setSize(Vector<3, unsigned>(4, 4, 1));
    segmented.setStep(Vector<3, double>(10, 10, 1));
    segmented.setOrigin(Vector<3, double>(0, 0, -0.5));
    for(std::size_t i = 0; i < 16; ++i)
      segmented.currentStore()->data()[i] = ushort(i + 1);
    segmented.labelCounter = 20;
    build();
  }
  void TearDown() override { setup.processData()->stacks.remove("Stack2"); }
  // The fixture anew, the complexes runs made gone.
  void build()
  {
    for(const QString& cc : mesh->ccNames())
      mesh->erase(cc);
    sigtest::addSurface(*mesh, "Contour Surface", sigtest::plane(2, 1, 10.0, 5.0));
    cells = sigtest::addSurface(*mesh, "Plane", sigtest::plane(6, 6, 1.0, 0.0));
    AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("S");
    for(std::size_t i = 0; i < cells.vertices.size(); ++i)
      signal[cells.vertices[i]] = double((i * 2654435761u + 12345u) % 1000u);
    mesh->setSignal("S");
    const CCStructure& plane = mesh->ccStructure("Plane");
    int label = 2;
    border.clear();
    for(CCIndex f : cells.faces) {
      bool onBorder = false;
      for(CCIndex v : plane.faceVertices(f))
        onBorder = onBorder || plane.onBorder(v);
      border.push_back(onBorder);
      mesh->indexAttr()[f].label = onBorder ? 0 : label++;
    }
    addComplex(*mesh, "Cubes", cubeRow(3));
    setLabels(*mesh, mesh->ccStructure("Cubes").cellsOfDimension(3), {4, 5, 6});
    ASSERT_TRUE(makeBlockCells(setup, "No"));
    setLabels(*mesh, mesh->ccStructure("Block Mesh").cellsOfDimension(3), {7, 8});
    mesh->labelCounter = calcMaxLabel(plane, mesh->indexAttr());
  }

  // Every label a cell of the mesh's complexes holds.
  std::set<int> heldLabels()
  {
    std::set<int> held;
    for(const auto& entry : mesh->ccStructures())
      for(unsigned short d = 0; d <= entry.second->maxDimension(); ++d)
        for(CCIndex c : entry.second->cellsOfDimension(d))
          held.insert(mesh->indexAttr()[c].label);
    return held;
  }

  Stack segmented{"Stack2"};
  sigtest::Cells cells;
  std::vector<bool> border;  // by face
};

// A process that hands out labels, with the complex it runs on.
struct Handout {
  const char* name;
  const char* current;
  std::function<bool(const Process&)> run;
};

template <typename P>
std::function<bool(const Process&)> runWith(std::vector<std::pair<QString, QString>> parms = {})
{
  return [parms](const Process& setup) {
    P p(setup);
    for(const auto& [parm, value] : parms)
      p.setParm(parm, value);
    return p.run();
  };
}

const std::vector<Handout>& handouts()
{
  static const std::vector<Handout> list = {
    {"Label Connected Cells", "Plane", runWith<MeshRelabelConnected>()},
    {"Label 3D Cell Faces", "Cubes", runWith<MeshLabel3DCellFaces>()},
    {"Merge Border Labels", "Plane", runWith<MeshMergeBorderLabels>()},
    {"Auto Seeding", "Plane", runWith<MeshLocalMinima>({{"Radius", "1.5"}, {"Signal", "S"}})},
    {"Platonic Solid", "Plane", runWith<PlatonicSolid>({{"Radius", "3"}})},
    {"Icosphere", "Plane", runWith<IcoSphere>({{"Radius", "3"}, {"Subdivide Passes", "1"}})},
    {"Sphere From Tetra", "Plane", runWith<SphereFromTetra>({{"Radius", "3"}, {"Subdivide Passes", "1"}})},
    {"Marching Cubes Sphere", "Plane",
     runWith<MarchingCubesSphere>({{"Radius", "3"}, {"Cube Size", "1"}, {"Smooth Passes", "0"}})},
    {"Extrude Faces", "Plane", runWith<CellMakerExtrudeFaces>({{"Number of Cells", "1"}, {"Cell Size", "1"}})},
    {"Project on Contour", "Plane", runWith<ProjectOnContour>({{"Segmented Stack", "Stack2"}})},
    {"Block Cell Layers added to the block's cells", "Plane", addBlockCells},
  };
  return list;
}

} // namespace

TEST_F(LabelCounter, NextToTheLargestLabelEveryHandoutIsRefusedWithNothingChanged)
{
  // A face holds the largest label: the counter stands at it, as a reader leaves it.
  mesh->indexAttr()[cells.faces[20]].label = Largest;
  setLabels(*mesh, mesh->ccStructure("Cubes").cellsOfDimension(3), {4, Largest, 6});
  mesh->labelCounter = Largest;
  for(const Handout& h : handouts()) {
    SCOPED_TRACE(h.name);
    mesh->setCCName(h.current);
    // The complexes first: their state reads positions through records it may add.
    std::map<QString, test::ComplexState> complexes;
    for(const QString cc : {"Plane", "Cubes", "Block Mesh", "Contour Surface"})
      complexes.emplace(cc, test::complexState(*mesh, cc));
    const LabelState labels(*mesh);
    const test::AttributeState attributes = test::attributeState(mesh->attributes);
    const QStringList names = mesh->ccNames();

    EXPECT_EQ(test::thrownText([&] { h.run(setup); }), "No free label left: the mesh holds label 2147483647");
    EXPECT_EQ(mesh->labelCounter, Largest);
    EXPECT_TRUE(LabelState(*mesh) == labels);
    EXPECT_EQ(mesh->ccNames(), names);
    for(const auto& [cc, state] : complexes)
      EXPECT_EQ(test::complexState(*mesh, cc), state) << cc.toStdString();
    EXPECT_EQ(test::changedAttributes(attributes, test::attributeState(mesh->attributes)), "");
  }
}

// Relabel Cells from 306 and Relabel Faces from 500 set labels far above the counter, the cell
// makers number their 40 or more cells from 1, Label Point Cloud the plane's 49 vertices on from
// their largest label, Project Labels takes a store's labels 300 to 309, Load Cell Labels a file's
// 400 on, and Set Label and Mirror Faces a label they are given, past the counter of 7 and the
// plane's labels; each handout after them takes labels above every label the mesh then holds.
TEST_F(LabelCounter, AfterARenumberingNewLabelsLieAboveEveryLabelHeld)
{
  QTemporaryDir dir;
  const QString labelFile = dir.filePath("labels.csv");
  const std::vector<Handout> renumberings = {
    {"Project Labels of a store labelled 300 to 309", "Plane",
     [this](const Process& setup) {
       // Voxels of 1 um around the plane, labelled by x.
       stack->setSize(Vector<3, unsigned>(10, 10, 4));
       stack->setStep(Vector<3, double>(1, 1, 1));
       stack->setOrigin(Vector<3, double>(-1, -1, -2));
       auto& voxels = stack->currentStore()->data();
       for(std::size_t i = 0; i < voxels.size(); ++i)
         voxels[i] = ushort(300 + i % 10);
       MeshProjectLabels p(setup);
       p.setParm("Min Dist", "-1");
       p.setParm("Max Dist", "1");
       return p.run();
     }},
    {"Load Cell Labels of a file labelling the faces 400 on", "Plane",
     [this, &labelFile](const Process& setup) {
       QStringList lines("CCIndex, Label");
       for(std::size_t f = 0; f < cells.faces.size(); ++f)
         lines << QString("%1,%2").arg(cells.faces[f].value).arg(400 + f);
       QFile file(labelFile);
       EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
       file.write(lines.join('\n').toUtf8());
       file.close();
       LoadCellLabels p(setup);
       p.setParm("File Name", labelFile);
       return p.run();
     }},
    {"Set Label 700 on the inner faces", "Plane",
     [this](const Process& setup) {
       for(std::size_t f = 0; f < cells.faces.size(); ++f)
         mesh->indexAttr()[cells.faces[f]].selected = !border[f];
       return runWith<MeshSetLabel>({{"Label", "700"}, {"Dimension", "Faces"}})(setup);
     }},
    {"Mirror Faces of a cube's face with label 800", "Cubes",
     [this](const Process& setup) {
       mesh->indexAttr()[mesh->ccStructure("Cubes").cellsOfDimension(2).front()].selected = true;
       return runWith<MirrorFaces>({{"Label", "800"}})(setup);
     }},
    {"Relabel Cells from 306", "Plane", runWith<MeshRelabelCells>({{"Label Start", "306"}})},
    {"Relabel Faces from 500 in steps of 3", "Plane",
     runWith<MeshRelabelFaces>({{"Label Start", "500"}, {"Label Step", "3"}})},
    {"Relabel Volumes from 900", "Cubes", runWith<MeshRelabelVolumes>({{"Label Start", "900"}})},
    {"Grid of Rectangular Cells, 40 cells", "Plane",
     runWith<MakeMeshRect>({{"Rows", "5"}, {"Columns", "8"}, {"Row Segments", "1"}, {"Col Segments", "1"}})},
    {"Grid of Hexagonal Cells, 40 cells", "Plane", runWith<MakeMeshHex>({{"Rows", "5"}, {"Columns", "8"}})},
    {"Voronoi Rectangle, 50 cells", "Plane", runWith<Voronoi2DRectangle>({{"Cells", "50"}, {"Min Distance", "5"}})},
    {"Voronoi Cells of 50 centres on the plane", "Plane",
     [](const Process& setup) {
       DartThrowOnMesh dart(setup);
       dart.setParm("Points", "50");
       dart.setParm("Min Point Distance", "0.3");
       Voronoi2D voronoi(setup);
       voronoi.setParm("Mesh CC Name", "Plane");
       return dart.run() && voronoi.run();
     }},
    {"Cube of Tetrahedra, 40 tetrahedra", "Plane", runWith<TetrahedraCubes>({{"Elements X", "8"}})},
    {"Label Point Cloud, the plane's 49 vertices", "Plane", runWith<LabelPointCloud>({{"Keep Labels", "No"}})},
  };
  for(const Handout& r : renumberings)
    for(const Handout& h : handouts()) {
      SCOPED_TRACE(std::string(r.name) + ", then " + h.name);
      build();
      mesh->labelCounter = 7;
      mesh->setCCName(r.current);
      ASSERT_TRUE(r.run(setup));
      // Border faces unlabelled again, for Merge Border Labels to take a new label.
      for(std::size_t f = 0; f < cells.faces.size(); ++f)
        if(border[f])
          mesh->indexAttr()[cells.faces[f]].label = 0;
      const std::set<int> before = heldLabels();
      EXPECT_GE(mesh->labelCounter, *before.rbegin()) << "the counter stays at or above every label";

      mesh->setCCName(h.current);
      ASSERT_EQ(test::thrownText([&] { EXPECT_TRUE(h.run(setup)); }), "");
      std::set<int> added;
      for(int label : heldLabels())
        if(!before.count(label))
          added.insert(label);
      EXPECT_FALSE(added.empty());
      if(!added.empty()) {
        EXPECT_GT(*added.begin(), *before.rbegin());
        EXPECT_GE(mesh->labelCounter, *added.rbegin());
      }
    }
}

// A handout whose last label is the largest one runs and leaves the counter there: it counts no
// label past it. Each handout first shows how many labels it takes; Label Point Cloud numbers the
// plane's 49 vertices on from their own largest label, here one at the counter.
TEST_F(LabelCounter, AHandoutEndingOnTheLargestLabelRuns)
{
  std::vector<Handout> list = handouts();
  list.push_back({"Label Point Cloud, the plane's 49 vertices", "Plane", [this](const Process& setup) {
                    mesh->indexAttr()[cells.vertices.front()].label = mesh->labelCounter;
                    return runWith<LabelPointCloud>({{"Keep Labels", "No"}})(setup);
                  }});
  for(const Handout& h : list) {
    SCOPED_TRACE(h.name);
    build();
    const int start = *heldLabels().rbegin();
    mesh->labelCounter = start;
    mesh->setCCName(h.current);
    ASSERT_EQ(test::thrownText([&] { EXPECT_TRUE(h.run(setup)); }), "");
    const int taken = std::max(mesh->labelCounter, *heldLabels().rbegin()) - start;
    ASSERT_GT(taken, 0);

    build();
    mesh->labelCounter = Largest - taken;
    mesh->setCCName(h.current);
    ASSERT_EQ(test::thrownText([&] { EXPECT_TRUE(h.run(setup)); }), "");
    EXPECT_EQ(*heldLabels().rbegin(), Largest);
    EXPECT_EQ(mesh->labelCounter, Largest);
  }
}

TEST_F(LabelCounter, RelabelCellsRefusesAStartBelowOne)
{
  for(const char* start : {"0", "-1"}) {
    SCOPED_TRACE(start);
    const LabelState before(*mesh);
    MeshRelabelCells p(setup);
    p.setParm("Label Start", start);
    EXPECT_EQ(test::thrownText([&] { p.run(); }),
              QString("Mesh/Segmentation/Relabel Cells::run Label Start %1 is below 1: labels up to 0 mark "
                      "unlabelled and border faces")
                .arg(start)
                .toStdString());
    EXPECT_TRUE(LabelState(*mesh) == before);
  }
}

// Face labels come from volumes: on a surface there is none to take them from.
TEST_F(LabelCounter, FaceLabelsFromVolumesAreRefusedOnASurface)
{
  const std::function<bool(const Process&)> runs[] = {runWith<MeshLabel3DCellFaces>(),
                                                       runWith<MeshLabelVolumeInterfaces>()};
  const char* const names[] = {"Label 3D Cell Faces", "Label Volume Interfaces"};
  for(int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    mesh->setCCName("Plane");
    const LabelState before(*mesh);
    EXPECT_EQ(test::thrownText([&] { runs[i](setup); }),
              QString("Mesh/Segmentation/%1::run Cell complex Plane has no volumes to label its faces from")
                .arg(names[i])
                .toStdString());
    EXPECT_TRUE(LabelState(*mesh) == before);
  }
}

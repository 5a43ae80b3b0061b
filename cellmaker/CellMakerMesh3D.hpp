#pragma once

// The 3-D cell makers and the tools that work on 3-D complexes.

#include "algo/ImplicitFunction.h"
#include "cc/CCIndex.h"
#include "core/Process.h"
#include "geom/Vector.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <QString>

namespace vlt {

class CCStructure;
class Mesh;
class MeshBuilder;
class Stack;
class Store;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The store's voxel value at a world position, 0 outside its stack (the stack's voxel lookup on
// the store's own stack; a detached store reads 0).
int getStackData(const Store& store, const Vector<3, double>& p);
// Per axis, swaps the components where a's is the greater, so a holds the minima and b the maxima.
void minMaxP(Vector<3, double>& a, Vector<3, double>& b);

// "Mesh/Creation/Marching Cubes 3D": one closed volume per label of a 16-bit store.
class MarchingCubes3D : public Process, public ImplicitFunction {
public:
  MarchingCubes3D(const Process& parent);
  ~MarchingCubes3D() override;

  bool run() override;
  // Marches every label (label <= 0) or the one label (a voxel value) over its voxel box and puts
  // one volume per label with at least max(minVoxels, 1) voxels into cs, named as
  // Store::cellLabels names it. With one label the other volumes of cs
  // stay and that label's old volume is replaced. Everything is built aside: cs changes only when
  // the build succeeds (false: cs as it was), so a cancel also leaves it as it was. Raises the
  // mesh's label counter past the largest label marched.
  bool run(Mesh& mesh, const Store& store, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
           double cubeSize, int minVoxels, int label);
  // Polls for a cancel once in 10001 calls; true where the store holds the label being marched.
  bool eval(Vector<3, double> p) override;

private:
  int _label = 0;
  const Stack* _stack = nullptr;
  const Store* _store = nullptr;
};

// "Tools/Cell Maker/Mesh 3D/Marching Cubes/Sphere": a smoothed sphere about the origin as one
// labelled volume.
class MarchingCubesSphere : public Process, public ImplicitFunction {
public:
  MarchingCubesSphere(const Process& parent);
  ~MarchingCubesSphere() override;

  bool run() override;
  // Replaces cs by the sphere when it builds (false: cs as it was): smoothPasses single passes of
  // smoothing, each followed by a projection onto the sphere, and a last projection.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, float cubeSize, float radius, int smoothPasses,
           int label);
  // Inside or on the sphere.
  bool eval(Vector<3, double> p) override;

private:
  float _radius = 0;
};

// "Tools/Cell Maker/Mesh 3D/Marching Cubes/Mesh": the vertices (and edges) of a labelled complex
// thickened by a radius, one volume per label, neighbouring labels split by nearness.
class MarchingCubesMesh : public Process, public ImplicitFunction {
public:
  MarchingCubesMesh(const Process& parent);
  ~MarchingCubesMesh() override;

  bool run() override;
  // False for an input without vertices; otherwise replaces out by the build's result (false: out
  // as it was). Unlabelled vertices and edges between two labels are thrown before out changes.
  bool run(const CCStructure& in, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, double cubeSize,
           double radius, bool useLines);
  // Polls the progress; true where the nearest element lies within the radius and carries the
  // label being marched.
  bool eval(Vector<3, double> p) override;

private:
  using Segment = std::pair<Vector<3, double>, Vector<3, double>>;

  double _radius = 0;
  int _label = 0;
  bool _verbose = false;
  double _boxMargin = 1.0001;
  std::vector<Vector<3, double>> _points;
  std::vector<int> _pointLabels;
  std::vector<Segment> _segments;
  std::vector<int> _segmentLabels;
  std::vector<Vector<3, double>> _nearPoints;
  std::vector<int> _nearPointLabels;
  std::vector<Segment> _nearSegments;
  std::vector<int> _nearSegmentLabels;
};

// "Tools/Cell Maker/Mesh 3D/Shapes/Sphere From Tetra": a tetrahedron split and pushed onto the
// sphere, optionally smoothed after every split.
class SphereFromTetra : public Process {
public:
  SphereFromTetra(const Process& parent);
  ~SphereFromTetra() override;

  bool run() override;
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double radius, int subdividePasses,
           int smoothPasses, int label);
};

// "Tools/Cell Maker/Mesh 3D/Shapes/Icosphere": an icosahedron split and pushed onto the sphere.
class IcoSphere : public Process {
public:
  IcoSphere(const Process& parent);
  ~IcoSphere() override;

  bool run() override;
  // False when the solid or a split fails; a cancel keeps the passes done.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double radius, int passes, int label);
};

// The five regular solids on the unit sphere, faces counter-clockwise seen from outside.
const std::vector<Vector<3, double>>& tetraPoints();
const std::vector<Vector<3, double>>& cubePoints();
const std::vector<Vector<3, double>>& octoPoints();
const std::vector<Vector<3, double>>& dodecPoints();
const std::vector<Vector<3, double>>& icosPoints();
const std::vector<std::vector<unsigned>>& tetraFaces();
const std::vector<std::vector<unsigned>>& cubeFaces();
const std::vector<std::vector<unsigned>>& octoFaces();
const std::vector<std::vector<unsigned>>& dodecFaces();
const std::vector<std::vector<unsigned>>& icosFaces();

// "Tools/Cell Maker/Mesh 3D/Shapes/Platonic Solid".
class PlatonicSolid : public Process {
public:
  PlatonicSolid(const Process& parent);
  ~PlatonicSolid() override;

  bool run() override;
  // The solid of that many vertices (4, 6, 8, 12 or 20; another count is false with cs untouched)
  // scaled to the radius, one volume with the label.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, unsigned vertexCount, float radius, int label);
};

// Adds the four outward triangles of the tetrahedron p1 p2 p3 p4 (p4 on the side from which p1, p2,
// p3 run counter-clockwise) to the builder's volume of the label.
void generateTetrahedra(MeshBuilder& builder, AttrMap<CCIndex, CCIndexData>& indexAttr, const Vector<3, double>& p1,
                        const Vector<3, double>& p2, const Vector<3, double>& p3, const Vector<3, double>& p4,
                        int label);

// "Tools/Cell Maker/Mesh 3D/Tetrahedra/Cube of Tetrahedra": a grid of cells of five tetrahedra.
class TetrahedraCubes : public Process {
public:
  TetrahedraCubes(const Process& parent);
  ~TetrahedraCubes() override;

  bool run() override;
  // Replaces cs by the grid (empty when a count is below 1); false when it does not build.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double lx, double ly, double lz, int nX, int nY,
           int nZ);
};

// One volume per positive label from the Voronoi face lists: a face between two labelled cells
// bounds both, one next to a centre of label 0 (or none) is boundary; with skipSameLabel the faces
// between centres of one label are left out, so they make one cell. Replaces cs's content; throws
// a QString when the faces build no valid complex.
void generateVoronoiMeshCC(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                           std::map<Vector<3, double>, int> labels,
                           std::map<std::pair<Vector<3, double>, Vector<3, double>>, std::vector<Vector<3, double>>> faces,
                           bool skipSameLabel);

// "Tools/Cell Maker/Mesh 3D/Voronoi/Create Voronoi Cells": random centres in a box, an ellipsoid
// or a cylinder, closed by a cage on its surface.
class Voronoi3D : public Process {
public:
  Voronoi3D(const Process& parent);
  ~Voronoi3D() override;

  bool run() override;
  // Throws, before cs changes, when a cage is asked for and borderDistance is not above 0 or a size
  // is below it.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int xSize, int ySize, int zSize, int points,
           double minDistance, bool regularBorder, double borderDistance, QString type, double randomize);
};

// "Tools/Cell Maker/Mesh 3D/Voronoi/Voronoi Cells from Point Cloud": one cell per label of the
// point cloud, closed by random cage points on the surface.
class VoronoiFromPointCloud3D : public Process {
public:
  VoronoiFromPointCloud3D(const Process& parent);
  ~VoronoiFromPointCloud3D() override;

  bool run() override;
  // Throws, before output changes, when the surface has no faces or the cloud no vertices.
  bool run(CCStructure& surface, CCStructure& pointCloud, CCStructure& output, AttrMap<CCIndex, CCIndexData>& indexAttr,
           int cagePoints, double minDistanceCagePoints, double thresholdMerging, bool keepLabels, bool useWeights);
};

// "Tools/Cell Maker/Test Scale Mesh With Func": up to three functions of the normalised z, one
// per coordinate.
class ScaleMeshWithFunctions : public Process {
public:
  ScaleMeshWithFunctions(const Process& parent);
  ~ScaleMeshWithFunctions() override;

  bool run() override;
  // Multiplies each coordinate that has a function ("XScaleFunc", "YScaleFunc", "ZScaleFunc") by
  // f(t), t the vertex's z normalised over the complex before anything moves; prints the z extent.
  // Failures, a complex without z extent among them, are thrown before anything moves.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

// "Tools/Cell Maker/Mesh 3D/From 2D Mesh/Extrude Faces": each active face of the current 2-D
// complex becomes a column of cells against its vertex normals, in "<input> Extruded".
class CellMakerExtrudeFaces : public Process {
public:
  CellMakerExtrudeFaces(const Process& parent);
  ~CellMakerExtrudeFaces() override;

  bool run() override;
  bool run(Mesh& mesh, const QString& inName, const QString& outName, const QString& labeling, int cellSize,
           double segmentSize, int cellCount, int stagger);
  // Keeps the output's earlier cells and labels the new ones from the mesh's label counter; the
  // labeling maps each new label to its face's label. False when the cells could not be built.
  bool run(Mesh& mesh, CCStructure& input, CCStructure& output, AttrMap<int, int>& labelMap, int cellSize,
           double segmentSize, int cellCount, int stagger);
};

// The cells of one face's column, handed to the builder; label counts on per cell (wide, so that
// it may pass the largest label after the last cell).
bool extrudeFace(MeshBuilder& builder, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                 AttrMap<int, int>& labelMap, CCIndex face, std::int64_t& label, int cellSize, double segmentSize,
                 int cellCount, int stagger);

// "Tools/Cell Maker/Mesh 3D/Tools/Separate 3D Cells": every volume (or only across the selected
// faces) gets its own faces and vertices.
class Separate3DCells : public Process {
public:
  Separate3DCells(const Process& parent);
  ~Separate3DCells() override;

  bool run() override;
  bool run(CCStructure& input, CCStructure& output, AttrMap<CCIndex, CCIndexData>& indexAttr, bool useFaceSelection);
};

// "Tools/Cell Maker/Mesh 3D/Tools/Combine 3D Cells": vertices closer than epsilon merge, and so do
// the faces they then share.
class Combine3DCells : public Process {
public:
  Combine3DCells(const Process& parent);
  ~Combine3DCells() override;

  bool run() override;
  bool run(CCStructure& input, CCStructure& output, AttrMap<CCIndex, CCIndexData>& indexAttr, double epsilon);
};

// "Tools/Cell Maker/Mesh 3D/Tools/Create Surface Mesh".
class CreateSurfaceMesh : public Process {
public:
  CreateSurfaceMesh(const Process& parent);
  ~CreateSurfaceMesh() override;

  bool run() override;
};

// "Tools/Cell Maker/Mesh 3D/Tools/Reduce 3D Cell Edges": removes every other inner vertex of the
// lines where cells meet.
class Reduce3DCellEdges : public Process {
public:
  Reduce3DCellEdges(const Process& parent);
  ~Reduce3DCellEdges() override;

  bool run() override;
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

// "Tools/Cell Maker/Mesh 3D/Tools/Smooth 3D Cells": the lines where cells meet, then the walls.
class Smooth3DCells : public Process {
public:
  Smooth3DCells(const Process& parent);
  ~Smooth3DCells() override;

  bool run() override;
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int edgePasses, int interiorPasses);
};

// "Tools/Cell Maker/Mesh 3D/Labels/Mesh From Labels": one volume per label, walled by voxel faces.
class MeshFromLabels3d : public Process {
public:
  MeshFromLabels3d(const Process& parent);
  ~MeshFromLabels3d() override;

  bool run() override;
  bool run(Stack& stack, Store& store, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

// "Tools/Cell Maker/Mesh 3D/From 2D Mesh/3D Volumes From 2D Labels": one volume per face label.
class CellMaker3DVolumesFrom2DLabels : public Process {
public:
  CellMaker3DVolumesFrom2DLabels(const Process& parent);
  ~CellMaker3DVolumesFrom2DLabels() override;

  bool run() override;
  // False, with output unchanged, when the faces make no complex.
  bool run(const CCStructure& input, CCStructure& output, AttrMap<CCIndex, CCIndexData>& indexAttr,
           AttrMap<int, int>* labelMap);
};

// "Tools/Cell Maker/Mesh 3D/Labels/Volume Extract": triangulated walls between the labels of a
// store, sampled per voxel (step 0) or at a spacing, through six tetrahedra per grid cube.
class VolumeExtract : public Process {
public:
  VolumeExtract(const Process& parent);
  ~VolumeExtract() override;

  bool run() override;
  bool run(const Store& store, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double step);
};

}

#pragma once

// Processes that make meshes: the marching-cubes surface of a stack, the extrusion of a surface
// into a layer of volumes, and the mesh of the cutting surface. Also the voxel lookup that the
// marching-cubes processes (here and in the cell maker) test positions with.

#include "algo/ImplicitFunction.h"
#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"
#include "geom/Vector.h"

#include <QString>

namespace vlt {

class CCStructure;
class CuttingSurface;
class Mesh;
class Stack;
class Store;

// The value of the store's voxel at a world position: the voxel whose centre is the nearest at or
// below the position on every axis, so a position below the first voxel centre on any axis, or a
// voxel or more beyond the last centre, reads 0 (as do a null stack or store and a store that does
// not hold the stack's voxels). A position within a billionth of a voxel below a centre counts as
// at it, so that positions computed onto voxel centres read the voxel they were aimed at. Only
// reads; callable from any thread while the store is not written.
int getStackData(const Stack* stack, const Store* store, const Vector<3, double>& position);

// "Mesh/Creation/Extrude Faces": every face of the current complex becomes a volume between the
// face and a copy of it moved against the vertex normals by "Distance".
class ExtrudeFaces : public Process {
public:
  ExtrudeFaces(const Process& parent);
  ~ExtrudeFaces() override;

  bool run() override;
  // Fills out with the layer (a flip-table complex of dimension 3; its old content is dropped):
  // per input vertex a top copy, a bottom copy moved by distance against its unit normal (a zero
  // normal does not move it) and the edge between them; per edge a top and a bottom copy and one
  // side face; per face a top and a bottom copy and the volume they bound with the side faces.
  // Copies take the whole record of their original, a volume the label of its face. Throws a
  // QString when in and out are one complex, and leaves out untouched when the layer cannot be
  // built.
  bool run(const CCStructure& in, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, double distance);
};

// "Mesh/Creation/Extrude Triangles Parallel": the same layer with one direction for all vertices,
// the normal of the last selected vertex (the centre), and the bottom scaled about the centre.
class ExtrudeTrianglesParallel : public Process {
public:
  ExtrudeTrianglesParallel(const Process& parent);
  ~ExtrudeTrianglesParallel() override;

  // Resolves the mesh, the complexes and the numbers for run().
  bool initialize(QWidget* parent) override;
  bool run() override;

private:
  Mesh* _mesh = nullptr;
  CCStructure* _cs = nullptr;
  QString _ccName;
  QString _outName;
  double _distance = 0;
  double _scaling = 1;
};

// "Mesh/Creation/Marching Cubes Surface": the surface around the voxels of the current store that
// reach a threshold, as the triangle complex "Surface".
class MarchingCubesSurface : public Process, public ImplicitFunction {
public:
  MarchingCubesSurface(const Process& parent);
  ~MarchingCubesSurface() override;

  bool run() override;
  // Marches cubes of cubeSize micrometres over the box of the voxels at or above threshold (at
  // least 1) and makes the surface the complex ccName, each vertex and face with 0.5 in "Signal".
  // Throws a QString, changing nothing, for a cube size that is not a positive number, a store
  // without the stack's voxels, or no voxel at or above the threshold.
  bool run(Mesh& mesh, const Store& store, const QString& ccName, double cubeSize, int threshold);
  // Inside: the voxel at p reaches the threshold. Polls for a cancel every 10001st call.
  bool eval(Vector<3, double> p) override;

private:
  int _threshold = 1;
  const Stack* _stack = nullptr;
  const Store* _store = nullptr;
};

// "Mesh/Creation/Mesh Cutting Surface": the cutting surface, sampled as a grid, as the triangle
// complex "Surface"; the cutting surface is hidden afterwards.
class CuttingSurfMesh : public Process {
public:
  CuttingSurfMesh(const Process& parent);
  ~CuttingSurfMesh() override;

  bool run() override;
  // Two triangles per grid cell, sharing the diagonal from (r, c) to (r + 1, c + 1); every vertex
  // gets 1.0 in "Signal". False (with the error message, nothing changed) when the sampling gives
  // no grid of at least 2 x 2 points.
  bool run(Mesh& mesh, CuttingSurface& surface, const QString& ccName);
};

}

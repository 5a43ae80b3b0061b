#pragma once

// Collision providers: penalty forces that keep a deforming mesh from passing through itself. A
// vertex found inside the mesh where it does not belong is pulled back towards the nearest border
// element, whose vertices take the opposite force in equal shares. Nearby elements are found in a
// uniform grid built when the solver builds its graph at its first step. The forces can be drawn
// as segments into the mesh's complex "Collision Force".

#include "TriangleTree.h"
#include "VLTProcessFem.h"

#include "algo/CellNeighbors.h"

#include <utility>
#include <vector>

namespace vlt::fem {

// Grid keys: c / step + 0.5 truncated toward zero, per coordinate (2.5 -> 3, -0.7 -> 0, -1.6 -> -1).
// A key outside 32 bits throws.
Point2i gridIndex2d(const Point3d& p, double step);
Point3i gridIndex3d(const Point3d& p, double step);

// Distance from p to the line through a and b, the foot of the perpendicular in foot; -1 (foot
// untouched) when a equals b.
double plDist(const Point3d& p, const Point3d& a, const Point3d& b, Point3d& foot);
// k (foot - p) towards the line of a contact edge; zero on the line or for a point edge.
Point3d collideForce2d(const Point3d& p, const Point3d& a, const Point3d& b, double k);
// k (q - p) towards the nearest point q of the triangle; zero on it.
Point3d collideForce3d(const Point3d& p, const Point3d& a, const Point3d& b, const Point3d& c, double k);
// Whether p lies inside the closed surface of triangles (indices into points) farther than eps
// from it: two random rays from p must both cross it an odd number of times.
bool pointInPolyhedron(const Point3d& p, const std::vector<Point3d>& points, const std::vector<Point3i>& triangles,
                       double eps);
// The same answer, drawing the same random numbers, with the triangles' tree over the points.
bool pointInPolyhedron(const Point3d& p, const std::vector<Point3d>& points, const std::vector<Point3i>& triangles,
                       const TriangleTree& tree, double eps);

// One segment from start to end added to cs: two new vertices and one new edge.
void drawLine(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const Point3d& start, const Point3d& end);

// What both collision providers share: parameters, binding, value access, force drawing.
class CollisionDerivs : public PositionDerivs {
public:
  explicit CollisionDerivs(const Process& parent) : PositionDerivs(parent) {}

  bool step() override;
  bool initialize(Mesh& mesh) override;
  using FemSolverDerivs::initialize;
  using SolverDerivs3::calcDerivatives;
  using SolverDerivs3::calcJacobian;

  Mesh* mesh = nullptr;
  CCStructure* cs = nullptr;
  CCStructure* drawCs = nullptr;
  double force = 0;
  double gridStep = 0;
  double drawFactor = 0;
  double delta = 0;
  double epsilon = 0;
  // Set by the solver's initialize: initDerivs then makes only its quick checks and the refusals
  // by memory that need no count, and leaves the count and the grid, which may take seconds, to the
  // set-up of the first step (on the thread the run goes on, which Stop reaches).
  bool checksOnly = false;

protected:
  using ForceRecord = std::pair<Point3d, Point3d>;

  void checkBound(const char* operation) const;
  // Reads "Delta" (refused unless above 0) and "Epsilon".
  void readDifferenceParms();
  bool drawing() const { return drawCs && drawFactor > 0; }
  // The derivative of vertex v in vertexData: through the solver's bound records when vertexData
  // is its own map.
  static Point3d& derivative(const Solver3& solver, VertexAttr& vertexData, CCIndex v);
  // Replaces the drawing by one segment per record, reusing the drawing's old indices.
  void drawForces(const std::vector<ForceRecord>& records);
};

// Collisions in a 2-D complex of triangles: a vertex inside a triangle not its own is pulled
// towards the line of the triangle's nearest border edge.
class Collision2dDerivs : public CollisionDerivs {
public:
  explicit Collision2dDerivs(const Process& parent) : CollisionDerivs(parent) {}
  ~Collision2dDerivs() override = default;

  void initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  void calcDerivatives(const Solver3& solver, VertexAttr& vertexData) override;
  void calcJacobian(const Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;

  bool findCollision(CCIndex v, CCIndex& e1, CCIndex& e2, Point3d& P, Point3d& A, Point3d& B) const;

  AttrMap<Point2i, std::vector<CCIndex>> faceGrid;

private:
  // What findCollision reads of the complex, bound by initDerivs and again by calcDerivatives or
  // calcJacobian when the complex's cells changed; the grid stays as initDerivs made it.
  void bindCells();
  void bindIfChanged();

  CellNeighbors boundVertices, boundFaces;
  std::vector<CCIndexData*> vertexRecords;
  // Per vertex, its faces (ascending); per face, its corners as vertex positions and whether the
  // side from each corner to the next lies on the border.
  std::vector<std::size_t> ownFaceStart, cornerStart;
  std::vector<CCIndex> ownFaces;
  std::vector<CellNeighbors::Position> corners;
  std::vector<char> sideOnBorder;
};

// Collisions in a 3-D complex: a border vertex inside another volume is pulled towards the
// nearest point of a nearby border face.
class Collision3dDerivs : public CollisionDerivs {
public:
  explicit Collision3dDerivs(const Process& parent) : CollisionDerivs(parent) {}
  ~Collision3dDerivs() override = default;

  void initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  void calcDerivatives(const Solver3& solver, VertexAttr& vertexData) override;
  void calcJacobian(const Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;

  virtual bool findCollision(CCIndex v, CCIndex& e1, CCIndex& e2, CCIndex& e3, Point3d& P, Point3d& A1,
                             Point3d& A2, Point3d& A3);

  AttrMap<Point3i, std::vector<std::pair<CCIndex, CCIndex>>> faceGrid;
  std::vector<Point3d> positions;
  AttrMap<CCIndex, int> vertexNumbers;
  AttrMap<CCIndex, std::vector<Point3i>> volumeTriangles;
  // Per border volume, the border faces at its border vertices, sorted: a vertex found inside
  // the volume is pushed to the nearest of them.
  AttrMap<CCIndex, std::vector<CCIndex>> volumeContactFaces;

private:
  // Reads the positions of the vertices and builds each border volume's triangle tree over them.
  void refreshPositions();
  // What findCollision reads of the complex, bound by initDerivs and again by calcDerivatives or
  // calcJacobian when the complex's cells changed; the grid and the triangles stay as initDerivs
  // made them.
  void bindCells();
  void bindIfChanged();

  CellNeighbors boundVertices, boundFaces, boundVolumes;
  std::vector<CCIndexData*> vertexRecords;
  std::vector<const CCIndexData*> faceRecords;  // read only: faces without a record read the default
  std::vector<char> vertexOnBorder;
  // Per vertex, its faces and its volumes (ascending); per face, its corners as vertex positions
  // and, for a border face, -1 when it lies negatively in its volume.
  std::vector<std::size_t> ownFaceStart, ownVolumeStart, cornerStart;
  std::vector<CCIndex> ownFaces, ownVolumes;
  std::vector<CellNeighbors::Position> corners;
  std::vector<signed char> faceSign;
  // Per face, the volumes it is a contact face of (ascending), from volumeContactFaces.
  std::vector<std::size_t> contactStart;
  std::vector<CCIndex> contactVolumes;
  std::vector<TriangleTree> volumeTrees;  // by volume position, over `positions`
};

}

namespace vlt {

// The point of triangle abc nearest to p.
Point3d closestPointTri(const Point3d& p, const Point3d& a, const Point3d& b, const Point3d& c);
// Where the ray from P0 through P1 meets triangle V0 V1 V2: 1 a hit (I written, edges count),
// 0 none, 2 the ray lies in the triangle's plane, -1 a degenerate triangle.
int rayTriangleIntersect(const Point3d& P0, const Point3d& P1, const Point3d& V0, const Point3d& V1,
                         const Point3d& V2, Point3d& I);

}

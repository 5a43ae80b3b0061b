#pragma once

// The 2-D cell makers (grids, polygons, label images, Voronoi cells), their tools, and the layered
// dart thrower they build seeds with.

#include "cc/CCIndex.h"
#include "core/Process.h"
#include "geom/Matrix.h"

#include "base/MeshProcessStructure.hpp"

#include <QString>

#include <unordered_map>
#include <utility>
#include <vector>

namespace vlt {

class CCStructure;
class Stack;
class Store;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Tools/Cell Maker/Mesh 2D/Shapes/Polygon": one unlabelled face, a regular polygon in an ellipse
// or the part of it that spans `section` degrees.
class MakePolygon : public Process {
public:
  MakePolygon(const Process& parent);
  ~MakePolygon() override;
  bool run() override;
  // Replaces cs by the polygon; throws on radii not above 0, fewer than 3 sides or a section
  // outside (0, 360]. Returns the build's result.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double radiusX, double radiusY, int sides,
           double section);
};

// "Tools/Cell Maker/Mesh 2D/Cell Grids/Grid of Rectangular Cells": cells of rowSegments x
// colSegments quadrilaterals, odd columns raised by `stagger` segments, optionally cut to an
// ellipse and stretched along y by a size function.
class MakeMeshRect : public Process {
public:
  MakeMeshRect(const Process& parent);
  ~MakeMeshRect() override;
  bool run() override;
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int rows, int columns, int rowSegments,
           int colSegments, double rowSegLength, double colSegLength, int stagger, const QString& ySizeFunc,
           const QString& shape);
};

// "Tools/Cell Maker/Mesh 2D/Cell Grids/Grid of Hexagonal Cells": one labelled hexagon per cell,
// odd columns half a cell lower, optionally cut to an ellipse.
class MakeMeshHex : public Process {
public:
  MakeMeshHex(const Process& parent);
  ~MakeMeshHex() override;
  bool run() override;
  // Adds the cells to cs; false (with the error message) for sizes not above 0.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int rows, int columns, double rowLength,
           double colLength, const QString& shape);
};

// "Tools/Cell Maker/Mesh 2D/Tools/Collapse Points": the complex rebuilt from its faces with
// vertices closer than the tolerance merged and faces of smaller area left out, into
// "<name> Collapsed".
class CollapsePoints : public Process {
public:
  CollapsePoints(const Process& parent);
  ~CollapsePoints() override;
  bool run() override;
  // Replaces out by the rebuilt complex; a build that fails throws with the builder's reason and
  // leaves out as it was.
  bool run(CCStructure& cs, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, double tolerance);
};

// "Tools/Cell Maker/Mesh 2D/Tools/Polygonize Triangles": one polygon per label of the active
// triangles, into "<name> Polygonized".
class PolygonizeTriangles : public Process {
public:
  PolygonizeTriangles(const Process& parent);
  ~PolygonizeTriangles() override;
  bool run() override;
  bool run(const CCStructure& cs, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, double maxLength,
           const AttrMap<int, int>* labelMap);
  bool finalize(QWidget* parent) override;

private:
  Mesh* mesh = nullptr;
  QString outName;
  QString hiddenName; // never set: finalize hides the groups of the detached record
};

// "Tools/Cell Maker/Tools/Triangulate Faces": the mesh tools' triangulation under this menu.
class TriangulateFacesCM : public TriangulateFaces {
public:
  TriangulateFacesCM(const Process& parent);
  ~TriangulateFacesCM() override;
};

// "Tools/Cell Maker/Mesh 2D/Tools/Rotate Mesh": turns the current complex in the xy plane about the
// origin or the first selected vertex.
class RotateMesh2D : public Process {
public:
  RotateMesh2D(const Process& parent);
  ~RotateMesh2D() override;
  bool run() override;
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double angle);
};

// "Tools/Cell Maker/Mesh 2D/Tools/Map 2D Mesh On Bezier": the vertices' x and y, scaled to the unit
// square, as parameters of the cutting surface, carried into the frame of the current stack.
class MapMeshOnBezier : public Process {
public:
  MapMeshOnBezier(const Process& parent);
  ~MapMeshOnBezier() override;
  bool run() override;
  // stackFrame holds the 16 values of the stack frame's OpenGL matrix (translation in 12 to 14).
  // Throws for a complex whose vertices share one x or one y.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, Matrix<4, 4, double> stackFrame);
};

// "Tools/Cell Maker/Mesh 2D/Voronoi/Voronoi Rectangle": a rectangle, random centres in it and their
// Voronoi cells.
class Voronoi2DRectangle : public Process {
public:
  Voronoi2DRectangle(const Process& parent);
  ~Voronoi2DRectangle() override;
  bool run() override;
  bool run(CCStructure& shape, CCStructure& pointCloud, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr,
           int xSize, int ySize, int cells, double minDist, bool indirectBounding);
};

// "Tools/Cell Maker/Mesh 2D/Voronoi/Voronoi Cells": the Voronoi cells of a point cloud's vertices
// inside the border of an unlabelled mesh, as fans of labelled triangles.
class Voronoi2D : public Process {
public:
  Voronoi2D(const Process& parent);
  ~Voronoi2D() override;
  bool run() override;
  // Returns the build's result; the set-up failures are thrown.
  bool run(CCStructure& border, CCStructure& pointCloud, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr,
           bool indirectBounding);
};

// "Tools/Cell Maker/Mesh 2D/Labels/Mesh From Labels": one face per label of the first slice of a
// store, bounded by the pixel sides between labels.
class MeshFromLabels2d : public Process {
public:
  MeshFromLabels2d(const Process& parent);
  ~MeshFromLabels2d() override;
  bool run() override;
  // Replaces cs; false, with cs as it was and the reason as the error, when the complex refuses a
  // face. Throws UserCancelException on a cancel (cs as it was).
  bool run(Stack& stack, Store& store, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

struct UnsignedPairHash {
  std::size_t operator()(const std::pair<unsigned, unsigned>& p) const noexcept
  {
    return std::hash<unsigned long long>()((static_cast<unsigned long long>(p.first) << 32) | p.second);
  }
};

// The number of the edge between vertex numbers a and b, made (with a new index) when new.
unsigned getEdge(unsigned a, unsigned b, std::vector<CCIndex>& edges,
                 std::vector<std::pair<unsigned, unsigned>>& edgeVertices,
                 std::unordered_map<std::pair<unsigned, unsigned>, unsigned, UnsignedPairHash>& edgeMap);
// True when the open paths p and q share an edge walked in opposite directions.
bool sharedEdgeExists(const std::vector<CCIndex>& p, const std::vector<CCIndex>& q);

// "Tools/Cell Maker/Point Cloud/Dart Throw On Mesh": random points on the current complex and, with
// more layers, at increasing depths under it, as the vertices of "Point Cloud".
class DartThrowOnMesh : public Process {
public:
  DartThrowOnMesh(const Process& parent);
  ~DartThrowOnMesh() override;

  bool run() override;
  // Empties `out` and fills it with up to `points` vertices per layer, layer i at the depth
  // shift + i * thickness against the face normals, no two closer than minDist (across layers) and,
  // when minBorderDist > 0, none within that of the surface's border. `weights` sets nothing:
  // every layer gets the same number of points. `cs` keeps its cells; its faces' geometry is
  // refreshed in the index attribute. Returns true.
  bool run(CCStructure& cs, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, int points, double minDist,
           double shift, int layers, double thickness, double minBorderDist, const QString& weights);
};

}

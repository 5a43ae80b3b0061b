#pragma once

// A contour surface sampled into a 2-D cell complex of a mesh: rings of constant u whose sample
// counts keep the spacing about even in both directions, joined ring to ring by polygons, the two
// ends optionally closed. Every vertex keeps its surface coordinates and every (ring, sample) its
// vertex in attributes saved with the mesh, so the vertices can follow the surface without a
// rebuild. Per-face growth signals over a blend in time can be set up and filled.

#include "ContourSurface.hpp"

#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <QString>

namespace vlt {

class CCStructure;
class Contour;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The top (largest x) and bottom (smallest x) vertex of a face.
struct VertexPair {
  CCIndex first = CCIndex::UNDEF;
  CCIndex second = CCIndex::UNDEF;
  bool operator==(const VertexPair& o) const { return first == o.first && second == o.second; }
};

class ContourSurfaceGeometry {
public:
  using Point = ContourSurface::Point;
  using UV = ContourSurface::UV;
  using Ring = Vector<2, int>;  // (ring, sample)

  // An empty name takes the mesh's current complex; a given one becomes current.
  ContourSurfaceGeometry(Mesh* mesh, const Contour& xy, const Contour& yz, double scale, QString name,
                         double resolution, bool top, bool bottom, int steps);

  const QString& name() const { return _name; }
  ContourSurface& surface() { return _surface; }

  // Distinct samples of ring i: as many intervals as fit around it at the spacing of the rings
  // (one vertex, or at least three).
  int resAt(int i) const;
  Point getPoint(int i, int j) const;
  Point getPoint(int i, int j, int k) const;

  // Rebuilds the complex from the surface (at time step k). False when the complex cannot be
  // built (buildFailure gives why): the complex and its saved attributes stay as they were.
  bool initSurface();
  bool initSurface(int k);
  // Moves every vertex to the surface point of its coordinates (at time step k, filling the
  // growth signals); the complex keeps its cells.
  bool updateSurface();
  bool updateSurface(int k);

  void setAbsGrowth(const QString& signal);
  void setRelativeGrowth(const QString& signal);
  void setLongitudindalGrowth(const QString& signal);
  // The incident vertices of largest and of smallest x.
  VertexPair topVrtxOf(CCIndex cell) const;

  // The saved attributes of a surface complex of that name (made when missing).
  static AttrMap<CCIndex, UV>& surfaceCoordinates(Mesh& mesh, const QString& name);
  static AttrMap<Ring, CCIndex>& bandsMap(Mesh& mesh, const QString& name);
  static AttrMap<CCIndex, VertexPair>& longitudinalVertices(Mesh& mesh, const QString& name);

private:
  bool build(int k);
  bool move(int k);
  // Records the current face areas and empties the signal taken as `growth`.
  void setAreaGrowth(const QString& signal, AttrMap<CCIndex, double>*& growth);
  // The distance along the profile at the coordinates of the face's top vertex.
  double longitudinalDistance(const UV& uv, bool second) const;

  Mesh* _mesh;
  AttrMap<CCIndex, CCIndexData>* _indexAttr = nullptr;
  ContourSurface _surface;
  QString _name;
  CCStructure* _cs = nullptr;
  AttrMap<CCIndex, UV>* _coords = nullptr;
  AttrMap<Ring, CCIndex>* _bands = nullptr;
  AttrMap<CCIndex, double>* _faceArea = nullptr;
  AttrMap<CCIndex, double>* _longDistance = nullptr;
  AttrMap<CCIndex, VertexPair>* _longVertices = nullptr;
  AttrMap<CCIndex, double>* _absGrowth = nullptr;
  AttrMap<CCIndex, double>* _relGrowth = nullptr;
  AttrMap<CCIndex, double>* _longGrowth = nullptr;
  int _n;
  int _steps;
  bool _top;
  bool _bottom;
};

}

#pragma once

// The 3-D Voronoi tessellation of a set of centres through the Delaunay triangulation, and the
// regular cages of extra centres that close the cells of the centres inside them.

#include "geom/Vector.h"

#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vlt {

class CGALVoronoi3D {
public:
  using Point = Vector<3, double>;
  // A Delaunay edge (lo, hi), lo < hi: the Voronoi face between the cells of lo and hi.
  using CentrePair = std::pair<Point, Point>;

  CGALVoronoi3D();
  ~CGALVoronoi3D();
  CGALVoronoi3D(const CGALVoronoi3D&) = delete;
  CGALVoronoi3D& operator=(const CGALVoronoi3D&) = delete;

  // Adds one exact point per centre and keeps a copy of the list.
  void setVoronoiCenters(const std::vector<Point>& centres);
  // Appends, for every finite Delaunay tetrahedron, its circumcentre to the list of each of its four
  // corners and of each of its six edges. Fewer than four centres or a flat set add nothing.
  bool calculateVoronoi();
  void getVoronoiVertices(std::map<Point, std::vector<Point>>& vertices) const;

  // Appends a cage of spacing d on the box min..max: "Cube" the box's surface, "Ellipsoid" the
  // inscribed ellipsoid, anything else the inscribed elliptic cylinder. A spacing not above 0 or an
  // extent below it appends nothing and returns false.
  static bool addRegularBorder(std::vector<Point>& points, double d, const Point& min, const Point& max,
                               const QString& type);

  std::vector<Point> voronoiCenters;
  std::map<Point, std::vector<Point>> voronoiVertices;
  // The circumcentres around each Delaunay edge, in the order the tetrahedra are visited (repeats
  // included). The face of an edge on the hull lacks the corners at infinity.
  std::map<CentrePair, std::vector<Point>> voronoiFaces;

private:
  struct ExactPoints;
  std::unique_ptr<ExactPoints> _exact;
};

// The cages; each returns false, appending nothing, for a spacing not above 0, an extent below the
// spacing or a coordinate that is not finite.
bool addRegularBorderCube(std::vector<Vector<3, double>>& points, double d, const Vector<3, double>& min,
                          const Vector<3, double>& max);
bool addRegularBorderEllipsoid(std::vector<Vector<3, double>>& points, double d, const Vector<3, double>& min,
                               const Vector<3, double>& max);
bool addRegularBorderCylinder(std::vector<Vector<3, double>>& points, double d, const Vector<3, double>& min,
                              const Vector<3, double>& max);

}

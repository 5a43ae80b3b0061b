#pragma once

// The 2-D Voronoi engine: the Voronoi cells of centres in the plane, cut to a closed border
// polygon, handed back as fans of triangles (centre, boundary point, boundary point). The geometry
// library stays inside CGALVoronoi2D.cpp.

#include "geom/Vector.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vlt {

class CGALVoronoi2D {
public:
  using Point = Vector<3, double>;
  // Per side of the box variant: centre -> the points it has on the side, and point -> centres.
  using SideMap = std::map<Point, std::vector<Point>>;

  CGALVoronoi2D();
  ~CGALVoronoi2D();
  CGALVoronoi2D(const CGALVoronoi2D&) = delete;
  CGALVoronoi2D& operator=(const CGALVoronoi2D&) = delete;

  // Appends the centres' x and y to the triangulated points; `centers` becomes a copy of them.
  void setVoronoiCenters(std::vector<Point>& centres);
  // Appends the triangles of the cells inside the closed border (last entry equal to the first).
  // Every point where a Voronoi edge leaves the border is inserted into it. Always true.
  bool calculateVoronoiNew(std::vector<Point>& border);
  // Replaces `out` by a copy of the triangles.
  void getVoronoiVertices(std::vector<std::vector<Point>>& out) const;
  void addTriangle(Point a, Point b, Point c);

  // The box variant: cells cut to [0, width] x [0, height].
  void setBbox(double minX, double minY, double maxX, double maxY);
  void addRegularBorder(std::vector<Point>& points, double spacing) const;
  void findNearestCorner();
  void checkEdge(SideMap& centreMap, SideMap pointMap, Point& a, Point& b);
  bool calculateVoronoi();

  // The Voronoi cells of the points through the Apollonius graph (weights 0): one vertex list per
  // bounded cell, appended to `cells`. Always true.
  bool calculateApolonius(std::vector<Point>& points, std::vector<std::vector<Point>>& cells);
  // The segment Delaunay graph of 20 random segments, its edges written to standard output and
  // their defining sites' points appended to `points`. Always true.
  bool calculateSegment(std::vector<Point>& points);

  std::array<double, 4> bbox{{0, 0, 0, 0}};
  bool bboxSet = false;
  std::vector<Point> centers;
  int width = 0, height = 0;
  std::vector<std::vector<Point>> triangles;
  std::map<Point, Point> cornerCenters;

private:
  struct Sites;
  std::unique_ptr<Sites> sites;
};

// The list's point nearest to p (the earliest of equally near ones); (0, 0, 0) for an empty list.
Vector<3, double> findVorPoint(std::vector<Vector<3, double>> points, Vector<3, double> p);
// Inserts p before entry `pos` of the closed polygon (pos 0 also overwrites the closing entry);
// false, nothing changed, for a position past the end.
bool addNewElement(std::vector<Vector<3, double>>& polygon, std::uint64_t pos, Vector<3, double> p);
// Cuts a Voronoi segment with one end inside the border at its first crossing in border order,
// inserting the crossing into the border. False when neither end is inside.
bool cropSegment(std::pair<Vector<3, double>, Vector<3, double>>& segment, std::vector<Vector<3, double>>& border,
                 Vector<3, double>& crossing, bool& added);
// Cuts a ray (origin, unit direction) whose origin is inside the border: the pair becomes the
// piece from the origin to the crossing, which is inserted into the border. False otherwise.
bool cropSegmentRay(std::pair<Vector<3, double>, Vector<3, double>>& ray, std::vector<Vector<3, double>>& border,
                    Vector<3, double>& crossing);
void run_cgal_test();

}

#include "CGALUtils.hpp"

#include "algo/DataPlanar.h"
#include "base/Units.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/Polyhedron_3.h>
#include <CGAL/convex_hull_3.h>

#include <map>

namespace vlt {

using Kernel = CGAL::Epick;
using Point2 = CGAL::Point_2<Kernel>;
using Point3 = CGAL::Point_3<Kernel>;
using Polyhedron = CGAL::Polyhedron_3<Kernel>;

namespace {

// A coordinate rounded to single precision. GCC 12 drops the rounding when it vectorises two such
// conversions next to each other; the volatile store keeps every one.
double singlePrecision(double v)
{
  volatile float f = float(v);
  return f;
}

// The points that can be corners of the hull. Points strictly inside the octahedron spanned by the
// six extreme points (smallest and largest x, y, z) are not, and most points of a large cloud lie
// there; the hull of the rest is the same. Decided by the kernel's exact orientation, so no corner
// is lost to rounding. When the octahedron is flat or not convex every point is kept.
std::vector<Point3> hullCandidates(const std::vector<Point3>& points)
{
  std::size_t extreme[6] = {0, 0, 0, 0, 0, 0};
  for(std::size_t i = 1; i < points.size(); ++i)
    for(int a = 0; a < 3; ++a) {
      if(points[i][a] < points[extreme[2 * a]][a])
        extreme[2 * a] = i;
      if(points[i][a] > points[extreme[2 * a + 1]][a])
        extreme[2 * a + 1] = i;
    }
  struct Face {
    Point3 a, b, c;
    CGAL::Orientation inner;
  };
  std::vector<Face> faces;
  for(int side = 0; side < 8; ++side) {
    Face f{points[extreme[side & 1]], points[extreme[2 + ((side >> 1) & 1)]], points[extreme[4 + ((side >> 2) & 1)]],
           CGAL::COPLANAR};
    for(std::size_t e : extreme) {
      const CGAL::Orientation o = CGAL::orientation(f.a, f.b, f.c, points[e]);
      if(o == CGAL::COPLANAR)
        continue;
      if(f.inner != CGAL::COPLANAR && o != f.inner)
        return points;
      f.inner = o;
    }
    if(f.inner == CGAL::COPLANAR)
      return points;
    faces.push_back(f);
  }
  std::vector<Point3> kept;
  for(const Point3& p : points) {
    bool inside = true;
    for(const Face& f : faces)
      if(CGAL::orientation(f.a, f.b, f.c, p) != f.inner) {
        inside = false;
        break;
      }
    if(!inside)
      kept.push_back(p);
  }
  return kept;
}

} // namespace

// The bounded-side test of a polygon of 2-D points reduced to one answer: true only strictly
// inside. Used by pointInPolygon; declared here, as only this file may see the library's types.
bool check_inside(Point2 p, Point2* begin, Point2* end, Kernel traits);

bool check_inside(Point2 p, Point2* begin, Point2* end, Kernel traits)
{
  if(end - begin < 2)
    return false;
  return CGAL::bounded_side_2(begin, end, p, traits) == CGAL::ON_BOUNDED_SIDE;
}

bool pointInPolygon(Vector<3, double> p, std::vector<Vector<3, double>>& polygon)
{
  std::vector<Point2> corners;
  corners.reserve(polygon.size());
  for(const Vector<3, double>& q : polygon)
    corners.emplace_back(q.x(), q.y());
  return check_inside(Point2(p.x(), p.y()), corners.data(), corners.data() + corners.size(), Kernel());
}

bool calcConvexHull(std::vector<Vector<3, double>>& points, std::vector<Vector<3, double>>& vertices,
                    std::vector<Vector<3, int>>& triangles)
{
  if(isDataPlanar(points))
    return false;
  std::vector<Point3> input;
  input.reserve(points.size());
  for(const Vector<3, double>& p : points)
    input.emplace_back(p.x(), p.y(), p.z());
  const std::vector<Point3> candidates = hullCandidates(input);
  Polyhedron hull;
  CGAL::convex_hull_3(candidates.begin(), candidates.end(), hull);

  std::map<Point3, int> numbers;
  auto number = [&](const Point3& q) {
    const auto found = numbers.find(q);
    if(found != numbers.end())
      return found->second;
    const int n = int(numbers.size());
    numbers.emplace(q, n);
    vertices.emplace_back(singlePrecision(q.x()), singlePrecision(q.y()), singlePrecision(q.z()));
    return n;
  };
  for(auto f = hull.facets_begin(); f != hull.facets_end(); ++f) {
    const auto h = f->halfedge();
    const int a = number(h->vertex()->point());
    const int b = number(h->next()->vertex()->point());
    const int c = number(h->opposite()->vertex()->point());
    triangles.emplace_back(a, b, c);
  }
  return true;
}

}

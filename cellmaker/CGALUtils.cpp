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
  Polyhedron hull;
  CGAL::convex_hull_3(input.begin(), input.end(), hull);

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

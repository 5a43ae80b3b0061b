/*
 * Finds the Voronoi vertices and faces of centres in space and makes cages of border points around
 * a box. The centres are kept as exact points, their Delaunay tetrahedra are built, and each
 * tetrahedron's circumcentre is filed under its corners and under its pairs of corners. Centres
 * must be set before the calculation, whose results add to the two maps. The cage functions use
 * none of that state: they check the box and the spacing first and then append points to the
 * caller's list.
 */
#include "CGALVoronoi3D.hpp"

#include "CellMakerUtils.hpp"

#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>

#include <cmath>
#include <iostream>

namespace vlt {

using Kernel = CGAL::Epeck;
using ExactPoint = Kernel::Point_3;
// Fast_location keeps the triangulation in a Delaunay hierarchy, so locating each new point walks
// down from a coarse level instead of across the whole triangulation.
using Delaunay = CGAL::Delaunay_triangulation_3<Kernel, CGAL::Default, CGAL::Fast_location>;

struct CGALVoronoi3D::ExactPoints {
  std::vector<ExactPoint> points;
};

namespace {

using P3 = Vector<3, double>;

// Centres began as doubles and come back unchanged, so they serve as map keys; a circumcentre is
// rounded here, after its exact construction.
P3 toDouble(const ExactPoint& p) { return P3(CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z())); }

// Single precision, as the round cages compute their extents.
double single(double v)
{
  // The volatile store forces the rounding to happen: 0.1 comes back as about 0.10000000149.
  volatile float f = float(v);
  return f;
}

// The cages need a whole spacing along every axis of a finite box.
bool cageFits(const char* cage, double d, const P3& min, const P3& max)
{
  // A NaN spacing fails the first comparison, and NaN or infinite bounds fail isfinite.
  bool fits = d > 0 && std::isfinite(d);
  for(int a = 0; a < 3; ++a)
    fits = fits && std::isfinite(min[a]) && std::isfinite(max[a]) && max[a] - min[a] >= d;
  if(!fits)
    std::cerr << cage << " The cage needs a spacing above 0 and at least one spacing along each axis" << std::endl;
  return fits;
}

// m points on each of the two rings of semi-axes rx, ry about (cx, cy) at the heights z1 and z2,
// appended in pairs; the angle grows by 360 / m degrees before each point (repeated addition).
void appendRingPair(std::vector<P3>& points, int m, double cx, double cy, double rx, double ry, double z1, double z2)
{
  double phi = 0;
  for(int j = 0; j < m; ++j) {
    // The angle is measured from the y axis towards x and is stepped before use: m = 4 gives 90,
    // 180, 270 and 360 degrees, the first point being at cx + rx.
    phi += 360.0 / m;
    const double r = M_PI * phi / 180;
    const double x = cx + rx * std::sin(r), y = cy + ry * std::cos(r);
    points.push_back(P3(x, y, z1));
    points.push_back(P3(x, y, z2));
  }
}

}

CGALVoronoi3D::CGALVoronoi3D() : _exact(new ExactPoints) {}

CGALVoronoi3D::~CGALVoronoi3D() = default;

void CGALVoronoi3D::setVoronoiCenters(const std::vector<Point>& centres)
{
  for(const Point& p : centres)
    _exact->points.emplace_back(p.x(), p.y(), p.z());
  voronoiCenters = centres;
}

bool CGALVoronoi3D::calculateVoronoi()
{
  std::cout << "now do CGAL delaunay (with " << _exact->points.size() << " vertices)" << std::endl;
  const Delaunay dt(_exact->points.begin(), _exact->points.end());
  // Fewer than four distinct points, or points in one plane, have no tetrahedra; this counts as
  // success and leaves the maps as they were.
  if(dt.dimension() < 3 || dt.number_of_finite_cells() == 0)
    return true;
  for(auto cell = dt.finite_cells_begin(); cell != dt.finite_cells_end(); ++cell) {
    const ExactPoint& a = cell->vertex(0)->point();
    const ExactPoint& b = cell->vertex(1)->point();
    const ExactPoint& c = cell->vertex(2)->point();
    const ExactPoint& d = cell->vertex(3)->point();
    // The circumcentre is equally far from the four corners and no other centre is nearer, which
    // makes it a vertex of all four cells.
    const Point centre = toDouble(CGAL::circumcenter(a, b, c, d));
    const Point corners[4] = {toDouble(a), toDouble(b), toDouble(c), toDouble(d)};
    for(const Point& q : corners)
      voronoiVertices[q].push_back(centre);
    for(int i = 0; i < 4; ++i)
      for(int j = i + 1; j < 4; ++j) {
        // Putting the smaller point first gives a pair the same key in whichever tetrahedron it
        // turns up. The circumcentres under one key are corners of the face between the two cells,
        // listed in the order the tetrahedra are visited, not around the face.
        const bool ordered = corners[i] < corners[j];
        voronoiFaces[ordered ? CentrePair(corners[i], corners[j]) : CentrePair(corners[j], corners[i])].push_back(centre);
      }
  }
  return true;
}

void CGALVoronoi3D::getVoronoiVertices(std::map<Point, std::vector<Point>>& vertices) const { vertices = voronoiVertices; }

bool CGALVoronoi3D::addRegularBorder(std::vector<Point>& points, double d, const Point& min, const Point& max,
                                     const QString& type)
{
  if(type == "Cube")
    return addRegularBorderCube(points, d, min, max);
  if(type == "Ellipsoid")
    return addRegularBorderEllipsoid(points, d, min, max);
  // Any other type, an empty one included, gives the cylinder.
  return addRegularBorderCylinder(points, d, min, max);
}

bool addRegularBorderCube(std::vector<P3>& points, double d, const P3& min, const P3& max)
{
  if(!cageFits("addRegularBorderCube", d, min, max))
    return false;
  const double sx = max.x() - min.x(), sy = max.y() - min.y(), sz = max.z() - min.z();
  // cageFits ensures at least one step per axis, so the divisions below are defined. Rounding down
  // widens the steps: an extent of 10 with d = 3 gives 3 steps of 3.33.
  const int nx = int(sx / d), ny = int(sy / d), nz = int(sz / d);
  const double dx = sx / nx, dy = sy / ny, dz = sz / nz;
  // Layers strictly between bottom and top get wall points alone; the loop over 0 and nz fills the
  // two end faces as full grids. The upright edges of the box come from both inner loops.
  for(int k = 1; k < nz; ++k) {
    const double z = min.z() + k * dz;
    for(int i = 0; i <= nx; ++i) {
      points.push_back(P3(min.x() + i * dx, min.y(), z));
      points.push_back(P3(min.x() + i * dx, min.y() + sy, z));
    }
    for(int j = 0; j <= ny; ++j) {
      points.push_back(P3(min.x(), min.y() + j * dy, z));
      points.push_back(P3(min.x() + sx, min.y() + j * dy, z));
    }
  }
  for(int k : {0, nz}) {
    const double z = min.z() + k * dz;
    for(int i = 0; i <= nx; ++i)
      for(int j = 0; j <= ny; ++j)
        points.push_back(P3(min.x() + i * dx, min.y() + j * dy, z));
  }
  return true;
}

bool addRegularBorderEllipsoid(std::vector<P3>& points, double d, const P3& min, const P3& max)
{
  if(!cageFits("addRegularBorderEllipsoid", d, min, max))
    return false;
  const double sx = single(max.x() - min.x()), sy = single(max.y() - min.y()), h = single(max.z() - min.z());
  const double a = sx / 2, b = sy / 2;
  const int n = int(h / d);
  const double dz = float(h) / float(n);
  // On a circular ring of radius r this leaves neighbours about 2 pi r / (4 r / d) = 1.57 d apart,
  // slightly more after rounding down.
  const int m = int(4 * std::max(a, b) / d);
  for(int i = 0; i <= n; ++i) {
    // 1 - t is the height above the middle as a share of the half height: t near 1 is the equator,
    // t near 0 a pole. The first and last steps are moved half a step inwards, so that the two
    // equator rings do not coincide and the pole rings do not shrink to a point. For n = 4, t runs
    // 0.875, 0.75, 0.5, 0.25, 0.125.
    double t = 1 - double(i) / n;
    if(i == 0)
      t = 1 - 0.5 / n;
    else if(i == n)
      t = 0.5 / n;
    // Equals a * sqrt(1 - (1 - t)^2), the ellipsoid's half width at that height; t = 0.5 gives
    // 0.866 a at a quarter of h from the middle.
    const double rx = std::sqrt(2 * a * (a * t) - (a * t) * (a * t));
    const double ry = std::sqrt(2 * b * (b * t) - (b * t) * (b * t));
    const double w = (1 - t) * dz * n / 2;
    appendRingPair(points, m, min.x() + a, min.y() + b, rx, ry, min.z() + h / 2 + w, min.z() + h / 2 - w);
  }
  return true;
}

bool addRegularBorderCylinder(std::vector<P3>& points, double d, const P3& min, const P3& max)
{
  if(!cageFits("addRegularBorderCylinder", d, min, max))
    return false;
  const double sx = single(max.x() - min.x()), sy = single(max.y() - min.y()), sz = single(max.z() - min.z());
  const int nx = int(sx / d), ny = int(sy / d), nz = int(sz / d);
  // Rings are placed outwards from mid-height in steps of dz. With nz = 6 the outermost pair, 3
  // steps out, lies on the end faces; with nz = 5 it stops at 2 of 2.5 steps.
  const int half = nz / 2;
  const double dz = float(sz) / float(nz);
  const double a = sx / 2, b = sy / 2, hz = sz / 2;
  const int m = int(4 * std::max(a, b) / d);
  for(int k = -1; m > 0 && k <= half; ++k)
    appendRingPair(points, m, min.x() + a, min.y() + b, a, b, min.z() + hz + k * dz, min.z() + hz - k * dz);
  const double dx = float(sx) / float(nx), dy = float(sy) / float(ny);
  // The end faces are grids over the bounding rectangle, thinned by a test on the position
  // relative to the axis, hence the subtraction of a and b.
  for(int k : {0, nz})
    for(int i = 0; i <= nx; ++i)
      for(int j = 0; j <= ny; ++j)
        if(pointInEllipse(Vector<2, float>(float(i * dx - a), float(j * dy - b)), a, b))
          points.push_back(P3(min.x() + i * dx, min.y() + j * dy, min.z() + k * dz));
  return true;
}

}

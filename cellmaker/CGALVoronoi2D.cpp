/*
 * Turns centres in the plane into triangles that fill their Voronoi cells. A Delaunay
 * triangulation is built from the stored sites, the dual of each finite edge is cut to a border,
 * and a surviving piece yields one triangle for each of the two centres it separates. The polygon
 * variant inserts the cut points into the caller's border as it goes and then closes the cells
 * along the border edges, while the box variant notes which centres touch which side and walks the
 * sides afterwards. Centres must be set before either runs, and the box variant also needs its
 * box; triangles pile up over successive runs. The Apollonius and segment graph calculations stand
 * apart and use neither the stored sites nor the triangles.
 */
#include "CGALVoronoi2D.hpp"

#include "CGALUtils.hpp"
#include "CellMakerUtils.hpp"

#include <CGAL/Apollonius_graph_2.h>
#include <CGAL/Apollonius_graph_adaptation_policies_2.h>
#include <CGAL/Apollonius_graph_adaptation_traits_2.h>
#include <CGAL/Apollonius_graph_traits_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Gmpq.h>
#include <CGAL/Segment_Delaunay_graph_2.h>
#include <CGAL/Segment_Delaunay_graph_filtered_traits_2.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Voronoi_diagram_2.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <set>
#include <tuple>

namespace vlt {

namespace {

using K = CGAL::Epick;
using Delaunay = CGAL::Delaunay_triangulation_2<K>;
using P3 = Vector<3, double>;
using Segment = std::pair<P3, P3>;

P3 toP3(const K::Point_2& p) { return P3(p.x(), p.y(), 0.0); }

// Calls f(p, q, dual) for every finite edge of the triangulation: the sites on its two sides (p
// clockwise, q counter-clockwise of the edge's opposite corner) and the edge's dual, the Voronoi
// edge between their cells.
template <typename F>
void forEachDualEdge(const Delaunay& dt, F&& f)
{
  for(auto e = dt.finite_edges_begin(); e != dt.finite_edges_end(); ++e) {
    const Delaunay::Face_handle face = e->first;
    const int i = e->second;
    f(toP3(face->vertex(Delaunay::cw(i))->point()), toP3(face->vertex(Delaunay::ccw(i))->point()), dt.dual(*e));
  }
}

double norm(const P3& p) { return std::sqrt(p.x() * p.x() + p.y() * p.y() + p.z() * p.z()); }

// The border edge (prev, prev + e) against the segment (p, p + d): the crossing point when both
// parameters lie in [0, 1], solved on the largest component of e x d.
bool crossing(const P3& prev, const P3& e, const P3& p, const P3& d, P3& x)
{
  // Solves prev + t e = p + s d by crossing both sides with d for t and with e for s. With prev
  // (0, 0), e (10, 0), p (4, -2) and d (0, 4), n.z is 40, t = 16 / 40 = 0.4 and s = 20 / 40 = 0.5,
  // so x is (4, 0).
  const P3 w = p - prev;
  const P3 n(e.y() * d.z() - e.z() * d.y(), e.z() * d.x() - e.x() * d.z(), e.x() * d.y() - e.y() * d.x());
  // Rejects parallel directions and zero-length edges before the division. The edge from the last
  // to the first entry of a closed border has zero length and drops out here.
  if(norm(n) < 0.00001)
    return false;
  double t, s;
  // Dividing by the largest component keeps the quotients stable. For flat input n has just a z
  // part, so the last branch is taken.
  if(std::fabs(n.x()) > std::fabs(n.y()) && std::fabs(n.x()) > std::fabs(n.z())) {
    t = (w.y() * d.z() - d.y() * w.z()) / n.x();
    s = (w.y() * e.z() - e.y() * w.z()) / n.x();
  } else if(std::fabs(n.y()) > std::fabs(n.z())) {
    t = (d.x() * w.z() - w.x() * d.z()) / n.y();
    s = (w.z() * e.x() - w.x() * e.z()) / n.y();
  } else {
    t = (d.y() * w.x() - w.y() * d.x()) / n.z();
    s = (e.y() * w.x() - e.x() * w.y()) / n.z();
  }
  if(t < 0 || t > 1 || s < 0 || s > 1)
    return false;
  x = prev + t * e;
  return true;
}

// Where the line o + t d (t in [tMin, tMax]) meets the border edge that ends at entry `entry`,
// `along` being the place on that edge.
struct Hit {
  // Place on the line in units of d; the hits are ordered by it.
  double t;
  std::size_t entry;
  double along;
  P3 point;
};

double cross2(const P3& a, const P3& b) { return a.x() * b.y() - a.y() * b.x(); }

// The pieces of the line o + t d, t in [tMin, tMax], that lie inside the closed border, as pairs
// of their ends, each end a crossing with the border; the crossings that bound a piece are
// inserted into the border (a crossing on a corner is that corner) and entered in `crossings`.
// This cuts what the crop steps above leave whole: lines (collinear centres), and segments and
// rays that start outside the border yet pass through it.
std::vector<Segment> clipThrough(const P3& o, const P3& d, double tMin, double tMax, std::vector<P3>& border,
                                 std::set<P3>& crossings)
{
  std::vector<Segment> pieces;
  // A closed triangle already takes four entries, as its first corner is repeated at the end.
  if(border.size() < 4)
    return pieces;
  std::vector<Hit> hits;
  for(std::size_t j = 1; j < border.size(); ++j) {
    const P3& a = border[j - 1];
    const P3 e = border[j] - a;
    const double den = cross2(d, e);
    // An edge parallel to the line gives no single crossing. If it lies on the line, its
    // neighbours supply the hits at its ends.
    if(den == 0.0)
      continue;
    const P3 w = a - o;
    // From o + t d = a + s e: crossing with e removes s, crossing with d removes t, and both share
    // the divisor d x e.
    const double t = cross2(w, e) / den;
    const double s = cross2(w, d) / den;
    if(s < 0 || s > 1 || t < tMin || t > tMax)
      continue;
    // At the ends of an edge the corner itself is taken instead of a computed value, so the exact
    // comparisons of points, here and later in the crossings set, recognise it.
    const P3 x = s == 0 ? a : s == 1 ? border[j] : a + s * e;
    hits.push_back({t, j, s, P3(x.x(), x.y(), 0.0)});
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.t < b.t; });
  // A line through a corner meets both edges there.
  hits.erase(std::unique(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.point == b.point; }),
             hits.end());
  // Holds pointers into `hits`, which must not grow or be reordered from here on.
  std::vector<const Hit*> used;
  for(std::size_t k = 0; k + 1 < hits.size(); ++k) {
    const Hit& a = hits[k];
    const Hit& b = hits[k + 1];
    if(!(b.t > a.t))
      continue;
    // Between neighbouring hits the line does not cross the border, so the midpoint decides for
    // the whole stretch. In a U shape with hits at t = 0, 2, 8 and 10, the midpoint at 5 falls in
    // the gap, and the pieces 0 to 2 and 8 to 10 remain.
    if(!pointInPolygon((a.point + b.point) * 0.5, border))
      continue;
    pieces.emplace_back(a.point, b.point);
    // Two pieces in a row share the hit between them, which must not be inserted twice.
    if(used.empty() || used.back() != &a)
      used.push_back(&a);
    used.push_back(&b);
  }
  // Insert from the end of the border backwards so that earlier positions stay valid.
  std::vector<const Hit*> inserts(used);
  // On one edge the farther crossing goes first. For an edge ending at entry 3 with crossings at
  // 0.2 and 0.7, 0.7 is inserted at 3, then 0.2 at 3 pushes it to 4, and the border keeps its
  // order.
  std::sort(inserts.begin(), inserts.end(), [](const Hit* a, const Hit* b) {
    return std::tie(a->entry, a->along) > std::tie(b->entry, b->along);
  });
  for(const Hit* h : inserts) {
    // Corners are entered here too, although they are already in the border, because the closing
    // pass must know that they lie between two cells.
    crossings.insert(h->point);
    if(h->along > 0 && h->along < 1)
      addNewElement(border, h->entry, h->point);
  }
  return pieces;
}

} // namespace

// The points the triangulation is built from (all that setVoronoiCenters was ever given).
struct CGALVoronoi2D::Sites {
  std::vector<K::Point_2> points;
};

CGALVoronoi2D::CGALVoronoi2D() : sites(std::make_unique<Sites>()) {}

CGALVoronoi2D::~CGALVoronoi2D() = default;

void CGALVoronoi2D::setVoronoiCenters(std::vector<Point>& centres)
{
  for(const Point& c : centres)
    sites->points.emplace_back(c.x(), c.y());
  centers = centres;
}

void CGALVoronoi2D::getVoronoiVertices(std::vector<std::vector<Point>>& out) const { out = triangles; }

void CGALVoronoi2D::addTriangle(Point a, Point b, Point c) { triangles.push_back({a, b, c}); }

// Works in two passes: the dual edges are cut first, which completes `border` and `crossings`, and
// the border edges are then joined to their centres. The border grows during the first pass, so
// later edges are cut against the border with the earlier crossings in it.
bool CGALVoronoi2D::calculateVoronoiNew(std::vector<Point>& border)
{
  std::cout << "new method" << std::endl;
  const Delaunay dt(sites->points.begin(), sites->points.end());
  std::cout << "now edges" << std::endl;

  // Looked up by exact coordinates, so it must hold the same values that were inserted into the
  // border.
  std::set<Point> crossings;
  const double inf = std::numeric_limits<double>::infinity();
  // p and q lie on opposite sides of the piece, so swapping its ends for q gives both triangles
  // the same turning sense.
  auto addPieces = [&](const Point& p, const Point& q, const std::vector<Segment>& pieces) {
    for(const Segment& s : pieces) {
      addTriangle(q, s.second, s.first);
      addTriangle(p, s.first, s.second);
    }
  };
  forEachDualEdge(dt, [&](const Point& p, const Point& q, const CGAL::Object& dual) {
    Segment piece;
    bool ok = false;
    if(const K::Segment_2* s = CGAL::object_cast<K::Segment_2>(&dual)) {
      piece = Segment(toP3(s->source()), toP3(s->target()));
      Point x;
      bool added = false;
      // On false the piece is untouched, so clipThrough below still receives the whole segment,
      // with t from 0 to 1 spanning it.
      ok = cropSegment(piece, border, x, added);
      if(added)
        crossings.insert(x);
      if(!ok)
        addPieces(p, q, clipThrough(piece.first, piece.second - piece.first, 0.0, 1.0, border, crossings));
    } else if(const K::Ray_2* r = CGAL::object_cast<K::Ray_2>(&dual)) {
      const Point o = toP3(r->source());
      const Point d = toP3(r->point(1)) - o;
      // The pair holds origin and unit direction until cropSegmentRay succeeds; then its second
      // member is the end point. On failure it is still the direction, as the clipThrough call
      // needs.
      piece = Segment(o, d / norm(d));
      Point x;
      ok = cropSegmentRay(piece, border, x);
      if(ok)
        crossings.insert(x);
      else if(!pointInPolygon(o, border))
        addPieces(p, q, clipThrough(o, piece.second, 0.0, inf, border, crossings));
    } else if(const K::Line_2* l = CGAL::object_cast<K::Line_2>(&dual)) {
      // A dual is a full line when the centres are collinear. With just two centres it is their
      // perpendicular bisector, unbounded both ways.
      const K::Vector_2 v = l->to_vector();
      addPieces(p, q, clipThrough(toP3(l->point(0)), Point(v.x(), v.y(), 0.0), -inf, inf, border, crossings));
    }
    // Pieces from clipThrough have been added already and leave `ok` false, so they are not added
    // again here.
    if(ok && !std::isnan(piece.first.x()) && !std::isnan(piece.second.x())) {
      addTriangle(q, piece.second, piece.first);
      addTriangle(p, piece.first, piece.second);
    }
  });

  // Must follow the first pass: with the crossings inserted, a border edge that used to span two
  // cells is split where the cells meet, and one centre can serve each part.
  for(std::size_t j = 1; border.size() >= 2 && j < border.size(); ++j) {
    const Point a = border[j - 1];
    const Point b = border[j];
    const Point dir = (b - a) / norm(b - a);
    std::cout << " bla " << dir.x() << " " << dir.y() << " " << dir.z() << "/" << a.x() << " " << a.y() << " "
              << a.z() << "/" << b.x() << " " << b.y() << " " << b.z() << std::endl;
    const bool aCross = crossings.count(a) > 0;
    const bool bCross = crossings.count(b) > 0;
    // A crossing is equally far from two centres, so rounding would pick between them. The test
    // point is therefore the end that is no crossing, or the middle of the edge when both ends
    // are.
    const Point m = bCross ? (aCross ? (a + b) * 0.5 : a) : (aCross ? b : a);
    addTriangle(findVorPoint(centers, m), b, a);
  }
  return true;
}

Vector<3, double> findVorPoint(std::vector<Vector<3, double>> points, Vector<3, double> p)
{
  // Acts as the upper limit of the search: a distance of 1e20 or more, or NaN, does not replace
  // the starting result.
  double best = 1e20;
  Vector<3, double> result(0, 0, 0);
  for(const Vector<3, double>& q : points) {
    const double d = norm(q - p);
    if(d < best) {
      best = d;
      result = q;
    }
  }
  return result;
}

bool addNewElement(std::vector<Vector<3, double>>& polygon, std::uint64_t pos, Vector<3, double> p)
{
  if(pos > polygon.size())
    return false;
  // A position equal to the size appends. For position 0 the closing entry must follow the new
  // first one: X put into A B C A gives X A B C X.
  polygon.insert(polygon.begin() + std::ptrdiff_t(pos), p);
  if(pos == 0)
    polygon.back() = p;
  return true;
}

bool cropSegment(std::pair<Vector<3, double>, Vector<3, double>>& segment, std::vector<Vector<3, double>>& border,
                 Vector<3, double>& crossingPoint, bool& added)
{
  added = false;
  const bool in1 = pointInPolygon(segment.first, border);
  const bool in2 = pointInPolygon(segment.second, border);
  if((!in1 && !in2) || border.size() < 3)
    return false;
  if(in1 && in2)
    return true;
  const P3 d = segment.second - segment.first;
  const std::size_t n = border.size();
  // Entry 0 is paired with the last entry, which closes a border whose first corner is not
  // repeated; on a closed one that edge has no length and is passed over.
  for(std::size_t i = 0; i < n; ++i) {
    const P3& prev = border[i == 0 ? n - 1 : i - 1];
    P3 x;
    if(!crossing(prev, border[i] - prev, segment.first, d, x))
      continue;
    (in1 ? segment.second : segment.first) = x;
    crossingPoint = x;
    added = true;
    // Position i puts x between prev and border[i]. The insertion can move the storage that `prev`
    // refers to, so the loop must end here.
    addNewElement(border, i, x);
    return true;
  }
  return true;
}

bool cropSegmentRay(std::pair<Vector<3, double>, Vector<3, double>>& ray, std::vector<Vector<3, double>>& border,
                    Vector<3, double>& crossingPoint)
{
  const P3 o = ray.first;
  if(!pointInPolygon(o, border) || border.size() < 3)
    return false;
  const std::size_t n = border.size();
  for(std::size_t i = 0; i < n; ++i) {
    const P3& prev = border[i == 0 ? n - 1 : i - 1];
    // Makes the ray a segment long enough to reach this edge: no point of an edge is farther from
    // o than its farther end. With ends 3 and 4 away the length is 8.
    const double length = norm(prev - o) + norm(border[i] - o) + 1;
    const P3 d = (o + length * ray.second) - o;
    P3 x;
    if(!crossing(prev, border[i] - prev, o, d, x))
      continue;
    ray.second = x;
    crossingPoint = x;
    addNewElement(border, i, x);
    return true;
  }
  return false;
}

void run_cgal_test() {}

namespace {

// The ray or segment cut to the box: true with the piece when the crossing is a segment.
template <typename Linear> bool cropToBox(const Linear& linear, const K::Iso_rectangle_2& box, K::Segment_2& out)
{
  const auto x = CGAL::intersection(linear, box);
  if(!x)
    return false;
  // The intersection may also be a single point, as when the line touches a corner of the box;
  // that counts as no piece.
  const K::Segment_2* s = boost::get<K::Segment_2>(&*x);
  if(s)
    out = *s;
  return s != nullptr;
}

} // namespace

bool crop_and_extract_segment(const K::Ray_2& ray, K::Iso_rectangle_2 box, K::Segment_2& out)
{
  return cropToBox(ray, box, out);
}

bool crop_and_extract_segment(const K::Segment_2& segment, K::Iso_rectangle_2 box, K::Segment_2& out)
{
  return cropToBox(segment, box, out);
}

// calculateVoronoi cuts to `bbox` but recognises the sides by 0, `width` and `height`, which are
// cut to whole numbers. The box must therefore start at (0, 0) and have whole-number maxima.
void CGALVoronoi2D::setBbox(double minX, double minY, double maxX, double maxY)
{
  bbox = {{minX, minY, maxX, maxY}};
  bboxSet = true;
  width = int(maxX);
  height = int(maxY);
}

void CGALVoronoi2D::addRegularBorder(std::vector<Point>& points, double spacing) const
{
  // Rounding down stretches the step so that it divides the side evenly: width 100 and spacing 30
  // give 3 steps of 33.33. The points start 0.1 off a corner, at 0.1, 33.43 and 66.77 on the lower
  // side, and opposite sides run in opposite directions.
  const int nx = int(width / spacing);
  const int ny = int(height / spacing);
  const double sx = double(float(width) / float(nx));
  const double sy = double(float(height) / float(ny));
  for(int i = 0; i < nx; ++i) {
    points.emplace_back(i * sx + 0.1, 0.0, 0.0);
    points.emplace_back(width - i * sx - 0.1, double(height), 0.0);
  }
  for(int j = 0; j < ny; ++j) {
    points.emplace_back(0.0, height - j * sy - 0.1, 0.0);
    points.emplace_back(double(width), j * sy + 0.1, 0.0);
  }
}

void CGALVoronoi2D::findNearestCorner()
{
  // checkEdge finds these entries by exact corner coordinates, so this must run after the centres
  // and the box are set and before any side is walked.
  for(const Point& corner : {Point(0, 0, 0), Point(width, 0, 0), Point(0, height, 0), Point(width, height, 0)})
    cornerCenters[corner] = findVorPoint(centers, corner);
}

// Walks a side from corner a to corner b, alternating between the maps: the current centre gives
// its other point on the side, and that point gives the centre beyond it. With cells C1, C2, C3
// meeting at 40 and 75 on a side of 100, it adds triangles over 0 to 40, 40 to 75 and 75 to 100.
void CGALVoronoi2D::checkEdge(SideMap& centreMap, SideMap pointMap, Point& a, Point& b)
{
  const Point cA = cornerCenters[a];
  const Point cB = cornerCenters[b];
  // One cell owns both corners, so a single triangle covers the whole side.
  if(cA == cB) {
    addTriangle(cA, a, b);
    return;
  }
  Point current = a;
  Point c = cA;
  // Each step moves to a new point of the side; a walk longer than the side's points is a loop.
  for(std::size_t steps = 0; steps <= pointMap.size(); ++steps) {
    if(c == cB) {
      addTriangle(c, current, b);
      return;
    }
    const auto points = centreMap.find(c);
    if(points == centreMap.end() || points->second.empty())
      return;
    const std::vector<Point>& list = points->second;
    // The centre's sole point is the one just come from, so the walk cannot go on.
    if(list[0] == current && list.size() < 2)
      return;
    const Point p = list[0] == current ? list[1] : list[0];
    addTriangle(current, p, c);
    const auto centres = pointMap.find(p);
    if(centres == pointMap.end() || centres->second.empty())
      return;
    const std::vector<Point>& cs = centres->second;
    if(cs[0] == c && cs.size() < 2)
      return;
    c = cs[0] == c ? cs[1] : cs[0];
    current = p;
  }
}

bool CGALVoronoi2D::calculateVoronoi()
{
  const Delaunay dt(sites->points.begin(), sites->points.end());
  const K::Iso_rectangle_2 box(bbox[0], bbox[1], bbox[2], bbox[3]);
  enum { Left, Right, Bottom, Top };
  std::array<SideMap, 4> centreMaps, pointMaps;
  forEachDualEdge(dt, [&](const Point& p, const Point& q, const CGAL::Object& dual) {
    K::Segment_2 piece;
    bool ok = false;
    if(const K::Segment_2* s = CGAL::object_cast<K::Segment_2>(&dual))
      ok = crop_and_extract_segment(*s, box, piece);
    else if(const K::Ray_2* r = CGAL::object_cast<K::Ray_2>(&dual))
      ok = crop_and_extract_segment(*r, box, piece);
    if(!ok)
      return;
    const Point s = toP3(piece.source()), t = toP3(piece.target());
    if(std::isnan(s.x()) || std::isnan(t.x()))
      return;
    addTriangle(q, t, s);
    addTriangle(p, s, t);
    for(const Point& x : {s, t}) {
      // A point in a corner of the box belongs to two sides. The tolerance absorbs the rounding of
      // the computed intersection.
      std::vector<int> sides;
      if(x.x() <= 0.0001)
        sides.push_back(Left);
      else if(std::fabs(x.x() - width) < 0.0001)
        sides.push_back(Right);
      if(x.y() <= 0.0001)
        sides.push_back(Bottom);
      else if(std::fabs(x.y() - height) < 0.0001)
        sides.push_back(Top);
      for(int side : sides) {
        // Both directions are recorded, as checkEdge steps from centre to point and from point to
        // centre.
        centreMaps[side][q].push_back(x);
        centreMaps[side][p].push_back(x);
        pointMaps[side][x].push_back(q);
        pointMaps[side][x].push_back(p);
      }
    }
  });
  findNearestCorner();
  Point c00(0, 0, 0), cW0(width, 0, 0), c0H(0, height, 0), cWH(width, height, 0);
  checkEdge(centreMaps[Left], pointMaps[Left], c00, c0H);
  checkEdge(centreMaps[Bottom], pointMaps[Bottom], c00, cW0);
  checkEdge(centreMaps[Right], pointMaps[Right], cW0, cWH);
  checkEdge(centreMaps[Top], pointMaps[Top], c0H, cWH);
  return true;
}

bool CGALVoronoi2D::calculateApolonius(std::vector<Point>& points, std::vector<std::vector<Point>>& cells)
{
  using Traits = CGAL::Apollonius_graph_traits_2<K, CGAL::Integral_domain_without_division_tag>;
  using Graph = CGAL::Apollonius_graph_2<Traits>;
  using Adaptation = CGAL::Apollonius_graph_adaptation_traits_2<Graph>;
  using Policy = CGAL::Apollonius_graph_caching_degeneracy_removal_policy_2<Graph>;
  using Diagram = CGAL::Voronoi_diagram_2<Graph, Adaptation, Policy>;
  Diagram vd;
  // With weight 0 at each site the Apollonius diagram is the ordinary Voronoi diagram.
  for(const Point& p : points)
    vd.insert(Traits::Site_2(K::Point_2(p.x(), p.y()), 0.0));
  for(auto f = vd.faces_begin(); f != vd.faces_end(); ++f) {
    // An unbounded face has no closed ring of vertices to list.
    if(f->is_unbounded())
      continue;
    std::vector<Point> cell;
    const auto start = f->ccb();
    auto h = start;
    // The circulator has no end value; it comes back to its start, so the comparison follows the
    // step.
    do {
      const auto v = h->source()->point();
      cell.emplace_back(double(float(CGAL::to_double(v.x()))), double(float(CGAL::to_double(v.y()))), 0.0);
    } while(++h != start);
    cells.push_back(cell);
  }
  return true;
}

bool CGALVoronoi2D::calculateSegment(std::vector<Point>& points)
{
  using CK = CGAL::Simple_cartesian<double>;
  using EK = CGAL::Simple_cartesian<CGAL::Gmpq>;
  using Traits = CGAL::Segment_Delaunay_graph_filtered_traits_2<CK, CGAL::Field_with_sqrt_tag, EK, CGAL::Field_tag>;
  using Graph = CGAL::Segment_Delaunay_graph_2<Traits>;
  std::vector<std::pair<Point, Point>> pairs;
  generateRandPointPairs(20, 100, 100, 0, 10, 20, pairs);
  Graph sdg;
  for(const auto& s : pairs)
    sdg.insert(CK::Point_2(s.first.x(), s.first.y()), CK::Point_2(s.second.x(), s.second.y()));
  int count = 0;
  for(auto e = sdg.finite_edges_begin(); e != sdg.finite_edges_end(); ++e) {
    std::cout << "--- Edge " << ++count << " ---" << std::endl;
    const auto f = e->first;
    const int i = e->second;
    // A and B are the sites at the ends of the graph edge, C and D the ones opposite it in the two
    // adjoining faces.
    const Graph::Vertex_handle v[4] = {f->vertex(sdg.ccw(i)), f->vertex(sdg.cw(i)), f->vertex(i),
                                       sdg.tds().mirror_vertex(f, i)};
    for(int k = 0; k < 4; ++k) {
      std::cout << "ABCD"[k];
      // The infinite vertex carries no site, so it must be skipped before site() is read.
      if(sdg.is_infinite(v[k])) {
        std::cout << ": inf" << std::endl;
        continue;
      }
      const Traits::Site_2 site = v[k]->site();
      if(site.is_point()) {
        const CK::Point_2 p = site.point();
        std::cout << ": p " << p << std::endl;
        points.emplace_back(p.x(), p.y(), 0.0);
      } else {
        const CK::Segment_2 s = site.segment();
        std::cout << ": s " << s << std::endl;
        // A segment site contributes just its source point. A site is appended again for each edge
        // that names it, so `points` can hold repeats.
        points.emplace_back(s.source().x(), s.source().y(), 0.0);
      }
    }
  }
  return true;
}

}

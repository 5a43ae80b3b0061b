/*
 * Divides cells of a cell complex: a 2-D cell by a straight wall between two points of its
 * boundary, a volume by a plane. For a 2-D cell, findCellDiv2d chooses the wall without touching
 * the complex, and divideCell2d then turns the wall's ends into vertices and splits the cell
 * between them. splitVolume likewise classifies the faces first and then splits edges, faces and
 * the volume, in that order, because each split needs its membrane's boundary to exist already.
 * New vertices get their position in the shared attribute map before the Subdivide hook hears of
 * them.
 */
#include "CCDivideCell.hpp"

#include "algo/UpdateGeometry.h"
#include "base/Random.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "cc/CellTupleG.h"
#include "cc/FlipTowerG.h"
#include "cc/Subdivide.h"
#include "cc/UIntTIndexManager.h"
#include "data/AttrMap.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <set>

namespace vlt {

namespace {

using P3 = Vector<3, double>;
using IndexAttr = AttrMap<CCIndex, CCIndexData>;
using Split = ccf::SplitStructG<CCIndex>;

double parmValue(const Cell2dDivideParms& parms, const char* name) { return parms.parmDouble(name); }

std::vector<P3> positions(const IndexAttr& ia, const std::vector<CCIndex>& vertices)
{
  std::vector<P3> p;
  p.reserve(vertices.size());
  for(CCIndex v : vertices)
    p.push_back(ia[v].pos);
  return p;
}

// Moves the centroid by a uniform offset of width w within the plane of normal n.
void centroidNoise(P3& c, const P3& n, double w)
{
  // Written as a negation so that a NaN width also leaves c alone; no random number is drawn then.
  if(!(w > 0))
    return;
  P3 r;
  for(int k = 2; k >= 0; --k)
    r[std::size_t(k)] = ran(w) - w / 2;
  // Subtracting (r * n) * n removes the part along n, which must have unit length. With n = (0, 0,
  // 1), r = (0.1, -0.2, 0.3) moves c by (0.1, -0.2, 0).
  c += r - (r * n) * n;
}

// A 2-D cell's corners, their positions, its centroid data and the centroid moved by the noise.
struct CellShape {
  std::vector<CCIndex> vertices;
  // p[i] belongs to vertices[i], and edge i runs from p[i] to p[(i + 1) % n]; the searches below
  // rely on this shared index.
  std::vector<P3> p;
  CentroidData cd;
  P3 c;
};

// Each call draws fresh noise, so two calls for one cell give different c when centerNoise is
// positive, while cd.centroid stays the exact one.
CellShape cellShape(const CCStructure& cs, const IndexAttr& ia, CCIndex cell, double centerNoise)
{
  CellShape s;
  s.vertices = cs.faceVertices(cell);
  s.p = positions(ia, s.vertices);
  s.cd = polygonCentroidData(s.p);
  s.c = s.cd.centroid;
  centroidNoise(s.c, s.cd.normal, centerNoise);
  return s;
}

// Distance of c from the line through a and b.
double lineDistance(const P3& c, const P3& a, const P3& b)
{
  const P3 d = b - a;
  const double len = d.norm();
  if(len == 0)
    return (c - a).norm();
  // The cross product's length is base times height, so dividing by the base leaves the height: c
  // = (0, 3, 0) against the line from the origin to (4, 0, 0) gives 12 / 4 = 3.
  return ((c - a) ^ d).norm() / len;
}

// Places a new vertex at pos on the edge between v0 and v1 (fraction s from v0), calling the hook
// with the edge's ends in the order of its bounds. Returns the new vertex, or UNDEF when the
// complex refuses the split.
CCIndex splitEdge(CCStructure& cs, IndexAttr& ia, CCIndex edge, const P3& pos, double sFromFirst, Subdivide* hook)
{
  // Read before the split, which replaces the edge by two children; the hook still needs the old
  // ends.
  const auto ends = cs.edgeBounds(edge);
  Split es(edge);
  ccf::UIntTIndexManager::fillSplitStruct(es);
  if(!cs.splitCell(es, ccf::OrientedSet()))
    return CCIndex::UNDEF;
  ia[es.membrane].pos = pos;
  if(hook)
    hook->splitCellUpdate(1, cs, es, ends.first, ends.second, sFromFirst);
  return es.membrane;
}

// The vertex an end of a wall stands on, splitting its edge unless the end sits on a vertex.
CCIndex wallEnd(CCStructure& cs, IndexAttr& ia, const P3& pos, CCIndex v0, CCIndex v1, double s, Subdivide* hook)
{
  // The exact comparison suffices for an end that sits on a corner, whose fraction is computed as
  // 0 or 1; such an end needs no new vertex.
  if(s == 0.0)
    return v0;
  if(s == 1.0)
    return v1;
  const CCIndex edge = cs.edgeBetween(v0, v1);
  if(edge == CCIndex::UNDEF)
    return CCIndex::UNDEF;
  // The hook's fraction counts from the edge's first bound, while s counts from v0. If the first
  // bound is v1, s = 0.25 is passed on as 0.75.
  return splitEdge(cs, ia, edge, pos, cs.edgeBounds(edge).first == v0 ? s : 1.0 - s, hook);
}

} // namespace

// Works on a fan of triangles from the mean of the corners, which is why the points are taken by
// value and shifted. The normal is summed first from unit vectors, then used to give each triangle
// a signed area.
CentroidData polygonCentroidData(std::vector<P3> points)
{
  CentroidData cd;
  const std::size_t n = points.size();
  if(n == 0) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    cd.centroid = cd.normal = P3(nan, nan, nan);
    return cd;
  }
  P3 m;
  for(const P3& p : points)
    m += p;
  m /= double(n);
  for(P3& p : points)
    p -= m;
  // A corner at the mean has no direction and adds nothing (an L-shape has one).
  P3 normal;
  for(std::size_t i = 0; i < n; ++i) {
    const double la = points[i].norm(), lb = points[(i + 1) % n].norm();
    if(la > 0 && lb > 0)
      normal += (points[i] / la) ^ (points[(i + 1) % n] / lb);
  }
  normal /= normal.norm();
  double total = 0;
  P3 moment;
  for(std::size_t i = 0; i < n; ++i) {
    const P3& a = points[i];
    const P3& b = points[(i + 1) % n];
    // Twice the signed area of the triangle (mean, a, b), whose centroid lies at (a + b) / 3 from
    // the mean; that explains the 2 and the 3 below. For a unit square each o is 0.5, total is 2,
    // measure 1, and the moments cancel, leaving the mean as centroid.
    const double o = normal * (a ^ b);
    total += o;
    moment += (a + b) * o;
  }
  cd.measure = std::fabs(total / 2);
  cd.centroid = m + moment / (3 * total);
  cd.normal = normal;
  return cd;
}

// Projects p onto the line from a to b, keeps it minDist away from both ends and returns how far
// it moved along the line. With length 10 and minDist 2, a point at 1 goes to 2 and returns 1; one
// at 9.5 goes to 8 and returns 1.5. An edge too short for both margins gets its middle. a and b
// must differ.
double pushToWallMin(P3& p, const P3& a, const P3& b, double minDist)
{
  const double len = (b - a).norm();
  const P3 u = (b - a) / len;
  const double r = (p - a) * u;
  double s;
  if(2 * minDist >= len)
    s = len / 2;
  else if(r < minDist)
    s = minDist;
  else
    s = std::min(len - minDist, r);
  p = a + s * u;
  return std::fabs(r - s);
}

// The sign of w selects the distribution: negative means Gaussian with width -w, otherwise uniform
// and centred on zero.
void addWallNoise(P3& p, const P3& a, const P3& b, double w)
{
  double h = ran(w);
  if(w < 0)
    h = gaussRan(0, -w);
  else
    h -= w / 2;
  const double len = (b - a).norm();
  // Keeps the end between 5 % and 95 % of the edge, so noise cannot push it onto a corner. On an
  // edge of length 10, a point at 4 with h = 7 would land at 11 and is set to 9.5.
  const double place = std::min(std::max(h + (p - a).norm(), 0.05 * len), 0.95 * len);
  p = a + place * (b - a) / len;
}

// Samples points along the edges, draws the line from each through the centroid and intersects it
// with the later edges. Results are appended, so walls already in the list stay; finding none
// still returns true.
bool findCellDivWalls2d(const CCStructure& cs, const IndexAttr& ia, CCIndex cell, const Cell2dDivideParms& parms,
                        std::vector<DivWall2d>& walls)
{
  const double centerNoise = parmValue(parms, "Center Noise");
  const double wallMin = parmValue(parms, "Cell Wall Min");
  const double sample = parmValue(parms, "Cell Wall Sample");
  const double wallNoise = parmValue(parms, "Wall Noise");
  const double junctionNoise = parmValue(parms, "Junction Distance Noise");
  const double maxDist = parmValue(parms, "Max Dis Centroid");
  // The sampling advances by this step.
  if(!(sample > 0)) {
    std::cerr << "findCellDivWalls2d: Cell Wall Sample must be positive, not " << sample << std::endl;
    return false;
  }
  const auto& [vs, p, cd, c] = cellShape(cs, ia, cell, centerNoise);
  const std::size_t n = p.size();

  // Junction noise only for an end the minimum distance moved, then wall noise.
  auto noise = [&](P3& q, const P3& a, const P3& b, double moved) {
    // The thresholds compare absolute values because a negative width is meaningful to
    // addWallNoise.
    if(moved > 0.01 && std::fabs(junctionNoise) > 0.01)
      addWallNoise(q, a, b, junctionNoise);
    if(std::fabs(wallNoise) > 0.01)
      addWallNoise(q, a, b, wallNoise);
  };

  for(std::size_t i = 0; i < n; ++i) {
    const P3& a = p[i];
    const P3& b = p[(i + 1) % n];
    const double len = (b - a).norm();
    const P3 u = (b - a) / len;
    for(double t = 0; t <= len; t += sample) {
      P3 q = a + t * u;
      const double moved = pushToWallMin(q, a, b, wallMin);
      // Kept before the noise: the line through the centroid and the distance test below use the
      // undisturbed point, while the noise shifts only the stored end.
      const P3 q0 = q;
      // The wall's line through q0 and c is the plane through q0 with normal m.
      const P3 m = (cd.normal ^ (c - q0)).normalized();
      const double dc = (c - q0).norm();
      noise(q, a, b, moved);
      // Starting at i + 1 visits a pair of edges once, from the lower index, so no wall is listed
      // a second time with its ends exchanged.
      for(std::size_t k = i + 1; k < n; ++k) {
        const P3& pk = p[k];
        const P3& pk1 = p[(k + 1) % n];
        const double den = m * (pk1 - pk);
        if(den == 0)
          continue;
        // Fraction along edge k where the line crosses it. With m = (1, 0, 0), q0 at x = 2 and the
        // edge running from x = 0 to 8, sigma is 2 / 8 = 0.25.
        const double sigma = m * (q0 - pk) / den;
        P3 x = pk + sigma * (pk1 - pk);
        // A crossing nearer to q0 than the centroid is dropped, since that wall would end before
        // reaching the centre.
        if(sigma < 0 || sigma > 1 || (q0 - x).norm() < dc)
          continue;
        // The argument is evaluated before the call and moves x itself; noise takes x by reference
        // and so starts from the pushed place.
        noise(x, pk, pk1, pushToWallMin(x, pk, pk1, wallMin));
        if(std::fabs(maxDist) > 0.01 && lineDistance(c, q, x) > maxDist)
          continue;
        // The fractions are measured again from the final ends, because the minimum distance and
        // the noise may have moved them since sigma was computed.
        walls.push_back(DivWall2d{q, vs[i], vs[(i + 1) % n], (q - a).norm() / len, x, vs[k], vs[(k + 1) % n],
                                  (x - pk).norm() / (pk1 - pk).norm()});
      }
    }
  }
  return true;
}

// Keeps the walls with no shorter one within radius places in the candidate list; radius counts
// list entries, not length. On a false return the list is left unfiltered.
bool findCellDivWalls2dLocalMinima(const CCStructure& cs, const IndexAttr& ia, CCIndex cell,
                                   const Cell2dDivideParms& parms, double radius, std::vector<DivWall2d>& walls)
{
  if(radius <= 0) {
    std::cerr << "findCellDivWalls2dLocalMinima: Radius cannot be 0" << std::endl;
    return false;
  }
  findCellDivWalls2d(cs, ia, cell, parms, walls);
  const long n = long(walls.size());
  if(n == 1)
    return true;
  // Also catches an empty list, where the product is 0, so the modulo below never sees n = 0.
  if(long(double(n) * radius) < 1) {
    std::cerr << "findCellDivWalls2dLocalMinima: Radius smaller than sampling distance" << std::endl;
    return false;
  }
  std::vector<double> len(static_cast<std::size_t>(n));
  for(long i = 0; i < n; ++i)
    len[std::size_t(i)] = (walls[std::size_t(i)].posA - walls[std::size_t(i)].posB).norm();
  std::vector<DivWall2d> minima;
  for(long i = 0; i < n; ++i) {
    bool minimum = true;
    // The list is treated as a ring, as the samples go round the cell: with n = 10, radius 2 and i
    // = 0, j = -2 reads entry 8. The strict comparison keeps walls of equal length.
    for(long j = long(double(i) - radius); j <= long(double(i) + radius) && minimum; ++j)
      if(j != i && len[std::size_t(((j % n) + n) % n)] < len[std::size_t(i)])
        minimum = false;
    if(minimum)
      minima.push_back(walls[std::size_t(i)]);
  }
  walls.swap(minima);
  return true;
}

bool findCellDiv2d(const CCStructure& cs, const IndexAttr& ia, CCIndex cell, const Cell2dDivideParms& parms,
                   Cell2dDivideParms::DivAlg alg, const std::vector<P3>& directions, DivWall2d& wall)
{
  const double pinch = parmValue(parms, "Cell Pinch");
  const double maxPinch = parmValue(parms, "Cell Max Pinch");
  const double centerNoise = parmValue(parms, "Center Noise");
  // Cleared first, so that the validity test after the search can tell that no wall was found.
  wall.vA0 = wall.vA1 = wall.vB0 = wall.vB1 = CCIndex::UNDEF;
  if(!cell.isCell() || !cs.hasCell(cell) || cs.dimensionOf(cell) != 2) {
    std::cerr << "findCellDiv2d: Can only split a two-dimensional cell!" << std::endl;
    return false;
  }
  // This c serves the direction search and the pinch; findCellDivWalls2d builds its own shape with
  // its own noise.
  const auto& [vs, p, cd, c] = cellShape(cs, ia, cell, centerNoise);
  const std::size_t n = p.size();

  if(alg == Cell2dDivideParms::SHORTEST_WALL) {
    std::vector<DivWall2d> walls;
    findCellDivWalls2d(cs, ia, cell, parms, walls);
    double best = std::numeric_limits<double>::max();
    for(const DivWall2d& w : walls) {
      const double len = (w.posA - w.posB).norm();
      if(len < best) {
        best = len;
        wall = w;
      }
    }
  } else if(alg == Cell2dDivideParms::ASSIGNED_DIRECTION) {
    if(directions.empty() || (directions.size() == 1 && directions[0] == P3())) {
      std::cerr << "findCellDiv2d: No vectors specified for assigned direction division" << std::endl;
      return false;
    }
    // The stored normal is used here, not the one computed from the corners, so it must be up to
    // date before the call.
    const P3 cellNormal = ia[cell].nrml;
    const P3 nu = cellNormal.normalized();
    const double none = std::numeric_limits<double>::max();
    double best = none;
    for(const P3& dir : directions) {
      if(dir == P3()) {
        std::cerr << "findCellDiv2d: Divide direction empty" << std::endl;
        continue;
      }
      // d is the normal of the cutting plane, so the wall runs across the given direction: (1, 0,
      // 0) in the xy plane gives a wall along y.
      const P3 d = dir / dir.norm();
      if(1 - std::fabs(nu * d) <= 1e-8) {
        std::cerr << "findCellDiv2d: Divide direction " << d << " is parallel to cell normal " << cellNormal
                  << std::endl;
        continue;
      }
      // The plane through the centroid with normal d cuts the polygon at two edges.
      struct End {
        P3 pos;
        CCIndex v0, v1;
        double s;
      } ends[2];
      int cuts = 0;
      for(std::size_t k = 0; k < n && cuts < 2; ++k) {
        const P3& pk = p[k];
        const P3& pk1 = p[(k + 1) % n];
        const double den = d * (pk1 - pk);
        if(den == 0)
          continue;
        const double tau = d * (c - pk) / den;
        if(tau < 0 || tau > 1)
          continue;
        const P3 x = pk + tau * (pk1 - pk);
        ends[cuts++] = End{x, vs[k], vs[(k + 1) % n], (x - pk).norm() / (pk1 - pk).norm()};
        // The cut at the end of this edge is the start of the next one.
        if(tau == 1)
          ++k;
      }
      if(cuts < 2) {
        std::cerr << "findCellDiv2d: Found " << cuts << " intersections for direction: " << d << std::endl;
        continue;
      }
      // Dividing by the vector's length favours long vectors: walls of 4 and 5 with vectors of
      // length 1 and 2 score 4 and 2.5, so the second wins.
      const double ratio = (ends[0].pos - ends[1].pos).norm() / dir.norm();
      if(ratio < best) {
        best = ratio;
        wall = DivWall2d{ends[0].pos, ends[0].v0, ends[0].v1, ends[0].s,
                         ends[1].pos, ends[1].v0, ends[1].v1, ends[1].s};
      }
    }
    if(best == none) {
      std::cerr << "findCellDiv2d: Unable to find division wall for cell:" << cell << std::endl;
      return false;
    }
  } else {
    std::cerr << QString("findCellDiv2d: Unknown division algorithm %1").arg(int(alg)).toStdString() << std::endl;
    return false;
  }

  if(!wall.valid()) {
    std::cerr << "CellTissue::findCellDiv Unable to find divide wall for cell:" << cell << ", label:" << ia[cell].label
              << ", CellWallMin or CellWallSample too high?" << std::endl;
    return false;
  }

  // Pull interior ends toward the centroid; ends on the border or on a vertex stay.
  auto pinchEnd = [&, centroid = c](P3& pos, CCIndex v0, CCIndex v1, double s) {
    if(cs.onBorder(cs.join(v0, v1)) || s == 0.0 || s == 1.0)
      return;
    const P3 e = centroid - pos;
    // The pull is a share of the distance to the nearest of the edge's two ends and the centroid,
    // capped by maxPinch. Distances 2, 3 and 5 with pinch 0.2 and cap 0.3 give 0.4, cut to 0.3.
    const double dist =
      std::min(maxPinch, pinch * std::min({(pos - ia[v0].pos).norm(), (pos - ia[v1].pos).norm(), e.norm()}));
    pos += dist * (e / e.norm());
  };
  // Only the positions change; sA and sB keep the fractions along the unpinched edge, which the
  // edge splits pass to the hook.
  pinchEnd(wall.posA, wall.vA0, wall.vA1, wall.sA);
  pinchEnd(wall.posB, wall.vB0, wall.vB1, wall.sB);
  return true;
}

bool divideCell2d(CCStructure& cs, IndexAttr& ia, Split& split, const Cell2dDivideParms& parms, Subdivide* subdivide,
                  Cell2dDivideParms::DivAlg alg, const std::vector<P3>& directions)
{
  DivWall2d wall;
  if(!findCellDiv2d(cs, ia, split.parent, parms, alg, directions, wall))
    return false;
  // Both ends must be vertices of the complex before the cell can be split between them. An edge
  // split here stays split even if a later step returns false.
  const CCIndex a = wallEnd(cs, ia, wall.posA, wall.vA0, wall.vA1, wall.sA, subdivide);
  const CCIndex b = wallEnd(cs, ia, wall.posB, wall.vB0, wall.vB1, wall.sB, subdivide);
  if(a == CCIndex::UNDEF || b == CCIndex::UNDEF) {
    std::cerr << "divideCell2d: Unable to split an edge of cell " << split.parent << std::endl;
    return false;
  }
  ccf::UIntTIndexManager::fillSplitStruct(split);
  if(!cs.splitCell(split, ccf::OrientedSet{+a, -b})) {
    std::cerr << "divideCell2d: Unable to split cell " << split.parent << std::endl;
    return false;
  }
  // The children's geometry is updated only for the hook, whose share needs the areas; without a
  // hook the caller must do it. Areas of 3 for childP and 1 for childN give 0.25.
  if(subdivide) {
    updateFaceGeometry(cs, ia, split.childP);
    updateFaceGeometry(cs, ia, split.childN);
    const double areaP = ia[split.childP].measure, areaN = ia[split.childN].measure;
    // The hook's share is childN's.
    const double share = areaP + areaN > 0 ? areaN / (areaP + areaN) : 0.5;
    subdivide->splitCellUpdate(2, cs, split, CCIndex::UNDEF, CCIndex::UNDEF, share);
  }
  return true;
}

void quadSplit(CCStructure& cs, IndexAttr& ia, CCIndex face, Subdivide* subdivide)
{
  if(!face.isCell() || !cs.hasCell(face) || cs.dimensionOf(face) != 2)
    return;
  ccf::CellTupleG tuple(cs, face);
  // Fixes the sense of the walk, so that the corners are collected in the same rotational order
  // whatever tuple the face starts with.
  if(tuple.totalOrientation() == 1)
    tuple.flip(0);
  std::vector<CCIndex> v;
  const CCIndex first = tuple.vertex();
  // Bounds the walk, so it ends even if it does not return to the first vertex.
  const std::size_t sides = cs.bounds(face).size();
  do {
    v.push_back(tuple.vertex());
    tuple.flip(0, 1);
  } while(tuple.vertex() != first && v.size() <= sides);
  if(v.size() > 4) {
    std::cerr << "quadSplit: expected to triangulate a quad " << face << ", got " << v.size() << " vertices instead."
              << std::endl;
    return;
  }
  if(v.size() < 4)
    return;
  Split ss(face);
  ccf::UIntTIndexManager::fillSplitStruct(ss);
  const IndexAttr& read = ia;
  // Picks the shorter diagonal; on a tie, as in a square, the strict comparison takes v[1] to
  // v[3].
  const bool first02 = (read[v[2]].pos - read[v[0]].pos).norm() < (read[v[3]].pos - read[v[1]].pos).norm();
  const ccf::OrientedSet membrane = first02 ? ccf::OrientedSet{+v[0], -v[2]} : ccf::OrientedSet{+v[1], -v[3]};
  if(cs.splitCell(ss, membrane) && subdivide)
    subdivide->splitCellUpdate(2, cs, ss, CCIndex::UNDEF, CCIndex::UNDEF, 0.5);
}

// Turns only the normal, by degrees, and leaves the point. The part along the axis stays and the
// part across it rotates; the order across ^ k sets the sense: (1, 0, 0) turned by 90 about z
// becomes (0, -1, 0). The axis must not be zero.
void SplittingPlane::rotate(const P3& axis, double angle)
{
  const P3 k = axis / axis.norm();
  const double a = angle * 3.141592653589793 / 180.0;
  const P3 along = (k * normal) * k;
  const P3 across = normal - along;
  normal = along + std::cos(a) * across + std::sin(a) * (across ^ k);
}

namespace {

// Where the plane crosses a face's boundary: inside an edge at fraction f from its first bound, or
// on a vertex (f exactly 0 or 1).
struct Crossing {
  CCIndex edge;
  double f;
  CCIndex vertex; // the vertex for f 0 or 1, else UNDEF
};

// The crossings of one face, once around its boundary.
std::vector<Crossing> faceCrossings(const CCStructure& cs, const IndexAttr& ia, CCIndex face, CCIndex volume,
                                    const SplittingPlane& plane)
{
  auto side = [&](const P3& x) { return (x - plane.point) * plane.normal; };
  auto atVertex = [&](CCIndex e, CCIndex v) {
    return Crossing{e, cs.edgeBounds(e).second == v ? 1.0 : 0.0, v};
  };
  std::vector<Crossing> found;
  ccf::CellTupleG tuple(cs, face, volume);
  const CCIndex first = tuple.vertex();
  std::size_t sides = cs.bounds(face).size();
  do {
    const CCIndex v0 = tuple.vertex(), e = tuple[1];
    // The walk runs from the edge's first bound to its second when v0 lies negatively on it.
    const bool forward = ccf::FlipTowerG(cs, v0, e).ro(0) == ccf::NEG;
    tuple.flip(0);
    const CCIndex v1 = tuple.vertex();
    const P3 p0 = ia[v0].pos, p1 = ia[v1].pos;
    // A vertex on the plane counts as the positive side. Sides -1, 0, 1 along the walk thus give
    // one crossing, at the middle vertex, and the divisor below cannot be zero.
    if((side(p0) < 0) != (side(p1) < 0)) {
      // Sides of -1 and 3 give s = 1 / 4; if the walk runs against the edge, the stored f is 0.75.
      // Values within about 1e-6 of an end snap to the vertex, which avoids tiny edges.
      const double s = (plane.point - p0) * plane.normal / ((p1 - p0) * plane.normal);
      if(s > 0.999999 && s <= 1.000001)
        found.push_back(atVertex(e, v1));
      else if(s >= 1e-6 && s <= 1.000001)
        found.push_back(Crossing{e, forward ? s : 1 - s, CCIndex::UNDEF});
      else if(s < 1e-6)
        // A crossing at the start vertex: the edge arriving there may have seen it from the same
        // side, so it is taken here; duplicates are dropped below.
        found.push_back(atVertex(e, v0));
    }
    tuple.flip(1);
  } while(tuple.vertex() != first && --sides > 0);
  std::vector<Crossing> unique;
  std::set<CCIndex> vertices;
  for(const Crossing& x : found)
    if(x.vertex == CCIndex::UNDEF || vertices.insert(x.vertex).second)
      unique.push_back(x);
  return unique;
}

// The plan for one face of the volume: the vertices of its future membrane that exist and the
// crossed edges that must be split first.
struct FacePlan {
  std::vector<CCIndex> vertices;
  std::vector<Crossing> edgeSplits;
};

} // namespace

// Returns false only while the complex is still unchanged; once cutting has begun, a failure is
// thrown as a QString.
bool splitVolume(CCStructure& cs, IndexAttr& ia, CCIndex cell, const SplittingPlane& plane, Split& split,
                 bool quadSplitFaces, Subdivide* subdivide)
{
  const IndexAttr& read = ia;
  // A plane that only touches the volume (all its vertices on one side or on the plane) does not
  // cut it: splitting along a face or an edge would leave a flat child.
  bool negative = false, positive = false;
  for(CCIndex v : cs.incidentCells(cell, 0)) {
    const double s = (read[v].pos - plane.point) * plane.normal;
    negative |= s < 0;
    positive |= s > 0;
  }
  if(!negative || !positive)
    return false;

  // Graph of the future wall's boundary: each vertex maps to the vertices it shares a boundary
  // edge with. In a single closed loop each has exactly two.
  std::map<CCIndex, std::set<CCIndex>> chain;
  auto link = [&chain](CCIndex a, CCIndex b) {
    chain[a].insert(b);
    chain[b].insert(a);
  };
  // Every face is classified before anything changes.
  std::map<CCIndex, FacePlan> plans;
  for(CCIndex face : cs.incidentCells(cell, 2)) {
    const std::vector<Crossing> x = faceCrossings(cs, read, face, cell, plane);
    if(x.size() > 2)
      throw QString("splitVolume: facePt has %1 vertices").arg(x.size());
    if(x.size() < 2)
      continue;
    if(x[0].vertex.isCell() && x[1].vertex.isCell()) {
      const CCIndex j = cs.join(x[0].vertex, x[1].vertex);
      // The plane runs along an existing edge, which becomes part of the wall's boundary as it is.
      // The face on its other side may link it again; the sets absorb that.
      if(j.isCell() && cs.dimensionOf(j) == 1) {
        link(x[0].vertex, x[1].vertex);
        continue;
      }
    }
    FacePlan plan;
    for(const Crossing& c : x)
      if(c.vertex.isCell())
        plan.vertices.push_back(c.vertex);
      else
        plan.edgeSplits.push_back(c);
    if(plan.edgeSplits.empty())
      throw QString("splitVolume: two points not an edge??");
    plans[face] = plan;
  }

  // Keyed by the original edge: two faces of the volume share it, so the first one splits it and
  // the second reuses the vertex.
  std::map<CCIndex, CCIndex> newVertex;
  for(auto& entry : plans) {
    FacePlan& plan = entry.second;
    for(const Crossing& c : plan.edgeSplits) {
      auto done = newVertex.find(c.edge);
      if(done == newVertex.end()) {
        const auto ends = cs.edgeBounds(c.edge);
        const P3 pos = (1 - c.f) * read[ends.first].pos + c.f * read[ends.second].pos;
        const CCIndex v = splitEdge(cs, ia, c.edge, pos, c.f, subdivide);
        if(v == CCIndex::UNDEF)
          throw QString("splitVolume: could not split edge %1").arg(QString::fromStdString(to_string(c.edge)));
        done = newVertex.emplace(c.edge, v).first;
      }
      plan.vertices.push_back(done->second);
    }
    if(plan.vertices.size() != 2)
      throw QString("splitVolume: facePoints has %1 vertices").arg(plan.vertices.size());
    const CCIndex p0 = plan.vertices[0], p1 = plan.vertices[1];
    link(p0, p1);
    Split fs(entry.first);
    ccf::UIntTIndexManager::fillSplitStruct(fs);
    if(!cs.splitCell(fs, ccf::OrientedSet{+p0, -p1}))
      throw QString("splitVolume: could not split face %1").arg(QString::fromStdString(to_string(entry.first)));
    if(subdivide)
      subdivide->splitCellUpdate(2, cs, fs, CCIndex::UNDEF, CCIndex::UNDEF, 0.5);
    // The extra diagonals lie inside the two children and leave the edge from p0 to p1 whole, so
    // the chain still holds.
    if(quadSplitFaces) {
      quadSplit(cs, ia, fs.childP, subdivide);
      quadSplit(cs, ia, fs.childN, subdivide);
    }
  }
  if(chain.empty())
    return false;

  // The wall's boundary: walk the chain graph once around its cycle.
  ccf::OrientedSet wall;
  CCIndex prev = chain.begin()->first;
  CCIndex cur = *chain.begin()->second.begin();
  // With vertices 1, 2, 3 the walk starts at 2 coming from 1 and adds 2-3, 3-1 and 1-2, erasing
  // each vertex as it leaves. A second separate loop ends in the throw below, because the walk
  // returns to an erased vertex while others remain.
  while(!chain.empty()) {
    auto at = chain.find(cur);
    if(at != chain.end())
      at->second.erase(prev);
    if(at == chain.end() || at->second.empty())
      throw QString("splitVolume: could not extend boundary chain");
    if(at->second.size() > 1)
      throw QString("splitVolume: boundary chain bifurcates");
    const CCIndex next = *at->second.begin();
    wall.insert(cs.orientedEdge(cur, next));
    chain.erase(at);
    prev = cur;
    cur = next;
  }

  split = Split(cell);
  ccf::UIntTIndexManager::fillSplitStruct(split);
  if(!cs.splitCell(split, wall))
    throw QString("splitVolume: could not split volume %1").arg(QString::fromStdString(to_string(cell)));
  // The centroid needs the faces' centres, which the splits have not given the new faces.
  std::vector<CCIndex> faces;
  for(CCIndex child : {split.childP, split.childN})
    for(CCIndex f : cs.bounds(child))
      faces.push_back(f);
  // The membrane bounds both children and so is listed twice.
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  updateFaceGeometry(cs, ia, faces);
  // childP must lie on the side the plane's normal points to. Swapping the children alone would
  // contradict the membrane's orientation, so that is reversed too, before the hook sees the
  // split.
  if((cellCentroidData(split.childP, cs, ia).pos - plane.point) * plane.normal < 0) {
    std::swap(split.childP, split.childN);
    cs.reverseOrientation(split.membrane);
  }
  if(subdivide)
    subdivide->splitCellUpdate(3, cs, split, CCIndex::UNDEF, CCIndex::UNDEF, 0.5);
  return true;
}

} // namespace vlt

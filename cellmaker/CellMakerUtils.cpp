/*
 * Measures distances between points, segments and meshes, and scatters random points that respect
 * them. The throwers work by rejection: they draw a candidate, test it against what the caller's
 * vector already holds and against the shape, store or mesh, and append it if it passes. Points
 * present beforehand therefore act as obstacles, and a thrower that runs out of tries keeps what
 * it has placed and reports the shortfall on stderr. Randomness comes from std::rand(), a state
 * shared by the whole program, so the results depend on its seed and on the exact order of the
 * draws.
 */
#include "CellMakerUtils.hpp"

#include "algo/UpdateGeometry.h"
#include "base/AtomicDouble.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/Units.h"
#include "base/UserCancel.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <set>

namespace vlt {

namespace {

using Point = Vector<3, double>;
using IndexAttr = AttrMap<CCIndex, CCIndexData>;

// The answer of the distance functions when there is nothing to measure against. It exceeds any
// practical minimum distance, so the first point thrown into an empty vector passes the test.
constexpr double NoDistance = 1e20;
// Below this many points a parallel scan costs more than it saves; the answer is the same.
constexpr std::size_t ParallelScanFrom = 4096;

// The resolution as the modulus of rand(); at least 1, so that no resolution divides by zero.
int modulus(double resolution)
{
  // The range is checked before the cast because converting an out-of-range double to int is
  // undefined. The negated comparison also sends NaN to 1: 10000 stays 10000, while 0.5 is cut to
  // 0 and becomes 1.
  const double r = std::trunc(resolution);
  if(!(r >= 1))
    return 1;
  return r > INT_MAX ? INT_MAX : int(r);
}

// For a whole resolution of 1 or more the result lies in [0, 1) in steps of 1/resolution: 10000
// gives 0, 0.0001, up to 0.9999.
double draw(double resolution) { return double(std::rand() % modulus(resolution)) / resolution; }

// (rand() % 1000) * size / 1000 with the product in single precision, as the box throwers place
// their coordinates.
double boxCoordinate(int size) { return double(float(std::rand() % 1000) * float(size)) / 1000.0; }

double pointToSegment(const Point& x, const Point& p, const Point& q)
{
  const double length = norm(q - p);
  if(length == 0)
    return norm(x - p);
  // The distance along the segment from p to the foot of the perpendicular. For a segment from (0,
  // 0, 0) to (10, 0, 0), the point (4, 3, 0) has t = 4 and distance 3. The point (13, 4, 0) has t
  // = 13, past the end, so the nearer end decides and the distance is 5.
  const double t = (x - p) * (q - p) / length;
  if(t >= 0 && t <= length)
    return norm((x - p) - t * (q - p) / length);
  return std::min(norm(x - p), norm(x - q));
}

void reportShortBox(int placed, int n)
{
  std::cerr << "Not all points were added due to the min distance constraint." << std::endl;
  std::cerr << "Added " << placed << " points of " << n << std::endl;
}

void reportShort(int placed)
{
  std::cerr << "Cannot find point positions. Too many points or minimum distance too high" << std::endl;
  std::cerr << "Added " << placed << " points" << std::endl;
}

} // namespace

double minDistanceFromPoints(const std::vector<Point>& points, const Point& p, Point& nearest, bool findNearest)
{
  if(!findNearest)
    return minDistanceFromPoints(points, p);
  double best = NoDistance;
  const Point* closest = nullptr;
  for(const Point& q : points) {
    const double d = norm(q - p);
    // The strict comparison keeps the first of several equally near points. `nearest` is left as
    // the caller set it when no point is closer than NoDistance.
    if(d < best) {
      best = d;
      closest = &q;
    }
  }
  if(closest)
    nearest = *closest;
  return best;
}

double minDistanceFromPoints(const std::vector<Point>& points, const Point& p)
{
  double result = NoDistance;
  const std::size_t n = points.size();
#pragma omp parallel num_threads(vltOmpNumThreads) if(n >= ParallelScanFrom)
  {
    // Asked inside the region, since the runtime may grant fewer threads than requested and runs
    // just one when the if clause is false.
    const std::size_t threads = std::size_t(omp_get_num_threads());
    const std::size_t t = std::size_t(omp_get_thread_num());
    const std::size_t base = n / threads, extra = n % threads;
    // The first `extra` threads take one point more, so the ranges cover all points without
    // overlap: 10 points on 4 threads give [0, 3), [3, 6), [6, 8) and [8, 10).
    const std::size_t begin = t * base + std::min(t, extra);
    const std::size_t end = begin + base + (t < extra ? 1 : 0);
    double best = std::numeric_limits<double>::infinity();
    for(std::size_t i = begin; i < end; ++i)
      best = std::min(best, norm(points[i] - p));
    // The one write to shared data, done once per thread. A thread with an empty range offers
    // infinity, which cannot lower the result.
    atomicMin(result, best);
  }
  return result;
}

bool pointInEllipse(const Vector<2, float>& p, double a, double b)
{
  const float x2 = p.x() * p.x();
  const float y2 = p.y() * p.y();
  // The ellipse is centred on the origin and its outline counts as outside. Half axes of 0 also
  // give false, through infinity or NaN, which turns down candidates at the pole of an ellipsoid.
  return (double(x2) / a / a) + (double(y2) / b / b) < 1;
}

Vector<2, float> rotatePoint2D(const Vector<2, float>& p, double angle)
{
  const double x = p.x(), y = p.y();
  const double c = std::cos(angle), s = std::sin(angle);
  // Counter-clockwise about the origin for a positive angle: (1, 0) turned by pi/2 gives (0, 1).
  return Vector<2, float>(float(x * c - y * s), float(x * s + y * c));
}

Point rotatePoint2D(const Point& p, const Point& centre, double angle)
{
  const double dx = p.x() - centre.x(), dy = p.y() - centre.y();
  const double c = std::cos(angle), s = std::sin(angle);
  return Point(centre.x() + dx * c - dy * s, centre.y() + dx * s + dy * c, 0);
}

double randNorm(double mean, double sigma, double& second, double resolution)
{
  // u1 = 0 would make the radius infinite: such a draw is repeated.
  double u1 = draw(resolution);
  while(u1 <= 0)
    u1 = draw(resolution);
  const double u2 = draw(resolution);
  // Box-Muller transform: two uniform draws give two independent normal values, one returned and
  // one handed out through `second`. At resolution 10000 the smallest usable u1 is 0.0001, so r
  // stays below 4.3 and no value lies farther than that many sigmas from the mean.
  const double r = std::sqrt(-2 * std::log(u1));
  const double theta = 2 * M_PI * u2;
  second = mean + sigma * r * std::sin(theta);
  return mean + sigma * r * std::cos(theta);
}

Point randP3d(double centre, double size, double resolution)
{
  Point p;
  // The z coordinate is drawn first. Turning the loop round would give other points for the same
  // seed. Each coordinate lies from centre - size / 2 up to, but not including, centre + size / 2.
  for(int axis = 2; axis >= 0; --axis)
    p[axis] = (draw(resolution) - 0.5) * size + centre;
  return p;
}

Point randNormP3d(double mean, double sigma, double resolution)
{
  double dropped = 0, y = 0;
  const double x = randNorm(mean, sigma, dropped, resolution);
  // The second pair supplies both z and y, while the partner of x is discarded.
  const double z = randNorm(mean, sigma, y, resolution);
  return Point(x, y, z);
}

void generateRandPoints(int n, int xSize, int ySize, int zSize, double minDist, std::vector<Point>& points, int shape)
{
  if(n <= 0)
    return;
  const bool inEllipse = shape == 1 || shape == 2;
  // Stops combinations no candidate could satisfy, which would otherwise keep the loop below
  // drawing for ever. Shape 0 fills the box, 2 an elliptic cylinder along z, and 1 an ellipsoid,
  // or a flat ellipse when zSize is 0.
  if((shape < 0 || shape > 2) || (inEllipse && (xSize <= 0 || ySize <= 0)) || (shape == 1 && zSize < 0)) {
    std::cerr << "generateRandPoints: no point fits shape " << shape << " in a box of " << xSize << " x " << ySize
              << " x " << zSize << std::endl;
    return;
  }
  const double a = xSize / 2.0, b = ySize / 2.0, c = zSize / 2.0;
  const bool ellipsoid = shape == 1 && zSize > 0;
  for(int j = 0; j < n; ++j) {
    int attempts = 0;
    while(true) {
      Point p;
      p.z() = boxCoordinate(zSize);
      p.y() = boxCoordinate(ySize);
      p.x() = boxCoordinate(xSize);
      if(inEllipse) {
        ++attempts;
        double sa = a, sb = b;
        if(ellipsoid) {
          // t runs from 0 at either pole to 1 at mid-height, and the half axes shrink to the
          // cross-section at that height. With zSize 100 and z = 20, t is 0.4 and sa = a *
          // sqrt(0.8 - 0.16) = 0.8 * a.
          const double t = (c - std::abs(c - p.z())) / c;
          sa = std::sqrt(2 * a * a * t - a * a * t * t);
          sb = std::sqrt(2 * b * b * t - b * b * t * t);
        }
        if(!pointInEllipse(Vector<2, float>(float(p.x() - a), float(p.y() - b)), sa, sb))
          continue;
      }
      if(minDistanceFromPoints(points, p) > minDist) {
        points.push_back(p);
        break;
      }
      if(!inEllipse)
        ++attempts;
      // The limit is the number of points asked for, counted afresh for each point. In the box, n
      // = 5 ends the run at the sixth candidate in a row that is too close.
      if(attempts > n) {
        reportShortBox(j, n);
        return;
      }
    }
  }
}

void discretizeSegment(const Point& a, const Point& b, double spacing, std::vector<Point>& out)
{
  // The segment is cut into k equal parts and only the k - 1 inner points are written, running
  // from b towards a. Length 10 with spacing 3 gives k = 5 and four points 2 apart. The added 2
  // keeps the gap below the spacing and yields one point even for a segment of length 0.
  const double count = std::trunc(norm(a - b) / spacing + 2);
  // A spacing of 0 or a non-finite one gives no sensible sample.
  if(!(count >= 2) || count > INT_MAX)
    return;
  const int k = int(count);
  for(int i = 1; i < k; ++i)
    out.push_back((double(i) * a + double(k - i) * b) / double(k));
}

double minDistanceFromSegments(const std::vector<CellMakerSegment>& segments, const CellMakerSegment& s)
{
  std::vector<Point> samples;
  // Only inner points less than 3 apart represent `s`, so the result can exceed the true distance
  // by less than 3 but cannot fall below it.
  discretizeSegment(s.first, s.second, 3, samples);
  double best = NoDistance;
  for(const Point& x : samples)
    for(const CellMakerSegment& seg : segments)
      best = std::min(best, pointToSegment(x, seg.first, seg.second));
  return best;
}

std::vector<Point> uniquePointsOfVec(const std::vector<Point>& points, double threshold)
{
  std::vector<Point> kept;
  for(const Point& p : points) {
    bool far = true;
    for(const Point& q : kept)
      if(norm(p - q) < threshold) {
        // Compared with kept points only, so the order matters: at threshold 1, positions 0, 0.6,
        // 1.2 keep 0 and 1.2, while starting with 0.6 keeps that one alone.
        far = false;
        break;
      }
    if(far)
      kept.push_back(p);
  }
  return kept;
}

void generateRandPointPairs(int n, int xSize, int ySize, int zSize, double minDist, double length,
                            std::vector<CellMakerSegment>& pairs)
{
  for(int j = 0; j < n; ++j) {
    bool placed = false;
    for(int tries = 0; tries < 10001 && !placed; ++tries) {
      Point first;
      first.z() = boxCoordinate(zSize);
      first.y() = boxCoordinate(ySize);
      first.x() = boxCoordinate(xSize);
      // Between half of `length` and just under the whole: 20 gives 10 to 19.99. Each of dx and dy
      // is then at most half of l in size, and both ends share one z.
      const double l = (std::rand() % 1000) * length / 2000 + length / 2;
      const double dy = (double(std::rand() % 1000) / 1000 - 0.5) * l;
      const double dx = (double(std::rand() % 1000) / 1000 - 0.5) * l;
      const Point second(first.x() + dx, first.y() + dy, first.z());
      double d = NoDistance;
      for(const CellMakerSegment& seg : pairs)
        d = std::min(d, std::min(pointToSegment(first, seg.first, seg.second),
                                 pointToSegment(second, seg.first, seg.second)));
      // The second end can leave the box because it is an offset from the first, hence the bounds
      // test on it.
      if(d > minDist && second.x() >= 0 && second.x() <= xSize && second.y() >= 0 && second.y() <= ySize
         && second.z() >= 0 && second.z() <= zSize) {
        pairs.emplace_back(first, second);
        placed = true;
      }
    }
    if(!placed) {
      reportShortBox(j, n);
      return;
    }
  }
}

void generateRandPointsInStore(const Stack& stack, const Store& store, int threshold, int n, double minDist,
                               std::vector<Point>& points, bool above)
{
  if(n <= 0)
    return;
  const Vector<3, unsigned> size = stack.size();
  // Widened before multiplying, so large stacks do not overflow 32 bits. The size test that
  // follows keeps the voxel lookup inside the data.
  const std::size_t voxels = std::size_t(size.x()) * size.y() * size.z();
  if(voxels == 0 || store.data().size() < voxels) {
    std::cerr << "generateRandPointsInStore: the store holds no voxels of the stack" << std::endl;
    return;
  }
  const auto& data = store.data();
  for(int j = 0; j < n; ++j) {
    bool placed = false;
    for(int tries = 0; tries < 10001 && !placed; ++tries) {
      Point voxel;
      for(int axis = 2; axis >= 0; --axis)
        voxel[axis] = double(std::rand() % 1000) * double(size[axis]) / 1000;
      Point world;
      for(int axis = 0; axis < 3; ++axis)
        world[axis] = stack.origin()[axis] + (voxel[axis] + 0.5) * stack.step()[axis];
      const bool far = minDistanceFromPoints(points, world) > minDist;
      const std::size_t x = std::size_t(voxel.x()), y = std::size_t(voxel.y()), z = std::size_t(voxel.z());
      // The x index runs fastest: in a stack 10 wide and 20 high, voxel (3, 2, 1) is element (1 *
      // 20 + 2) * 10 + 3 = 223. The draws stay below the stack size, so the truncated indices are
      // valid.
      const int v = data[(z * size.y() + y) * size.x() + x];
      if(far && (above ? v > threshold : v <= threshold)) {
        points.push_back(Point(std::trunc(world.x()), std::trunc(world.y()), std::trunc(world.z())));
        placed = true;
      }
    }
    if(!placed) {
      reportShort(j);
      return;
    }
  }
}

void findMinMaxInMesh(const CCStructure& cs, const IndexAttr& indexAttr, Point& min, Point& max, Vector<3, int>& size)
{
  min = Point(NoDistance, NoDistance, NoDistance);
  max = Point(-NoDistance, -NoDistance, -NoDistance);
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const Point& p = indexAttr[v].pos;
    for(int axis = 0; axis < 3; ++axis) {
      min[axis] = std::min(min[axis], p[axis]);
      max[axis] = std::max(max[axis], p[axis]);
    }
  }
  for(int axis = 0; axis < 3; ++axis) {
    // One more than the extent, cut to a whole number: 2.5 to 7.2 gives 5. Without vertices the
    // bounds stay inverted and the size is clamped to INT_MIN, as casting such a value would be
    // undefined.
    const double extent = std::trunc(max[axis] - min[axis] + 1);
    size[axis] = extent >= INT_MAX ? INT_MAX : extent <= INT_MIN ? INT_MIN : int(extent);
  }
}

bool pointUnderFace(const CCStructure& cs, const IndexAttr& indexAttr, CCIndex face, const Point& p)
{
  const std::vector<CCIndex> vertices = cs.faceVertices(face);
  Point c(0, 0, 0);
  for(CCIndex v : vertices)
    c += indexAttr[v].pos;
  if(!vertices.empty())
    c /= double(vertices.size());
  // Only the sign is used, so the normal need not have unit length, but it must be current. A
  // point in the plane through the centroid is not under the face.
  return (p - c) * indexAttr[face].nrml < 0;
}

bool pointUnderMesh(const CCStructure& cs, const IndexAttr& indexAttr, const Point& p, double& dist,
                    double& signedDist)
{
  CCIndex nearest;
  double best = NoDistance;
  bool found = false;
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const double d = norm(indexAttr[v].pos - p);
    if(d < best) {
      best = d;
      nearest = v;
      found = true;
    }
  }
  if(!found) {
    signedDist = 0;
    return false;
  }
  const CCIndexData& vertex = indexAttr[nearest];
  bool under = true;
  double m = norm(p - vertex.pos);
  // Goes through all faces at the nearest vertex even after one has failed, because m must still
  // cover every face centre.
  for(CCIndex f : cs.incidentCells(nearest, 2)) {
    if(under && !pointUnderFace(cs, indexAttr, f, p))
      under = false;
    m = std::min(m, norm(p - indexAttr[f].pos));
  }
  // `dist` works both ways: it arrives as the least depth wanted and leaves as the distance found,
  // so a caller must set it again before each query.
  if(m < dist)
    under = false;
  dist = m;
  signedDist = (p - vertex.pos) * vertex.nrml;
  return under;
}

void dartThrowUnderMesh(const CCStructure& cs, const IndexAttr& indexAttr, int n, double minDist,
                        std::vector<Point>& points, const Vector<3, int>& margin, int maxAttempts)
{
  Point min, max;
  Vector<3, int> size;
  findMinMaxInMesh(cs, indexAttr, min, max, size);
  if(n <= 0)
    return;
  if(cs.cellsOfDimension(0).empty()) {
    std::cerr << "dartThrowUnderMesh: the mesh has no vertices" << std::endl;
    return;
  }
  Vector<3, long long> span;
  Point half;
  for(int axis = 0; axis < 3; ++axis) {
    // Computed in 64 bits because the size may already be INT_MAX. For x from 10 to 19.5 and
    // margin 4, the size is 10, the span 14 and the half margin 2, so candidates lie within [8,
    // 22).
    span[axis] = (long long)(size[axis]) + margin[axis];
    half[axis] = margin[axis] / 2;
    if(span[axis] < 1) {
      std::cerr << "dartThrowUnderMesh: the enlarged box has no extent" << std::endl;
      return;
    }
  }
  // Candidates the mesh test turns down are not compared with the try limit by the distance rule;
  // they end the point only after this many times the limit, so a mesh nothing fits under ends.
  const long long meshRejectionLimit = 100LL * std::max(maxAttempts, 1);
  for(int j = 0; j < n; ++j) {
    // Asked once per point. A cancel leaves by exception, with the points placed so far still in
    // the caller's vector.
    if(!progressAdvance(0, 1000))
      throw UserCancelException();
    long long attempts = 0;
    while(true) {
      Point p;
      for(int axis = 2; axis >= 0; --axis)
        p[axis] = double(std::rand() % (span[axis] * 10000)) / 10000 + min[axis] - half[axis];
      ++attempts;
      if(!(minDistanceFromPoints(points, p) > minDist)) {
        // `attempts` also counts candidates the mesh refused, so after many of those a single one
        // that is too close can end the run.
        if(attempts > maxAttempts) {
          reportShort(j);
          return;
        }
        continue;
      }
      double dist = minDist, signedDist = 0;
      if(pointUnderMesh(cs, indexAttr, p, dist, signedDist) && signedDist < 0 && dist > minDist) {
        points.push_back(p);
        break;
      }
      if(attempts > meshRejectionLimit) {
        reportShort(j);
        return;
      }
    }
  }
}

Point randomPointInFace(CCIndex face, const CCStructure& cs, IndexAttr& indexAttr)
{
  const std::vector<CCIndex> vertices = cs.faceVertices(face);
  const IndexAttr& ia = indexAttr;
  const CCIndexData record = ia[face];
  const Point uv = randP3d(0.5, 1, 10000);
  double u = uv.x(), v = uv.y();
  // Folds the unit square onto the triangle u + v <= 1, which keeps the points evenly spread:
  // (0.7, 0.6) becomes (0.3, 0.4).
  if(u + v > 1) {
    u = 1 - u;
    v = 1 - v;
  }
  if(vertices.size() < 3)
    return Point(0, 0, 0);
  if(vertices.size() == 3) {
    const Point& t0 = ia[vertices[0]].pos;
    const Point& t1 = ia[vertices[1]].pos;
    const Point& t2 = ia[vertices[2]].pos;
    indexAttr[face].measure = norm((t1 - t0) ^ (t2 - t0)) / 2;
    return t0 + u * (t1 - t0) + v * (t2 - t0);
  }
  const double r = double(std::rand() % 10000) / 10000;
  const Point& c = record.pos;
  double sum = 0;
  for(std::size_t i = 0; i < vertices.size(); ++i) {
    const Point& a = ia[vertices[i]].pos;
    const Point& b = ia[vertices[(i + 1) % vertices.size()]].pos;
    // Larger faces are treated as a fan of triangles around the stored centre, picked in
    // proportion to area. With four equal triangles and r = 0.6 the shares add up to 0.25, 0.5,
    // 0.75, so the third is taken. The stored centre and area must match the current corners.
    sum += norm((a - c) ^ (b - c)) / 2 / record.measure;
    if(sum > r)
      return c + u * (a - c) + v * (b - c);
  }
  return Point(0, 0, 0);
}

Point randomPointInMesh(const CCStructure& cs, IndexAttr& indexAttr, double offset)
{
  const IndexAttr& ia = indexAttr;
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  double total = 0;
  for(CCIndex f : faces)
    total += ia[f].measure;
  const double r = double(std::rand() % 10000) / 10000;
  double sum = 0;
  for(CCIndex f : faces) {
    // Chooses a face by its share of the stored areas: with areas 1 and 3 and r = 0.3, the first
    // sum of 0.25 falls short and the second face is taken.
    sum += ia[f].measure / total;
    if(sum > r) {
      const Point p = randomPointInFace(f, cs, indexAttr);
      // A positive offset shifts the point against the normal, below the surface.
      return p - offset * ia[f].nrml;
    }
  }
  return Point(0, 0, 0);
}

bool dartThrowOnMesh(const CCStructure& cs, IndexAttr& indexAttr, int n, double minDist, std::vector<Point>& points,
                     double offset, double minBorderDist, std::vector<Point>& /*unused*/)
{
  // Must come first, since the choice of faces relies on stored areas and the offset on stored
  // normals.
  updateFaceGeometry(cs, indexAttr);
  const IndexAttr& ia = indexAttr;
  std::set<CellMakerSegment> border;
  for(CCIndex e : cs.cellsOfDimension(1))
    if(cs.incidentCells(e, 2).size() == 1) {
      const std::pair<CCIndex, CCIndex> ends = cs.edgeBounds(e);
      border.emplace(ia[ends.first].pos, ia[ends.second].pos);
    }
  // When this is false borderDist stays at NoDistance, so the border test below lets candidates
  // through.
  const bool useBorder = minBorderDist > 0 && !border.empty();
  for(int j = 0; j < n; ++j) {
    bool placed = false;
    for(int tries = 0; tries < 1001 && !placed; ++tries) {
      const Point candidate = randomPointInMesh(cs, indexAttr, offset);
      const double d = minDistanceFromPoints(points, candidate);
      double borderDist = NoDistance;
      if(useBorder)
        for(const CellMakerSegment& s : border)
          borderDist = std::min(borderDist, pointToSegment(candidate, s.first, s.second));
      if(d > minDist && borderDist > minBorderDist) {
        points.push_back(candidate);
        placed = true;
      }
    }
    if(!placed) {
      reportShort(j);
      // Running out of tries is not a failure to the caller, who can tell it only from the size of
      // `points`.
      return true;
    }
  }
  return true;
}

}

// The collision providers, their shared frame and their geometry.

#include "VLTProcessCollision.h"

#include "base/AtomicDouble.h"
#include "base/Progress.h"
#include "base/Random.h"
#include "base/UserCancel.h"
#include "data/ColorMapLookup.h"
#include "data/Mesh.h"
#include "geom/BoundingBox.h"
#include "solver/ParallelBlocks.hpp"

#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>
#include <string>
#include <unordered_set>

namespace vlt {

Point3d closestPointTri(const Point3d& p, const Point3d& a, const Point3d& b, const Point3d& c)
{
  const Point3d ab = b - a, ac = c - a;
  const double d1 = ab * (p - a), d2 = ac * (p - a);
  if(d1 <= 0 && d2 <= 0)
    return a;
  const double d3 = ab * (p - b), d4 = ac * (p - b);
  if(d3 >= 0 && d4 <= d3)
    return b;
  const double d5 = ab * (p - c), d6 = ac * (p - c);
  if(d6 >= 0 && d5 <= d6)
    return c;
  const double vc = d1 * d4 - d3 * d2;
  if(vc <= 0 && d1 >= 0 && d3 <= 0)
    return a + (d1 / (d1 - d3)) * ab;
  const double vb = d5 * d2 - d1 * d6;
  if(vb <= 0 && d2 >= 0 && d6 <= 0)
    return a + (d2 / (d2 - d6)) * ac;
  const double va = d3 * d6 - d5 * d4;
  if(va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
  const double s = 1 / (va + vb + vc);
  return a + (vb * s) * ab + (vc * s) * ac;
}

int rayTriangleIntersect(const Point3d& P0, const Point3d& P1, const Point3d& V0, const Point3d& V1,
                         const Point3d& V2, Point3d& I)
{
  const Point3d u = V1 - V0, v = V2 - V0, n = u ^ v;
  if(n == Point3d())
    return -1;
  const Point3d d = P1 - P0, w0 = P0 - V0;
  const double a = -(n * w0), b = n * d;
  if(b == 0)
    return a == 0 ? 2 : 0;
  const double r = a / b;
  if(r < 0)
    return 0;
  I = P0 + r * d;
  const double uu = u * u, uv = u * v, vv = v * v;
  const Point3d w = I - V0;
  const double wu = w * u, wv = w * v, D = uv * uv - uu * vv;
  const double s = (uv * wv - vv * wu) / D;
  if(s < 0 || s > 1)
    return 0;
  const double t = (uv * wu - uu * wv) / D;
  if(t < 0 || s + t > 1)
    return 0;
  return 1;
}

}

namespace vlt::fem {

// ---------------------------------------------------------------------------------------------
// Geometry

namespace {

int gridKey(double c, double step)
{
  const double k = c / step + 0.5;
  if(!(k > double(std::numeric_limits<int>::min()) - 1 && k < double(std::numeric_limits<int>::max()) + 1))
    throw QString("gridIndex Grid key outside 32 bits for coordinate %1 and grid step %2").arg(c).arg(step);
  return int(k);
}

}

Point2i gridIndex2d(const Point3d& p, double step) { return Point2i(gridKey(p[0], step), gridKey(p[1], step)); }

Point3i gridIndex3d(const Point3d& p, double step)
{
  return Point3i(gridKey(p[0], step), gridKey(p[1], step), gridKey(p[2], step));
}

namespace {

// The keys of a face's vertices, from the smallest to the largest per coordinate.
template <std::size_t N> using KeyBox = BoundingBox<N, int>;

// Whether a point was added to the box (a face without vertices adds none).
template <std::size_t N, typename T> bool holdsPoints(const BoundingBox<N, T>& b) { return b.pmin()[0] <= b.pmax()[0]; }

// The bins of a face whose vertices have the keys k: from one below the smallest key to two above
// the largest, per coordinate. A double: a fine step gives more than 64 bits hold.
template <std::size_t N> double binCount(const KeyBox<N>& k)
{
  double n = 1;
  for(std::size_t d = 0; d < N; ++d)
    n *= double(k.pmax()[d]) - double(k.pmin()[d]) + 4;
  return n;
}

// The memory this run can still take, in bytes: the smaller of what its address-space limit leaves
// over what it maps now and what the system has available (MemAvailable, else the machine's
// memory); the largest double when the system tells neither.
double memoryLeft()
{
  double left = std::numeric_limits<double>::max();
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  rlimit limit{};
  if(getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    double mapped = 0;
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    if(statm >> pages)
      mapped = double(pages) * double(pageSize);
    left = std::max(0.0, double(limit.rlim_cur) - mapped);
  }
  double available = -1;
  std::ifstream meminfo("/proc/meminfo");
  for(std::string key; meminfo >> key;) {
    double kB = 0;
    meminfo >> kB;
    if(key == "MemAvailable:") {
      available = kB * 1024;
      break;
    }
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  if(available < 0) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    if(pages > 0 && pageSize > 0)
      available = double(pages) * double(pageSize);
  }
  return available < 0 ? left : std::min(left, available);
}

QString pointText(const Point3d& p, std::size_t coordinates)
{
  QStringList c;
  for(std::size_t d = 0; d < coordinates; ++d)
    c << QString::number(p[d]);
  return "(" + c.join(", ") + ")";
}

// What the grid's containers take, measured on them and rounded up: a bin is a node of the
// concurrent map (its key and list, two links, rounded to the allocator's 16 bytes) with its share
// of the map's buckets, and a list buffer of the allocator's smallest block; each entry of a list
// takes four times its size, for the doubling of the buffer and the smaller buffers it left behind.
template <typename Entry, std::size_t N> struct GridBytes {
  using Node = std::pair<const Vector<N, int>, std::vector<Entry>>;
  static constexpr double bin = double((sizeof(Node) + 2 * sizeof(void*) + 15) / 16 * 16) + 32 + 32;
  static constexpr double entry = 4.0 * sizeof(Entry);
  static_assert(bin > entry, "more bins take more memory");
  // An upper bound of the grid of `entries` entries in at most `bins` bins.
  static double of(double entries, double bins) { return bins * bin + (entries - bins) * entry; }
};

// The bins of the faces' lists counted on a grid `coarse` times coarser, in its cells' bins: an
// upper bound of the bins the grid makes. Polls Stop.
template <std::size_t N> double coarseBins(const std::vector<KeyBox<N>>& faceKeys, int coarse)
{
  using Key = Vector<N, int>;
  std::unordered_set<Key, std::hash<Key>> cells;
  auto down = [coarse](long k) { return int(std::floor(double(k) / coarse)); };
  for(const KeyBox<N>& k : faceKeys) {
    if(!progressAdvance(0))
      throw UserCancelException();
    Key lo, hi;
    for(std::size_t d = 0; d < N; ++d) {
      lo[d] = down(long(k.pmin()[d]) - 1);
      hi[d] = down(long(k.pmax()[d]) + 2);
    }
    Key at = lo;
    while(true) {
      cells.insert(at);
      std::size_t d = 0;
      while(d < N && ++at[d] > hi[d]) {
        at[d] = lo[d];
        ++d;
      }
      if(d == N)
        break;
    }
  }
  return double(cells.size()) * std::pow(double(coarse), double(N));
}

// Refuses, before any bin is made, a grid step whose bins would not fit into the memory the run
// can have: an Entry for each face in each of its bins, and the bins the faces share. The estimate
// stays above what the grid takes (GridBytes), so that a grid it lets through fits; its bins are at
// most the entries, the bins of all faces' box and, when that is not yet small enough, those of a
// coarser grid. `box` bounds the binned faces' vertices. The provider's checksOnly (initialize,
// on the window's thread) leaves the coarse count, which may take seconds, to the set-up on the
// run's thread, where Stop reaches it: only what no count can let through is refused then.
template <typename Entry, std::size_t N>
void checkGridFits(const CollisionDerivs& p, const std::vector<KeyBox<N>>& faceKeys,
                   const BoundingBox<3, double>& box)
{
  if(faceKeys.empty())
    return;
  using Bytes = GridBytes<Entry, N>;
  KeyBox<N> all;
  double entries = 0;
  for(const KeyBox<N>& k : faceKeys) {
    entries += binCount(k);
    all |= k;
  }
  const double memory = memoryLeft();
  double bins = std::min(entries, binCount(all));
  double bytes = Bytes::of(entries, bins);
  // Counting the coarse cells takes a small share of the grid's time and memory (a cell's key in a
  // hash set, some 64 bytes); a grid whose entries alone do not fit needs no count.
  constexpr int coarse = N == 2 ? 4 : 2;
  const double coarseCells = entries / std::pow(double(coarse), double(N));
  if(bytes > memory && entries * sizeof(Entry) <= memory && coarseCells < 1e8 && 64 * coarseCells < memory / 4) {
    if(p.checksOnly)
      return;
    bins = std::min(bins, coarseBins(faceKeys, coarse));
    bytes = Bytes::of(entries, bins);
  }
  if(bytes <= memory)
    return;
  const double GB = 1024.0 * 1024.0 * 1024.0;
  throw QString("%1::initDerivs Grid Step %2 is too small for the border faces' bounding box from %3 to %4: its "
                "grid may take up to %5 GB, and this run can have %6 GB")
      .arg(p.name(), QString::number(p.gridStep), pointText(box.pmin(), N), pointText(box.pmax(), N),
           QString::number(bytes / GB, 'g', 3), QString::number(memory / GB, 'g', 3));
}

}

double plDist(const Point3d& p, const Point3d& a, const Point3d& b, Point3d& foot)
{
  const Point3d d = b - a;
  const double L = norm(d);
  if(L == 0)
    return -1.0;
  const Point3d u = d / L;
  foot = a + ((p - a) * u) * u;
  return norm(p - foot);
}

Point3d collideForce2d(const Point3d& p, const Point3d& a, const Point3d& b, double k)
{
  Point3d foot;
  if(plDist(p, a, b, foot) <= 0)
    return Point3d();
  return k * (foot - p);
}

Point3d collideForce3d(const Point3d& p, const Point3d& a, const Point3d& b, const Point3d& c, double k)
{
  const Point3d q = closestPointTri(p, a, b, c);
  if(!(norm(p - q) > 0))
    return Point3d();
  return k * (q - p);
}

namespace {

// One ray's answer: an odd number of crossings and no triangle within eps.
bool insideTrial(const Point3d& p, const std::vector<Point3d>& points, const std::vector<Point3i>& triangles,
                 const TriangleTree& tree, double eps)
{
  if(triangles.empty())
    return false;
  const double r1 = ran(0.8) + 0.1, r2 = ran(0.8) + 0.1, r3 = ran(0.8) + 0.1;
  const Point3d q = p + Point3d(r3, r2, r1);
  auto corner = [&](std::uint32_t k, std::size_t c) -> const Point3d& {
    return points[std::size_t(triangles[k][c])];
  };
  int hits = 0;
  tree.alongRay(p, q - p, [&](std::uint32_t k) {
    Point3d I;
    if(rayTriangleIntersect(p, q, corner(k, 0), corner(k, 1), corner(k, 2), I) == 1)
      ++hits;
  });
  // The smallest distance is above eps exactly when no triangle lies at eps or nearer; a margin
  // at the largest double or beyond, or one that is no number, leaves nothing inside.
  if(hits % 2 == 0 || !(eps < std::numeric_limits<double>::max()))
    return false;
  return !tree.near(p, eps, [&](std::uint32_t k) {
    return norm(p - closestPointTri(p, corner(k, 0), corner(k, 1), corner(k, 2))) <= eps;
  });
}

}

bool pointInPolyhedron(const Point3d& p, const std::vector<Point3d>& points, const std::vector<Point3i>& triangles,
                       double eps)
{
  TriangleTree tree;
  tree.build(points, triangles);
  return pointInPolyhedron(p, points, triangles, tree, eps);
}

bool pointInPolyhedron(const Point3d& p, const std::vector<Point3d>& points, const std::vector<Point3i>& triangles,
                       const TriangleTree& tree, double eps)
{
  return insideTrial(p, points, triangles, tree, eps) && insideTrial(p, points, triangles, tree, eps);
}

namespace {

CCIndex takeIndex(std::vector<CCIndex>& reuse)
{
  if(reuse.empty())
    return CCIndexFactory.getIndex();
  const CCIndex c = reuse.back();
  reuse.pop_back();
  return c;
}

void drawSegment(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const Point3d& start,
                 const Point3d& end, CCIndex a, CCIndex b, CCIndex e)
{
  indexAttr[a].pos = start;
  indexAttr[b].pos = end;
  cs.addCell(a, ccf::OrientedSet(), ccf::POS);
  cs.addCell(b, ccf::OrientedSet(), ccf::POS);
  cs.addCell(e, ccf::OrientedSet{+a, -b}, ccf::POS);
}

}

void drawLine(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const Point3d& start, const Point3d& end)
{
  const CCIndex a = CCIndexFactory.getIndex(), b = CCIndexFactory.getIndex(), e = CCIndexFactory.getIndex();
  drawSegment(cs, indexAttr, start, end, a, b, e);
}

// ---------------------------------------------------------------------------------------------
// CollisionDerivs

bool CollisionDerivs::step()
{
  throw QString("%1::step This process defines derivatives, please run solver process").arg(name());
}

bool CollisionDerivs::initialize(Mesh& m)
{
  mesh = &m;
  cs = &m.ccStructure(m.getCCName(parm("CC Name"), false));
  bindPositions(m);
  force = parmDouble("Force");
  gridStep = parmDouble("Grid Step");
  if(!(gridStep > 0))
    throw QString("%1::initialize Grid Step must be above 0, it is %2").arg(name(), parm("Grid Step"));
  drawFactor = parmDouble("Draw Forces");
  drawCs = drawFactor > 0 ? &m.ccStructure("Collision Force") : nullptr;
  return true;
}

Point3d& CollisionDerivs::derivative(const Solver3& solver, VertexAttr& vertexData, CCIndex v)
{
  Solver3::SolverVertexData* const* bound = solver.boundOf(vertexData);
  const CellNeighbors::Position at = bound ? solver.boundVertices.position(v) : CellNeighbors::None;
  return at == CellNeighbors::None ? vertexData[v].dx : bound[at]->dx;
}

void CollisionDerivs::checkBound(const char* operation) const
{
  if(!cs)
    throw QString("%1::%2 No cell complex").arg(name(), operation);
  if(!indexAttr)
    throw QString("%1::%2 No CC index attribute").arg(name(), operation);
}

void CollisionDerivs::readDifferenceParms()
{
  delta = parmDouble("Delta");
  if(!(delta > 0))
    throw QString("%1::initDerivs Invalid delta %2").arg(name(), parm("Delta"));
  epsilon = parmDouble("Epsilon");
}

void CollisionDerivs::drawForces(const std::vector<ForceRecord>& records)
{
  if(!drawing())
    return;
  // The old drawing's vertex and edge indices are taken again, from the back of each list, so
  // that redrawing leaves the index attribute as it was instead of adding 2n records each time.
  std::vector<CCIndex> vertices = drawCs->cellsOfDimension(0), edges = drawCs->cellsOfDimension(1);
  drawCs->clear();
  for(const ForceRecord& r : records) {
    const CCIndex a = takeIndex(vertices), b = takeIndex(vertices), e = takeIndex(edges);
    drawSegment(*drawCs, *indexAttr, r.first, r.second, a, b, e);
  }
  for(CCIndex unused : vertices)
    indexAttr->erase(unused);
  mesh->updateAll(true);
  CCDrawParms& parms = mesh->drawParms("Collision Force");
  parms.setGroupVisible("Edges", true);
  setColors(parms.colorMap("Collision Force#Vertex"), "Single Red", 0);
}

namespace {

// Adds block to the Jacobian of row vertex y by column vertex x.
void addBlock(const Solver3& solver, Solver3::VertexAttr& vertexData, Solver3::EdgeAttr& edgeData, CCIndex y,
              CCIndex x, const Matrix3d& block)
{
  Matrix3d* target = nullptr;
  if(y == x)
    target = &vertexData[x].jacobian;
  else {
    const auto edge = solver.graph.orientedEdge(y, x);
    if(edge.cell == CCIndex::UNDEF)
      return;  // a pair the graph does not join has no block to take it
    target = &edgeData[edge].jacobian;
  }
  for(std::size_t i = 0; i < 3; ++i)
    for(std::size_t k = 0; k < 3; ++k)
      if(block[i][k] != 0)
        atomicAdd((*target)(i, k), block[i][k]);
}

// The blocks of one contact of P participants, the colliding vertex first with share F and the
// others with -F/(P - 1): central differences of force(positions), each participant alone moved
// by -+delta/2 in each of its first `coordinates` coordinates.
template <std::size_t P, typename Force>
void addContactJacobian(const Solver3& solver, Solver3::VertexAttr& vertexData, Solver3::EdgeAttr& edgeData,
                        const CCIndex (&e)[P], const Point3d (&x)[P], std::size_t coordinates, double delta,
                        Force&& force)
{
  for(std::size_t X = 0; X < P; ++X) {
    Matrix3d dF;  // column k: dF / dX_k
    for(std::size_t k = 0; k < coordinates; ++k) {
      Point3d y[P];
      std::copy(x, x + P, y);
      y[X][k] = x[X][k] - delta / 2;
      const Point3d minus = force(y);
      y[X][k] = x[X][k] + delta / 2;
      const Point3d plus = force(y);
      for(std::size_t r = 0; r < 3; ++r)
        dF[r][k] = (plus[r] - minus[r]) / delta;
    }
    for(std::size_t Y = 0; Y < P; ++Y)
      addBlock(solver, vertexData, edgeData, e[Y], e[X], (Y == 0 ? 1.0 : -1.0 / double(P - 1)) * dF);
  }
}

}

// ---------------------------------------------------------------------------------------------
// Collision2dDerivs

void Collision2dDerivs::initDerivs(Solver3& solver, VertexAttr&, EdgeAttr&)
{
  checkBound("initDerivs");
  faceGrid.clear();
  // The faces with a border vertex are binned, over the keys of their vertices.
  std::vector<CCIndex> binned;
  std::vector<KeyBox<2>> keys;
  BoundingBox<3, double> box;
  for(CCIndex f : cs->cellsOfDimension(2)) {
    bool border = false;
    KeyBox<2> k;
    BoundingBox<3, double> faceBox;
    for(CCIndex v : cs->incidentCells(f, 0)) {
      border = border || cs->onBorder(v);
      const Point3d& p = (*indexAttr)[v].pos;
      k |= gridIndex2d(p, gridStep);
      faceBox |= p;
    }
    if(!border)
      continue;
    box |= faceBox;
    binned.push_back(f);
    keys.push_back(k);
  }
  checkGridFits<CCIndex>(*this, keys, box);
  if(checksOnly) {
    readDifferenceParms();
    return;
  }
  // A grid of seconds can be stopped; one stopped or failed halfway is not kept.
  try {
    for(std::size_t i = 0; i < binned.size(); ++i) {
      const CCIndex f = binned[i];
      const Point2i &lo = keys[i].pmin(), &hi = keys[i].pmax();
      for(long x = long(lo[0]) - 1; x <= long(hi[0]) + 2; ++x) {
        if(!progressAdvance(0))
          throw UserCancelException();
        for(long y = long(lo[1]) - 1; y <= long(hi[1]) + 2; ++y) {
          std::vector<CCIndex>& list = faceGrid[Point2i(int(x), int(y))];
          if(std::find(list.begin(), list.end(), f) == list.end())
            list.push_back(f);
        }
      }
    }
    for(CCIndex v : cs->cellsOfDimension(0)) {
      if(!progressAdvance(0))
        throw UserCancelException();
      for(CCIndex f : faceGrid[gridIndex2d((*indexAttr)[v].pos, gridStep)])
        for(CCIndex w : cs->incidentCells(f, 0))
          if(w != v && cs->onBorder(w))
            solver.addEdge(v, w);
    }
  } catch(...) {
    faceGrid.clear();
    throw;
  }
  bindCells();
  readDifferenceParms();
}

void Collision2dDerivs::bindCells()
{
  boundVertices.bind(*cs, 0, {});
  boundFaces.bind(*cs, 2, {});
  boundFaces.bindCorners(*cs);
  vertexRecords = boundVertices.records(*indexAttr);
  const std::size_t nv = boundVertices.size(), nf = boundFaces.size();
  std::vector<std::vector<CCIndex>> faces(nv);
  CellNeighbors::forEach(nv, [&](std::size_t i) {
    for(CCIndex f : cs->incidentCells(boundVertices.cell(CellNeighbors::Position(i)), 2))
      faces[i].push_back(f);
  });
  ownFaceStart.assign(nv + 1, 0);
  ownFaces.clear();
  for(std::size_t i = 0; i < nv; ++i) {
    ownFaces.insert(ownFaces.end(), faces[i].begin(), faces[i].end());
    ownFaceStart[i + 1] = ownFaces.size();
  }
  cornerStart.assign(nf + 1, 0);
  corners.clear();
  for(std::size_t i = 0; i < nf; ++i) {
    for(CCIndex v : boundFaces.corners(CellNeighbors::Position(i)))
      corners.push_back(boundVertices.position(v));
    cornerStart[i + 1] = corners.size();
  }
  sideOnBorder.assign(corners.size(), 0);
  CellNeighbors::forEach(nf, [&](std::size_t i) {
    const auto sides = boundFaces.sides(CellNeighbors::Position(i));
    for(std::size_t k = 0; k < sides.size(); ++k)
      sideOnBorder[cornerStart[i] + k] = sides[k] != CCIndex::UNDEF && cs->onBorder(sides[k]);
  });
}

void Collision2dDerivs::bindIfChanged()
{
  if(!boundVertices.current(*cs) || !boundFaces.current(*cs))
    bindCells();
}

bool Collision2dDerivs::findCollision(CCIndex v, CCIndex& e1, CCIndex& e2, Point3d& P, Point3d& A, Point3d& B) const
{
  const CellNeighbors::Position at = boundVertices.position(v);
  if(at == CellNeighbors::None)
    return false;
  P = vertexRecords[at]->pos;
  const auto bin = faceGrid.find(gridIndex2d(P, gridStep));
  if(bin == faceGrid.end() || bin->second.empty())
    return false;
  auto pos = [&](CellNeighbors::Position c) { return vertexRecords[c]->pos; };
  const auto ownBegin = ownFaces.begin() + std::ptrdiff_t(ownFaceStart[at]);
  const auto ownEnd = ownFaces.begin() + std::ptrdiff_t(ownFaceStart[at + 1]);
  for(CCIndex f : bin->second) {
    if(std::find(ownBegin, ownEnd, f) != ownEnd)
      continue;
    const CellNeighbors::Position face = boundFaces.position(f);
    if(face == CellNeighbors::None)
      continue;
    const CellNeighbors::Position* T = corners.data() + cornerStart[face];
    const std::size_t size = cornerStart[face + 1] - cornerStart[face];
    if(size != 3) {
      std::cerr << "Bad face size:" << size << std::endl;
      continue;
    }
    const Point3d b1 = pos(T[1]) - pos(T[0]), b2 = pos(T[2]) - pos(T[0]), w = P - pos(T[0]);
    const double D = normsq(b1) * normsq(b2) - (b1 * b2) * (b1 * b2);
    const double s1 = (normsq(b2) * (w * b1) - (w * b2) * (b1 * b2)) / D;
    const double s2 = (normsq(b1) * (w * b2) - (w * b1) * (b1 * b2)) / D;
    auto within = [&](double s) { return s >= epsilon && s <= 1 - epsilon; };
    if(!(within(1 - s1 - s2) && within(s1) && within(s2)))
      continue;

    // The first triangle holding P decides: its nearest border edge by midpoint.
    double best = std::numeric_limits<double>::max();
    bool found = false;
    for(std::size_t i = 0; i < 3; ++i) {
      if(!sideOnBorder[cornerStart[face] + i])
        continue;
      const CellNeighbors::Position a = T[i], b = T[(i + 1) % 3];
      const double d = norm((pos(a) + pos(b)) / 2.0 - P);
      if(d < best) {
        best = d;
        found = true;
        e1 = boundVertices.cell(a);
        e2 = boundVertices.cell(b);
      }
    }
    if(found) {
      A = pos(boundVertices.position(e1));
      B = pos(boundVertices.position(e2));
      return true;
    }
    // A triangle that touches the border only at a corner, which is rare: the corner's border
    // edges come from the complex.
    CCIndex corner;
    for(std::size_t i = 0; i < 3; ++i)
      if(cs->onBorder(boundVertices.cell(T[i]))) {
        corner = boundVertices.cell(T[i]);
        break;
      }
    if(corner == CCIndex::UNDEF) {
      std::cerr << "Cannot find border edge or vertex for triangle:" << f << std::endl;
      return false;
    }
    std::vector<CCIndex> edges;
    for(CCIndex e : cs->incidentCells(corner, 1))
      if(cs->onBorder(e))
        edges.push_back(e);
    if(edges.empty()) {
      std::cerr << "Cannot find border edge for vertex:" << corner << ", triangle:" << f << std::endl;
      return false;
    }
    for(CCIndex e : edges) {
      const auto ends = cs->edgeBounds(e);
      const double d = norm(((*indexAttr)[ends.first].pos + (*indexAttr)[ends.second].pos) / 2.0 - P);
      if(d < best) {
        best = d;
        found = true;
        e1 = ends.first;
        e2 = ends.second;
      }
    }
    if(!found) {
      std::cerr << "Cannot find best edge for vertex:" << corner << std::endl;
      return false;
    }
    A = (*indexAttr)[e1].pos;
    B = (*indexAttr)[e2].pos;
    return true;
  }
  return false;
}

void Collision2dDerivs::calcDerivatives(const Solver3& solver, VertexAttr& vertexData)
{
  checkBound("calcDerivatives");
  bindIfChanged();
  const std::vector<CCIndex>& vertices = boundVertices.cells();
  std::vector<ForceRecord> records(vertices.size());
  parallelBlocks(vertices.size(), solverThreads(), [&](std::size_t i) {
    CCIndex e1, e2;
    Point3d P, A, B;
    if(!findCollision(vertices[i], e1, e2, P, A, B))
      return true;
    const Point3d F = collideForce2d(P, A, B, force);
    Point3d& dv = derivative(solver, vertexData, vertices[i]);
    Point3d& d1 = derivative(solver, vertexData, e1);
    Point3d& d2 = derivative(solver, vertexData, e2);
    for(std::size_t c = 0; c < 3; ++c) {
      atomicAdd(dv[c], F[c]);
      atomicAdd(d1[c], -F[c] / 2);
      atomicAdd(d2[c], -F[c] / 2);
    }
    if(drawing())
      records[i] = ForceRecord(P, P + drawFactor * F);
    return true;
  });
  drawForces(records);
}

void Collision2dDerivs::calcJacobian(const Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData)
{
  checkBound("calcJacobian");
  bindIfChanged();
  const std::vector<CCIndex>& vertices = boundVertices.cells();
  parallelBlocks(vertices.size(), solverThreads(), [&](std::size_t i) {
    CCIndex e[3];
    Point3d x[3];
    e[0] = vertices[i];
    if(!findCollision(e[0], e[1], e[2], x[0], x[1], x[2]))
      return true;
    addContactJacobian(solver, vertexData, edgeData, e, x, 2, delta,
                       [&](const Point3d(&y)[3]) { return collideForce2d(y[0], y[1], y[2], force); });
    return true;
  });
}

// ---------------------------------------------------------------------------------------------
// Collision3dDerivs

void Collision3dDerivs::initDerivs(Solver3& solver, VertexAttr&, EdgeAttr&)
{
  checkBound("initDerivs");
  solver.processParms();

  faceGrid.clear();
  std::set<CCIndex> borderVolumes;
  using FaceVolume = std::pair<CCIndex, CCIndex>;
  std::vector<FaceVolume> binned;
  std::vector<KeyBox<3>> keys;
  BoundingBox<3, double> box;
  for(CCIndex f : cs->cellsOfDimension(2)) {
    const std::vector<CCIndex> volumes = faceVolumes(*cs, f);
    if(volumes.size() != 1)
      continue;
    const CCIndex c = volumes.front();
    borderVolumes.insert(c);
    KeyBox<3> k;
    for(CCIndex v : cs->incidentCells(f, 0)) {
      const Point3d& p = (*indexAttr)[v].pos;
      k |= gridIndex3d(p, gridStep);
      box |= p;
    }
    if(!holdsPoints(k))
      continue;
    binned.emplace_back(f, c);
    keys.push_back(k);
  }
  checkGridFits<FaceVolume>(*this, keys, box);
  if(checksOnly) {
    readDifferenceParms();
    return;
  }
  // A grid of seconds can be stopped; one stopped or failed halfway is not kept.
  try {
    for(std::size_t i = 0; i < binned.size(); ++i) {
      const Point3i &lo = keys[i].pmin(), &hi = keys[i].pmax();
      for(long x = long(lo[0]) - 1; x <= long(hi[0]) + 2; ++x)
        for(long y = long(lo[1]) - 1; y <= long(hi[1]) + 2; ++y) {
          if(!progressAdvance(0))
            throw UserCancelException();
          for(long z = long(lo[2]) - 1; z <= long(hi[2]) + 2; ++z)
            faceGrid[Point3i(int(x), int(y), int(z))].push_back(binned[i]);
        }
    }
  } catch(...) {
    faceGrid.clear();
    throw;
  }

  const std::vector<CCIndex>& vertices = cs->cellsOfDimension(0);
  vertexNumbers.clear();
  for(std::size_t i = 0; i < vertices.size(); ++i)
    vertexNumbers[vertices[i]] = int(i);

  volumeTriangles.clear();
  volumeContactFaces.clear();
  for(CCIndex c : borderVolumes) {
    // The faces a vertex inside c may be pushed to: the border faces at c's border vertices.
    std::set<CCIndex> contact;
    for(CCIndex u : cs->incidentCells(c, 0))
      if(cs->onBorder(u))
        for(CCIndex f : cs->incidentCells(u, 2))
          if(cs->onBorder(f))
            contact.insert(f);
    volumeContactFaces[c].assign(contact.begin(), contact.end());
    std::vector<Point3i>& triangles = volumeTriangles[c];
    for(CCIndex f : cs->bounds(c)) {
      const std::vector<CCIndex> fv = cs->faceVertices(f);
      std::vector<int> n;
      for(CCIndex v : fv)
        n.push_back(vertexNumbers[v]);
      if(n.size() == 3)
        triangles.emplace_back(n[0], n[1], n[2]);
      else if(n.size() == 4) {
        triangles.emplace_back(n[0], n[1], n[2]);
        triangles.emplace_back(n[0], n[2], n[3]);
      } else
        std::cerr << "Found non triangle/quad face:" << f << " size:" << n.size() << std::endl;
    }
  }

  bindCells();
  refreshPositions();
  for(CCIndex v : vertices) {
    if(!progressAdvance(0)) {
      faceGrid.clear();
      throw UserCancelException();
    }
    for(const auto& pair : faceGrid[gridIndex3d((*indexAttr)[v].pos, gridStep)])
      for(CCIndex w : cs->incidentCells(pair.first, 0))
        if(w != v && cs->onBorder(w))
          solver.addEdge(v, w);
  }
  readDifferenceParms();
}

void Collision3dDerivs::bindCells()
{
  boundVertices.bind(*cs, 0, {});
  boundFaces.bind(*cs, 2, {});
  boundFaces.bindCorners(*cs);
  boundVolumes.bind(*cs, 3, {});
  vertexRecords = boundVertices.records(*indexAttr);
  faceRecords = boundFaces.records(static_cast<const AttrMap<CCIndex, CCIndexData>&>(*indexAttr));

  const std::size_t nv = boundVertices.size(), nf = boundFaces.size();
  vertexOnBorder.assign(nv, 0);
  std::vector<std::vector<CCIndex>> faces(nv), volumes(nv);
  CellNeighbors::forEach(nv, [&](std::size_t i) {
    const CCIndex v = boundVertices.cell(CellNeighbors::Position(i));
    vertexOnBorder[i] = cs->onBorder(v);
    for(CCIndex f : cs->incidentCells(v, 2))
      faces[i].push_back(f);
    for(CCIndex c : cs->incidentCells(v, 3))
      volumes[i].push_back(c);
  });
  auto flatten = [nv](const std::vector<std::vector<CCIndex>>& lists, std::vector<std::size_t>& start,
                      std::vector<CCIndex>& out) {
    start.assign(nv + 1, 0);
    out.clear();
    for(std::size_t i = 0; i < nv; ++i) {
      out.insert(out.end(), lists[i].begin(), lists[i].end());
      start[i + 1] = out.size();
    }
  };
  flatten(faces, ownFaceStart, ownFaces);
  flatten(volumes, ownVolumeStart, ownVolumes);

  cornerStart.assign(nf + 1, 0);
  corners.clear();
  faceSign.assign(nf, 0);
  for(std::size_t i = 0; i < nf; ++i) {
    for(CCIndex v : boundFaces.corners(CellNeighbors::Position(i)))
      corners.push_back(boundVertices.position(v));
    cornerStart[i + 1] = corners.size();
  }
  CellNeighbors::forEach(nf, [&](std::size_t i) {
    const CCIndex f = boundFaces.cell(CellNeighbors::Position(i));
    const std::vector<CCIndex> volume = faceVolumes(*cs, f);
    if(volume.size() == 1)
      faceSign[i] = cs->ro(f, volume.front()) == ccf::NEG ? -1 : 1;
  });
  volumeTrees.assign(boundVolumes.size(), TriangleTree());

  std::vector<std::vector<CCIndex>> contact(nf);
  for(const auto& entry : volumeContactFaces)
    for(CCIndex f : entry.second) {
      const CellNeighbors::Position at = boundFaces.position(f);
      if(at != CellNeighbors::None)
        contact[at].push_back(entry.first);
    }
  contactStart.assign(nf + 1, 0);
  contactVolumes.clear();
  for(std::size_t i = 0; i < nf; ++i) {
    std::sort(contact[i].begin(), contact[i].end());
    contactVolumes.insert(contactVolumes.end(), contact[i].begin(), contact[i].end());
    contactStart[i + 1] = contactVolumes.size();
  }
}

void Collision3dDerivs::bindIfChanged()
{
  if(!boundVertices.current(*cs) || !boundFaces.current(*cs) || !boundVolumes.current(*cs))
    bindCells();
}

void Collision3dDerivs::refreshPositions()
{
  // The array holds one entry per vertex; a complex that gained or lost vertices resizes it.
  positions.resize(vertexRecords.size());
  CellNeighbors::forEach(positions.size(), [&](std::size_t i) { positions[i] = vertexRecords[i]->pos; });
  std::vector<std::pair<CellNeighbors::Position, const std::vector<Point3i>*>> lists;
  for(const auto& entry : volumeTriangles) {
    const CellNeighbors::Position at = boundVolumes.position(entry.first);
    if(at != CellNeighbors::None)
      lists.emplace_back(at, &entry.second);
  }
  CellNeighbors::forEach(lists.size(), [&](std::size_t k) { volumeTrees[lists[k].first].refit(positions, *lists[k].second); });
}

bool Collision3dDerivs::findCollision(CCIndex v, CCIndex& e1, CCIndex& e2, CCIndex& e3, Point3d& P, Point3d& A1,
                                      Point3d& A2, Point3d& A3)
{
  const CellNeighbors::Position at = boundVertices.position(v);
  if(at == CellNeighbors::None || !vertexOnBorder[at])
    return false;
  // The lists are short: a scan beats a search.
  auto owns = [](const std::vector<CCIndex>& list, std::size_t from, std::size_t to, CCIndex c) {
    for(std::size_t k = from; k < to; ++k)
      if(list[k] == c)
        return true;
    return false;
  };
  P = vertexRecords[at]->pos;
  const auto bin = faceGrid.find(gridIndex3d(P, gridStep));
  if(bin == faceGrid.end())
    return false;
  // Candidates: the pairs of the bin whose face and volume are not v's own; their volumes in
  // ascending order, once each.
  const std::vector<std::pair<CCIndex, CCIndex>>& pairs = bin->second;
  auto candidate = [&](const std::pair<CCIndex, CCIndex>& pair) {
    return !owns(ownFaces, ownFaceStart[at], ownFaceStart[at + 1], pair.first)
           && !owns(ownVolumes, ownVolumeStart[at], ownVolumeStart[at + 1], pair.second);
  };
  std::vector<CCIndex> volumes;
  for(const auto& pair : pairs)
    if(candidate(pair)) {
      const auto place = std::lower_bound(volumes.begin(), volumes.end(), pair.second);
      if(place == volumes.end() || *place != pair.second)
        volumes.insert(place, pair.second);
    }
  CCIndex container;
  for(CCIndex c : volumes) {
    const auto triangles = volumeTriangles.find(c);
    const CellNeighbors::Position tree = boundVolumes.position(c);
    if(triangles != volumeTriangles.end() && tree != CellNeighbors::None
       && pointInPolyhedron(P, positions, triangles->second, volumeTrees[tree], epsilon)) {
      container = c;
      break;
    }
  }
  if(container == CCIndex::UNDEF)
    return false;

  auto pos = [&](CellNeighbors::Position corner) { return vertexRecords[corner]->pos; };
  double best = std::numeric_limits<double>::max();
  bool tried = false;
  Point3d bestQ, bestN;
  for(const auto& pair : pairs) {
    const CellNeighbors::Position face = boundFaces.position(pair.first);
    if(face == CellNeighbors::None || !owns(contactVolumes, contactStart[face], contactStart[face + 1], container))
      continue;
    if(!candidate(pair))
      continue;
    Point3d N = faceRecords[face]->nrml;
    if(faceSign[face] < 0)
      N = -N;
    const CellNeighbors::Position* T = corners.data() + cornerStart[face];
    const std::size_t size = cornerStart[face + 1] - cornerStart[face];
    if(size != 3 && size != 4) {
      std::cerr << "Bad face size:" << size << std::endl;
      continue;
    }
    for(std::size_t t = 1; t + 1 < size; ++t) {
      tried = true;
      const Point3d q = closestPointTri(P, pos(T[0]), pos(T[t]), pos(T[t + 1]));
      const double d = norm(q - P);
      if(d < best) {
        best = d;
        e1 = boundVertices.cell(T[0]);
        e2 = boundVertices.cell(T[t]);
        e3 = boundVertices.cell(T[t + 1]);
        A1 = pos(T[0]);
        A2 = pos(T[t]);
        A3 = pos(T[t + 1]);
        bestQ = q;
        bestN = N;
      }
    }
  }
  if(!tried || epsilon >= best)
    return false;
  return (bestQ - P) * bestN > 0;
}

void Collision3dDerivs::calcDerivatives(const Solver3& solver, VertexAttr& vertexData)
{
  checkBound("calcDerivatives");
  bindIfChanged();
  refreshPositions();
  const std::vector<CCIndex>& vertices = boundVertices.cells();
  std::vector<ForceRecord> records(vertices.size());
  parallelBlocks(vertices.size(), solverThreads(), [&](std::size_t i) {
    const CCIndex v = vertices[i];
    if(!vertexOnBorder[i])
      return true;
    CCIndex e[3];
    Point3d P, A[3];
    if(!findCollision(v, e[0], e[1], e[2], P, A[0], A[1], A[2]))
      return true;
    const Point3d F = collideForce3d(P, A[0], A[1], A[2], force);
    Point3d& dv = derivative(solver, vertexData, v);
    for(std::size_t c = 0; c < 3; ++c)
      atomicAdd(dv[c], F[c]);
    for(const CCIndex& corner : e) {
      Point3d& d = derivative(solver, vertexData, corner);
      for(std::size_t c = 0; c < 3; ++c)
        atomicAdd(d[c], -F[c] / 3);
    }
    if(drawing())
      records[i] = ForceRecord(P, P + drawFactor * F);
    return true;
  });
  drawForces(records);
}

void Collision3dDerivs::calcJacobian(const Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData)
{
  checkBound("calcJacobian");
  bindIfChanged();
  const std::vector<CCIndex>& vertices = boundVertices.cells();
  parallelBlocks(vertices.size(), solverThreads(), [&](std::size_t i) {
    CCIndex e[4];
    Point3d x[4];
    e[0] = vertices[i];
    if(!vertexOnBorder[i] || !findCollision(e[0], e[1], e[2], e[3], x[0], x[1], x[2], x[3]))
      return true;
    addContactJacobian(solver, vertexData, edgeData, e, x, 3, delta,
                       [&](const Point3d(&y)[4]) { return collideForce3d(y[0], y[1], y[2], y[3], force); });
    return true;
  });
}

}

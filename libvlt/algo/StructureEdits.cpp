#include "algo/StructureEdits.h"

#include "algo/CellNeighbors.h"
#include "algo/EarClipPolygon.h"
#include "algo/RotatePointsIntoXY.h"
#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "cc/CCBuild.h"
#include "cc/CCAdjacency.h"
#include "cc/CCConvert.h"
#include "cc/CCEdit.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "cc/Subdivide.h"
#include "cc/UIntTIndexManager.h"
#include "data/AttrMap.h"
#include "geom/Matrix.h"

#include <tbb/task_group.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vlt {

namespace {

using P3 = Vector<3, double>;
using Split = ccf::SplitStructG<CCIndex>;

bool isFace(const CCStructure& cs, CCIndex f) { return f.isCell() && cs.hasCell(f) && cs.dimensionOf(f) == 2; }

bool isTriangle(const CCStructure& cs, CCIndex f) { return isFace(cs, f) && cs.bounds(f).size() == 3; }

bool hasVertex(const std::vector<CCIndex>& vertices, CCIndex v)
{
  return std::find(vertices.begin(), vertices.end(), v) != vertices.end();
}

double polygonArea(const CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices)
{
  P3 twice;
  for(std::size_t i = 0; i < vertices.size(); ++i)
    twice += ia[vertices[i]].pos ^ ia[vertices[(i + 1) % vertices.size()]].pos;
  return 0.5 * twice.norm();
}

double faceArea(const CCStructure& cs, const CCIndexDataAttr& ia, CCIndex f) { return polygonArea(ia, cs.faceVertices(f)); }

double triangleArea(const P3& a, const P3& b, const P3& c) { return 0.5 * ((b - a) ^ (c - a)).norm(); }

// The vertex of a triangle that is not on the edge.
CCIndex oppositeVertex(const CCStructure& cs, CCIndex triangle, CCIndex edge)
{
  const auto ab = cs.edgeBounds(edge);
  for(CCIndex v : cs.faceVertices(triangle))
    if(v != ab.first && v != ab.second)
      return v;
  return CCIndex::UNDEF;
}

// The faces holding the edge, without the outside cell.
std::vector<CCIndex> facesOfEdge(const CCStructure& cs, CCIndex edge)
{
  std::vector<CCIndex> faces;
  for(CCIndex f : realCobounds(cs, edge))
    if(cs.dimensionOf(f) == 2)
      faces.push_back(f);
  return faces;
}

// A new vertex halfway between a and b, with the mean of their normals.
void placeMidpoint(CCIndexDataAttr& ia, CCIndex m, CCIndex a, CCIndex b)
{
  const CCIndexData& pa = ia[a];
  const CCIndexData& pb = ia[b];
  CCIndexData& pm = ia[m];
  pm.pos = 0.5 * (pa.pos + pb.pos);
  P3 n = pa.nrml + pb.nrml;
  if(n.norm() > 0)
    n /= n.norm();
  pm.nrml = n;
}

// The edge split behind splitEdge, giving the split record.
bool splitEdgeRecord(CCStructure& cs, CCIndexDataAttr& ia, CCIndex edge, Split& es, Subdivide* hook)
{
  if(!edge.isCell() || !cs.hasCell(edge) || cs.dimensionOf(edge) != 1)
    return false;
  const auto ends = cs.edgeBounds(edge);
  es = Split(edge);
  ccf::UIntTIndexManager::fillSplitStruct(es);
  if(!cs.splitCell(es, ccf::OrientedSet()))
    return false;
  placeMidpoint(ia, es.membrane, ends.first, ends.second);
  if(hook)
    hook->splitCellUpdate(1, cs, es, ends.first, ends.second, 0.5);
  return true;
}

// The face split behind splitFace. With an index attribute the hook's share is the second piece's
// part of the area and both pieces get their geometry.
bool cutFace(CCStructure& cs, CCIndexDataAttr* ia, Split& split, CCIndex a, CCIndex b, Subdivide* hook)
{
  if(!isFace(cs, split.parent) || a == b)
    return false;
  const std::vector<CCIndex> vertices = cs.faceVertices(split.parent);
  if(!hasVertex(vertices, a) || !hasVertex(vertices, b) || cs.edgeBetween(a, b) != CCIndex::UNDEF)
    return false;
  ccf::UIntTIndexManager::fillSplitStruct(split);
  if(!cs.splitCell(split, ccf::OrientedSet{-a, +b}))
    return false;
  double s = 0.5;
  if(ia) {
    const double areaP = faceArea(cs, *ia, split.childP), areaN = faceArea(cs, *ia, split.childN);
    if(areaP + areaN > 0)
      s = areaN / (areaP + areaN);
  }
  if(hook)
    hook->splitCellUpdate(2, cs, split, CCIndex::UNDEF, CCIndex::UNDEF, s);
  if(ia) {
    updateFaceGeometry(cs, *ia, split.childP);
    updateFaceGeometry(cs, *ia, split.childN);
  }
  return true;
}

// Cuts the face from a to b and gives the piece that holds v, the other one in rest.
CCIndex cutOff(CCStructure& cs, CCIndexDataAttr& ia, CCIndex face, CCIndex a, CCIndex b, CCIndex v, CCIndex& rest,
               Subdivide* hook)
{
  Split ss(face);
  if(!cutFace(cs, &ia, ss, a, b, hook))
    return CCIndex::UNDEF;
  const bool inP = hasVertex(cs.faceVertices(ss.childP), v);
  rest = inP ? ss.childN : ss.childP;
  return inP ? ss.childP : ss.childN;
}

// The longest edge of a face, ties going to the lower index.
CCIndex longestEdge(const CCStructure& cs, const CCIndexDataAttr& ia, CCIndex face)
{
  CCIndex best = CCIndex::UNDEF;
  double bestLength = -1.0;
  for(CCIndex e : cs.bounds(face)) {
    const double l = edgeLength(cs, ia, e);
    if(l > bestLength) {
      best = e;
      bestLength = l;
    }
  }
  return best;
}

// Halves the edge and cuts each triangle on it from the new vertex to its opposite corner.
bool bisectEdge(CCStructure& cs, CCIndexDataAttr& ia, CCIndex edge, Subdivide* hook, std::set<CCIndex>* made)
{
  std::vector<std::pair<CCIndex, CCIndex>> cuts;
  for(CCIndex f : facesOfEdge(cs, edge))
    if(cs.bounds(f).size() == 3)
      cuts.emplace_back(f, oppositeVertex(cs, f, edge));
  Split es;
  if(!splitEdgeRecord(cs, ia, edge, es, hook))
    return false;
  if(made)
    made->insert({es.membrane, es.childP, es.childN});
  for(const auto& cut : cuts) {
    Split fs(cut.first);
    if(cutFace(cs, &ia, fs, es.membrane, cut.second, hook) && made)
      made->insert({fs.membrane, fs.childP, fs.childN});
  }
  return true;
}

// Aspect ratio of a triangle: longest edge over the shortest height.
double aspectRatio(const P3& a, const P3& b, const P3& c)
{
  const double l = std::max({(b - a).norm(), (c - b).norm(), (a - c).norm()});
  const double area = triangleArea(a, b, c);
  return area > 0 ? l * l / (2.0 * area) : std::numeric_limits<double>::infinity();
}


// A wedge's two triangles and three quadrilaterals; false for other volumes.
struct Wedge {
  CCIndex triangles[2];
  std::vector<CCIndex> sides;
};

bool wedgeOf(const CCStructure& cs, CCIndex w, Wedge& wedge)
{
  if(!w.isCell() || !cs.hasCell(w) || cs.dimensionOf(w) != 3)
    return false;
  int t = 0;
  wedge.sides.clear();
  for(CCIndex f : cs.bounds(w)) {
    const std::size_t n = cs.bounds(f).size();
    if(n == 3 && t < 2)
      wedge.triangles[t++] = f;
    else if(n == 4)
      wedge.sides.push_back(f);
    else
      return false;
  }
  return t == 2 && wedge.sides.size() == 3;
}

// The edges a side of a wedge shares with its two triangles.
std::pair<CCIndex, CCIndex> sideEdges(const CCStructure& cs, const Wedge& wedge, CCIndex side)
{
  const std::set<CCIndex> top = intersect(cs.bounds(side), cs.bounds(wedge.triangles[0]));
  const std::set<CCIndex> bottom = intersect(cs.bounds(side), cs.bounds(wedge.triangles[1]));
  if(top.size() != 1 || bottom.size() != 1)
    return {CCIndex::UNDEF, CCIndex::UNDEF};
  return {*top.begin(), *bottom.begin()};
}

// The side whose triangle edges are longest together, ties going to the lower index.
CCIndex longestSide(const CCStructure& cs, const CCIndexDataAttr& ia, const Wedge& wedge)
{
  CCIndex best = CCIndex::UNDEF;
  double bestLength = -1.0;
  for(CCIndex side : wedge.sides) {
    const auto e = sideEdges(cs, wedge, side);
    if(!e.first.isCell())
      continue;
    const double l = edgeLength(cs, ia, e.first) + edgeLength(cs, ia, e.second);
    if(l > bestLength) {
      best = side;
      bestLength = l;
    }
  }
  return best;
}

// Halves every wedge on the side through the midpoints of the side's triangle edges.
bool bisectSide(CCStructure& cs, CCIndexDataAttr& ia, CCIndex side, Subdivide* hook)
{
  struct Half {
    CCIndex volume, top, bottom, topCorner, bottomCorner;
  };
  std::vector<Half> halves;
  std::pair<CCIndex, CCIndex> edges{CCIndex::UNDEF, CCIndex::UNDEF};
  for(CCIndex w : realCobounds(cs, side)) {
    Wedge wedge;
    if(!wedgeOf(cs, w, wedge))
      continue;
    const auto e = sideEdges(cs, wedge, side);
    if(!e.first.isCell())
      continue;
    if(!edges.first.isCell())
      edges = e;
    // Triangles in the order of the side's edges.
    const bool swapped = e.first != edges.first;
    const CCIndex top = wedge.triangles[swapped ? 1 : 0], bottom = wedge.triangles[swapped ? 0 : 1];
    halves.push_back({w, top, bottom, oppositeVertex(cs, top, edges.first), oppositeVertex(cs, bottom, edges.second)});
  }
  if(halves.empty())
    return false;
  Split top, bottom;
  if(!splitEdgeRecord(cs, ia, edges.first, top, hook) || !splitEdgeRecord(cs, ia, edges.second, bottom, hook))
    return false;
  const CCIndex m = top.membrane, mb = bottom.membrane;
  Split sideSplit(side);
  cutFace(cs, &ia, sideSplit, m, mb, hook);
  for(const Half& h : halves) {
    Split ts(h.top), bs(h.bottom);
    cutFace(cs, &ia, ts, m, h.topCorner, hook);
    cutFace(cs, &ia, bs, mb, h.bottomCorner, hook);
    if(cs.edgeBetween(h.topCorner, h.bottomCorner) == CCIndex::UNDEF)
      continue;
    const ccf::OrientedSet wall{cs.orientedEdge(m, h.topCorner), cs.orientedEdge(h.topCorner, h.bottomCorner),
                                cs.orientedEdge(h.bottomCorner, mb), cs.orientedEdge(mb, m)};
    Split vs(h.volume);
    ccf::UIntTIndexManager::fillSplitStruct(vs);
    if(!cs.splitCell(vs, wall))
      continue;
    updateFaceGeometry(cs, ia, vs.membrane);
    const double vP = cellCentroidData(vs.childP, cs, ia).measure, vN = cellCentroidData(vs.childN, cs, ia).measure;
    if(hook)
      hook->splitCellUpdate(3, cs, vs, CCIndex::UNDEF, CCIndex::UNDEF, vP + vN > 0 ? vN / (vP + vN) : 0.5);
    for(CCIndex child : {vs.childP, vs.childN}) {
      const CCIndexData geometry = cellCentroidData(child, cs, ia);
      ia[child].pos = geometry.pos;
      ia[child].measure = geometry.measure;
    }
  }
  return true;
}


// The triangulation of one polygon, planned before the complex is touched: the cuts between two
// points and the points put on a cut (at a position of their own), in order, and the triangles
// they leave. Points 0 to n-1 are the polygon's corners.
struct TrianglePlan {
  static constexpr unsigned none = ~0u;
  struct Step {
    unsigned a, b;
    unsigned middle; // none for a cut from a to b, else the point put on the cut a-b
  };
  std::vector<P3> points;
  std::vector<std::vector<unsigned>> pieces;
  std::vector<Step> steps;
  std::set<std::pair<unsigned, unsigned>> inner; // cuts, as (low, high)
  std::size_t corners;

  explicit TrianglePlan(std::vector<P3> corners) : points(std::move(corners)), corners(points.size())
  {
    std::vector<unsigned> all;
    for(unsigned i = 0; i < points.size(); ++i)
      all.push_back(i);
    pieces.push_back(all);
  }

  static std::pair<unsigned, unsigned> key(unsigned a, unsigned b) { return {std::min(a, b), std::max(a, b)}; }

  void cut(unsigned a, unsigned b)
  {
    for(std::size_t k = 0; k < pieces.size(); ++k) {
      const std::vector<unsigned>& p = pieces[k];
      const auto ia = std::find(p.begin(), p.end(), a), ib = std::find(p.begin(), p.end(), b);
      if(ia == p.end() || ib == p.end())
        continue;
      const std::size_t i = std::size_t(ia - p.begin()), j = std::size_t(ib - p.begin()), m = p.size();
      std::vector<unsigned> first, second;
      for(std::size_t x = i; x != j; x = (x + 1) % m)
        first.push_back(p[x]);
      first.push_back(p[j]);
      for(std::size_t x = j; x != i; x = (x + 1) % m)
        second.push_back(p[x]);
      second.push_back(p[i]);
      pieces[k] = first;
      pieces.push_back(second);
      steps.push_back({a, b, none});
      inner.insert(key(a, b));
      return;
    }
  }

  // Puts a new point at pos on the cut a-b and returns it.
  unsigned splitCut(unsigned a, unsigned b, const P3& pos)
  {
    const unsigned m = unsigned(points.size());
    points.push_back(pos);
    for(std::vector<unsigned>& p : pieces)
      for(std::size_t i = 0; i < p.size(); ++i)
        if(key(p[i], p[(i + 1) % p.size()]) == key(a, b)) {
          p.insert(p.begin() + std::ptrdiff_t(i + 1), m);
          break;
        }
    steps.push_back({a, b, m});
    inner.erase(key(a, b));
    inner.insert(key(a, m));
    inner.insert(key(m, b));
    return m;
  }

  double area(const std::vector<unsigned>& t) const { return triangleArea(points[t[0]], points[t[1]], points[t[2]]); }

  // Triangles from the centre of the corners when the polygon is star-shaped from it.
  bool fan(const std::vector<Vector<2, double>>& flat)
  {
    const std::size_t n = flat.size();
    Vector<2, double> c2;
    P3 c3;
    for(std::size_t i = 0; i < n; ++i) {
      c2 += flat[i];
      c3 += points[i];
    }
    c2 /= double(n);
    c3 /= double(n);
    double turn = 0;
    for(std::size_t i = 0; i < n; ++i)
      turn += flat[i].x() * flat[(i + 1) % n].y() - flat[(i + 1) % n].x() * flat[i].y();
    for(std::size_t i = 0; i < n; ++i) {
      const Vector<2, double> a = flat[i] - c2, b = flat[(i + 1) % n] - c2;
      if(!((a.x() * b.y() - a.y() * b.x()) * turn > 0))
        return false;
    }
    const unsigned half = unsigned(n / 2);
    cut(0, half);
    const unsigned c = splitCut(0, half, c3);
    for(unsigned k = 1; k < n; ++k)
      if(k != half)
        cut(c, k);
    return true;
  }

  bool earClip(const std::vector<Vector<2, double>>& flat)
  {
    std::vector<Vector<3, unsigned>> triangles;
    if(!EarClipPolygon(flat, triangles))
      return false;
    const unsigned n = unsigned(flat.size());
    for(const Vector<3, unsigned>& t : triangles)
      for(int k = 0; k < 3; ++k) {
        const auto d = key(t[k], t[(k + 1) % 3]);
        if(d.second - d.first != 1 && !(d.first == 0 && d.second == n - 1) && !inner.count(d))
          cut(d.first, d.second);
      }
    return true;
  }

  // Halves each triangle above maxArea across its longest cut, the neighbour across it too.
  void refine(double maxArea)
  {
    for(std::size_t guard = 0; guard < 1000000; ++guard) {
      std::size_t worst = pieces.size();
      for(std::size_t k = 0; k < pieces.size(); ++k)
        if(area(pieces[k]) > maxArea && (worst == pieces.size() || area(pieces[k]) > area(pieces[worst])))
          worst = k;
      if(worst == pieces.size())
        return;
      const std::vector<unsigned> t = pieces[worst];
      std::pair<unsigned, unsigned> e{none, none};
      double length = -1;
      for(int k = 0; k < 3; ++k) {
        const auto d = key(t[std::size_t(k)], t[std::size_t((k + 1) % 3)]);
        const double l = (points[d.first] - points[d.second]).norm();
        if(inner.count(d) && l > length) {
          e = d;
          length = l;
        }
      }
      if(e.first == none)
        return;
      std::vector<unsigned> opposite;
      for(const std::vector<unsigned>& p : pieces)
        if(std::find(p.begin(), p.end(), e.first) != p.end() && std::find(p.begin(), p.end(), e.second) != p.end())
          for(unsigned v : p)
            if(v != e.first && v != e.second)
              opposite.push_back(v);
      const unsigned m = splitCut(e.first, e.second, 0.5 * (points[e.first] + points[e.second]));
      for(unsigned o : opposite)
        cut(m, o);
    }
  }
};


// A triangle to cut into four: its corners in cyclic order and e[i] joining v[i] and v[i + 1].
struct Corners {
  CCIndex face;
  std::vector<CCIndex> v, e;
};

using Position = CellNeighbors::Position;

// A surface bound for the edits that touch a good share of it: its vertices, edges and faces in
// the complex's order, each edge's ends in the order of its bounds, each face's corners and sides,
// and the faces on each edge in ascending index order.
struct BoundSurface {
  CellNeighbors vertices, edges, faces;
  std::vector<std::pair<CCIndex, CCIndex>> ends;
  std::vector<std::size_t> onEdgeStart;
  std::vector<Position> onEdge;

  explicit BoundSurface(const CCStructure& cs)
  {
    vertices.bind(cs, 0, {});
    edges.bind(cs, 1, {});
    faces.bind(cs, 2, {});
    faces.bindCorners(cs);
    ends.resize(edges.size());
    const std::vector<ccf::Flip>& flips = cs.cellStructure()->flipTable().flipList();
    CellNeighbors::forEach(flips.size(), [&](std::size_t k) {
      const ccf::Flip& f = flips[k];
      if(f.joint != CCIndex::BOTTOM)
        return;
      const Position e = edges.position(f.interior);
      if(e != CellNeighbors::None)
        ends[e] = {f.facet[0], f.facet[1]};
    });
    onEdgeStart.assign(edges.size() + 1, 0);
    for(Position f = 0; f < faces.size(); ++f)
      for(CCIndex e : faces.sides(f))
        ++onEdgeStart[edges.position(e) + 1];
    for(std::size_t e = 0; e < edges.size(); ++e)
      onEdgeStart[e + 1] += onEdgeStart[e];
    onEdge.resize(onEdgeStart.back());
    std::vector<std::size_t> fill(onEdgeStart.begin(), onEdgeStart.end() - 1);
    for(Position f = 0; f < faces.size(); ++f)
      for(CCIndex e : faces.sides(f))
        onEdge[fill[edges.position(e)]++] = f;
    CellNeighbors::forEach(edges.size(), [&](std::size_t e) {
      std::sort(onEdge.begin() + std::ptrdiff_t(onEdgeStart[e]), onEdge.begin() + std::ptrdiff_t(onEdgeStart[e + 1]),
                [&](Position x, Position y) { return faces.cell(x) < faces.cell(y); });
    });
  }

  // The plan's view of the surface, by positions.
  using Face = Position;
  using Edge = Position;
  bool triangle(Face f) const { return faces.sides(f).size() == 3; }
  std::vector<Edge> sides(Face f) const
  {
    std::vector<Edge> out;
    for(CCIndex e : faces.sides(f))
      out.push_back(edges.position(e));
    return out;
  }
  CellNeighbors::Range<Position> facesOn(Edge e) const
  {
    return {onEdge.data() + onEdgeStart[e], onEdge.data() + onEdgeStart[e + 1]};
  }
  // The cells at the positions, in ascending index order.
  static std::vector<CCIndex> ascending(const CellNeighbors& bound, const std::vector<char>& marked)
  {
    std::vector<CCIndex> out;
    for(Position p = 0; p < marked.size(); ++p)
      if(marked[p])
        out.push_back(bound.cell(p));
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The plan's view of a surface through the complex's own queries, for edits of a few cells.
struct QueriedSurface {
  const CCStructure& cs;
  using Face = CCIndex;
  using Edge = CCIndex;
  bool triangle(Face f) const { return cs.bounds(f).size() == 3; }
  CCStructure::CellSet sides(Face f) const { return cs.bounds(f); }
  std::vector<CCIndex> facesOn(Edge e) const { return facesOfEdge(cs, e); }
};

// Cells marked in a set, or by position in a list of flags.
struct SetMarks {
  std::set<CCIndex> cells;
  bool insert(CCIndex c) { return cells.insert(c).second; }
  bool count(CCIndex c) const { return cells.count(c) != 0; }
};
struct FlagMarks {
  std::vector<char> flags;
  bool insert(Position p)
  {
    if(flags[p])
      return false;
    flags[p] = 1;
    return true;
  }
  bool count(Position p) const { return flags[p] != 0; }
};

// Closes the triangles to cut into four: a triangle with two halved edges is cut too, until none
// is left; every edge of one is halved.
template <typename Surface, typename FaceMarks, typename EdgeMarks>
void closeQuartered(const Surface& s, std::vector<typename Surface::Face> work, FaceMarks& red, EdgeMarks& halved)
{
  while(!work.empty()) {
    std::vector<typename Surface::Face> next;
    for(const auto f : work)
      for(const auto e : s.sides(f)) {
        if(!halved.insert(e))
          continue;
        for(const auto g : s.facesOn(e)) {
          if(red.count(g) || !s.triangle(g))
            continue;
          int count = 0;
          for(const auto ge : s.sides(g))
            count += int(halved.count(ge));
          if(count >= 2) {
            red.insert(g);
            next.push_back(g);
          }
        }
      }
    work.swap(next);
  }
}

// The subdivision of a surface rebuilt in one piece: the same cells as the single splits would
// leave (kept cells keep their indices, new ones are drawn in the same order), built anew from the
// face lists, then the hook called for every split. False, with nothing changed, when the builder
// refuses the lists.
bool rebuildSubdivided(CCStructure& cs, CCIndexDataAttr& ia, const BoundSurface& s, const std::vector<Corners>& quarters,
                       const std::vector<std::pair<CCIndex, CCIndex>>& halves, const std::vector<char>& halved,
                       Subdivide* hook)
{
  constexpr unsigned none = ~0u;
  std::vector<CCIndex> vertices = s.vertices.cells();
  auto vertexNumber = [&](CCIndex v) { return unsigned(s.vertices.position(v)); };

  // Edges: the kept ones and the halves of the halved ones, numbered in the complex's order.
  std::vector<CCIndex> edges;
  std::vector<std::pair<unsigned, unsigned>> ends;
  std::vector<Subdivide::SplitRecord> edgeSplits, faceSplits;
  struct EdgeNumbers {
    unsigned kept = none, middle = none, half[2] = {none, none}; // half[0] meets the first end
  };
  std::vector<EdgeNumbers> numbers(s.edges.size());
  auto addEdge = [&](CCIndex e, unsigned a, unsigned b) {
    edges.push_back(e);
    ends.emplace_back(a, b);
    return unsigned(edges.size() - 1);
  };
  for(Position p = 0; p < s.edges.size(); ++p) {
    const CCIndex e = s.edges.cell(p);
    const auto& ab = s.ends[p];
    const unsigned a = vertexNumber(ab.first), b = vertexNumber(ab.second);
    if(!halved[p]) {
      numbers[p].kept = addEdge(e, a, b);
      continue;
    }
    Split es(e);
    ccf::UIntTIndexManager::fillSplitStruct(es);
    const unsigned m = unsigned(vertices.size());
    vertices.push_back(es.membrane);
    numbers[p].middle = m;
    numbers[p].half[0] = addEdge(es.childP, a, m); // the half in which the new vertex lies positively
    numbers[p].half[1] = addEdge(es.childN, m, b);
    edgeSplits.push_back({es, ab.first, ab.second, 0.5});
  }
  // The edge (or half) from corner `from` along edge e.
  auto sideFrom = [&](CCIndex e, CCIndex from) {
    const Position p = s.edges.position(e);
    const EdgeNumbers& n = numbers[p];
    return n.kept != none ? n.kept : n.half[s.ends[p].first == from ? 0 : 1];
  };
  auto middleOf = [&](CCIndex e) { return numbers[s.edges.position(e)].middle; };

  std::vector<CCIndex> faces;
  std::vector<std::vector<unsigned>> cycles, sides;
  std::vector<char> replaced(s.faces.size(), 0);
  for(const Corners& c : quarters)
    replaced[s.faces.position(c.face)] = 1;
  for(const auto& h : halves)
    replaced[s.faces.position(h.first)] = 1;
  // Kept faces, in the complex's order, with the new vertices on their halved sides.
  std::vector<Position> kept;
  for(Position f = 0; f < s.faces.size(); ++f)
    if(!replaced[f])
      kept.push_back(f);
  faces.resize(kept.size());
  cycles.resize(kept.size());
  sides.resize(kept.size());
  CellNeighbors::forEach(kept.size(), [&](std::size_t i) {
    const Position f = kept[i];
    const auto fv = s.faces.corners(f);
    const auto fe = s.faces.sides(f);
    std::vector<unsigned>& cycle = cycles[i];
    std::vector<unsigned>& side = sides[i];
    for(std::size_t k = 0; k < fv.size(); ++k) {
      cycle.push_back(vertexNumber(fv[k]));
      const Position e = s.edges.position(fe[k]);
      if(numbers[e].kept != none) {
        side.push_back(numbers[e].kept);
        continue;
      }
      const bool forward = s.ends[e].first == fv[k];
      cycle.push_back(numbers[e].middle);
      side.push_back(numbers[e].half[forward ? 0 : 1]);
      side.push_back(numbers[e].half[forward ? 1 : 0]);
    }
    faces[i] = s.faces.cell(f);
  });
  std::vector<CCIndex> made;
  auto addFace = [&](std::vector<unsigned> cycle) {
    const CCIndex f = CCIndexFactory.getIndex();
    faces.push_back(f);
    cycles.push_back(std::move(cycle));
    sides.emplace_back();
    made.push_back(f);
    return f;
  };
  auto newEdge = [&](unsigned a, unsigned b) { return addEdge(CCIndexFactory.getIndex(), a, b); };

  // Each quarter makes its middle face, then each corner face with the edge that cuts it off: the
  // indices are drawn in that order first, then the quarters are laid out side by side.
  const std::size_t nq = quarters.size(), face0 = faces.size(), edge0 = edges.size(), split0 = faceSplits.size();
  std::vector<CCIndex> drawn(7 * nq);
  for(CCIndex& c : drawn)
    c = CCIndexFactory.getIndex();
  faces.resize(face0 + 4 * nq);
  cycles.resize(face0 + 4 * nq);
  sides.resize(face0 + 4 * nq);
  made.resize(4 * nq);
  edges.resize(edge0 + 3 * nq);
  ends.resize(edge0 + 3 * nq);
  faceSplits.resize(split0 + 3 * nq);
  CellNeighbors::forEach(nq, [&](std::size_t q) {
    const Corners& c = quarters[q];
    const CCIndex* index = drawn.data() + 7 * q;
    unsigned v[3], m[3], inner[3];
    for(int i = 0; i < 3; ++i) {
      v[i] = vertexNumber(c.v[std::size_t(i)]);
      m[i] = middleOf(c.e[std::size_t(i)]);
    }
    const std::size_t middleAt = face0 + 4 * q;
    const CCIndex middle = index[0];
    faces[middleAt] = made[4 * q] = middle;
    cycles[middleAt] = {m[0], m[1], m[2]};
    for(std::size_t i = 0; i < 3; ++i) {
      const std::size_t cornerAt = middleAt + 1 + i;
      const CCIndex corner = index[1 + 2 * i];
      faces[cornerAt] = made[4 * q + 1 + i] = corner;
      cycles[cornerAt] = {v[i], m[i], m[(i + 2) % 3]};
      inner[i] = unsigned(edge0 + 3 * q + i);
      edges[inner[i]] = index[2 + 2 * i];
      ends[inner[i]] = {m[(i + 2) % 3], m[i]};
      faceSplits[split0 + 3 * q + i] = {Split(c.face, edges[inner[i]], corner, middle), CCIndex::UNDEF, CCIndex::UNDEF,
                                        0.75};
      sides[cornerAt] = {sideFrom(c.e[i], c.v[i]), inner[i], sideFrom(c.e[(i + 2) % 3], c.v[i])};
    }
    sides[middleAt] = {inner[1], inner[2], inner[0]};
  });
  for(const auto& h : halves) {
    const Position hf = s.faces.position(h.first);
    const auto fv = s.faces.corners(hf);
    const auto fe = s.faces.sides(hf);
    const auto& ab = s.ends[s.edges.position(h.second)];
    for(std::size_t k = 0; k < 3; ++k) {
      const CCIndex a = fv[k], b = fv[(k + 1) % 3], o = fv[(k + 2) % 3];
      if(!((a == ab.first && b == ab.second) || (a == ab.second && b == ab.first)))
        continue;
      const unsigned na = vertexNumber(a), nb = vertexNumber(b), no = vertexNumber(o);
      const unsigned m = middleOf(h.second);
      const CCIndex first = addFace({na, m, no});
      const CCIndex second = addFace({m, nb, no});
      const unsigned cut = newEdge(m, no);
      faceSplits.push_back({Split(h.first, edges[cut], first, second), CCIndex::UNDEF, CCIndex::UNDEF, 0.5});
      sides[faces.size() - 2] = {sideFrom(h.second, a), cut, sideFrom(fe[(k + 2) % 3], o)};
      sides[faces.size() - 1] = {sideFrom(h.second, b), sideFrom(fe[(k + 1) % 3], b), cut};
    }
  }

  CCStructure rebuilt(2);
  if(!ccFromFacesAndEdges(rebuilt, vertices, edges, ends, faces, cycles, sides))
    return false;
  // The old complex is freed on a worker of its own while the records are made.
  auto old = std::make_unique<CCStructure>(std::move(cs));
  cs = std::move(rebuilt);
  tbb::task_group freeing;
  struct Wait {
    tbb::task_group& group;
    ~Wait() { group.wait(); }
  } waitForFreeing{freeing};
  freeing.run([&old] { old.reset(); });

  // New vertices are distinct keys and only read their ends, so they are placed side by side.
  CellNeighbors::forEach(edgeSplits.size(), [&](std::size_t i) {
    const Subdivide::SplitRecord& e = edgeSplits[i];
    placeMidpoint(ia, e.ss.membrane, e.a, e.b);
  });
  if(hook) {
    hook->splitCellsUpdate(1, cs, edgeSplits);
    hook->splitCellsUpdate(2, cs, faceSplits);
  }
  // The new faces' geometry from their cycles, each from its lowest vertex as faceVertices gives it.
  std::vector<P3> at(vertices.size());
  CellNeighbors::forEach(vertices.size(), [&](std::size_t v) { at[v] = ia[vertices[v]].pos; });
  const std::size_t first = faces.size() - made.size();
  const long count = long(made.size());
#pragma omp parallel num_threads(std::max(1, vltOmpNumThreads))
  {
    std::vector<P3> points;
#pragma omp for schedule(static)
    for(long k = 0; k < count; ++k) {
      const std::vector<unsigned>& cycle = cycles[first + std::size_t(k)];
      const std::size_t lowest = std::size_t(
        std::min_element(cycle.begin(), cycle.end(), [&](unsigned a, unsigned b) { return vertices[a] < vertices[b]; }) -
        cycle.begin());
      points.clear();
      for(std::size_t i = 0; i < cycle.size(); ++i)
        points.push_back(at[cycle[(lowest + i) % cycle.size()]]);
      storeFaceGeometry(ia[made[std::size_t(k)]], points);
    }
  }
  return true;
}

// The listed cells of the binding as flags by position.
std::vector<char> flagsOf(const CellNeighbors& bound, const std::vector<CCIndex>& cells)
{
  std::vector<char> flags(bound.size(), 0);
  for(CCIndex c : cells) {
    const Position p = bound.position(c);
    if(p != CellNeighbors::None)
      flags[p] = 1;
  }
  return flags;
}

} // namespace

double edgeLength(const CCStructure& cs, const CCIndexDataAttr& ia, CCIndex edge)
{
  const auto ab = cs.edgeBounds(edge);
  return (ia[ab.second].pos - ia[ab.first].pos).norm();
}

std::set<CCIndex> intersect(const std::set<CCIndex>& a, const std::set<CCIndex>& b)
{
  std::set<CCIndex> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(common, common.end()));
  return common;
}

bool splitEdge(CCStructure& cs, CCIndexDataAttr& ia, CCIndex edge, Subdivide* hook)
{
  if(!edge.isCell() || !cs.hasCell(edge) || cs.dimensionOf(edge) != 1)
    return false;
  ensureCCF(cs);
  Split es;
  return splitEdgeRecord(cs, ia, edge, es, hook);
}

int splitEdges(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& edges, Subdivide* hook)
{
  std::set<CCIndex> halved;
  for(CCIndex e : edges)
    if(e.isCell() && cs.hasCell(e) && cs.dimensionOf(e) == 1)
      halved.insert(e);
  if(cs.maxDimension() == 2 && 8 * halved.size() >= cs.cellCount(1) && halved.size() > 1) {
    ensureCCF(cs);
    const BoundSurface surface(cs);
    if(rebuildSubdivided(cs, ia, surface, {}, {}, flagsOf(surface.edges, edges), hook))
      return int(halved.size());
  }
  int count = 0;
  for(CCIndex e : edges)
    count += splitEdge(cs, ia, e, hook) ? 1 : 0;
  return count;
}

bool splitFace(CCStructure& cs, Split& split, CCIndex a, CCIndex b, Subdivide* hook)
{
  if(!isFace(cs, split.parent))
    return false;
  ensureCCF(cs);
  return cutFace(cs, nullptr, split, a, b, hook);
}

bool splitQuad(CCStructure& cs, CCIndexDataAttr& ia, CCIndex face, Subdivide* hook)
{
  if(!isFace(cs, face))
    return false;
  const std::vector<CCIndex> v = cs.faceVertices(face);
  if(v.size() != 4)
    return false;
  ensureCCF(cs);
  const bool first02 = (ia[v[2]].pos - ia[v[0]].pos).norm() < (ia[v[3]].pos - ia[v[1]].pos).norm();
  Split ss(face);
  return first02 ? cutFace(cs, &ia, ss, v[0], v[2], hook) : cutFace(cs, &ia, ss, v[1], v[3], hook);
}

bool subdivideTriangles(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces, Subdivide* hook)
{
  if(std::none_of(faces.begin(), faces.end(), [&](CCIndex f) { return isTriangle(cs, f); }))
    return false;
  ensureCCF(cs);

  // What to cut, planned before any split: the triangles to cut into four (a triangle with two
  // halved edges as well), in ascending index order, and the triangles beside a halved edge to
  // cut in two, by the halved edges in ascending order. A long list plans on a binding.
  std::vector<Corners> quarters;
  std::vector<std::pair<CCIndex, CCIndex>> halves; // (triangle, halved edge)
  std::vector<CCIndex> halved;
  std::unique_ptr<BoundSurface> bound;
  if(8 * faces.size() >= cs.cellCount(2)) {
    bound = std::make_unique<BoundSurface>(cs);
    const BoundSurface& b = *bound;
    FlagMarks red{std::vector<char>(b.faces.size(), 0)}, cut{std::vector<char>(b.edges.size(), 0)};
    std::vector<Position> work;
    for(CCIndex f : faces) {
      const Position p = b.faces.position(f);
      if(p != CellNeighbors::None && b.triangle(p) && red.insert(p))
        work.push_back(p);
    }
    std::sort(work.begin(), work.end(), [&](Position x, Position y) { return b.faces.cell(x) < b.faces.cell(y); });
    closeQuartered(b, work, red, cut);
    for(CCIndex f : BoundSurface::ascending(b.faces, red.flags)) {
      const Position p = b.faces.position(f);
      quarters.push_back({f, {b.faces.corners(p).begin(), b.faces.corners(p).end()},
                          {b.faces.sides(p).begin(), b.faces.sides(p).end()}});
    }
    halved = BoundSurface::ascending(b.edges, cut.flags);
    for(CCIndex e : halved)
      for(Position g : b.facesOn(b.edges.position(e)))
        if(!red.count(g) && b.triangle(g))
          halves.emplace_back(b.faces.cell(g), e);
  } else {
    const QueriedSurface q{cs};
    SetMarks red, cut;
    for(CCIndex f : faces)
      if(isTriangle(cs, f))
        red.insert(f);
    closeQuartered(q, std::vector<CCIndex>(red.cells.begin(), red.cells.end()), red, cut);
    for(CCIndex f : red.cells) {
      Corners c{f, cs.faceVertices(f), {}};
      for(std::size_t i = 0; i < 3; ++i)
        c.e.push_back(cs.edgeBetween(c.v[i], c.v[(i + 1) % 3]));
      quarters.push_back(std::move(c));
    }
    halved.assign(cut.cells.begin(), cut.cells.end());
    for(CCIndex e : halved)
      for(CCIndex g : facesOfEdge(cs, e))
        if(!red.count(g) && q.triangle(g))
          halves.emplace_back(g, e);
  }

  // Cutting most of a surface is faster as one rebuild than as single splits.
  if(cs.maxDimension() == 2 && 4 * (quarters.size() + halves.size()) >= cs.cellCount(2)) {
    if(!bound)
      bound = std::make_unique<BoundSurface>(cs);
    if(rebuildSubdivided(cs, ia, *bound, quarters, halves, flagsOf(bound->edges, halved), hook))
      return true;
  }

  std::map<CCIndex, CCIndex> middle;
  for(CCIndex e : halved) {
    Split es;
    if(splitEdgeRecord(cs, ia, e, es, hook))
      middle[e] = es.membrane;
  }
  for(const Corners& c : quarters) {
    CCIndex rest = c.face;
    for(std::size_t i = 0; i < 3; ++i) {
      const CCIndex before = middle[c.e[(i + 2) % 3]], after = middle[c.e[i]];
      CCIndex next = CCIndex::UNDEF;
      if(cutOff(cs, ia, rest, before, after, c.v[i], next, hook) == CCIndex::UNDEF)
        break;
      rest = next;
    }
  }
  for(const auto& h : halves) {
    // The corner of the triangle that is no end of the halved edge and no new vertex.
    const CCIndex m = middle[h.second];
    CCIndex opposite = CCIndex::UNDEF;
    for(CCIndex v : cs.faceVertices(h.first))
      if(v != m && cs.edgeBetween(v, m) == CCIndex::UNDEF)
        opposite = v;
    Split fs(h.first);
    cutFace(cs, &ia, fs, m, opposite, hook);
  }
  return true;
}

bool subdivideBisectTriangle(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces, Subdivide* hook,
                             std::set<CCIndex>* newCells)
{
  bool changed = false;
  for(CCIndex t : faces) {
    if(!isTriangle(cs, t))
      continue;
    ensureCCF(cs);
    // The path of longest edges ends at an edge that is the longest of both its triangles (or on
    // the border); halving it there may leave t whole, so walk again until t is cut.
    while(cs.hasCell(t)) {
      CCIndex cur = t;
      for(;;) {
        const CCIndex e = longestEdge(cs, ia, cur);
        CCIndex other = CCIndex::UNDEF;
        const std::vector<CCIndex> fs = facesOfEdge(cs, e);
        if(fs.size() == 2)
          other = fs[0] == cur ? fs[1] : fs[0];
        if(!other.isCell() || cs.bounds(other).size() != 3 || longestEdge(cs, ia, other) == e) {
          if(!bisectEdge(cs, ia, e, hook, newCells))
            return changed;
          changed = true;
          break;
        }
        cur = other;
      }
    }
  }
  if(newCells)
    for(auto it = newCells->begin(); it != newCells->end();)
      it = cs.hasCell(*it) ? std::next(it) : newCells->erase(it);
  return changed;
}

bool subdivideBisectWedge(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& volumes, Subdivide* hook)
{
  bool changed = false;
  for(CCIndex w : volumes) {
    Wedge wedge;
    if(!wedgeOf(cs, w, wedge))
      continue;
    ensureCCF(cs);
    while(cs.hasCell(w)) {
      CCIndex cur = w;
      for(;;) {
        Wedge at;
        wedgeOf(cs, cur, at);
        const CCIndex side = longestSide(cs, ia, at);
        if(!side.isCell())
          return changed;
        CCIndex other = CCIndex::UNDEF;
        for(CCIndex v : realCobounds(cs, side))
          if(v != cur)
            other = v;
        Wedge next;
        if(!other.isCell() || !wedgeOf(cs, other, next) || longestSide(cs, ia, next) == side) {
          if(!bisectSide(cs, ia, side, hook))
            return changed;
          changed = true;
          break;
        }
        cur = other;
      }
    }
  }
  return changed;
}

bool triangulateFace(CCStructure& cs, CCIndexDataAttr& ia, CCIndex face, std::set<CCIndex>& newCells,
                     bool insertPoints, double maxArea, double maxAspect)
{
  if(!isFace(cs, face))
    return false;
  const std::vector<CCIndex> vertices = cs.faceVertices(face);
  const std::size_t n = vertices.size();
  if(n < 4)
    return false;

  // The face in its plane, for the choice of the first triangles.
  std::vector<P3> points;
  for(CCIndex v : vertices)
    points.push_back(ia[v].pos);
  Matrix<3, 3, double> rotation;
  std::vector<P3> turned = points;
  rotatePointsIntoXY(ia[face].nrml, turned, rotation);
  std::vector<Vector<2, double>> flat;
  for(const P3& p : turned)
    flat.emplace_back(p.x(), p.y());

  TrianglePlan plan(points);
  if(!(insertPoints && maxArea > 0 && plan.fan(flat)) && !plan.earClip(flat))
    return false;
  if(insertPoints && maxArea > 0)
    plan.refine(maxArea);
  if(maxAspect > 0)
    for(const std::vector<unsigned>& t : plan.pieces)
      if(aspectRatio(plan.points[t[0]], plan.points[t[1]], plan.points[t[2]]) > maxAspect)
        return false;

  // Carry the plan out on the complex.
  ensureCCF(cs);
  const CCIndexData parent = ia[face];
  std::vector<CCIndex> cell = vertices;
  std::set<CCIndex> pieces{face}, made;
  for(const TrianglePlan::Step& step : plan.steps) {
    if(step.middle == TrianglePlan::none) {
      for(CCIndex p : intersect(pieces, cs.incidentCells(cell[step.a], 2)))
        if(hasVertex(cs.faceVertices(p), cell[step.b])) {
          Split ss(p);
          if(!cutFace(cs, &ia, ss, cell[step.a], cell[step.b], nullptr))
            break;
          pieces.erase(p);
          pieces.insert({ss.childP, ss.childN});
          made.insert({ss.membrane, ss.childP, ss.childN});
          break;
        }
    } else {
      Split es;
      if(!splitEdgeRecord(cs, ia, cs.edgeBetween(cell[step.a], cell[step.b]), es, nullptr))
        continue;
      cell.push_back(es.membrane);
      ia[es.membrane].pos = plan.points[step.middle];
      ia[es.membrane].nrml = parent.nrml;
      made.insert({es.membrane, es.childP, es.childN});
    }
  }
  for(CCIndex p : pieces) {
    ia[p].label = parent.label;
    ia[p].selected = parent.selected;
    updateFaceGeometry(cs, ia, p);
  }
  for(CCIndex c : made)
    if(cs.hasCell(c))
      newCells.insert(c);
  return true;
}

bool mergeFaces(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces, Subdivide* /*hook*/)
{
  std::unordered_set<CCIndex> chosen;
  for(CCIndex f : faces) {
    if(!isFace(cs, f))
      return false;
    chosen.insert(f);
  }
  if(chosen.size() < 2)
    return false;

  // Grow the merged disc from the first face, one face across one edge at a time, before changing
  // anything. A face that shares more than one edge or another vertex with the disc never becomes
  // joinable later (its shared cells only grow), so each face is looked at when a neighbour joins.
  const CCIndex first = faces.front();
  std::unordered_set<CCIndex> merged{first}, border, corners, inner;
  for(CCIndex e : cs.bounds(first))
    border.insert(e);
  for(CCIndex v : cs.incidentCells(first, 0))
    corners.insert(v);
  std::deque<CCIndex> candidates;
  auto offerNeighbours = [&](CCIndex f) {
    for(CCIndex e : cs.bounds(f))
      for(CCIndex g : facesOfEdge(cs, e))
        if(g != f && chosen.count(g) && !merged.count(g))
          candidates.push_back(g);
  };
  offerNeighbours(first);
  while(!candidates.empty()) {
    const CCIndex g = candidates.front();
    candidates.pop_front();
    if(merged.count(g))
      continue;
    const std::set<CCIndex> edges = cs.bounds(g);
    std::vector<CCIndex> shared;
    for(CCIndex e : edges)
      if(border.count(e))
        shared.push_back(e);
    if(shared.size() != 1)
      continue;
    const auto ab = cs.edgeBounds(shared[0]);
    std::size_t touching = 0;
    for(CCIndex v : cs.incidentCells(g, 0))
      touching += corners.count(v);
    if(touching != 2 || !corners.count(ab.first) || !corners.count(ab.second))
      continue;
    // Both faces must run the shared edge in opposite directions for one oriented disc.
    const std::vector<CCIndex> owners = facesOfEdge(cs, shared[0]);
    if(owners.size() != 2 || cs.ro(owners[0], shared[0]) == cs.ro(owners[1], shared[0]))
      return false;
    merged.insert(g);
    inner.insert(shared[0]);
    for(CCIndex e : edges)
      if(!border.erase(e))
        border.insert(e);
    for(CCIndex v : cs.incidentCells(g, 0))
      corners.insert(v);
    offerNeighbours(g);
  }
  if(merged.size() != chosen.size())
    return false;

  ensureCCF(cs);
  ccf::OrientedSet boundary;
  double measure = 0;
  for(CCIndex f : merged) {
    measure += ia[f].measure;
    for(const auto& o : cs.boundary(ccf::OrientedObject<CCIndex>(f, ccf::POS)))
      if(border.count(o.cell))
        boundary.insert(o);
  }
  std::set<CCIndex> gone(merged.begin(), merged.end());
  gone.insert(inner.begin(), inner.end());
  const CCIndexData kept = ia[first];
  if(!deleteCells(cs, gone))
    return false;
  const CCIndex m = CCIndexFactory.getIndex();
  if(!cs.addCell(m, boundary, ccf::POS))
    return false;
  CCIndexData& record = ia[m];
  record.label = kept.label;
  record.selected = kept.selected;
  updateFaceGeometry(cs, ia, m);
  if(record.measure <= 0)
    record.measure = measure;
  return true;
}

int flipEdges(CCStructure& cs, CCIndexDataAttr& ia, Subdivide* hook, double areaTolerance)
{
  if(cs.maxDimension() != 2)
    return 0;
  const std::vector<CCIndex> edges = cs.cellsOfDimension(1);
  int flipped = 0;
  for(CCIndex e : edges) {
    if(!cs.hasCell(e))
      continue;
    const std::vector<CCIndex> fs = facesOfEdge(cs, e);
    if(fs.size() != 2 || cs.bounds(fs[0]).size() != 3 || cs.bounds(fs[1]).size() != 3)
      continue;
    const auto ab = cs.edgeBounds(e);
    const CCIndex c = oppositeVertex(cs, fs[0], e), d = oppositeVertex(cs, fs[1], e);
    if(c == d || cs.edgeBetween(c, d) != CCIndex::UNDEF)
      continue;
    const P3 &pa = ia[ab.first].pos, &pb = ia[ab.second].pos, &pc = ia[c].pos, &pd = ia[d].pos;
    if(!((pd - pc).norm() < (pb - pa).norm()))
      continue;
    if(areaTolerance > 0) {
      const double before = triangleArea(pa, pb, pc) + triangleArea(pa, pb, pd);
      const double after = triangleArea(pc, pd, pa) + triangleArea(pc, pd, pb);
      if(std::abs(after - before) > areaTolerance * before)
        continue;
    }
    ensureCCF(cs);
    const CCIndexData kept = ia[fs[0]];
    const bool bothSelected = kept.selected && ia[fs[1]].selected;
    const double measure = kept.measure + ia[fs[1]].measure;
    const bool positive = cs.ro(fs[0], e) == ccf::POS;
    Split ms(CCIndex::UNDEF, e, positive ? fs[0] : fs[1], positive ? fs[1] : fs[0]);
    if(!cs.mergeCells(ms))
      continue;
    CCIndexData& q = ia[ms.parent];
    q.label = kept.label;
    q.selected = bothSelected;
    q.measure = measure;
    Split ss(ms.parent);
    if(cutFace(cs, &ia, ss, c, d, hook))
      ++flipped;
  }
  return flipped;
}

} // namespace vlt

#include "algo/Polygonizer.h"

#include "algo/ImplicitFunction.h"
#include "base/Environment.h"

#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace vlt {

namespace {

// One cube of the lattice. Corner c has the offset (c & 1, c >> 1 & 1, c >> 2 & 1). Edge e runs
// along axis e / 4; its two low bits are the corner's offsets along the other two axes, the lower
// axis first.
int otherAxis(int axis, int which) { return which == 0 ? (axis == 0 ? 1 : 0) : (axis == 2 ? 1 : 2); }

int edgeBetween(int u, int v)
{
  const int d = u ^ v;
  const int axis = d == 1 ? 0 : d == 2 ? 1 : 2;
  return axis * 4 + ((u >> otherAxis(axis, 0)) & 1) + 2 * ((u >> otherAxis(axis, 1)) & 1);
}

bool edgesShareFace(int e1, int e2)
{
  for(int w1 = 0; w1 < 2; ++w1)
    for(int w2 = 0; w2 < 2; ++w2)
      if(otherAxis(e1 / 4, w1) == otherAxis(e2 / 4, w2) && ((e1 % 4 >> w1) & 1) == ((e2 % 4 >> w2) & 1))
        return true;
  return false;
}

// The triangles of each of the 256 inside patterns, as edge numbers. On every cube face the
// surface cuts off each run of inside corners on its own, so two inside corners that meet only
// across a face diagonal stay apart; both cubes of a face see it alike, which makes the surface
// closed and manifold. Walking a face counter-clockwise seen from outside the cube, the cut of a
// run goes from the edge where the walk enters it to the edge where it leaves, which orients every
// loop with the outside of the object on its counter-clockwise side.
using Triangle = std::array<unsigned char, 3>;
using CubeCases = std::array<std::vector<Triangle>, 256>;

CubeCases makeCubeCases()
{
  CubeCases cases;
  for(int pattern = 1; pattern < 255; ++pattern) {
    std::array<int, 12> next;
    next.fill(-1);
    for(int axis = 0; axis < 3; ++axis)
      for(int side = 0; side < 2; ++side) {
        const int b = otherAxis(axis, 0), c = otherAxis(axis, 1);
        // (b, c, axis) is right-handed except for axis y; the face's outward normal is +-axis.
        const bool ccw = (axis != 1) == (side == 1);
        const int order[4][2] = {{0, 0}, {ccw ? 1 : 0, ccw ? 0 : 1}, {1, 1}, {ccw ? 0 : 1, ccw ? 1 : 0}};
        int corner[4];
        for(int t = 0; t < 4; ++t)
          corner[t] = (side << axis) | (order[t][0] << b) | (order[t][1] << c);
        auto inside = [&](int t) { return ((pattern >> corner[t % 4]) & 1) != 0; };
        for(int t = 0; t < 4; ++t) {
          if(inside(t) || !inside(t + 1))
            continue;
          int u = t + 1;
          while(inside(u + 1))
            ++u;
          next[edgeBetween(corner[t], corner[(t + 1) % 4])] = edgeBetween(corner[u % 4], corner[(u + 1) % 4]);
        }
      }
    std::array<bool, 12> seen{};
    for(int start = 0; start < 12; ++start) {
      if(next[start] < 0 || seen[start])
        continue;
      std::vector<int> loop;
      for(int e = start; !seen[e]; e = next[e]) {
        seen[e] = true;
        loop.push_back(e);
      }
      // A fan from a corner of the loop whose diagonals all cross the cube's inside: a diagonal
      // along a face could also be drawn by the neighbouring cube.
      const int n = int(loop.size());
      int apex = 0;
      for(; apex < n; ++apex) {
        bool interior = true;
        for(int k = 2; k + 1 < n && interior; ++k)
          interior = !edgesShareFace(loop[apex], loop[(apex + k) % n]);
        if(interior)
          break;
      }
      for(int k = 1; k + 1 < n; ++k)
        cases[pattern].push_back(Triangle{{(unsigned char)loop[apex], (unsigned char)loop[(apex + k) % n],
                                           (unsigned char)loop[(apex + k + 1) % n]}});
    }
  }
  return cases;
}

const CubeCases& cubeCases()
{
  static const CubeCases cases = makeCubeCases();
  return cases;
}

constexpr std::int32_t noVertex = std::numeric_limits<std::int32_t>::min();

// The cube lattice: node (i, j, k) lies at low + (i - 1, j - 1, k - 1) * cube; the first and the
// last node of every axis form the shell outside the box, taken as outside without asking.
struct Lattice {
  Vector<3, double> low;
  double cube = 0;
  int n[3] = {0, 0, 0};
  int steps[3] = {0, 0, 0}; // halvings of an edge along each axis

  bool shell(int i, int j, int k) const
  {
    return i == 0 || j == 0 || k == 0 || i == n[0] - 1 || j == n[1] - 1 || k == n[2] - 1;
  }
  Vector<3, double> node(int i, int j, int k) const
  {
    return Vector<3, double>(low[0] + double(i - 1) * cube, low[1] + double(j - 1) * cube,
                             low[2] + double(k - 1) * cube);
  }
};

// The surface of the cube layers [k0, k1). Its vertices are listed per layer k: those on the
// edges between node planes k and k + 1, then those on the edges within plane k + 1 (the first
// block also owns plane k0's). The edges within plane k0 of a later block belong to the block
// before it; they are numbered by their place in that block's last plane (-1 - ordinal). So the
// blocks joined in order give the same lists for any split.
struct Block {
  int k0 = 0, k1 = 0;
  std::vector<Vector<3, double>> vertices;
  std::vector<std::array<std::int32_t, 3>> triangles;
  std::size_t lastPlaneStart = 0;
};

class Marcher {
public:
  Marcher(ImplicitFunction& f, const Lattice& l, const std::atomic<bool>& stop)
    : _f(f), _l(l), _stop(stop), _plane(std::size_t(l.n[0]) * std::size_t(l.n[1]))
  {
    for(int p = 0; p < 2; ++p) {
      _inside[p].assign(_plane, 0);
      _xEdge[p].assign(_plane, noVertex);
      _yEdge[p].assign(_plane, noVertex);
    }
    _zEdge.assign(_plane, noVertex);
  }

  void run(Block& block)
  {
    _block = &block;
    const int first = block.k0;
    sample(first, _inside[first & 1]);
    planeEdges(first, block.k0 == 0);
    for(int k = first; k < block.k1; ++k) {
      if(_stop.load(std::memory_order_relaxed))
        return;
      sample(k + 1, _inside[(k + 1) & 1]);
      verticalEdges(k);
      block.lastPlaneStart = block.vertices.size();
      planeEdges(k + 1, true);
      cubes(k);
    }
  }

private:
  void sample(int k, std::vector<unsigned char>& inside)
  {
    const int nx = _l.n[0], ny = _l.n[1];
    for(int j = 0; j < ny; ++j)
      for(int i = 0; i < nx; ++i)
        inside[std::size_t(j) * nx + i] = !_l.shell(i, j, k) && _f.eval(_l.node(i, j, k));
  }

  // The surface point on the edge from a to b (one inside, one outside) along an axis.
  Vector<3, double> crossing(Vector<3, double> in, Vector<3, double> out, int axis)
  {
    for(int s = 0; s < _l.steps[axis]; ++s) {
      const Vector<3, double> mid = (in + out) * 0.5;
      (_f.eval(mid) ? in : out) = mid;
    }
    return (in + out) * 0.5;
  }

  std::int32_t addVertex(const Vector<3, double>& p)
  {
    if(_block->vertices.size() >= std::size_t(std::numeric_limits<std::int32_t>::max()))
      throw QString("Polygonizer::march Too many vertices");
    _block->vertices.push_back(p);
    return std::int32_t(_block->vertices.size() - 1);
  }

  std::int32_t edgeVertex(bool own, std::int32_t& ordinal, int i0, int j0, int k0, int i1, int j1, int k1, bool in0,
                          int axis)
  {
    if(!own)
      return -1 - ordinal++;
    const Vector<3, double> a = _l.node(i0, j0, k0), b = _l.node(i1, j1, k1);
    return addVertex(in0 ? crossing(a, b, axis) : crossing(b, a, axis));
  }

  void planeEdges(int k, bool own)
  {
    const int nx = _l.n[0], ny = _l.n[1];
    const std::vector<unsigned char>& in = _inside[k & 1];
    std::vector<std::int32_t>& xe = _xEdge[k & 1];
    std::vector<std::int32_t>& ye = _yEdge[k & 1];
    std::int32_t ordinal = 0;
    for(int j = 0; j < ny; ++j)
      for(int i = 0; i < nx; ++i) {
        const std::size_t at = std::size_t(j) * nx + i;
        xe[at] = ye[at] = noVertex;
        if(i + 1 < nx && in[at] != in[at + 1])
          xe[at] = edgeVertex(own, ordinal, i, j, k, i + 1, j, k, in[at], 0);
        if(j + 1 < ny && in[at] != in[at + nx])
          ye[at] = edgeVertex(own, ordinal, i, j, k, i, j + 1, k, in[at], 1);
      }
  }

  void verticalEdges(int k)
  {
    const int nx = _l.n[0], ny = _l.n[1];
    const std::vector<unsigned char>& lo = _inside[k & 1];
    const std::vector<unsigned char>& hi = _inside[(k + 1) & 1];
    std::int32_t ordinal = 0;
    for(int j = 0; j < ny; ++j)
      for(int i = 0; i < nx; ++i) {
        const std::size_t at = std::size_t(j) * nx + i;
        _zEdge[at] = lo[at] != hi[at] ? edgeVertex(true, ordinal, i, j, k, i, j, k + 1, lo[at], 2) : noVertex;
      }
  }

  void cubes(int k)
  {
    const int nx = _l.n[0], ny = _l.n[1];
    const CubeCases& cases = cubeCases();
    const std::vector<unsigned char>* in[2] = {&_inside[k & 1], &_inside[(k + 1) & 1]};
    const std::vector<std::int32_t>* xe[2] = {&_xEdge[k & 1], &_xEdge[(k + 1) & 1]};
    const std::vector<std::int32_t>* ye[2] = {&_yEdge[k & 1], &_yEdge[(k + 1) & 1]};
    const unsigned char* below = in[0]->data();
    const unsigned char* above = in[1]->data();
    for(int j = 0; j + 1 < ny; ++j) {
      // The four corners of the cube column at x = i, placed as a cube's corners with x offset 0;
      // a cube's pattern is its low column's code and its high column's shifted by one.
      auto column = [&](std::size_t at) {
        return below[at] | below[at + nx] << 2 | above[at] << 4 | above[at + nx] << 6;
      };
      int next = column(std::size_t(j) * nx);
      for(int i = 0; i + 1 < nx; ++i) {
        const std::size_t at = std::size_t(j) * nx + i;
        const int low = next;
        next = column(at + 1);
        const int pattern = low | next << 1;
        if(pattern == 0 || pattern == 255)
          continue;
        for(const Triangle& t : cases[pattern]) {
          std::array<std::int32_t, 3> tri;
          for(int v = 0; v < 3; ++v) {
            const int e = t[v], lo = e & 1, hi = (e >> 1) & 1;
            switch(e / 4) {
            case 0: tri[v] = (*xe[hi])[at + std::size_t(lo) * nx]; break;
            case 1: tri[v] = (*ye[hi])[at + std::size_t(lo)]; break;
            default: tri[v] = _zEdge[at + std::size_t(hi) * nx + lo]; break;
            }
          }
          _block->triangles.push_back(tri);
        }
      }
    }
  }

  ImplicitFunction& _f;
  const Lattice& _l;
  const std::atomic<bool>& _stop;
  std::size_t _plane;
  Block* _block = nullptr;
  std::vector<unsigned char> _inside[2];
  std::vector<std::int32_t> _xEdge[2], _yEdge[2], _zEdge;
};

// Runs job(b, stop) for the blocks 0 .. count - 1 on up to `threads` threads. The first exception
// sets stop, so that the other blocks end early, and is thrown again once all have returned.
template <typename Job> void forEachBlock(int threads, int count, Job&& job)
{
  std::atomic<bool> stop{false};
  std::exception_ptr error;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for(int b = 0; b < count; ++b) {
    if(stop.load(std::memory_order_relaxed))
      continue;
    try {
      job(b, stop);
    } catch(...) {
#pragma omp critical(polygonizer_error)
      if(!error)
        error = std::current_exception();
      stop = true;
    }
  }
  if(error)
    std::rethrow_exception(error);
}

// Largest node count of one lattice plane, and the memory the planes of the blocks in flight may
// take together.
constexpr double maxPlaneNodes = double(1 << 26);
constexpr double planeBudgetBytes = 2.0 * 1024 * 1024 * 1024;
constexpr double bytesPerPlaneNode = 2 * (1 + 2 * sizeof(std::int32_t)) + sizeof(std::int32_t);

}

Polygonizer::Polygonizer(ImplicitFunction& function, double cubeSize, Vector<3, double> voxelSize,
                         std::vector<Vector<3, double>>& vertices, std::vector<std::vector<unsigned>>& triangles)
  : _function(function), _cubeSize(cubeSize), _voxelSize(voxelSize), _vertices(vertices), _triangles(triangles)
{
}

void Polygonizer::march(const Vector<3, double>* box)
{
  if(!box)
    throw QString("Polygonizer::march No box");
  if(!(_cubeSize > 0) || !std::isfinite(_cubeSize))
    throw QString("Polygonizer::march Cube size must be > 0: %1").arg(_cubeSize);
  Lattice lattice;
  lattice.low = box[0];
  lattice.cube = _cubeSize;
  for(int a = 0; a < 3; ++a) {
    if(!std::isfinite(box[0][a]) || !std::isfinite(box[1][a]))
      throw QString("Polygonizer::march Box corners must be finite");
    if(box[1][a] < box[0][a])
      throw QString("Polygonizer::march Inverted box: %1 > %2 on axis %3").arg(box[0][a]).arg(box[1][a]).arg(a);
    const double cubes = std::max(0.0, std::ceil((box[1][a] - box[0][a]) / _cubeSize - 1e-9));
    if(cubes > double(std::numeric_limits<int>::max() - 3))
      throw QString("Polygonizer::march Too many cubes along axis %1").arg(a);
    lattice.n[a] = int(cubes) + 3;
    const double v = _voxelSize[a];
    if(v > 0 && std::isfinite(v) && _cubeSize > v)
      lattice.steps[a] = std::min(30, int(std::ceil(std::log2(_cubeSize / v) - 1e-9)));
  }
  const double planeNodes = double(lattice.n[0]) * double(lattice.n[1]);
  if(planeNodes > maxPlaneNodes)
    throw QString("Polygonizer::march Too many cubes: %1 x %2 per plane").arg(lattice.n[0]).arg(lattice.n[1]);

  // Blocks of cube layers; a block re-samples the plane it starts on, so each has a few layers.
  const int layers = lattice.n[2] - 1;
  const int threads = std::max(1, std::min<int>(vltOmpNumThreads, int(planeBudgetBytes / (planeNodes * bytesPerPlaneNode))));
  const int blockCount = threads == 1 ? 1 : std::max(1, std::min(threads * 4, layers / 4));
  std::vector<Block> blocks(static_cast<std::size_t>(blockCount));
  for(int b = 0; b < blockCount; ++b) {
    blocks[std::size_t(b)].k0 = int(std::int64_t(layers) * b / blockCount);
    blocks[std::size_t(b)].k1 = int(std::int64_t(layers) * (b + 1) / blockCount);
  }

  forEachBlock(threads, blockCount, [&](int b, const std::atomic<bool>& stop) {
    Marcher(_function, lattice, stop).run(blocks[std::size_t(b)]);
  });

  // The blocks joined in order, each written into its own range.
  const std::size_t oldVertices = _vertices.size(), oldTriangles = _triangles.size();
  std::vector<std::size_t> vertexBase(blocks.size()), triangleBase(blocks.size());
  std::size_t vertexCount = oldVertices, triangleCount = oldTriangles;
  for(std::size_t b = 0; b < blocks.size(); ++b) {
    vertexBase[b] = vertexCount;
    triangleBase[b] = triangleCount;
    vertexCount += blocks[b].vertices.size();
    triangleCount += blocks[b].triangles.size();
  }
  if(vertexCount > std::numeric_limits<unsigned>::max())
    throw QString("Polygonizer::march Too many vertices");
  try {
    _vertices.resize(vertexCount);
    _triangles.resize(triangleCount);
    forEachBlock(threads, blockCount, [&](int b, const std::atomic<bool>&) {
      const Block& block = blocks[std::size_t(b)];
      std::copy(block.vertices.begin(), block.vertices.end(), _vertices.begin() + std::ptrdiff_t(vertexBase[std::size_t(b)]));
      auto vertex = [&](std::int32_t v) {
        return unsigned(v >= 0 ? vertexBase[std::size_t(b)] + std::size_t(v)
                               : vertexBase[std::size_t(b) - 1] + blocks[std::size_t(b) - 1].lastPlaneStart + std::size_t(-1 - v));
      };
      std::size_t at = triangleBase[std::size_t(b)];
      for(const auto& t : block.triangles)
        _triangles[at++] = {vertex(t[0]), vertex(t[1]), vertex(t[2])};
    });
  } catch(...) {
    _vertices.resize(oldVertices);
    _triangles.resize(oldTriangles);
    throw;
  }
}

}

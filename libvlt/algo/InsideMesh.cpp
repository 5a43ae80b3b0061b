#include "algo/InsideMesh.h"

#include "base/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vlt {

namespace {

// A triangle projected on the (y, z) plane, with what finding its x at a point needs.
struct Projected {
  double y0, z0, y1, z1, y2, z2;
  double x0, x1, x2;
  double zmin, zmax, ymin, ymax;
};

// The x at which the line through (y, z) along x crosses the triangle, when it does. The point is
// taken as nudged by an infinitesimal amount in a fixed direction, so a line through an edge or a
// vertex shared by two triangles crosses exactly one of them.
bool crossing(const Projected& t, double y, double z, double& x)
{
  auto edge = [](double ay, double az, double by, double bz, double py, double pz) {
    const double e = (by - ay) * (pz - az) - (bz - az) * (py - ay);
    if(e != 0.0)
      return e;
    // On the edge's line: break the tie by the nudge (+y first, then +z).
    const double dz = bz - az, dy = by - ay;
    return dz != 0.0 ? -dz : dy;
  };
  const double e0 = edge(t.y1, t.z1, t.y2, t.z2, y, z);
  const double e1 = edge(t.y2, t.z2, t.y0, t.z0, y, z);
  const double e2 = edge(t.y0, t.z0, t.y1, t.z1, y, z);
  const bool pos = e0 > 0 && e1 > 0 && e2 > 0, neg = e0 < 0 && e1 < 0 && e2 < 0;
  if(!pos && !neg)
    return false;
  const double sum = e0 + e1 + e2;
  x = (e0 * t.x0 + e1 * t.x1 + e2 * t.x2) / sum;
  return true;
}

} // namespace

int insideMeshGPU(const Vector<3, int>& base, const Vector<3, int>& size, const Vector<3, float>& step,
                  const Vector<3, float>& origin, const HostVector<Vector<3, float>>& vertices,
                  const HostVector<Vector<3, unsigned>>& triangles, const HostVector<Vector<3, float>>&,
                  HostVector<std::uint16_t>& mask, std::size_t* leftOut)
{
  if(leftOut)
    *leftOut = 0;
  if(size[0] < 0 || size[1] < 0 || size[2] < 0)
    return 1;
  const std::size_t nx = std::size_t(size[0]), ny = std::size_t(size[1]), nz = std::size_t(size[2]);
  mask.assign(nx * ny * nz, 0);
  auto finite = [](const Vector<3, float>& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
  };
  std::vector<Projected> tris;
  tris.reserve(triangles.size());
  std::size_t nonFinite = 0;
  for(const Vector<3, unsigned>& t : triangles) {
    if(t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size())
      return 1;
    const Vector<3, float>&a = vertices[t[0]], &b = vertices[t[1]], &c = vertices[t[2]];
    if(!finite(a) || !finite(b) || !finite(c)) {
      ++nonFinite;
      continue;
    }
    Projected p{a[1], a[2], b[1], b[2], c[1], c[2], a[0], b[0], c[0], 0, 0, 0, 0};
    p.zmin = std::min({p.z0, p.z1, p.z2});
    p.zmax = std::max({p.z0, p.z1, p.z2});
    p.ymin = std::min({p.y0, p.y1, p.y2});
    p.ymax = std::max({p.y0, p.y1, p.y2});
    tris.push_back(p);
  }
  if(leftOut)
    *leftOut = nonFinite;
  if(mask.empty())
    return 0;
  auto centre = [&](int axis, std::size_t i) {
    return double(origin[axis]) + (double(base[axis]) + double(i) + 0.5) * double(step[axis]);
  };
  const std::int64_t slices = std::int64_t(nz);
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(dynamic)
  for(std::int64_t k = 0; k < slices; ++k) {
    const double z = centre(2, std::size_t(k));
    std::vector<const Projected*> slice;
    for(const Projected& t : tris)
      if(t.zmin <= z && z <= t.zmax)
        slice.push_back(&t);
    std::vector<double> xs;
    for(std::size_t j = 0; j < ny; ++j) {
      const double y = centre(1, j);
      xs.clear();
      for(const Projected* t : slice) {
        double x;
        if(t->ymin <= y && y <= t->ymax && crossing(*t, y, z, x))
          xs.push_back(x);
      }
      if(xs.size() < 2)
        continue;
      std::sort(xs.begin(), xs.end());
      std::uint16_t* row = mask.data() + (std::size_t(k) * ny + j) * nx;
      for(std::size_t s = 0; s + 1 < xs.size(); s += 2) {
        // Voxels whose centre lies between the entry and the exit, held to the row before they
        // become integers: a crossing far off (or lost to overflow) must not overflow one.
        const double first = std::ceil((xs[s] - double(origin[0])) / double(step[0]) - 0.5 - double(base[0]));
        const double last = std::floor((xs[s + 1] - double(origin[0])) / double(step[0]) - 0.5 - double(base[0]));
        if(!(first <= last) || last < 0.0 || first > double(nx) - 1.0)
          continue;
        const std::size_t i0 = std::size_t(std::max(first, 0.0));
        const std::size_t i1 = std::size_t(std::min(last, double(nx) - 1.0));
        for(std::size_t i = i0; i <= i1; ++i)
          row[i] = 1;
      }
    }
  }
  return 0;
}

} // namespace vlt

/*
 * Marks the voxels of a box whose distance to the nearest surface point, measured along that
 * point's normal, lies in a given range. The points go into a grid that is built once and then
 * queried for the voxel centres in parallel. The index it returns selects both the point and its
 * normal, so the two lists must have the same length.
 */
#include "algo/NearMesh.h"

#include "algo/PointGrid.h"
#include "base/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vlt {

int nearMeshGPU(const Vector<3, int>& base, const Vector<3, int>& size, const Vector<3, float>& step,
                const Vector<3, float>& origin, const HostVector<Vector<3, float>>& points,
                const HostVector<Vector<3, float>>& normals, float minDist, float maxDist,
                HostVector<std::uint16_t>& mask, std::size_t* leftOut)
{
  if(leftOut)
    *leftOut = 0;
  if(points.size() != normals.size())
    return 1;
  // A negative size counts as 0, which gives an empty mask and result 0.
  const std::int64_t sx = std::max(0, size[0]), sy = std::max(0, size[1]), sz = std::max(0, size[2]);
  mask.assign(std::size_t(sx * sy * sz), 0);
  if(mask.empty() || points.empty())
    return 0;
  std::vector<Vector<3, double>> unit(normals.size());
  for(std::size_t i = 0; i < normals.size(); ++i) {
    const Vector<3, double> n(normals[i]);
    const double len = norm(n);
    // A normal of zero length is kept as it is, which later switches its point to the plain
    // distance.
    unit[i] = len > 0 ? n / len : n;
  }
  std::vector<Vector<3, double>> wide(points.size());
  for(std::size_t i = 0; i < points.size(); ++i)
    wide[i] = Vector<3, double>(points[i]);
  const PointGrid grid(std::move(wide));
  if(leftOut)
    *leftOut = grid.leftOut();
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(dynamic)
  for(std::int64_t z = 0; z < sz; ++z)
    for(std::int64_t y = 0; y < sy; ++y)
      for(std::int64_t x = 0; x < sx; ++x) {
        const Vector<3, double> c(double(origin[0]) + (double(base[0] + x) + 0.5) * double(step[0]),
                                  double(origin[1]) + (double(base[1] + y) + 0.5) * double(step[1]),
                                  double(origin[2]) + (double(base[2] + z) + 0.5) * double(step[2]));
        const std::size_t i = grid.nearest(c);
        if(i == PointGrid::None)
          continue;
        const Vector<3, double> toPoint = Vector<3, double>(points[i]) - c;
        // The distance is signed: for a point at x = 2 with normal +x, a centre at 0.5 gives 1.5
        // and one at 3.5 gives -1.5, so a range of 0 to 2 marks only the first.
        const double d = normsq(unit[i]) > 0 ? unit[i] * toPoint : norm(toPoint);
        if(d >= double(minDist) && d <= double(maxDist))
          mask[std::size_t((z * sy + y) * sx + x)] = 1;
      }
  return 0;
}

} // namespace vlt

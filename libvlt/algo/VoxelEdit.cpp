/*
 * Paints, measures and relabels voxels of a 16-bit grid. A dab or a set of clip slabs is described
 * twice: narrow bounds the stretch of a row that can lie inside, and holds decides for a single
 * voxel centre. forEachRun uses the first to skip most of each row and the second to find the
 * exact ends of the run, then hands the run to a visitor. Work is split among threads by z layer,
 * so no two threads write the same row, and each edit returns the box of the voxels concerned, its
 * upper corner exclusive.
 */
#include "algo/VoxelEdit.h"

#include "data/Clip.h"
#include "data/Stack.h"

#include <QGLViewer/frame.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlt {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// a + b t >= 0 narrows [lo, hi].
void atLeast(double a, double b, double& lo, double& hi)
{
  // The bound is where the line crosses zero: a = -3, b = 2 gives t >= 1.5. With b = 0 the sign is
  // the same along the whole row, which is then kept or emptied as one.
  if(b > 0.0)
    lo = std::max(lo, -a / b);
  else if(b < 0.0)
    hi = std::min(hi, -a / b);
  else if(!(a >= 0.0))
    lo = Infinity;
}

// a t^2 + b t + c < 0 (a >= 0) narrows [lo, hi]; the roots are taken in the form that loses no
// digits when b dominates.
void below(double a, double b, double c, double& lo, double& hi)
{
  // Without a square term the condition is linear and is passed on as -c - b t >= 0. This happens
  // when the row runs parallel to a cylinder's axis.
  if(!(a > 0.0)) {
    atLeast(-c, -b, lo, hi);
    return;
  }
  const double disc = b * b - 4.0 * a * c;
  if(!(disc >= 0.0)) {
    lo = Infinity;
    return;
  }
  // copysign makes the two terms add instead of cancel. For a = 1, b = -6, c = 5 the root of disc
  // is 4, q is 5 and the roots are 5 and 1. q is zero only for a double root at 0, where c / q
  // must be avoided.
  const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  const double r1 = q / a, r2 = q != 0.0 ? c / q : r1;
  lo = std::max(lo, std::min(r1, r2));
  hi = std::min(hi, std::max(r1, r2));
}

// Visits each row (y, z) of the grid with the run of voxels [first, last] that `holds` takes. The
// region is convex, so along a row the voxels it takes are one run: the row's range from `narrow`
// (a little widened against rounding) is searched from both ends, and the voxels between are
// taken without a test. Rows run in parallel over z; the box of the visited runs is returned.
template <typename Narrow, typename Holds, typename Visit>
BoundingBox<3, int> forEachRun(const VoxelPlacement& at, Narrow narrow, Holds holds, Visit visit, int threads)
{
  BoundingBox<3, int> box;
  if(at.empty())
    return box;
  const int sx = int(at.size[0]), sy = int(at.size[1]), sz = int(at.size[2]);
  // One voxel step in x, so the parameter t in narrow is the voxel's x index.
  const Vector<3, double> along(at.step[0] * at.scale[0], 0.0, 0.0);
#pragma omp parallel num_threads(std::max(1, threads))
  {
    BoundingBox<3, int> mine;
#pragma omp for schedule(static)
    for(int z = 0; z < sz; ++z)
      for(int y = 0; y < sy; ++y) {
        const Vector<3, double> p0 = at.centre(0, y, z);
        double lo = -Infinity, hi = Infinity;
        narrow(p0, along, lo, hi);
        // Clamped while still double, because converting an infinite bound to int is undefined.
        // With lo = 3.4, hi = 7.2 and sx = 10 the search runs from 1 to 9.
        const double from = std::max(0.0, std::floor(lo) - 2.0), to = std::min(sx - 1.0, std::ceil(hi) + 2.0);
        // An emptied range has lo = Infinity. If hi is infinite too, the first test lets it pass
        // and the second stops it, as from then lies beyond the row. The negated form also skips a
        // NaN bound.
        if(!(lo <= hi) || !(from <= to))
          continue;
        int first = int(from), last = int(to);
        while(first <= last && !holds(at.centre(first, y, z)))
          ++first;
        if(first > last)
          continue;
        // first is known to hold here, so this search ends there at the latest.
        while(last > first && !holds(at.centre(last, y, z)))
          --last;
        // Called from several threads at once, so a visitor may write only to the row it is given.
        visit(first, last, y, z);
        mine |= BoundingBox<3, int>(Vector<3, int>(first, y, z), Vector<3, int>(last + 1, y + 1, z + 1));
      }
#pragma omp critical(voxelEditRuns)
    box |= mine;
  }
  return box;
}

}

VoxelPlacement VoxelPlacement::of(const Stack& stack)
{
  VoxelPlacement at;
  at.size = stack.size();
  at.step = stack.step();
  at.origin = stack.origin();
  at.scale = stack.scale();
  return at;
}

void VoxelSlabs::add(const Clip& clip, const qglviewer::Frame& display)
{
  // A disabled clip adds no slab and so cuts nothing away.
  if(!clip.enabled)
    return;
  const auto pos = clip.normalFormPos();
  // n.(F(p) - o) over display points p, F the display frame: (F's transpose n).p + n.(F(0) - o).
  const qglviewer::Vec nw = clip.frame.inverseTransformOf(qglviewer::Vec(pos[0], pos[1], pos[2]));
  const qglviewer::Vec o = clip.frame.inverseCoordinatesOf(qglviewer::Vec(0, 0, 0));
  const qglviewer::Vec n = display.transformOf(nw);
  Slab s;
  s.n = Vector<3, double>(n.x, n.y, n.z);
  s.d = nw * (display.inverseCoordinatesOf(qglviewer::Vec(0, 0, 0)) - o);
  s.half = pos[3];
  slabs_.push_back(s);
}

bool VoxelSlabs::keeps(const Vector<3, double>& p) const
{
  // A point must lie strictly within half of the middle plane of every slab; with no slabs every
  // point is kept.
  for(const Slab& s : slabs_)
    if(!(std::abs(s.n * p + s.d) < s.half))
      return false;
  return true;
}

void VoxelSlabs::narrow(const Vector<3, double>& p, const Vector<3, double>& v, double& lo, double& hi) const
{
  for(const Slab& s : slabs_) {
    // |a + b t| < half is split into its two sides. For a = -5, b = 1, half = 2 they give t >= 3
    // and t <= 7; the ends themselves are left for keeps to reject.
    const double a = s.n * p + s.d, b = s.n * v;
    atLeast(a + s.half, b, lo, hi);
    atLeast(s.half - a, -b, lo, hi);
  }
}

// Erasing comes first and gives 0 whatever the other arguments are. Labels and seeds keep their
// low 16 bits, so 65537 becomes 1.
std::uint16_t voxelEditValue(bool fill, bool labels, bool seeds, int label, int seedCounter)
{
  if(!fill)
    return 0;
  if(!labels)
    return 36863;
  return std::uint16_t(unsigned(seeds ? seedCounter : label) & 0xFFFFu);
}

// Runs through 1 to 65535 and back to 1, never giving 0, the value that erases. A counter outside
// that range restarts at 1.
int nextVoxelSeed(int counter) { return counter >= 1 && counter < 65535 ? counter + 1 : 1; }

bool VoxelDab::holds(const Vector<3, double>& p) const
{
  const Vector<3, double> q = p - centre;
  const double r2 = radius * radius;
  if(ball)
    return q * q < r2;
  // Without ball the dab is a cylinder that starts at the centre's plane and runs along z without
  // a far end. x and y must be perpendicular unit vectors for radius to be its true radius.
  const double u = q * x, v = q * y;
  return q * z >= 0.0 && u * u + v * v < r2;
}

BoundingBox<3, int> paintVoxelDab(std::uint16_t* voxels, const VoxelPlacement& at, const VoxelDab& dab,
                                  const VoxelSlabs& slabs, std::uint16_t value, int threads)
{
  if(!voxels || !(dab.radius > 0.0))
    return BoundingBox<3, int>();
  const auto narrow = [&](const Vector<3, double>& p, const Vector<3, double>& v, double& lo, double& hi) {
    // The ball's condition |q + v t|^2 < r^2, multiplied out, gives the three coefficients handed
    // to below; the cylinder does the same with the x and y components alone.
    const Vector<3, double> q = p - dab.centre;
    const double r2 = dab.radius * dab.radius;
    if(dab.ball)
      below(v * v, 2.0 * (q * v), q * q - r2, lo, hi);
    else {
      const double qu = q * dab.x, qv = q * dab.y, vu = v * dab.x, vv = v * dab.y;
      below(vu * vu + vv * vv, 2.0 * (qu * vu + qv * vv), qu * qu + qv * qv - r2, lo, hi);
      atLeast(q * dab.z, v * dab.z, lo, hi);
    }
    slabs.narrow(p, v, lo, hi);
  };
  // Must describe the same region as narrow: a voxel that narrow cuts off by more than the
  // widening is never tested here.
  const auto holds = [&](const Vector<3, double>& p) { return dab.holds(p) && slabs.keeps(p); };
  const std::size_t sx = at.size[0], sy = at.size[1];
  const auto write = [&](int first, int last, int y, int z) {
    // The offset is computed in size_t, since the voxel count of a large stack can exceed an int.
    std::uint16_t* row = voxels + (std::size_t(z) * sy + std::size_t(y)) * sx;
    std::fill(row + first, row + last + 1, value);
  };
  return forEachRun(at, narrow, holds, write, threads);
}

BoundingBox<3, int> voxelsKeptBy(const VoxelPlacement& at, const VoxelSlabs& slabs, int threads)
{
  if(slabs.empty())
    return at.empty() ? BoundingBox<3, int>()
                      : BoundingBox<3, int>(Vector<3, int>(0, 0, 0), Vector<3, int>(at.size));
  const auto narrow = [&](const Vector<3, double>& p, const Vector<3, double>& v, double& lo, double& hi) {
    slabs.narrow(p, v, lo, hi);
  };
  const auto holds = [&](const Vector<3, double>& p) { return slabs.keeps(p); };
  // The empty visitor leaves only the box, so nothing is written.
  return forEachRun(at, narrow, holds, [](int, int, int, int) {}, threads);
}

BoundingBox<3, int> replaceVoxelValue(std::uint16_t* voxels, const Vector<3, unsigned>& size, std::uint16_t from,
                                      std::uint16_t to, int threads)
{
  BoundingBox<3, int> box;
  if(!voxels || from == to)
    return box;
  const int sx = int(size[0]), sy = int(size[1]), sz = int(size[2]);
#pragma omp parallel num_threads(std::max(1, threads))
  {
    BoundingBox<3, int> mine;
#pragma omp for schedule(static)
    for(int z = 0; z < sz; ++z)
      for(int y = 0; y < sy; ++y) {
        std::uint16_t* row = voxels + (std::size_t(z) * std::size_t(sy) + std::size_t(y)) * std::size_t(sx);
        // These starting values mean no match: last stays -1 and the row adds nothing to the box.
        int first = sx, last = -1;
        // Matching voxels may be scattered, so the whole row is scanned. Matches at x = 1 and x =
        // 3 give the box 1 to 4, including the unmatched voxel between them.
        for(int x = 0; x < sx; ++x)
          if(row[x] == from) {
            row[x] = to;
            first = std::min(first, x);
            last = x;
          }
        if(last >= 0)
          mine |= BoundingBox<3, int>(Vector<3, int>(first, y, z), Vector<3, int>(last + 1, y + 1, z + 1));
      }
#pragma omp critical(voxelEditReplace)
    box |= mine;
  }
  return box;
}

}

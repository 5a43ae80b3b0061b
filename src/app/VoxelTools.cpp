#include "VoxelTools.h"

#include <QGLViewer/camera.h>
#include <QGLViewer/frame.h>
#include <QGLViewer/manipulatedCameraFrame.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <omp.h>

namespace vlt {

namespace {

Vector<3, double> vec(const qglviewer::Vec& v) { return Vector<3, double>(v.x, v.y, v.z); }

}

std::vector<QPoint> rectCorners(const QRect& r)
{
  const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
  return {QPoint(x1, y1), QPoint(x1, y2), QPoint(x2, y2), QPoint(x2, y1)};
}

LassoSelect shapeInCamera(const qglviewer::Camera& camera, const std::vector<QPoint>& points)
{
  // The camera's matrices as they stand now, not as the last frame left them.
  camera.computeProjectionMatrix();
  camera.computeModelViewMatrix();
  LassoSelect q;
  for(const QPoint& p : points) {
    const qglviewer::Vec w = camera.unprojectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), 0));
    q.addPoint(vec(camera.frame()->coordinatesOf(w)));
  }
  return q;
}

LassoSelect shapeInCamera(const qglviewer::Camera& camera, const LassoSelect& pixels)
{
  std::vector<QPoint> points;
  points.reserve(pixels.points.size());
  for(const Vector<3, double>& p : pixels.points)
    points.emplace_back(int(p[0]), int(p[1]));
  return shapeInCamera(camera, points);
}

namespace {

// The shape along one row of voxels, whose camera coordinates run e(x) = e0 + x de (x the voxel
// index): the even-odd status flips where the row's line crosses an edge, so a sweep along the row
// tells inside from outside. Where the row passes within a hair of the shape (an edge, the box, a
// vertex's height or its column, at which the lasso's rule treats points specially) the voxels are
// tested one by one by that rule, so the sweep decides as the rule does for every voxel.
class RowSweep {
public:
  // A row of `length` voxels.
  void start(const LassoSelect& shape, double ex, double ey, double dx, double dy, int length)
  {
    shape_ = &shape;
    crossings_.clear();
    near_.clear();
    next_ = nearNext_ = 0;
    inside_ = false;
    const double len2 = dx * dx + dy * dy;
    perVoxel_ = !(len2 > 0.0) || !std::isfinite(len2) || shape.points.empty();
    if(perVoxel_)
      return;
    const double hair = Hair * std::sqrt(len2);
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Narrows [x0, x1] to the x where a + b x lies within [lo, hi].
    const auto within = [](double a, double b, double lo, double hi, double& x0, double& x1) {
      if(b == 0.0) {
        if(!(a >= lo && a <= hi))
          x0 = inf;
        return;
      }
      double t0 = (lo - a) / b, t1 = (hi - a) / b;
      if(t0 > t1)
        std::swap(t0, t1);
      x0 = std::max(x0, t0);
      x1 = std::min(x1, t1);
    };
    // Only what meets the row's voxels is kept.
    const double last = length - 1;
    const auto addNear = [&](double x0, double x1) {
      if(x0 <= x1 && x1 >= 0.0 && x0 <= last)
        near_.emplace_back(x0, x1);
    };
    const auto strip = [&](double a, double b, double v) {
      double x0 = -inf, x1 = inf;
      within(a, b, v - hair, v + hair, x0, x1);
      addNear(x0, x1);
    };
    strip(ex, dx, shape.minX);
    strip(ex, dx, shape.maxX);
    strip(ey, dy, shape.minY);
    strip(ey, dy, shape.maxY);
    const std::size_t n = shape.points.size();
    for(std::size_t j = 0; j < n; ++j) {
      const Vector<3, double>& a = shape.points[j];
      const Vector<3, double>& b = shape.points[(j + 1) % n];
      // The vertex's column, and its height to the right of it (the rule's ray runs to -x).
      strip(ex, dx, a[0]);
      double x0 = -inf, x1 = inf;
      within(ey, dy, a[1] - hair, a[1] + hair, x0, x1);
      within(ex, dx, a[0] - hair, inf, x0, x1);
      addNear(x0, x1);
      // Close to the edge: within the hair of it, in a box along it.
      const double ux = b[0] - a[0], uy = b[1] - a[1], len = std::sqrt(ux * ux + uy * uy);
      if(len > 0.0) {
        const double cx = ex - (a[0] + b[0]) / 2, cy = ey - (a[1] + b[1]) / 2;
        x0 = -inf;
        x1 = inf;
        within((cx * ux + cy * uy) / len, (dx * ux + dy * uy) / len, -len / 2 - hair, len / 2 + hair, x0, x1);
        within((cy * ux - cx * uy) / len, (dy * ux - dx * uy) / len, -hair, hair, x0, x1);
        addNear(x0, x1);
      }
      // Where the row crosses the edge: its ends lie on opposite sides of the row's line.
      const double sa = dx * (a[1] - ey) - dy * (a[0] - ex), sb = dx * (b[1] - ey) - dy * (b[0] - ex);
      if((sa < 0.0) != (sb < 0.0)) {
        const double f = sa / (sa - sb);
        const double qx = a[0] + f * ux, qy = a[1] + f * uy;
        // Crossings before the row's first voxel set the status it starts with.
        const double c = ((qx - ex) * dx + (qy - ey) * dy) / len2;
        if(c < 0.0)
          inside_ = !inside_;
        else if(c <= last)
          crossings_.push_back(c);
      }
    }
    std::sort(crossings_.begin(), crossings_.end());
    std::sort(near_.begin(), near_.end());
    // Overlapping stretches joined, so that one pointer walks them.
    std::size_t k = 0;
    for(std::size_t i = 1; i < near_.size(); ++i)
      if(near_[i].first <= near_[k].second)
        near_[k].second = std::max(near_[k].second, near_[i].second);
      else
        near_[++k] = near_[i];
    if(!near_.empty())
      near_.resize(k + 1);
  }

  // Hands take(x0, x1) each run [x0, x1) of the row's voxels that the shape holds (with
  // `outside`: does not hold); exact(x) decides a voxel close to the shape by the lasso's rule.
  template <typename Exact, typename Take> void sweep(int length, bool outside, Exact exact, Take take)
  {
    for(int x = 0; x < length;) {
      if(!perVoxel_) {
        while(next_ < crossings_.size() && crossings_[next_] < x) {
          inside_ = !inside_;
          ++next_;
        }
        while(nearNext_ < near_.size() && near_[nearNext_].second < x)
          ++nearNext_;
      }
      if(perVoxel_ || (nearNext_ < near_.size() && near_[nearNext_].first <= x)) {
        if(exact(x) != outside)
          take(x, x + 1);
        ++x;
        continue;
      }
      // Up to the next crossing or the next stretch close to the shape, the status holds.
      int end = length;
      if(next_ < crossings_.size())
        end = std::min(end, int(std::floor(crossings_[next_])) + 1);
      if(nearNext_ < near_.size())
        end = std::min(end, int(std::ceil(near_[nearNext_].first)));
      end = std::max(end, x + 1);
      if(inside_ != outside)
        take(x, end);
      x = end;
    }
  }

private:
  static constexpr double Hair = 1e-6;  // of a voxel's length
  const LassoSelect* shape_ = nullptr;
  std::vector<double> crossings_;
  std::vector<std::pair<double, double>> near_;
  std::size_t next_ = 0, nearNext_ = 0;
  bool inside_ = false;
  bool perVoxel_ = true;
};

}

BoundingBox<3, int> editVoxelsInShape(std::uint16_t* voxels, const VoxelPlacement& at, const qglviewer::Camera& camera,
                                      const qglviewer::Frame& display, const VoxelSlabs& slabs, const LassoSelect& shape,
                                      bool outside, std::uint16_t value, int threads)
{
  BoundingBox<3, int> box;
  if(!voxels || at.empty())
    return box;
  // Display coordinates to camera coordinates: e = o + p.x cx + p.y cy + p.z cz (x and y only).
  const qglviewer::Frame& eye = *camera.frame();
  const qglviewer::Vec o = eye.coordinatesOf(display.inverseCoordinatesOf(qglviewer::Vec(0, 0, 0)));
  qglviewer::Vec axis[3];
  for(int a = 0; a < 3; ++a)
    axis[a] = eye.transformOf(display.inverseTransformOf(qglviewer::Vec(a == 0, a == 1, a == 2)));
  const auto toCamera = [&](const Vector<3, double>& p) {
    return Vector<3, double>(o.x + p[0] * axis[0].x + p[1] * axis[1].x + p[2] * axis[2].x,
                             o.y + p[0] * axis[0].y + p[1] * axis[1].y + p[2] * axis[2].y, 0.0);
  };
  // One voxel along a row in camera coordinates.
  const double along = at.step[0] * at.scale[0];
  const double dx = along * axis[0].x, dy = along * axis[0].y;
  const int sx = int(at.size[0]), sy = int(at.size[1]), sz = int(at.size[2]);

#pragma omp parallel num_threads(std::max(1, threads))
  {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    const int q = sz / nt, r = sz % nt;
    const int z0 = t < r ? t * (q + 1) : t * q + r, z1 = z0 + (t < r ? q + 1 : q);
    BoundingBox<3, int> mine;
    RowSweep sweep;
    for(int z = z0; z < z1; ++z)
      for(int y = 0; y < sy; ++y) {
        std::uint16_t* row = voxels + (std::size_t(z) * std::size_t(sy) + std::size_t(y)) * std::size_t(sx);
        const Vector<3, double> e0 = toCamera(at.centre(0, y, z));
        sweep.start(shape, e0[0], e0[1], dx, dy, sx);
        int first = sx, last = -1;
        const auto exact = [&](int x) { return shape.lassoContains(toCamera(at.centre(x, y, z))); };
        const auto take = [&](int x0, int x1) {
          if(slabs.empty()) {
            std::fill(row + x0, row + x1, value);
            first = std::min(first, x0);
            last = std::max(last, x1 - 1);
            return;
          }
          for(int x = x0; x < x1; ++x)
            if(slabs.keeps(at.centre(x, y, z))) {
              row[x] = value;
              first = std::min(first, x);
              last = std::max(last, x);
            }
        };
        sweep.sweep(sx, outside, exact, take);
        if(last >= 0)
          mine |= BoundingBox<3, int>(Vector<3, int>(first, y, z), Vector<3, int>(last + 1, y + 1, z + 1));
      }
#pragma omp critical(voxelShapeBox)
    box |= mine;
  }
  return box;
}

VoxelDab brushDab(const qglviewer::Camera& camera, const qglviewer::Frame& display, const QPoint& pixel,
                  int radiusPixels)
{
  camera.computeProjectionMatrix();
  camera.computeModelViewMatrix();
  const auto at = [&](double x, double y, double depth) {
    return camera.unprojectedCoordinatesOf(qglviewer::Vec(x, y, depth), &display);
  };
  const double px = pixel.x(), py = pixel.y();
  const qglviewer::Vec c = at(px, py, 0.0);
  VoxelDab dab;
  dab.centre = vec(c);
  dab.x = vec(at(px + 1, py, 0.0) - c).normalized();
  dab.y = vec(at(px, py - 1, 0.0) - c).normalized();
  dab.z = vec(at(px, py, 1.0) - c).normalized();
  dab.radius = camera.pixelGLRatio(display.inverseCoordinatesOf(c)) * radiusPixels;
  return dab;
}

}

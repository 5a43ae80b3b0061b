#include "VoxelTools.h"

#include <QGLViewer/camera.h>
#include <QGLViewer/frame.h>
#include <QGLViewer/manipulatedCameraFrame.h>

#include <algorithm>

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
  const int sx = int(at.size[0]), sy = int(at.size[1]), sz = int(at.size[2]);

#pragma omp parallel num_threads(std::max(1, threads))
  {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    const int q = sz / nt, r = sz % nt;
    const int z0 = t < r ? t * (q + 1) : t * q + r, z1 = z0 + (t < r ? q + 1 : q);
    BoundingBox<3, int> mine;
    for(int z = z0; z < z1; ++z)
      for(int y = 0; y < sy; ++y) {
        std::uint16_t* row = voxels + (std::size_t(z) * std::size_t(sy) + std::size_t(y)) * std::size_t(sx);
        int first = sx, last = -1;
        for(int x = 0; x < sx; ++x) {
          const Vector<3, double> p = at.centre(x, y, z);
          const Vector<3, double> e(o.x + p[0] * axis[0].x + p[1] * axis[1].x + p[2] * axis[2].x,
                                    o.y + p[0] * axis[0].y + p[1] * axis[1].y + p[2] * axis[2].y, 0.0);
          if(shape.lassoContains(e) == outside || !slabs.keeps(p))
            continue;
          row[x] = value;
          first = std::min(first, x);
          last = x;
        }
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

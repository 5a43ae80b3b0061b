// The lasso voxel edit over a 256^3 store (a turned stack seen by a tilted camera, a 48-point
// lasso), on one thread, four and all, beside numpy projecting the same voxel centres and
// scikit-image's points_in_poly testing them against the lasso, in the same run.
#include "PeerTime.h"
#include "VoxelTools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QGLViewer/camera.h>
#include <QGLViewer/frame.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <omp.h>

namespace {

constexpr unsigned Side = 256;
constexpr int Width = 1200, Height = 900;

struct Case {
  vlt::VoxelPlacement at;
  std::vector<std::uint16_t> voxels;
  qglviewer::Camera camera;
  qglviewer::Frame frame;
  std::vector<QPoint> pixels;
  vlt::LassoSelect shape;

  Case() : voxels(std::size_t(Side) * Side * Side, 1)
  {
    at.size = vlt::Vector<3, unsigned>(Side, Side, Side);
    at.origin = vlt::Vector<3, double>(-128.0, -128.0, -128.0);
    camera.setType(qglviewer::Camera::ORTHOGRAPHIC);
    camera.setScreenWidthAndHeight(Width, Height);
    camera.setSceneRadius(250);
    camera.setPosition(qglviewer::Vec(200, -300, 600));
    camera.lookAt(qglviewer::Vec(0, 0, 0));
    frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(1, 2, 3), 0.4));
    // A wavy closed curve around the middle of the window.
    for(int i = 0; i < 48; ++i) {
      const double t = i * 2 * M_PI / 48, r = 220 + 60 * std::sin(5 * t);
      pixels.emplace_back(int(Width / 2 + r * std::cos(t)), int(Height / 2 + r * std::sin(t)));
    }
    shape = vlt::shapeInCamera(camera, pixels);
  }

  // One release of the lasso tool; writing and clearing in turn keeps the work alike.
  std::size_t pass(bool clear, int threads)
  {
    const vlt::BoundingBox<3, int> box = vlt::editVoxelsInShape(voxels.data(), at, camera, frame, vlt::VoxelSlabs(),
                                                                shape, false, clear ? 1 : 2, threads);
    return box.empty() ? 0 : std::size_t(std::count(voxels.begin(), voxels.end(), clear ? 1 : 2));
  }
};

Case& theCase()
{
  static Case c;
  return c;
}

void BM_LassoVoxelEdit(benchmark::State& state)
{
  Case& c = theCase();
  const int threads = state.range(0) == 0 ? omp_get_max_threads() : int(state.range(0));
  bool clear = false;
  for(auto _ : state) {
    vlt::editVoxelsInShape(c.voxels.data(), c.at, c.camera, c.frame, vlt::VoxelSlabs(), c.shape, false,
                           clear ? 1 : 2, threads);
    clear = !clear;
  }
  state.counters["voxels"] = double(c.voxels.size());
  state.counters["inside"] = double(c.pass(false, threads));
  state.counters["threads"] = threads;
}

// numpy and scikit-image in a python process on the same voxel centres; the time is their own.
void BM_NumpyPointsInPoly(benchmark::State& state)
{
  Case& c = theCase();
  QTemporaryDir dir;
  double mvp[16], model[16];
  c.camera.computeProjectionMatrix();
  c.camera.computeModelViewMatrix();
  c.camera.getModelViewProjectionMatrix(mvp);
  c.frame.getWorldMatrix(model);
  QJsonArray m, p, lasso;
  for(int i = 0; i < 16; ++i) {
    m.append(model[i]);
    p.append(mvp[i]);
  }
  for(const QPoint& q : c.pixels)
    lasso.append(QJsonArray{q.x(), q.y()});
  const QJsonObject json{{"side", int(Side)}, {"origin", -128.0}, {"model", m},       {"mvp", p},
                         {"width", Width},    {"height", Height},  {"lasso", lasso}};
  QFile caseFile(dir.filePath("case.json"));
  caseFile.open(QIODevice::WriteOnly);
  caseFile.write(QJsonDocument(json).toJson());
  caseFile.close();
  const std::string command =
    "/usr/bin/python3 " VLT_NUMPY_VOXEL_LASSO_SCRIPT " " + caseFile.fileName().toStdString() + " 1";
  vlt::bench::peerTime(state, command, "no numpy or scikit-image");
}

}

BENCHMARK(BM_LassoVoxelEdit)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NumpyPointsInPoly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

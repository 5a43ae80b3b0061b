// The rectangle selection pass over 10^6 drawn vertex entries (a 1000 x 1000 grid of vertices seen
// by a tilted camera), on one thread and on all, beside numpy projecting the same points and
// scikit-image's points_in_poly testing them against the rectangle, in the same run.
#include "PeerTime.h"
#include "ScreenSelect.h"

#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "cc/CellStructure.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QGLViewer/camera.h>
#include <QGLViewer/frame.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <omp.h>

namespace {

// Times the rectangle selection over a flat grid of vertices and has a python script do the same
// test on the same points. One static case holds the cell complex, the drawn arrays, the camera
// and the rectangle, and both benchmarks take their input from it. The selection alternates
// between selecting and deselecting, while the peer gets the points as raw floats and the matrices
// and rectangle as JSON.
constexpr int Side = 1000;

// The scene as the selection pass sees it: the default complex is replaced in the constructor once
// the cells exist, and the projection is made last, from a camera and frame that are already set.
struct Case {
  vlt::CCStructure cs{2};
  vlt::AttrMap<vlt::CCIndex, vlt::CCIndexData> ia;
  vlt::CCDrawParms dp;
  std::vector<unsigned> ea;
  vlt::CCDrawParms::VertexArray va;
  qglviewer::Camera camera;
  qglviewer::Frame frame;
  std::unique_ptr<vlt::ScreenProjection> proj;
  vlt::SelectShape shape;

  Case()
  {
    vlt::ccf::CellStructure cells(2);
    for(int y = 0; y < Side; ++y)
      for(int x = 0; x < Side; ++x) {
        cells.addCell(vlt::CCIndexFactory.getIndex(), vlt::ccf::OrientedSet());
        // One drawn point is added for each cell, centred on the origin: x and y run from -500 to
        // 499 in the plane z = 0.
        va.emplace_back(float(x - Side / 2), float(y - Side / 2), 0.f);
      }
    cs = vlt::CCStructure(std::move(cells));
    const std::size_t n = va.size();
    ea.resize(n);
    dp.positionMap.resize(n);
    for(std::size_t i = 0; i < n; ++i) {
      ea[i] = unsigned(i);
      // Entry, drawn vertex and position share one index here, so the three arrays must have the
      // same length.
      dp.positionMap[i] = vlt::UIntTriple(unsigned(i), unsigned(i), 0);
      // Indexing the map creates the record, so the vertices have their attributes before the
      // first timed pass.
      ia[cs.cellsOfDimension(0)[i]];
    }
    dp.vertexCount = unsigned(n);
    camera.setScreenWidthAndHeight(1200, 900);
    camera.setSceneRadius(800);
    // The position comes before lookAt, which derives the view direction from it.
    camera.setPosition(qglviewer::Vec(200, -300, 900));
    camera.lookAt(qglviewer::Vec(0, 0, 0));
    frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), 0.3));
    proj = std::make_unique<vlt::ScreenProjection>(
      vlt::ScreenProjection::of(camera, frame, vlt::Vector<3, double>(1.0, 1.0, 1.0)));
    // QRect takes its second corner as inclusive, so this covers 601 x 501 pixels.
    shape.rect = QRect(QPoint(300, 200), QPoint(900, 700));
  }

  // One release of the rectangle tool; selecting and deselecting in turn keeps the work alike.
  std::size_t pass(bool deselect, int threads)
  {
    // Emptied first, so the returned size counts the changes of this pass alone.
    dp.changedVertices.clear();
    vlt::selectDrawnEntries({&ea, &va, 0}, vlt::SelectKind::Vertices, cs, ia, dp, *proj, vlt::ClipSlabs(), shape,
                            deselect, threads);
    return dp.changedVertices.size();
  }
};

Case& theCase()
{
  static Case c;
  return c;
}

void BM_RectSelect(benchmark::State& state)
{
  Case& c = theCase();
  // Argument 0 is turned into OpenMP's maximum here, so the pass and the counter get a real thread
  // count.
  const int threads = state.range(0) == 0 ? omp_get_max_threads() : int(state.range(0));
  bool deselect = false;
  std::size_t changed = 0;
  for(auto _ : state) {
    changed = c.pass(deselect, threads);
    deselect = !deselect;
  }
  state.counters["entries"] = double(c.ea.size());
  // This is the count from the last pass, which may have been a deselecting one.
  state.counters["selected"] = double(changed);
  state.counters["threads"] = threads;
}

// numpy and scikit-image in a python process on the same points; the time is their own.
void BM_NumpyPointsInPoly(benchmark::State& state)
{
  Case& c = theCase();
  QTemporaryDir dir;
  QFile points(dir.filePath("points.f32"));
  points.open(QIODevice::WriteOnly);
  points.write(reinterpret_cast<const char*>(c.va.data()), qint64(c.va.size() * sizeof(c.va[0])));
  // Closing flushes the points to disk before the python process opens them.
  points.close();
  double mvp[16], model[16];
  // The projection and view matrices are brought up to date before their product is read.
  c.camera.computeProjectionMatrix();
  c.camera.computeModelViewMatrix();
  c.camera.getModelViewProjectionMatrix(mvp);
  c.frame.getWorldMatrix(model);
  QJsonArray m, p;
  // Both matrices go out in OpenGL's column-major order: elements 12 to 14 of the model matrix are
  // its translation.
  for(int i = 0; i < 16; ++i) {
    m.append(model[i]);
    p.append(mvp[i]);
  }
  const QRect& r = c.shape.rect;
  // The width and height repeat the camera's screen size from Case and must change with it;
  // right() and bottom() are the inclusive corners, 900 and 700.
  const QJsonObject json{{"model", m}, {"mvp", p}, {"width", 1200}, {"height", 900},
                         {"rect", QJsonArray{r.left(), r.top(), r.right(), r.bottom()}}};
  QFile caseFile(dir.filePath("case.json"));
  caseFile.open(QIODevice::WriteOnly);
  caseFile.write(QJsonDocument(json).toJson());
  caseFile.close();
  const std::string command = "/usr/bin/python3 " VLT_NUMPY_SELECT_SCRIPT " " + points.fileName().toStdString() + " "
                              + caseFile.fileName().toStdString() + " 5";
  vlt::bench::peerTime(state, command, "no numpy or scikit-image");
}

}

// Wall-clock time is used because the default, the main thread's CPU time, would not show what the
// other threads do.
BENCHMARK(BM_RectSelect)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_NumpyPointsInPoly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The 3-D collision provider's evaluation on two overlapping cubes with subdivided surfaces (every
// border vertex tested against the other cube), beside VTK's vtkSelectEnclosedPoints on the same
// points and surfaces (bench/fem/enclosed_points_vtk.py) in the same run. The ratio printed is our
// time over VTK's. The solver's set-up, which builds the provider's grid, is timed alone.

#include "PeerTime.h"
#include "VLTProcessCollision.h"

#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "cc/CCBuild.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

using namespace vlt;

namespace {

const unsigned CubeSide = 16;  // quads per cube edge: 1538 vertices and 1536 faces per cube

class BenchCollision3d : public fem::Collision3dDerivs {
public:
  explicit BenchCollision3d(const Process& parent) : fem::Collision3dDerivs(parent)
  {
    setName("Bench/Collision 3D Derivs");
    addParm("CC Name", "", "Cubes");
    addParm("Force", "", "1");
    addParm("Grid Step", "", "0.125");  // two quads: each vertex meets the faces near it
    addParm("Draw Forces", "", "0");
    addParm("Delta", "", "1e-6");
    addParm("Epsilon", "", "1e-6");
  }
};

// The surface of the unit cube shifted by `offset`, each side cut into n x n quads, outward.
void cubeSurface(unsigned n, const Point3d& offset, std::vector<Point3d>& points,
                 std::vector<std::vector<unsigned>>& quads)
{
  std::map<std::tuple<unsigned, unsigned, unsigned>, unsigned> number;
  auto point = [&](unsigned i, unsigned j, unsigned k) {
    const auto key = std::make_tuple(i, j, k);
    const auto it = number.find(key);
    if(it != number.end())
      return it->second;
    points.push_back(offset + Point3d(i, j, k) / double(n));
    return number[key] = unsigned(points.size() - 1);
  };
  // Side (axis a, at 0 or n): grid over the other two axes b, c, turned to face outward.
  for(unsigned a = 0; a < 3; ++a)
    for(unsigned side : {0u, n}) {
      const unsigned b = (a + 1) % 3, c = (a + 2) % 3;
      for(unsigned u = 0; u < n; ++u)
        for(unsigned v = 0; v < n; ++v) {
          unsigned corner[4][3];
          const unsigned uv[4][2] = {{u, v}, {u + 1, v}, {u + 1, v + 1}, {u, v + 1}};
          for(int q = 0; q < 4; ++q) {
            corner[q][a] = side;
            corner[q][b] = uv[q][0];
            corner[q][c] = uv[q][1];
          }
          std::vector<unsigned> quad;
          for(int q = 0; q < 4; ++q)
            quad.push_back(point(corner[q][0], corner[q][1], corner[q][2]));
          if(side == 0)
            std::swap(quad[1], quad[3]);
          quads.push_back(quad);
        }
    }
}

struct Cubes {
  SetupProcess setup;
  Mesh* mesh = nullptr;
  std::unique_ptr<BenchCollision3d> derivs;
  fem::Solver3 solver;
  QString job = QDir::temp().filePath("vexolith_bench_collision3d.json");

  Cubes()
  {
    setup.getStack("Stack1", Process::CreateStack);
    mesh = setup.getMesh("Stack1", Process::CurrentStack);
    std::vector<Point3d> points;
    std::vector<std::vector<unsigned>> quads;
    cubeSurface(CubeSide, Point3d(0, 0, 0), points, quads);
    const std::size_t half = points.size(), halfFaces = quads.size();
    cubeSurface(CubeSide, Point3d(0.55, 0.45, 0.35), points, quads);
    std::vector<CCIndex> vertices(points.size()), faces(quads.size()), volumes(2);
    for(auto* list : {&vertices, &faces, &volumes})
      for(CCIndex& c : *list)
        c = CCIndexFactory.getIndex();
    std::vector<std::vector<int>> volumeFaces(2);
    for(std::size_t f = 0; f < quads.size(); ++f)
      volumeFaces[f < halfFaces ? 0 : 1].push_back(int(f + 1));
    mesh->ccStructure("Cubes") = CCStructure(3);
    CCStructure& cs = mesh->ccStructure("Cubes");
    if(!ccFromFacesAndVolumes(cs, vertices, faces, quads, volumes, volumeFaces))
      throw std::runtime_error("the cubes do not build");
    auto& ia = mesh->indexAttr();
    for(std::size_t i = 0; i < points.size(); ++i)
      ia[vertices[i]].pos = points[i];
    updateGeometry(cs, ia);
    mesh->setCCName("Cubes");
    derivs = std::make_unique<BenchCollision3d>(setup);
    derivs->initialize(*mesh);
    solver.setParm("Method", "Euler");
    solver.derivs.push_back(derivs.get());
    solver.initSolver(&cs);

    // The peer's job: each cube's points against the other cube's triangulated surface.
    auto surface = [&](std::size_t from, std::size_t to, std::size_t fFrom, std::size_t fTo) {
      QJsonArray p, t;
      for(std::size_t i = from; i < to; ++i)
        p.append(QJsonArray({points[i][0], points[i][1], points[i][2]}));
      for(std::size_t f = fFrom; f < fTo; ++f) {
        const auto& q = quads[f];
        const int o = int(from);
        t.append(QJsonArray({int(q[0]) - o, int(q[1]) - o, int(q[2]) - o}));
        t.append(QJsonArray({int(q[0]) - o, int(q[2]) - o, int(q[3]) - o}));
      }
      return QJsonObject{{"points", p}, {"triangles", t}};
    };
    QFile f(job);
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(QJsonArray({surface(0, half, 0, halfFaces),
                                      surface(half, points.size(), halfFaces, quads.size())}))
                .toJson(QJsonDocument::Compact));
  }
  ~Cubes() { QFile::remove(job); }
};

Cubes& cubes()
{
  static Cubes c;
  return c;
}

std::map<std::string, double> ours;

double elapsedMs(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Collision3dForces(benchmark::State& state)
{
  Cubes& c = cubes();
  vltSetOmpNumThreads(int(state.range(0)));
  double total = 0;
  for(auto _ : state) {
    for(auto& d : c.solver.vertexAttr)
      d.second.dx = Point3d();
    const auto t0 = std::chrono::steady_clock::now();
    c.derivs->calcDerivatives(c.solver, c.solver.vertexAttr);
    total += elapsedMs(t0);
  }
  ours["collide_" + std::to_string(state.range(0))] = total / double(state.iterations());
  state.counters["vertices"] = double(c.solver.graph.cellsOfDimension(0).size());
}

// The solver's set-up: the provider builds its grid over both cubes and adds the contact edges.
void BM_Collision3dSetUp(benchmark::State& state)
{
  Cubes& c = cubes();
  vltSetOmpNumThreads(1);
  CCStructure& cs = c.mesh->ccStructure("Cubes");
  for(auto _ : state)
    c.solver.initSolver(&cs);
  state.counters["bins"] = double(c.derivs->faceGrid.size());
}

void BM_VtkSelectEnclosedPoints(benchmark::State& state)
{
  Cubes& c = cubes();
  const double seconds =
      bench::peerTime(state, "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/fem/enclosed_points_vtk.py " +
                                 c.job.toStdString(), "no python3 with VTK");
  if(seconds <= 0)
    return;
  std::cout << "3-D collision forces on two cubes of " << 6 * CubeSide * CubeSide
            << " quads / vtkSelectEnclosedPoints on the same points: one thread "
            << ours["collide_1"] / (1000 * seconds) << ", four threads " << ours["collide_4"] / (1000 * seconds)
            << " (VTK " << 1000 * seconds << " ms)" << std::endl;
}

}

BENCHMARK(BM_Collision3dForces)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Collision3dSetUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VtkSelectEnclosedPoints)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

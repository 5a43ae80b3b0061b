// Decoding an element attribute of a million membrane triangles against a plain copy of the same
// bytes, in the same run. The figure is "x_memcpy": decode time over copy time. Args: the
// sequential decode every element attribute gets from the accessor (0), or the parallel decode the
// per-cell index attributes get (1), with its thread count (0: all processors).

#include "CopyTime.h"
#include "FemAttributes.h"

#include "base/Environment.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

using namespace vlt;

namespace {

constexpr std::size_t elementCount = 1000000;

const QByteArray& payload()
{
  static const QByteArray bytes = [] {
    Attributes::Attribute<CCIndex, fem::ElasticTriangle3> source("Triangles");
    AttrMap<CCIndex, fem::ElasticTriangle3>& map = source.attrMap();
    for(std::size_t i = 0; i < elementCount; ++i) {
      fem::ElasticTriangle3& e = map[CCIndex(5 + i)];
      for(int k = 0; k < 3; ++k)
        e.vertices[k] = CCIndex(5 + 3 * i + std::size_t(k));
      e.restLen = Point3d(1.0, 1.0 + 1e-6 * double(i), 1.5);
      e.origLen = e.restLen;
      e.e2Dir = Point2d(1.0, 0.0);
      e.thickness = 0.1;
    }
    QByteArray b;
    source.write(b);
    return b;
  }();
  return bytes;
}

double copySeconds = 0.0;

void BM_MemcpyTriangles(benchmark::State& state) { copySeconds = bench::copyTime(state, payload()); }

void BM_DecodeTriangles(benchmark::State& state)
{
  const QByteArray& bytes = payload();
  const bool parallel = state.range(0) != 0;
  const int saved = vltOmpNumThreads;
  vltSetOmpNumThreads(int(state.range(1)));
  state.counters["threads"] = parallel ? vltOmpNumThreads : 1;
  double total = 0.0;
  for(auto _ : state) {
    auto attr = std::make_unique<Attributes::Attribute<CCIndex, fem::ElasticTriangle3>>("Triangles");
    const auto start = std::chrono::steady_clock::now();
    const bool ok = attr->read(bytes, parallel, "Triangles");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
    if(!ok || attr->size() != elementCount)
      state.SkipWithError("decode failed");
    attr.reset(); // freeing the map is not part of the decode
  }
  vltSetOmpNumThreads(saved);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
  if(copySeconds > 0.0)
    state.counters["x_memcpy"] = total / double(state.iterations()) / copySeconds;
}

} // namespace

BENCHMARK(BM_MemcpyTriangles)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTriangles)->Args({0, 1})->Args({1, 1})->Args({1, 0})->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

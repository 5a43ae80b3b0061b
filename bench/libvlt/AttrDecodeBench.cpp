// Decoding the index attribute of a large mesh (10 million cell records) against a plain copy of
// the same bytes. The figure is the ratio "x_memcpy": decode time over copy time, same run.

#include "base/Environment.h"
#include "data/Attributes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace vlt;

namespace {

constexpr quint64 recordCount = 10000000;

// The payload as the mesh writer saves it: the records of 10 million cells, one after the other in
// the map's own order.
const QByteArray& payload()
{
  static const QByteArray bytes = [] {
    Attributes::Attribute<CCIndex, CCIndexData> source("CCIndexData");
    AttrMap<CCIndex, CCIndexData>& map = source.attrMap();
#pragma omp parallel for schedule(static)
    for(std::int64_t i = 0; i < std::int64_t(recordCount); ++i) {
      CCIndexData& d = map[CCIndex(5 + i)];
      d.pos = Vector<3, double>(double(i), 0.5 * double(i), 1.0);
      d.nrml = Vector<3, double>(0.0, 0.0, 1.0);
      d.measure = 1.0 + double(i % 7);
      d.label = int(i % 1000) + 1;
      d.selected = i % 3 == 0;
    }
    QByteArray b;
    source.write(b);
    return b;
  }();
  return bytes;
}

double copySeconds = 0.0;

void BM_Memcpy(benchmark::State& state)
{
  const QByteArray& bytes = payload();
  std::vector<char> target(std::size_t(bytes.size()), 0);  // pages touched before timing
  double total = 0.0;
  for(auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(target.data(), bytes.constData(), target.size());
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
  }
  copySeconds = total / double(state.iterations());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// Arg: thread count (0: all processors).
void BM_DecodeIndexData(benchmark::State& state)
{
  const QByteArray& bytes = payload();
  const int saved = vltOmpNumThreads;
  vltSetOmpNumThreads(int(state.range(0)));
  state.counters["threads"] = vltOmpNumThreads;
  double total = 0.0;
  for(auto _ : state) {
    auto attr = std::make_unique<Attributes::Attribute<CCIndex, CCIndexData>>("CCIndexData");
    const auto start = std::chrono::steady_clock::now();
    const bool ok = attr->read(bytes, true, "CCIndexData");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
    if(!ok || attr->size() != recordCount)
      state.SkipWithError("decode failed");
    attr.reset();  // freeing the map is not part of the decode
  }
  vltSetOmpNumThreads(saved);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
  if(copySeconds > 0.0)
    state.counters["x_memcpy"] = total / double(state.iterations()) / copySeconds;
}

} // namespace

BENCHMARK(BM_Memcpy)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIndexData)->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Decoding the index attribute of a large mesh (10 million cell records) against a plain copy of
// the same bytes. The figure is the ratio "x_memcpy": decode time over copy time, same run. The
// map's own floor beside it: the same records, decoded already, put into an empty map on all
// threads ("x_insert" is the decode over that, on all threads).

#include "CopyTime.h"
#include "base/Environment.h"
#include "data/Attributes.h"
#include "io/AttrPayload.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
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

double copySeconds = 0.0, insertSeconds = 0.0;

void BM_Memcpy(benchmark::State& state) { copySeconds = bench::copyTime(state, payload()); }

// The container alone: the payload's records, decoded already and in the payload's order, emplaced
// into an empty map reserved for them as the decode does. Arg: thread count (0: all processors).
void BM_InsertIndexData(benchmark::State& state)
{
  const QByteArray& bytes = payload();
  const std::int64_t n = std::int64_t(recordCount);
  std::vector<std::pair<CCIndex, CCIndexData>> records(recordCount);
  {
    std::size_t pos = sizeof(quint64);
    for(auto& r : records) {
      readAttr(r.first, bytes, pos);
      readAttr(r.second, bytes, pos);
    }
  }
  const int saved = vltOmpNumThreads;
  vltSetOmpNumThreads(int(state.range(0)));
  double total = 0.0;
  for(auto _ : state) {
    auto map = std::make_unique<AttrMap<CCIndex, CCIndexData>>();
    const auto start = std::chrono::steady_clock::now();
    map->reserve(recordCount);
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
    for(std::int64_t i = 0; i < n; ++i)
      map->emplace(records[std::size_t(i)].first, records[std::size_t(i)].second);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
    if(map->size() != recordCount)
      state.SkipWithError("insert lost records");
    map.reset();
  }
  const double mean = total / double(state.iterations());
  if(state.range(0) == 0)
    insertSeconds = mean;
  state.counters["threads"] = vltOmpNumThreads;
  vltSetOmpNumThreads(saved);
  if(copySeconds > 0.0)
    state.counters["x_memcpy"] = mean / copySeconds;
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
  if(insertSeconds > 0.0 && state.range(0) == 0)
    state.counters["x_insert"] = total / double(state.iterations()) / insertSeconds;
}

} // namespace

BENCHMARK(BM_Memcpy)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertIndexData)->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIndexData)->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

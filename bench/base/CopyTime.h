#pragma once

// The floor a decode is measured against: a plain copy of the same bytes into memory touched
// before timing. Benchmarks using it set UseManualTime().

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vlt::bench {

// Times the copy in every iteration; returns the mean seconds.
inline double copyTime(benchmark::State& state, const QByteArray& bytes)
{
  std::vector<char> target(std::size_t(bytes.size()), 0);
  double total = 0.0;
  for(auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(target.data(), bytes.constData(), target.size());
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
  return total / double(state.iterations());
}

}

#pragma once

// A digest of what a benchmark computed, so that two builds can be shown to give the same
// result: FNV-1a over the bytes fed to it, reported as two counters of 32 bits each.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace vlt::bench {

class Digest {
public:
  template <typename T> void add(const T& value)
  {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for(unsigned char b : bytes)
      _hash = (_hash ^ b) * 0x100000001b3ull;
  }
  void report(benchmark::State& state) const
  {
    state.counters["digest_hi"] = double(_hash >> 32);
    state.counters["digest_lo"] = double(_hash & 0xffffffffull);
  }

private:
  std::uint64_t _hash = 0xcbf29ce484222325ull;
};

} // namespace vlt::bench

#pragma once

// Times of a peer tool measured by the tool itself: each iteration runs the command, which prints
// the seconds of the work alone (without the interpreter's start), and takes that as its time.
// Benchmarks using it set UseManualTime().

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace vlt::bench {

// Returns the seconds of the last iteration, -1 when the tool did not answer.
inline double peerTime(benchmark::State& state, const std::string& command, const char* missing)
{
  double last = -1;
  for(auto _ : state) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    double seconds = -1;
    if(!pipe || std::fscanf(pipe.get(), "%lf", &seconds) != 1 || seconds <= 0) {
      state.SkipWithError(missing);
      return -1;
    }
    state.SetIterationTime(seconds);
    last = seconds;
  }
  return last;
}

}

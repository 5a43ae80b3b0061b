// The base benchmarks run with the program's OpenMP wait policy: the restart that sets it comes
// first, before the benchmark library reads the arguments or any benchmark starts a thread.
#include "base/Environment.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
  vlt::vltShortOmpSpinWait();
  benchmark::Initialize(&argc, argv);
  if(benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

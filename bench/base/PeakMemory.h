#pragma once

// The process's resident memory on Linux: the current amount and the peak since the last reset
// (/proc/self/status, reset through /proc/self/clear_refs). Mapped file pages count too.

#include <cstdint>
#include <fstream>
#include <string>

namespace benchmem {

inline std::int64_t statusBytes(const std::string& field)
{
  std::ifstream status("/proc/self/status");
  std::string key;
  while(status >> key) {
    std::int64_t kib = 0;
    if(key == field + ":" && status >> kib)
      return kib * 1024;
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

// Resets the peak to the current amount and returns that amount.
inline std::int64_t startPeak()
{
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusBytes("VmRSS");
}

// The peak since startPeak above the amount it returned.
inline std::int64_t peakSince(std::int64_t start) { return statusBytes("VmHWM") - start; }

} // namespace benchmem

#pragma once

// The most memory the process held at once since the object was made, from the peak that
// /proc/self/status keeps (reset through /proc/self/clear_refs).

#include <cstdint>
#include <fstream>
#include <string>

namespace vlt::test {

class ResidentPeak {
public:
  ResidentPeak()
  {
    std::ofstream("/proc/self/clear_refs") << "5";
    _start = statusBytes("VmRSS");
  }

  // The bytes held at the peak beyond those held at the start.
  std::int64_t bytes() const { return statusBytes("VmHWM") - _start; }

private:
  static std::int64_t statusBytes(const std::string& field)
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

  std::int64_t _start = 0;
};

}

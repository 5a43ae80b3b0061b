#pragma once

// Limits the address space of the process, so that an allocation beyond it fails as on a machine
// whose memory runs out, for the life of the object.

#include "base/Environment.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace vlt::test {

// The bytes the process maps (field 0 of statm) or holds in memory (field 1).
inline double statmBytes(int field)
{
  std::ifstream statm("/proc/self/statm");
  double pages[2] = {0, 0};
  statm >> pages[0] >> pages[1];
  return pages[field] * double(sysconf(_SC_PAGE_SIZE));
}

// While it lives, the process may map at most `extra` bytes beyond what it maps now. The threads
// of a full team are made first: a thread made under the limit may find no room for its stack.
class AddressSpaceLimit {
public:
  explicit AddressSpaceLimit(double extra)
  {
#pragma omp parallel num_threads(std::max(1, vltOmpNumThreads))
    {
    }
    getrlimit(RLIMIT_AS, &old);
    rlimit small = old;
    small.rlim_cur = rlim_t(statmBytes(0) + extra);
    active = small.rlim_cur < old.rlim_cur && setrlimit(RLIMIT_AS, &small) == 0;
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
  bool active = false;

private:
  rlimit old{};
};

}

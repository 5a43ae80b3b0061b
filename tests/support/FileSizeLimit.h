#pragma once

// Makes writes past a size fail, as on a full disk, for the life of the object.

#include <omp.h>

#include <csignal>
#include <sys/resource.h>

namespace vlt::test {

// While it lives, a write that would make any file longer than `bytes` fails (the signal the
// system would raise for it is ignored).
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes)
  {
    // clang's OpenMP runtime registers itself in a shared-memory file when it starts, which a
    // limit would make fail with SIGBUS: it starts first.
    omp_get_max_threads();
    getrlimit(RLIMIT_FSIZE, &_old);
    _handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = _old;
    small.rlim_cur = bytes;
    _active = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &_old);
    std::signal(SIGXFSZ, _handler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return _active; }

private:
  rlimit _old{};
  void (*_handler)(int) = nullptr;
  bool _active = false;
};

}

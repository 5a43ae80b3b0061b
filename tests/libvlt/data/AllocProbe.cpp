#include "AllocProbe.h"

#include <atomic>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

namespace {
std::atomic<bool> armed{false};
std::atomic<std::size_t> largest{0};

void note(std::size_t n)
{
  if(!armed.load(std::memory_order_relaxed))
    return;
  std::size_t cur = largest.load(std::memory_order_relaxed);
  while(cur < n && !largest.compare_exchange_weak(cur, n, std::memory_order_relaxed))
    ;
}
} // namespace

// These take the place of the C library's entry points for the test program and every library it
// loads; the memory itself still comes from the C library.
extern "C" void* malloc(std::size_t n)
{
  note(n);
  return __libc_malloc(n);
}

extern "C" void* calloc(std::size_t count, std::size_t n)
{
  note(count * n);
  return __libc_calloc(count, n);
}

extern "C" void* realloc(void* p, std::size_t n)
{
  note(n);
  return __libc_realloc(p, n);
}

namespace allocprobe {
void arm()
{
  largest.store(0);
  armed.store(true);
}

std::size_t disarm()
{
  armed.store(false);
  return largest.load();
}
} // namespace allocprobe

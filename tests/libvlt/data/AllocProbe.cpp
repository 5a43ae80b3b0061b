#include "AllocProbe.h"

#include "AddressSanitizer.h"

#include <atomic>
#include <stdexcept>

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

// Under AddressSanitizer the sanitizer owns malloc: an entry point of our own would run before its
// memory is set up. There the probe listens through the sanitizer's allocation hook instead.
#ifdef VLT_ADDRESS_SANITIZER

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));

namespace {
void noteAllocation(const volatile void*, std::size_t n) { note(n); }
void noteFree(const volatile void*) {}

// Every block the sanitizer hands out, whichever entry point (malloc, calloc, realloc, new) asked;
// it takes both hooks or none.
void listen()
{
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
  if(!hooked)
    throw std::runtime_error("AllocProbe: the sanitizer took no allocation hook");
}
} // namespace

#else

namespace {
void listen() {}
} // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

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

#endif

namespace allocprobe {
void arm()
{
  listen();
  largest.store(0);
  armed.store(true);
}

std::size_t disarm()
{
  armed.store(false);
  return largest.load();
}
} // namespace allocprobe

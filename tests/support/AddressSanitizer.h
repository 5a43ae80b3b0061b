#pragma once

// VLT_ADDRESS_SANITIZER is defined where the code is built with AddressSanitizer (gcc or clang).
#if defined(__SANITIZE_ADDRESS__)
#define VLT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLT_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef VLT_ADDRESS_SANITIZER
#include <cstddef>
// The bytes the sanitizer's allocator holds for the program's blocks; gcc ships no header of the
// allocator interface, whose functions its runtime has.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

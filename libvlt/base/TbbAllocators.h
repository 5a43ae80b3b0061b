#pragma once

// The allocators of the concurrent containers. Normally oneTBB's; a build with VLT_STD_ALLOCATOR
// takes the standard allocator instead, so that a memory checker sees every block.

#ifdef VLT_STD_ALLOCATOR
#include <memory>
#else
#include <tbb/cache_aligned_allocator.h>
#include <tbb/scalable_allocator.h>
#include <tbb/tbb_allocator.h>
#endif

namespace vlt {

#ifdef VLT_STD_ALLOCATOR
constexpr bool StdAllocator = true;
template <typename T> using TbbAllocator = std::allocator<T>;
template <typename T> using ScalableAllocator = std::allocator<T>;
template <typename T> using CacheAlignedAllocator = std::allocator<T>;
#else
constexpr bool StdAllocator = false;
// What oneTBB's hash containers take by default.
template <typename T> using TbbAllocator = tbb::tbb_allocator<T>;
template <typename T> using ScalableAllocator = tbb::scalable_allocator<T>;
// What oneTBB's vectors and thread-specific storage take by default.
template <typename T> using CacheAlignedAllocator = tbb::cache_aligned_allocator<T>;
#endif

} // namespace vlt

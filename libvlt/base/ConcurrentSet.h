#pragma once

#include "base/TbbAllocators.h"

#include <tbb/concurrent_unordered_set.h>

#include <functional>

namespace vlt {

// oneTBB's concurrent hash set on the allocator of the build.
template <typename T, typename Allocator = TbbAllocator<T>>
using ConcurrentSet = tbb::concurrent_unordered_set<T, std::hash<T>, std::equal_to<T>, Allocator>;

} // namespace vlt

#pragma once

#include <cstddef>

// Watches the C allocator of the whole process (Qt, the standard library and libvlt all allocate
// through it) and records the largest single request made while armed.
namespace allocprobe {
void arm();
// Stops watching; the largest request since arm().
std::size_t disarm();
}

#pragma once

// Lock-free updates of a plain double that several threads share (accumulators and minima of
// parallel loops). Each is a compare-and-swap loop on the double itself, so the shared value needs
// no wrapper type and may live in an ordinary record. The generic __atomic builtins are lock-free
// for 8-byte values on every target we build for, with GCC and with clang.

namespace vlt {

// target += value, as one indivisible step. Returns the new value.
inline double atomicAdd(double& target, double value) noexcept
{
  double expected;
  __atomic_load(&target, &expected, __ATOMIC_RELAXED);
  double desired = expected + value;
  while(!__atomic_compare_exchange(&target, &expected, &desired, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
    desired = expected + value;
  return desired;
}

// target = min(target, value), as one indivisible step. True when target was lowered. A NaN value
// never lowers anything.
inline bool atomicMin(double& target, double value) noexcept
{
  double expected;
  __atomic_load(&target, &expected, __ATOMIC_RELAXED);
  while(value < expected)
    if(__atomic_compare_exchange(&target, &expected, &value, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
      return true;
  return false;
}

}

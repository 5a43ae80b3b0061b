#pragma once

// The buffers of the block-sparse linear algebra (see algo/VectorOps.h). There is no accelerator:
// "device" storage is host memory, and the operations on it are OpenMP loops. The names keep the
// two sides of a solve apart: values are staged in a HostVector and computed on in a DeviceVector.

#include "base/HostVector.h"

#include <cstddef>

namespace vlt {

// n elements of a plain type (a block vector's N-vectors, its N x N blocks, or the words of a
// neighbourhood), zero-filled when made; freed with the object.
template <typename E> class VectorBase {
public:
  using value_type = E;
  using size_type = std::size_t;

  VectorBase() = default;
  explicit VectorBase(size_type n) : _elems(n) {}

  size_type size() const noexcept { return _elems.size(); }
  bool empty() const noexcept { return _elems.empty(); }
  E* data() noexcept { return _elems.data(); }
  const E* data() const noexcept { return _elems.data(); }
  E& operator[](size_type i) { return _elems[i]; }
  const E& operator[](size_type i) const { return _elems[i]; }
  E* begin() noexcept { return _elems.data(); }
  E* end() noexcept { return _elems.data() + _elems.size(); }
  const E* begin() const noexcept { return _elems.data(); }
  const E* end() const noexcept { return _elems.data() + _elems.size(); }

protected:
  // Makes the buffer exactly n elements long; the contents are not kept.
  void reshape(size_type n)
  {
    HostVector<E> fresh(n);
    _elems.swap(fresh);
  }

private:
  HostVector<E> _elems;
};

// The working storage of a solve. It is sized only through allocGPU.
template <typename E> class DeviceVector : public VectorBase<E> {
public:
  DeviceVector() = default;
  explicit DeviceVector(std::size_t n) : VectorBase<E>(n) {}

  void resize(std::size_t n)
  {
    if(n != this->size())
      this->reshape(n);
  }
};

}

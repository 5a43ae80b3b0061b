#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace vlt {

// Contiguous buffer of plain values (voxels, per-vertex arrays). It behaves like std::vector with
// a fixed growth policy: a copy is exactly as large as its source, an assignment reuses a buffer
// that is large enough and otherwise allocates max(2 x old capacity, new size), a full vector
// doubles when appended to, and every element added by growing is zero.
template <typename T> class HostVector {
  static_assert(std::is_trivially_copyable<T>::value, "HostVector holds plain values only");

public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  HostVector() = default;
  explicit HostVector(size_type n) { resize(n); }
  HostVector(size_type n, const T& value) { assign(n, value); }
  HostVector(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
  HostVector(const HostVector& other)
  {
    reallocate(other._size, 0);
    copyIn(other._data.get(), other._size);
    _size = other._size;
  }
  HostVector(HostVector&& other) noexcept
    : _data(std::move(other._data)), _size(other._size), _capacity(other._capacity)
  {
    other._size = other._capacity = 0;
  }

  HostVector& operator=(const HostVector& other)
  {
    if(this != &other)
      assign(other.begin(), other.end());
    return *this;
  }
  HostVector& operator=(HostVector&& other) noexcept
  {
    _data = std::move(other._data);
    _size = other._size;
    _capacity = other._capacity;
    other._size = other._capacity = 0;
    return *this;
  }

  static constexpr size_type max_size() noexcept
  {
    return size_type(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
  }

  size_type size() const noexcept { return _size; }
  size_type capacity() const noexcept { return _capacity; }
  bool empty() const noexcept { return _size == 0; }
  T* data() noexcept { return _data.get(); }
  const T* data() const noexcept { return _data.get(); }

  T& operator[](size_type i) { return _data[i]; }
  const T& operator[](size_type i) const { return _data[i]; }
  T& at(size_type i)
  {
    if(i >= _size)
      throw std::out_of_range("HostVector index out of range");
    return _data[i];
  }
  const T& at(size_type i) const { return const_cast<HostVector*>(this)->at(i); }
  T& front() { return _data[0]; }
  T& back() { return _data[_size - 1]; }
  const T& front() const { return _data[0]; }
  const T& back() const { return _data[_size - 1]; }

  iterator begin() noexcept { return _data.get(); }
  iterator end() noexcept { return _data.get() + _size; }
  const_iterator begin() const noexcept { return _data.get(); }
  const_iterator end() const noexcept { return _data.get() + _size; }

  // Replaces the contents; reuses the buffer when it is large enough.
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  void assign(It first, It last)
  {
    const auto count = std::distance(first, last);
    const size_type n = size_type(count);
    if(count < 0 || n > max_size())
      throw std::length_error("assignment exceeds max_size().");
    if(n > _capacity)
      reallocate(std::max(2 * _capacity, n), 0);
    std::copy(first, last, _data.get());
    _size = n;
  }
  void assign(size_type n, const T& value)
  {
    checkSize(n);
    if(n > _capacity)
      reallocate(std::max(2 * _capacity, n), 0);
    std::fill_n(_data.get(), n, value);
    _size = n;
  }

  // Growing adds zeros; shrinking keeps the buffer.
  void resize(size_type n)
  {
    checkSize(n);
    if(n > _capacity)
      reallocate(n, _size);
    if(n > _size)
      std::memset(static_cast<void*>(_data.get() + _size), 0, (n - _size) * sizeof(T));
    _size = n;
  }
  void resize(size_type n, const T& value)
  {
    const size_type old = _size;
    resize(n);
    if(n > old)
      std::fill(_data.get() + old, _data.get() + n, value);
  }
  // Resizes without zeroing the new elements, for readers that overwrite every one of them.
  void resizeForOverwrite(size_type n)
  {
    checkSize(n);
    if(n > _capacity)
      reallocate(n, _size);
    _size = n;
  }
  // Adds n zeros at the end.
  void append(size_type n)
  {
    if(n > max_size() - _size)
      throw std::length_error("assignment exceeds max_size().");
    if(_size + n > _capacity)
      reallocate(std::max(2 * _capacity, _size + n), _size);
    std::memset(static_cast<void*>(_data.get() + _size), 0, n * sizeof(T));
    _size += n;
  }
  void reserve(size_type n)
  {
    checkSize(n);
    if(n > _capacity)
      reallocate(n, _size);
  }
  void push_back(const T& value)
  {
    if(_size == _capacity) {
      if(_capacity == max_size())
        throw std::length_error("assignment exceeds max_size().");
      const T copy = value;  // value may live in the buffer that moves
      reallocate(_capacity == 0 ? 1 : std::min(2 * _capacity, max_size()), _size);
      _data[_size++] = copy;
      return;
    }
    _data[_size++] = value;
  }
  void pop_back() { --_size; }
  void clear() noexcept { _size = 0; }
  // Gives the memory back.
  void shrink_to_fit()
  {
    if(_capacity > _size)
      reallocate(_size, _size);
  }
  void swap(HostVector& other) noexcept
  {
    std::swap(_data, other._data);
    std::swap(_size, other._size);
    std::swap(_capacity, other._capacity);
  }

  friend bool operator==(const HostVector& a, const HostVector& b)
  {
    return a._size == b._size && (a._size == 0 || std::memcmp(a.data(), b.data(), a._size * sizeof(T)) == 0);
  }
  friend bool operator!=(const HostVector& a, const HostVector& b) { return !(a == b); }

private:
  struct Free {
    void operator()(T* p) const noexcept { std::free(p); }
  };

  static void checkSize(size_type n)
  {
    if(n > max_size())
      throw std::length_error("assignment exceeds max_size().");
  }

  // A buffer of newCapacity elements holding the first `keep` elements of the old one.
  void reallocate(size_type newCapacity, size_type keep)
  {
    std::unique_ptr<T, Free> fresh;
    if(newCapacity > 0) {
      fresh.reset(static_cast<T*>(std::malloc(newCapacity * sizeof(T))));
      if(!fresh)
        throw std::bad_alloc();
      if(keep > 0)
        std::memcpy(static_cast<void*>(fresh.get()), _data.get(), keep * sizeof(T));
    }
    _data.reset(fresh.release());
    _capacity = newCapacity;
  }
  void copyIn(const T* src, size_type n)
  {
    if(n > 0)
      std::memcpy(static_cast<void*>(_data.get()), src, n * sizeof(T));
  }

  std::unique_ptr<T[], Free> _data;
  size_type _size = 0;
  size_type _capacity = 0;
};

}

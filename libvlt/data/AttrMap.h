#pragma once

#include "base/TbbAllocators.h"

#include <QHash>
#include <QString>

#include <tbb/concurrent_unordered_map.h>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace vlt {

// Untyped root of every attribute map, so a store can hold maps of any key and value type.
class AttrMapBase {
public:
  AttrMapBase() = default;
  AttrMapBase(const AttrMapBase&) = default;
  AttrMapBase& operator=(const AttrMapBase&) = default;
  virtual ~AttrMapBase();
};

// Hash of attribute keys: std::hash, except that texts use Qt's hash with seed 0.
template <typename K>
struct AttrMapHash {
  std::size_t operator()(const K& key) const { return std::hash<K>()(key); }
};

template <>
struct AttrMapHash<QString> {
  std::size_t operator()(const QString& key) const { return qHash(key, 0); }
};

// A concurrent hash map with a default value. Threads may insert and look up distinct keys at the
// same time without a lock; values never move once inserted. Removing entries or clearing is not
// safe while other threads use the map, and writes to one key from several threads are the
// caller's business.
template <typename K, typename V>
class AttrMap : public AttrMapBase {
public:
  using Map = tbb::concurrent_unordered_map<K, V, AttrMapHash<K>, std::equal_to<K>, TbbAllocator<std::pair<const K, V>>>;
  using key_type = K;
  using mapped_type = V;
  using value_type = typename Map::value_type;
  using size_type = typename Map::size_type;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;
  using const_range_type = typename Map::const_range_type;

  AttrMap() : _default() {}
  explicit AttrMap(const V& defaultValue) : _default(defaultValue) {}

  // Inserting access: a missing key first gets a value-initialised V (the type's zero, not the
  // map's default).
  V& operator[](const K& key) { return _map[key]; }
  // Reading access: the stored value, or the map's default for a missing key; inserts nothing.
  const V& operator[](const K& key) const
  {
    const auto it = _map.find(key);
    return it == _map.end() ? _default : it->second;
  }

  iterator find(const K& key) { return _map.find(key); }
  const_iterator find(const K& key) const { return _map.find(key); }
  size_type count(const K& key) const { return _map.count(key); }

  iterator begin() { return _map.begin(); }
  iterator end() { return _map.end(); }
  const_iterator begin() const { return _map.begin(); }
  const_iterator end() const { return _map.end(); }
  const_iterator cbegin() const { return _map.cbegin(); }
  const_iterator cend() const { return _map.cend(); }

  // Entries equal to the default count like any other.
  size_type size() const { return _map.size(); }
  bool empty() const { return _map.empty(); }

  // The entries cut into consecutive pieces that together walk the map in its iteration order,
  // for walking it on several threads: at most 2^halvings pieces (fewer where the map cannot be
  // cut further). Valid while nobody edits the map.
  std::vector<const_range_type> pieces(unsigned halvings) const
  {
    std::vector<const_range_type> out;
    cut(_map.range(), halvings, out);
    return out;
  }

  // Sizes the buckets for n entries, so that filling the map does not grow it step by step. Not
  // safe while other threads use the map. (The container's own reserve does not return when its
  // buckets suffice already, hence the rehash.)
  void reserve(size_type n) { _map.rehash(size_type(double(n) / double(_map.max_load_factor())) + 1); }

  template <typename... Args>
  std::pair<iterator, bool> emplace(Args&&... args) { return _map.emplace(std::forward<Args>(args)...); }
  std::pair<iterator, bool> insert(const value_type& entry) { return _map.insert(entry); }

  // Not safe while other threads use the map.
  size_type erase(const K& key) { return _map.unsafe_erase(key); }
  iterator erase(const_iterator it) { return _map.unsafe_erase(it); }
  // Removes every entry and keeps the default. Not safe while other threads use the map.
  void clear() { _map.clear(); }

  const V& defaultVal() const { return _default; }
  V& defaultVal() { return _default; }

private:
  static void cut(const_range_type r, unsigned halvings, std::vector<const_range_type>& out)
  {
    if(halvings == 0 || !r.is_divisible()) {
      out.push_back(r);
      return;
    }
    const_range_type right(r, tbb::split());
    cut(r, halvings - 1, out);
    cut(right, halvings - 1, out);
  }

  Map _map;
  V _default;
};

}

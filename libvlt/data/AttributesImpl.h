#pragma once

// Bodies of the attribute templates: the payload writer and the sequential and parallel decoders.
// Include this only where an attribute of a new key or value type is made.
//
// Payload: an unsigned 64-bit count, the entries (key, then value) whose value differs from the
// default, then the default.

#include "base/Environment.h"
#include "data/Attributes.h"
#include "io/AttrPayload.h"
#include "io/ColorMapPayload.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vlt {

// Called with the map and its name once a payload was decoded into it: a value type whose records
// from older files need mending declares an overload for its map beside its type (found by
// argument-dependent lookup). The default leaves the map as it is.
template <typename Map>
void mendDecoded(Map&, const QString&)
{
}

template <typename K, typename V>
bool Attributes::Attribute<K, V>::write(QByteArray& bytes) const
{
  bytes.clear();
  const V& def = _map.defaultVal();
  // One walk over the map, cut into consecutive pieces that encode their entries side by side
  // (fixed-size encodings only: they hold the per-cell data, and their writers touch nothing
  // shared); the pieces are then joined in the map's order into a payload allocated once. A walk
  // waits on memory at every entry, so each thread steps through a group of pieces at once, their
  // next entries fetched together.
  constexpr bool fixedSize = PayloadFixedSize<K>::value && PayloadFixedSize<V>::value;
  constexpr std::size_t Group = 16;
  const bool parallel = fixedSize && _map.size() >= 4096;
  const auto pieces = _map.pieces(parallel ? 10u : 0u);
  const std::size_t groups = (pieces.size() + Group - 1) / Group;
  std::vector<QByteArray> encoded(pieces.size());
  std::vector<quint64> counts(pieces.size(), 0);
  std::atomic<bool> refused{false}, stop{false};
  std::exception_ptr error;  // set only by the thread that raised stop first
  const std::size_t perPiece = _map.size() / pieces.size() + 1;
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(dynamic, 1) if(groups > 1)
  for(std::int64_t g = 0; g < std::int64_t(groups); ++g) {
    using Range = typename AttrMap<K, V>::const_range_type;
    const std::size_t first = std::size_t(g) * Group, last = std::min(pieces.size(), first + Group);
    std::vector<decltype(std::declval<const Range&>().begin())> at, end;
    for(std::size_t i = first; i < last; ++i) {
      at.push_back(pieces[i].begin());
      end.push_back(pieces[i].end());
    }
    const typename AttrMap<K, V>::value_type* next[Group];
    try {
      for(bool more = true; more && !stop.load(std::memory_order_relaxed);) {
        more = false;
        for(std::size_t k = 0; k < at.size(); ++k) {
          next[k] = nullptr;
          if(at[k] != end[k]) {
            next[k] = &*at[k];
            ++at[k];
            more = true;
          }
        }
        for(std::size_t k = 0; k < at.size(); ++k) {
          if(!next[k] || payloadEqual(next[k]->second, def))
            continue;
          if(!fitsPayloadKey(next[k]->first)) {
            refused = true;
            stop = true;
            break;
          }
          QByteArray& out = encoded[first + k];
          writeAttr(next[k]->first, out);
          writeAttr(next[k]->second, out);
          // Every entry has the size of the first: room for the piece's share of the map at once.
          if(++counts[first + k] == 1 && fixedSize && perPiece < std::size_t(INT_MAX) / std::size_t(out.size()))
            out.reserve(int(perPiece * std::size_t(out.size())));
        }
      }
    } catch(...) {
      if(!stop.exchange(true))
        error = std::current_exception();
    }
  }
  if(error)
    std::rethrow_exception(error);
  if(refused)
    return false;

  quint64 count = 0;
  std::vector<std::size_t> offset(pieces.size() + 1, sizeof(quint64));
  for(std::size_t i = 0; i < pieces.size(); ++i) {
    count += counts[i];
    offset[i + 1] = offset[i] + std::size_t(encoded[i].size());
  }
  QByteArray tail;
  writeAttr(def, tail);
  const std::size_t total = offset.back() + std::size_t(tail.size());
  if(total > std::size_t(std::numeric_limits<int>::max()))
    throw std::length_error("an attribute payload of more than 2 GiB");
  bytes = QByteArray(int(total), Qt::Uninitialized);
  char* dst = bytes.data();
  std::memcpy(dst, &count, sizeof count);
  const int n = int(pieces.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(dynamic, 1) if(n > 1)
  for(int i = 0; i < n; ++i) {
    QByteArray& piece = encoded[std::size_t(i)];
    if(!piece.isEmpty())
      std::memcpy(dst + offset[std::size_t(i)], piece.constData(), std::size_t(piece.size()));
    piece = QByteArray();
  }
  if(!tail.isEmpty())
    std::memcpy(dst + offset.back(), tail.constData(), std::size_t(tail.size()));
  return true;
}

template <typename K, typename V>
void Attributes::Attribute<K, V>::store(K&& key, V&& value)
{
  auto inserted = _map.emplace(std::move(key), value);
  if(!inserted.second)
    inserted.first->second = std::move(value);
}

template <typename K, typename V>
bool Attributes::Attribute<K, V>::read(const QByteArray& bytes, bool parallel, const QString& name)
{
  try {
    std::size_t pos = 0;
    quint64 count = 0;
    readPOD(count, bytes, pos);

    // The parallel decode inserts without overwriting, so it only runs into an empty map, where
    // the result equals the sequential one.
    if(parallel && count > 0 && PayloadFixedSize<K>::value && PayloadFixedSize<V>::value && _map.empty()) {
      if(!readParallel(bytes, count, pos, name))
        return false;
    } else {
      for(quint64 i = 0; i < count; ++i) {
        K key{};
        V value{};
        readAttr(key, bytes, pos);
        readAttr(value, bytes, pos);
        store(std::move(key), std::move(value));
      }
    }

    V def{};
    readAttr(def, bytes, pos);
    _map.defaultVal() = std::move(def);
    mendDecoded(_map, name);
    return true;
  } catch(const QString& message) {
    std::cout << "Error reading attribute " << name << ": " << message << std::endl;
  } catch(...) {
    std::cout << "Error reading attribute " << name << ": Unknown exception." << std::endl;
  }
  return false;
}

// Entries of one fixed size: the first is read here, its size locates all others, and the ones
// that lie wholly inside the payload are decoded on all threads. When the count promises more,
// the first incomplete entry is read afterwards on this thread, so the failure and its message
// are those of the sequential decode; nothing is sized from the count beyond the bytes present.
template <typename K, typename V>
bool Attributes::Attribute<K, V>::readParallel(const QByteArray& bytes, quint64 count, std::size_t& pos,
                                               const QString& name)
{
  const std::size_t first = pos;
  {
    K key{};
    V value{};
    readAttr(key, bytes, pos);
    readAttr(value, bytes, pos);
    store(std::move(key), std::move(value));
  }
  const std::size_t entrySize = pos - first;
  const std::size_t base = pos;
  const quint64 rest = count - 1;
  const std::size_t whole = std::size_t(std::min<quint64>(rest, payload::left(bytes, base) / entrySize));

  if(whole > 0) {
    // The map is empty but for the first entry: its buckets are made for all of them at once.
    _map.reserve(whole + 1);
    std::atomic<bool> stop{false};
    QString message;  // written only by the thread that raised stop
    const std::int64_t n = std::int64_t(whole);
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
    for(std::int64_t i = 0; i < n; ++i) {
      if(stop.load(std::memory_order_relaxed))
        continue;
      try {
        std::size_t p = base + std::size_t(i) * entrySize;
        K key{};
        V value{};
        readAttr(key, bytes, p);
        readAttr(value, bytes, p);
        _map.emplace(std::move(key), std::move(value));
      } catch(const QString& e) {
        if(!stop.exchange(true))
          message = e;
      } catch(...) {
        if(!stop.exchange(true))
          message = QStringLiteral("Unknown exception");
      }
    }
    if(stop.load()) {
      std::cout << "Error reading attribute " << name << ": " << message << std::endl;
      return false;
    }
  }

  pos = base + whole * entrySize;
  for(quint64 i = whole; i < rest; ++i) {
    K key{};
    V value{};
    readAttr(key, bytes, pos);
    readAttr(value, bytes, pos);
    store(std::move(key), std::move(value));
  }
  return true;
}

}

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
#include <cstdint>
#include <iostream>

namespace vlt {

template <typename K, typename V>
bool Attributes::Attribute<K, V>::write(QByteArray& bytes) const
{
  bytes.clear();
  const V& def = _map.defaultVal();
  quint64 count = 0;
  for(const auto& entry : _map)
    if(!payloadEqual(entry.second, def)) {
      if(!fitsPayloadKey(entry.first))
        return false;
      ++count;
    }

  writePOD(count, bytes);
  for(const auto& entry : _map)
    if(!payloadEqual(entry.second, def)) {
      writeAttr(entry.first, bytes);
      writeAttr(entry.second, bytes);
    }
  writeAttr(def, bytes);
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

/*
 * Holds the untyped half of the attribute store: listing, erasing and saving names, and the
 * bookkeeping around the decodes that attrMap starts. A name's state is spread over four maps: its
 * object, its waiting bytes, its save flag and the record of a failed decode. An erase tells the
 * open checkpoint before it touches them, while a clear closes the checkpoint first.
 */
#include "data/Attributes.h"

#include "base/Environment.h"
#include "data/AttrCheckpoint.h"

#include <QRegExp>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vlt {

int Attributes::majorVersion = 0;
int Attributes::minorVersion = 0;

Attributes::AttributeBase::~AttributeBase() = default;

bool Attributes::AttributeBase::write(QByteArray&) const { return true; }

void Attributes::AttributeBase::clear() {}

Attributes::Attributes() = default;

Attributes::~Attributes() { closeCheckpoint(); }

void Attributes::closeCheckpoint()
{
  // The exclusive lock waits for threads still inside handToCheckpoint, so the copies are not
  // dropped while keep() is adding one.
  std::unique_lock<std::shared_mutex> lock(checkpointLock);
  if(AttrCheckpoint* open = checkpoint.exchange(nullptr))
    open->storeGone();
}

QStringList Attributes::attrList(const QString& pattern) const
{
  QStringList names;
  if(pattern.isEmpty()) {
    for(const auto& entry : attrObjects)
      names << entry.first;
    return names;
  }
  const QRegExp rx(pattern);
  for(const auto& entry : attrObjects)
    if(rx.indexIn(entry.first) >= 0)
      names << entry.first;
  return names;
}

std::size_t Attributes::size(const QString& name) const
{
  if(name.isEmpty())
    return 0;
  const auto it = attrObjects.find(name);
  if(it == attrObjects.end() || !it->second)
    return 0;
  return it->second->size();
}

void Attributes::erase(const QString& name)
{
  // Must come before the erases: the checkpoint copies the map and its save flag from the store
  // itself.
  beforeChange(name);
  attrObjects.erase(name);
  attrBytes.erase(name);
  saveRequired.erase(name);
  failed.erase(name);
}

void Attributes::clear()
{
  closeCheckpoint();
  // A map frees its entries one at a time, so a mesh's large maps are freed side by side.
  constexpr std::size_t LargeMap = std::size_t(1) << 16;
  std::vector<std::unique_ptr<AttributeBase>> large;
  // Moving an object out leaves its slot null, so attrObjects.clear() below frees just the smaller
  // maps. A single large map gets no job and goes with large.clear().
  for(auto& entry : attrObjects)
    if(entry.second && entry.second->size() >= LargeMap)
      large.push_back(std::move(entry.second));
  if(large.size() > 1) {
    std::vector<std::function<void()>> jobs;
    for(auto& attribute : large)
      jobs.push_back([&attribute] { attribute.reset(); });
    runSideBySide(jobs);
  }
  large.clear();
  attrObjects.clear();
  saveRequired.clear();
  attrBytes.clear();
  failed.clear();
}

bool Attributes::savePayload(const QString& name, QByteArray& bytes) const
{
  const auto pending = attrBytes.find(name);
  if(pending != attrBytes.end() && !pending->second.isEmpty()) {
    bytes = pending->second;
    return true;
  }
  const auto object = attrObjects.find(name);
  if(object == attrObjects.end() || !object->second)
    return false;
  if(!object->second->write(bytes))
    return false;
  // An emptied attribute that still writes what it wrote right after the failed decode has not
  // changed: its original bytes are the user's data.
  const auto kept = failed.find(name);
  if(kept != failed.end() && !kept->second.bytes.isEmpty() && bytes == kept->second.emptied)
    bytes = kept->second.bytes;
  return true;
}

void Attributes::handToCheckpoint(const QString& name)
{
  // beforeChange tested the pointer without the lock, so it is loaded again here, where it cannot
  // be closed meanwhile. The lock is shared so that threads asking for distinct names do not block
  // each other.
  std::shared_lock<std::shared_mutex> lock(checkpointLock);
  if(AttrCheckpoint* open = checkpoint.load(std::memory_order_acquire))
    open->keep(name);
}

void Attributes::restoreFailed(const QString& name)
{
  const auto kept = failed.find(name);
  if(kept == failed.end() || kept->second.bytes.isEmpty())
    return;
  attrBytes[name] = kept->second.bytes;
  // Blanked rather than erased, since erasing from the map is unsafe while other threads ask for
  // other names.
  kept->second = FailedPayload();
}

void Attributes::finishDecode(const QString& name, AttributeBase& attr, QByteArray& pending, bool ok)
{
  if(ok) {
    std::cerr << "Loaded attribute: " << name << ", Size:" << attr.size() << std::endl;
    // Bytes from a newer read supersede any kept after an earlier failure.
    const auto kept = failed.find(name);
    if(kept != failed.end())
      kept->second = FailedPayload();
  } else {
    // A failed read may leave the entries decoded before the error; they go first, so that emptied
    // records an attribute without entries.
    attr.clear();
    std::cerr << "Read error for attribute: " << name << ", clearing" << std::endl;
    FailedPayload kept;
    kept.bytes = pending;
    attr.write(kept.emptied);
    failed[name] = std::move(kept);
  }
  // Dropped after a failure too, or the next request would decode the same bytes again over later
  // edits.
  pending.clear();
}

}

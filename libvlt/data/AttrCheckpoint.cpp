#include "data/AttrCheckpoint.h"

#include "data/Attributes.h"

#include <QSet>

#include <map>
#include <mutex>
#include <utility>

namespace vlt {

struct AttrCheckpoint::State {
  // A map as the first request during the opening found it.
  struct Kept {
    const Attributes::AttributeBase* original = nullptr;  // the store's object then
    std::unique_ptr<Attributes::AttributeBase> copy;  // null for a name still pending
    QByteArray pending;                               // its bytes then
    bool flagged = false;  // the name had a save flag
    bool saved = false;    // and its value
  };

  Attributes* store = nullptr;  // null once closed
  QSet<QString> before;         // the names at the opening
  QSet<QString> skip;
  // The names kept so far, for the look-up of every request without the lock.
  AttrMap<QString, bool> keptNames;
  std::mutex keeping;
  std::map<QString, Kept> kept;  // under `keeping`
};

AttrCheckpoint::AttrCheckpoint(Attributes& store, const QStringList& skip) : state(std::make_unique<State>())
{
  state->store = &store;
  for(const QString& name : store.attrList())
    state->before.insert(name);
  for(const auto& entry : store.attrBytes)
    if(!entry.second.isEmpty())
      state->before.insert(entry.first);
  for(const QString& name : skip)
    state->skip.insert(name);
  std::unique_lock<std::shared_mutex> lock(store.checkpointLock);
  if(AttrCheckpoint* earlier = store.checkpoint.exchange(this))
    earlier->storeGone();
}

AttrCheckpoint::~AttrCheckpoint() { close(); }

bool AttrCheckpoint::isOpen() const { return state->store != nullptr; }

void AttrCheckpoint::close()
{
  Attributes* store = state->store;
  if(!store)
    return;
  std::unique_lock<std::shared_mutex> lock(store->checkpointLock);
  AttrCheckpoint* self = this;
  store->checkpoint.compare_exchange_strong(self, nullptr);
  storeGone();
}

void AttrCheckpoint::storeGone()
{
  state->store = nullptr;
  state->kept.clear();
  state->keptNames.clear();
}

void AttrCheckpoint::keep(const QString& name)
{
  State& s = *state;
  // Names made since the opening are erased at the restore; they need no copy.
  if(!s.store || !s.before.contains(name) || s.skip.contains(name) || s.keptNames.count(name) > 0)
    return;
  std::lock_guard<std::mutex> lock(s.keeping);
  if(s.kept.count(name) > 0)
    return;
  State::Kept k;
  const auto slot = s.store->attrObjects.find(name);
  if(slot != s.store->attrObjects.end() && slot->second) {
    k.original = slot->second.get();
    k.copy = slot->second->copy();
  } else {
    const auto bytes = s.store->attrBytes.find(name);
    if(bytes != s.store->attrBytes.end())
      k.pending = bytes->second;
  }
  const auto flag = s.store->saveRequired.find(name);
  k.flagged = flag != s.store->saveRequired.end();
  k.saved = k.flagged && flag->second;
  s.kept.emplace(name, std::move(k));
  // Listed only once the copy is made: a request that finds the name goes on to change the map.
  s.keptNames.emplace(name, true);
}

bool AttrCheckpoint::restore()
{
  Attributes* store = state->store;
  if(!store)
    return false;
  std::map<QString, State::Kept> kept;
  kept.swap(state->kept);
  const QSet<QString> before = state->before;
  // Closed first: what the restore asks of the store is not the run's.
  close();

  for(auto& [name, k] : kept) {
    if(k.copy) {
      const auto slot = store->attrObjects.find(name);
      // An attribute erased, or replaced by one of other types, comes back as the copy.
      const bool inPlace = slot != store->attrObjects.end() && slot->second.get() == k.original
                           && slot->second->restore(*k.copy);
      if(!inPlace)
        store->attrObjects[name] = std::move(k.copy);
    } else {
      // A name that waited undecoded waits again with its bytes.
      store->attrObjects[name].reset();
      store->attrBytes[name] = k.pending;
    }
    if(k.flagged)
      store->saveRequired[name] = k.saved;
    else
      store->saveRequired.erase(name);
  }
  for(const QString& name : store->attrList())
    if(!before.contains(name))
      store->erase(name);
  return true;
}

}

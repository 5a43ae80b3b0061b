#pragma once

// The attribute store as a run found it, kept so that a run that fails can leave the store as it
// was. While a checkpoint is open the store hands it each name at the first request (attrMap) or
// erase during the opening, before the caller can change the map: the checkpoint copies the maps
// of the names the store held at the opening then, and only those. restore() puts every copied
// map back in place (the values of keys that were there stay at their addresses, entries the run
// added go, entries it removed come back), gives back their save flags and erases every name made
// since the opening. Maps nobody asks for are never copied.
//
// One checkpoint is open on a store at a time: opening another closes the earlier one, which then
// restores nothing. Clearing or destroying the store closes it too.

#include <QString>
#include <QStringList>

#include <memory>

namespace vlt {

class Attributes;

class AttrCheckpoint {
public:
  // Opens on the store and notes the names it holds; the maps named in skip are never copied
  // (a run that writes one must put it back itself).
  explicit AttrCheckpoint(Attributes& store, const QStringList& skip = QStringList());
  AttrCheckpoint(const AttrCheckpoint&) = delete;
  AttrCheckpoint& operator=(const AttrCheckpoint&) = delete;
  ~AttrCheckpoint();

  // Puts the store back as it was at the opening and closes. False when the checkpoint was closed
  // already (nothing is done then). Not safe while other threads use the store.
  bool restore();
  // Stops watching; the copies are dropped.
  void close();
  bool isOpen() const;

private:
  friend class Attributes;
  // The store is about to hand out or erase the map of that name (called by the store, from any
  // thread: distinct names may come at once).
  void keep(const QString& name);
  // The store is cleared or destroyed.
  void storeGone();

  struct State;
  std::unique_ptr<State> state;
};

}

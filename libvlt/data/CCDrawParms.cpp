#include "data/CCDrawParms.h"

namespace vlt {

CCDrawParms::CCDrawParms(const CCDrawParms& other)
  : visible(other.visible), _groupOrder(other._groupOrder), _groupVisible(other._groupVisible),
    _changes(other._changes.load(std::memory_order_relaxed))
{
}

CCDrawParms& CCDrawParms::operator=(const CCDrawParms& other)
{
  if(this == &other)
    return *this;
  visible = other.visible;
  _groupOrder = other._groupOrder;
  _groupVisible = other._groupVisible;
  _changes.store(other._changes.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return *this;
}

bool CCDrawParms::isGroupVisible(const QString& group) const
{
  const auto it = _groupVisible.find(group);
  return it != _groupVisible.end() && it->second;
}

void CCDrawParms::setGroupVisible(const QString& group, bool on)
{
  const auto it = _groupVisible.find(group);
  if(it == _groupVisible.end()) {
    _groupOrder << group;
    _groupVisible.emplace(group, on);
  } else
    it->second = on;
  changed(DrawChoices);
}

void CCDrawParms::setAllGroupsVisible(bool on)
{
  for(auto& entry : _groupVisible)
    entry.second = on;
  changed(DrawChoices);
}

bool CCDrawParms::eraseGroup(const QString& group)
{
  if(_groupVisible.erase(group) == 0)
    return false;
  _groupOrder.removeAll(group);
  changed(DrawChoices);
  return true;
}

}

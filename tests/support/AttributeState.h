#pragma once

// What an attribute store holds: every name with its entry count and the payload it would save.
// Tests take it before and after a failed run to show that the run left the store as it was.

#include "data/Attributes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <string>
#include <utility>

namespace vlt::test {

using AttributeState = std::map<QString, std::pair<std::size_t, QByteArray>>;

inline AttributeState attributeState(const Attributes& store)
{
  AttributeState s;
  for(const QString& name : store.attrList()) {
    QByteArray bytes;
    store.savePayload(name, bytes);
    s[name] = {store.size(name), bytes};
  }
  return s;
}

// The names that were added, went, or whose count or payload differs ("added X, changed Y"), or "".
inline std::string changedAttributes(const AttributeState& before, const AttributeState& after)
{
  QStringList changed;
  for(const auto& [name, entry] : after) {
    const auto it = before.find(name);
    if(it == before.end())
      changed << "added " + name;
    else if(it->second != entry)
      changed << "changed " + name;
  }
  for(const auto& entry : before)
    if(after.count(entry.first) == 0)
      changed << "gone " + entry.first;
  return changed.join(", ").toStdString();
}

}

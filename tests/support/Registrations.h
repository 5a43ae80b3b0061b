#pragma once

// Checks of the order in which a library's processes register.

#include "core/Process.h"
#include "core/Registration.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <typeinfo>
#include <vector>

namespace vlt::test {

// A process class by its type name (typeid(X).name()) and its menu path.
struct RegisteredProcess {
  const char* type;
  const char* path;
};

// The processes register in this order, with the layer's version, and the registry's process of
// each menu path (built with `parent`) is of its class. With `adjacent` no other registration
// comes between them.
inline void expectRegisteredInOrder(const Process& parent, const std::vector<RegisteredProcess>& order,
                                    bool adjacent = false)
{
  const std::vector<const Registration*> regs = Registration::registrations();
  int last = -1;
  for(const RegisteredProcess& e : order) {
    SCOPED_TRACE(e.path);
    const auto it = std::find_if(regs.begin(), regs.end(), [&](const Registration* r) { return r->typeName() == e.type; });
    ASSERT_NE(it, regs.end());
    EXPECT_EQ((*it)->version(), 3789u);
    const int at = int(it - regs.begin());
    if(adjacent && last >= 0) {
      EXPECT_EQ(at, last + 1);
    } else {
      EXPECT_GT(at, last);
    }
    last = at;
    Process* p = parent.getProcess(e.path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QString(typeid(*p).name()), QString(e.type));
  }
}

// The type name the compiler gives a class of namespace vlt, for programs that load a library at
// run time instead of linking its classes.
inline std::string vltTypeName(const char* name)
{
  return "N3vlt" + std::to_string(std::strlen(name)) + name + "E";
}

// expectRegisteredInOrder for classes of namespace vlt given by their names, with their menu paths.
inline void expectNamedInOrder(const Process& parent, const std::vector<std::pair<const char*, const char*>>& order,
                               bool adjacent = false)
{
  std::vector<std::string> types;
  for(const auto& e : order)
    types.push_back(vltTypeName(e.first));
  std::vector<RegisteredProcess> expected;
  for(std::size_t i = 0; i < types.size(); ++i)
    expected.push_back({types[i].c_str(), order[i].second});
  expectRegisteredInOrder(parent, expected, adjacent);
}

}

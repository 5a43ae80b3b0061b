#pragma once

#include "core/ProcessFactory.h"

#include <QString>

#include <memory>
#include <typeinfo>
#include <vector>

namespace vlt {

// Version passed by every registration; a library built against another layer passes another.
constexpr unsigned processRegistrationVersion = 3789;

// Static object through which a library hands one factory per process class to the registry when it
// is loaded. Its destructor (at unload or exit) takes the factory out again.
class Registration {
public:
  Registration(std::shared_ptr<ProcessFactory> factory, const char* typeName, unsigned version);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  const std::shared_ptr<ProcessFactory>& factory() const { return _factory; }
  const QString& typeName() const { return _typeName; }
  unsigned version() const { return _version; }

  // The factories in registration order.
  static std::vector<std::shared_ptr<ProcessFactory>> factories;
  // The live registrations, in the same order as factories.
  static std::vector<const Registration*> registrations();
  // Bumped whenever a registration comes or goes.
  static unsigned generation();

private:
  std::shared_ptr<ProcessFactory> _factory;
  QString _typeName;
  unsigned _version;
};

}

// Registers process class X as the static object vlt::<X>registration; use at namespace vlt scope,
// after the file's includes.
#define VLT_REGISTER_PROCESS(X)                                                                     \
  ::vlt::Registration X##registration(std::shared_ptr<::vlt::ProcessFactory>(new ::vlt::ClassProcessFactory<X>()), \
                                      typeid(X).name(), ::vlt::processRegistrationVersion)

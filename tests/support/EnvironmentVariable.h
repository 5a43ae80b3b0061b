#pragma once

#include <QByteArray>

namespace vlt::test {

// Sets (or, with a null value, removes) an environment variable while it lives, then puts back
// what was there before.
class EnvironmentVariable {
public:
  EnvironmentVariable(const char* name, const char* value)
    : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name))
  {
    set(value ? QByteArray(value) : QByteArray(), value != nullptr);
  }
  ~EnvironmentVariable() { set(_old, _had); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
  void set(const QByteArray& value, bool present)
  {
    if(present)
      qputenv(_name, value);
    else
      qunsetenv(_name);
  }

  const char* _name;
  bool _had;
  QByteArray _old;
};

}

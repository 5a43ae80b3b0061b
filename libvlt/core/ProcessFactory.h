#pragma once

#include <memory>

namespace vlt {

class Process;

// Hands out the single process of one class.
class ProcessFactory {
public:
  virtual ~ProcessFactory() = default;
  // The process, built with the parent on the first request; its data record (the parent's) and its
  // parameters are refreshed on every request.
  virtual Process* operator()(const Process& parent) = 0;
  // Drops the process, so the next request builds a fresh one.
  virtual void reload() = 0;
};

template <typename X> class ClassProcessFactory : public ProcessFactory {
public:
  ClassProcessFactory() = default;
  ClassProcessFactory(const ClassProcessFactory&) = delete;
  ClassProcessFactory& operator=(const ClassProcessFactory&) = delete;

  Process* operator()(const Process& parent) override
  {
    if(!_instance)
      _instance = std::make_unique<X>(parent);  // a throwing constructor leaves no instance
    _instance->useDataOf(parent);
    _instance->setCurrentParms();
    return _instance.get();
  }

  void reload() override { _instance.reset(); }

  // Whether the process exists: nothing is built before the first request.
  bool built() const { return bool(_instance); }

private:
  std::unique_ptr<X> _instance;
};

}

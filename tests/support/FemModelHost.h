#pragma once

// The FEM model (models/femmodel) loaded as the program loads a process library, and
// a fixture that gives every test fresh instances of its processes on its own headless host.

#include "WithMesh.h"

#include "core/ProcessFactory.h"
#include "core/ProcessParms.h"
#include "core/Registration.h"

#include <QString>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <utility>
#include <vector>

namespace vlt::test {

inline const char* femModelPath() { return VLT_PROCESS_DIR "/libfemmodel.so"; }

// Loads the model library once for the whole test program (it stays loaded, as in the program).
inline void* femModelLibrary()
{
  static void* handle = dlopen(femModelPath(), RTLD_NOW | RTLD_GLOBAL);
  return handle;
}

// Sets parameters of a process for its lifetime and puts the earlier values back at its end.
class ParmsSet {
public:
  ParmsSet(ProcessParms& process, const std::vector<std::pair<const char*, const char*>>& values) : process(process)
  {
    for(const auto& [name, value] : values) {
      saved.emplace_back(name, process.parm(name));
      process.setParm(name, value);
    }
  }
  ParmsSet(const ParmsSet&) = delete;
  ParmsSet& operator=(const ParmsSet&) = delete;
  ~ParmsSet()
  {
    for(const auto& [name, value] : saved)
      process.setParm(name, value);
  }

private:
  ProcessParms& process;
  std::vector<std::pair<QString, QString>> saved;
};

class FemModelHost : public WithMesh {
protected:
  void SetUp() override
  {
    ASSERT_NE(femModelLibrary(), nullptr) << dlerror();
    WithMesh::SetUp();
    freshProcesses();
  }
  // The registry keeps one instance per process: every test builds fresh ones on its own host,
  // and a test that compares with a fresh start drops those it used.
  static void freshProcesses()
  {
    for(const auto& f : Registration::factories)
      f->reload();
  }
};

}

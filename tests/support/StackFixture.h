#pragma once

// A set-up process whose current stack "S" has the stores "Main" (current) and "Work", and the
// last status text a process showed: for tests that run stack processes from the menu and by
// their typed runs.

#include "base/HostVector.h"
#include "base/Information.h"
#include "base/Progress.h"
#include "core/SetupProcess.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "geom/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vlt::test {

using Voxels = std::vector<ushort>;
using Parms = std::map<QString, QString>;

inline Voxels voxels(const Store& s) { return Voxels(s.data().begin(), s.data().end()); }

class StackFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    progressClearCancel();
    Information::init([this](const QString& text, bool) { status = text; });
    stack = setup.getStack("S", Process::CreateStack);
    setup.setCurrentStack("S", "Main");
  }
  void TearDown() override
  {
    Information::init(nullptr);
    progressClearCancel();
  }

  // Gives the stack that size and step; the store (made when missing) holds the voxels, x
  // fastest, and is marked unchanged. Other stores take the new voxel count.
  Store& fill(const Vector<3, unsigned>& size, const Voxels& v, const char* name = "Main",
              const Vector<3, double>& step = Vector<3, double>(1, 1, 1))
  {
    stack->setSize(size);
    stack->setStep(step);
    Store& s = *stack->getStore(name, Stack::CreateStore);
    EXPECT_EQ(s.size(), v.size());
    std::copy(v.begin(), v.begin() + std::min(v.size(), s.size()), s.data().begin());
    s.clearChanged();
    return s;
  }
  Store& store(const char* name) { return *stack->getStore(name, Stack::CreateStore); }

  // The registry's process of that menu path with its default parameters and these.
  Process& process(const QString& path, const Parms& parms = {})
  {
    Process* p = setup.getProcess(path);
    EXPECT_NE(p, nullptr) << path.toStdString();
    p->setParms(p->parmDefaults());
    for(const auto& parm : parms)
      p->setParm(parm.first, parm.second);
    return *p;
  }

  SetupProcess setup;
  Stack* stack = nullptr;
  QString status;
};

}

#pragma once

// Test-only models on the tissue bases, with the parameters a model declares. The tissue model and
// an unrelated process are registered (TestProcesses.cpp), so that the division model finds its
// partner by name.

#include "VLTProcessCellDivide.hpp"
#include "VLTProcessTissue.hpp"

#include <gtest/gtest.h>

namespace tissuetest {

inline const char* const tissueModelName = "Model/Tissue Test/Cell Tissue";
inline const char* const otherProcessName = "Model/Tissue Test/Other";

class TestTissueProcess : public vlt::CellTissueProcess {
public:
  explicit TestTissueProcess(const vlt::Process& parent) : vlt::CellTissueProcess(parent)
  {
    setName(tissueModelName);
    addParm("Dimension", "Tissue dimension", "2");
    addParm("Tissue", "Tissue cell complex", "Tissue");
    addParm("Tissue Dual", "Dual graph cell complex", "TissueDual");
  }
};

class OtherProcess : public vlt::Process {
public:
  explicit OtherProcess(const vlt::Process& parent) : vlt::Process(parent) { setName(otherProcessName); }
};

// Divides cells above area 1 by the shortest wall, without noise or pinch. Counts its steps and
// stops a run that does not end by itself.
class TestDivideProcess : public vlt::CellTissueCell2dDivide {
public:
  using vlt::CellTissueCell2dDivide::step;
  bool step() override
  {
    if(++steps > 50) {
      ADD_FAILURE() << "the run does not end";
      return false;
    }
    return vlt::CellTissueCell2dDivide::step();
  }
  int steps = 0;

  explicit TestDivideProcess(const vlt::Process& parent) : vlt::CellTissueCell2dDivide(parent)
  {
    setName("Model/Tissue Test/Divide");
    addParm("Cell Max Area", "", "1");
    addParm("Verbose", "", "No");
    addParm("Tissue Process", "", tissueModelName);
    for(const char* name : {"Center Noise", "Wall Noise", "Junction Distance Noise", "Max Dis Centroid", "Cell Pinch",
                            "Cell Max Pinch"})
      addParm(name, "", "0");
    addParm("Cell Wall Min", "", "0.1");
    addParm("Cell Wall Sample", "", "0.25");
  }
};

} // namespace tissuetest

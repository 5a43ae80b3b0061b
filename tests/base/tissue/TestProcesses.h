#pragma once

// Test-only models on the tissue bases, with the parameters a model declares. The tissue model and
// an unrelated process are registered (TestProcesses.cpp), so that the division model finds its
// partner by name.

#include "VLTProcessCellDivide.hpp"
#include "VLTProcessMorphogens.hpp"
#include "VLTProcessPolarSurface.hpp"
#include "VLTProcessTissue.hpp"

#include <gtest/gtest.h>

namespace tissuetest {

inline const char* const tissueModelName = "Model/Tissue Test/Cell Tissue";
inline const char* const otherProcessName = "Model/Tissue Test/Other";
inline const char* const surfaceModelName = "Model/Tissue Test/Polar Surface";
inline const char* const growthModelName = "Model/Tissue Test/Polar Growth";
inline const char* const meinhardtModelName = "Model/Tissue Test/Meinhardt";
inline const char* const meinhardtSolverName = "Model/Tissue Test/Meinhardt Solver";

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

// The polar surface on the complex "Surface", its coordinates in "Polar". The files are set by
// the tests.
class TestSurfaceProcess : public vlt::PolarSurface2DParms {
public:
  explicit TestSurfaceProcess(const vlt::Process& parent) : vlt::PolarSurface2DParms(parent)
  {
    setName(surfaceModelName);
    addParm("Surface Scale", "", "1");
    addParm("Growth Scale Out Mult", "", "1");
    addParm("Growth Scale In Mult", "", "1");
    addParm("Root Search Max Steps", "", "20");
    addParm("Surface Contour", "", "");
    addParm("Growth Type", "", "0");
    addParm("ArcLength Growth", "", "");
    addParm("Growth Scale Func", "", "");
    addParm("CC Name", "", "Surface");
    addParm("Polar Attribute", "", "Polar");
  }
};

class TestGrowthProcess : public vlt::PolarSurface2DGrowth {
public:
  explicit TestGrowthProcess(const vlt::Process& parent) : vlt::PolarSurface2DGrowth(parent)
  {
    setName(growthModelName);
    addParm("Dt", "", "0.1");
    addParm("Surface Process", "", surfaceModelName);
  }
};

// The activator-inhibitor model with its numerical Jacobian open to the tests.
class TestMeinhardtModel : public vlt::MeinhardtAI {
public:
  using vlt::MeinhardtAI::numericalJacobian;

  explicit TestMeinhardtModel(const vlt::Process& parent) : vlt::MeinhardtAI(parent)
  {
    setName(meinhardtModelName);
    const std::pair<const char*, const char*> parms[] = {
      {"AProd", "0.1"},  {"AAProd", "1"},  {"AProdDist", "0 0"}, {"ADecay", "1"},   {"ADiff", "0.5"},
      {"ANoise", "0"},   {"AInit", "1"},   {"AMax", "100"},      {"HProd", "0.05"}, {"HAProd", "1"},
      {"HDecay", "1.5"}, {"HDiff", "2"},   {"HInit", "0.5"},     {"HMax", "100"}};
    for(const auto& p : parms)
      addParm(p.first, "", p.second);
  }
};

class TestMeinhardtSolver : public vlt::MeinhardtSolver {
public:
  explicit TestMeinhardtSolver(const vlt::Process& parent) : vlt::MeinhardtSolver(parent)
  {
    setName(meinhardtSolverName);
    addParm("Cell Data", "", "Meinhardt Data");
    addParm("CC Name", "", "Cells");
    addParm("Meinhardt Process", "", meinhardtModelName);
    addParm("Print Meinhardt Stats", "", "No", booleanChoice());
    setParm("Print Stats", "No");
  }
};

} // namespace tissuetest

#pragma once

// The solver family as libvltFemLib compiles it: three components per vertex for the mechanics,
// one for the morphogen and distance-field solvers (FemSolverInstances.cpp). The library needs no
// symbol of libvltBase, so it holds its own instances; its sources include this header instead of
// compiling them again.

#include "solver/InstanceList.hpp"

VLT_SOLVER_NHBD_INSTANCE(extern template)
VLT_SOLVER_INSTANCES(extern template, 1)
VLT_SOLVER_INSTANCES(extern template, 3)

#pragma once

// The solver family as libvltBase compiles it, for one and two components per vertex
// (solver/Instances.cpp). Sources of libvltBase and the code linked with it include this header,
// so that they use these instances instead of compiling their own.

#include "solver/InstanceList.hpp"

VLT_SOLVER_NHBD_INSTANCE(extern template)
VLT_SOLVER_INSTANCES(extern template, 1)
VLT_SOLVER_INSTANCES(extern template, 2)

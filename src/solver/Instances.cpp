// The instances of the solver family that libvltBase exports (see solver/Instances.hpp).

#include "solver/Instances.hpp"

VLT_SOLVER_NHBD_INSTANCE(template)
VLT_SOLVER_INSTANCES(template, 1)
VLT_SOLVER_INSTANCES(template, 2)

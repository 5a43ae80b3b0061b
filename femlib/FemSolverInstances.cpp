// The instances of the solver family that libvltFemLib exports (see FemSolverInstances.h).

#include "FemSolverInstances.h"

VLT_SOLVER_NHBD_INSTANCE(template)
VLT_SOLVER_INSTANCES(template, 1)
VLT_SOLVER_INSTANCES(template, 3)

#pragma once

// The parameter blocks of the solver family. Both add their parameters to the one ProcessParms
// that a process built on them shares (a virtual base), so the settings are that process's own
// parameters; neither keeps a value. Solver<V>::processParms and Solver<V>::initSolver read them.

#include "core/ProcessParms.h"

#include <QString>
#include <QStringList>

#include <limits>

namespace vlt {

// Settings of a time integration: step sizes, error bound, method, linear solver, statistics.
class SolverParms : public virtual ProcessParms {
public:
  // The residual norm of the last step towards convergence (NaN before one), for the window's status.
  double lastNorm = std::numeric_limits<double>::quiet_NaN();

  SolverParms()
  {
    setName("Solver");
    setDesc("Solve the system");
    addParm("Step", "Total time to advance", "10");
    addParm("Dt",
            "Timestep of the simulation for Euler, starting step for Adaptive methods\n"
            "Set to 0 for direct solve with Backward Euler",
            "0.01");
    addParm("Min Dt", "Minimum timestep for adaptive solvers", ".0001");
    addParm("Max Dt", "Maximum timestep for adaptive solvers", "10");
    addParm("Increase Dt", "Amount to increase Dt when things are going well", "1.1");
    addParm("Decrease Dt", "Amount to decrease Dt when things are not going well", "0.7");
    addParm("Max Norm", "Max error norm for adaptive time stepping", "10");
    addParm("Max Steps", "Maximum number of time steps, even if Step is not reached", "10");
    addParm("Max Newton Step", "Maximal fraction of Dx avancement from total Dx computed in Newton iteration", "0.1");
    addParm("Method", "Method of integration", "Euler",
            QStringList{"Euler", "Adaptive Euler", "Backward Euler", "BackwardEuler-Newton", "Newton", "Trapezoidal",
                        "Diffusion Direct"});
    addParm("Solver Type", "Type of linear solver", "Bi-conjugate Gradient Stabilized",
            QStringList{"Conjugate Gradient", "Preconditioned Conjugate Gradient", "Bi-conjugate Gradient Stabilized",
                        "Preconditioned Bi-conjugate Gradient Stabilized"});
    addParm("CG Max Iter", "Maximum iterations for conjugate gradient", "50");
    addParm("CG Tolerance", "Conjugate gradient tolerance", "1e-6");
    addParm("Print Stats", "Print statistics about solver", "Yes", booleanChoice());
  }
};

// Settings of a derivative provider: the finite-difference step and which of its loops run on
// several threads.
class SolverDerivParms : public virtual ProcessParms {
public:
  SolverDerivParms()
  {
    setName("Solver Derivatives");
    setDesc("Calculate solver derivatives and/or Jacobian");
    addParm("Delta", "Delta for numerical differentiation of Jacobian", "1e-6");
    addParm("OMP Get Set", "Use OMP for get/set and other operations", "Yes", booleanChoice());
    addParm("OMP Derivs", "Use OMP for derivatives", "No", booleanChoice());
    addParm("OMP Jac Diag", "Use OMP for the Jacobian diagonal entries (user analytic)", "No", booleanChoice());
    addParm("OMP Jac Nhbs", "Use OMP for the Jacobian for neighbors (user analytic)", "No", booleanChoice());
  }
};

}

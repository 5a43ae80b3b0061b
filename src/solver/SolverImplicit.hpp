/*
 * Advances the values by repeated linear solves, or replaces them with the result of a single one.
 * Each step clears the host records, lets the providers fill them, uploads the system and brings f
 * and J into the form its method needs by scaling and shifting the device copies. In the records,
 * dx holds the right-hand side and increment the solution. The stepping methods judge the size of
 * that solution, or of its distance to an explicit step, and may solve again with a smaller step.
 * Only an accepted solution reaches applyIncrement, which moves the values.
 */
#pragma once

// The methods of Solver<V> that solve a linear system per step: Backward Euler, Newton,
// BackwardEuler-Newton, the linearly implicit trapezoidal rule and the direct solve. Each step
// assembles f and J from the providers once; a rejected attempt is solved again after rescaling
// the assembled system on the device, never by calling the providers again.

#include "base/Environment.h"
#include "solver/Solver.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vlt {

// Called once at the start of each solving method, as the neighbourhood and the buffers serve all
// of its steps.
template <typename V> void Solver<V>::prepareDistObjects()
{
  nhbd->write();
  jacVertexAttr->alloc();
  jacEdgeAttr->alloc();
  incVertexAttr->alloc();
  dxVertexAttr->alloc();
}

// Needed before each assembly, so that nothing of the previous step's f, J or solution stays in
// the records.
template <typename V> void Solver<V>::clearSystem()
{
  forRecords([&](std::size_t i, CCIndex v, SolverVertexData& d) {
    d.dx = V();
    d.increment = V();
    d.jacobian = Block();
    forEdges(i, v, [](SolverEdgeData& e) { e.jacobian = Block(); });
  });
}

template <typename V> void Solver<V>::assembleSystem()
{
  for(SolverDerivs<V>* d : derivs) {
    d->getValues(*this, vertexAttr);
    d->calcDerivatives(*this, vertexAttr);
    d->calcJacobian(*this, vertexAttr, edgeAttr);
  }
  // Runs after all providers have filled the blocks, so none can write over its changes, and
  // before the upload, so the device matrix includes them.
  calcDirichletJac();
  // The Krylov solvers stop at once on a right-hand side that is not a number, leaving a zero
  // increment: a derivative that is not finite must not pass for a converged one.
  std::atomic<bool> finite{true};
  // The flag only ever goes from true to false, so neither the order of the visits nor several
  // threads at once can hide a bad value.
  forRecords([&](std::size_t, CCIndex, SolverVertexData& d) {
    if(!SolverValueRange<V>::finite(d.dx))
      finite = false;
  });
  if(!finite)
    diverged();
  // From here the device copies go their own way: the scalings and shifts that follow leave f and
  // J in the host records as assembled.
  dxVertexAttr->write();
  jacVertexAttr->write();
  jacEdgeAttr->write();
}

// The solution starts from zero, so a retry does not begin at the rejected one. The increment is
// read back to the host before returning, because calcNorm and applyIncrement work on the records.
// The result is the iteration count; DirectSolver also takes the residual through measure.
template <typename V> int Solver<V>::linearSolve(double* measure)
{
  fillGPU(0, incVector->device());
  const double bound = 1e100;
  int count = 0;
  DMat& A = *jacMatrix;
  switch(solverType) {
  case ConjugateGradient: count = CG(A, *incVector, *dxVector, cgTolerance, cgMaxIter, bound, 0, measure); break;
  case PreconditionedCG: count = CGPreCond(A, *incVector, *dxVector, cgTolerance, cgMaxIter, bound, 0, measure); break;
  case BiCGStabilized: count = BiCGStab(A, *incVector, *dxVector, cgTolerance, cgMaxIter, bound, 0, measure); break;
  case PreconditionedBiCGStab:
    count = BiCGStabPreCond(A, *incVector, *dxVector, cgTolerance, cgMaxIter, bound, 0, measure);
    break;
  default: throw QString("Solver::solve Invalid solver type %1").arg(solverType);
  }
  incVertexAttr->read();
  return count;
}

template <typename V> void Solver<V>::scaleRhs(double s)
{
  DeviceVector<V>* rhs = dxVector->device();
  multGPU(rhs, s, rhs);
}

// Diagonal and neighbour blocks lie in two arrays, and both need the same factor or the matrix no
// longer stands for one multiple of J.
template <typename V> void Solver<V>::scaleMatrix(double s)
{
  jacVertexAttr->alloc();
  jacEdgeAttr->alloc();
  multGPU(jacVertexAttr->deviceData.get(), s, jacVertexAttr->deviceData.get());
  multGPU(jacEdgeAttr->deviceData.get(), s, jacEdgeAttr->deviceData.get());
}

template <typename V> void Solver<V>::shiftDiagonal(double s)
{
  jacVertexAttr->alloc();
  addToDiagGPU(s, jacVertexAttr->deviceData.get());
}

template <typename V> void Solver<V>::rescaleStep(double h, double hNew)
{
  shiftDiagonal(-1);
  scaleRhs(hNew / h);
  scaleMatrix(hNew / h);
  shiftDiagonal(1);
}

// With replace, the increment is itself the new value and s is unused. With check, components held
// by a Dirichlet condition keep their value, and a nonzero increment there is cleared, with a
// message only if it exceeds round-off. Without check the message is not used and may be null.
template <typename V>
void Solver<V>::applyIncrement(double s, bool replace, bool check, const char* dirichletMessage)
{
  getValuesAll(vertexAttr);
  // Taken before the loop, which clears held components and would change the scale that round-off
  // is measured against.
  const double scale = check ? largestComponent(&SolverVertexData::increment) : 0;
  forRecords([&](std::size_t, CCIndex, SolverVertexData& d) {
    for(std::size_t c = 0; c < N; ++c) {
      if(check && d.dirichlet[c] != 0) {
        if(d.increment[c] != 0) {
          if(!roundOff(d.increment[c], scale))
            std::cerr << (QString(dirichletMessage).arg(QString::fromStdString(shortest(d.increment[c]))).toStdString()
                          + "\n");
          d.increment[c] = 0;
        }
      } else
        d.x[c] = replace ? d.increment[c] : d.x[c] + s * d.increment[c];
    }
  });
  divergeIfValuesLeftRange();
  setValuesAll(vertexAttr);
}

template <typename V> void Solver<V>::solveBackwardEuler(bool newton)
{
  prepareDistObjects();
  double t = 0, h = 0, norm = 0;
  unsigned int steps = 0;
  unsigned long iterations = 0;
  bool truncated = false, minimumReached = false, cancelled = false;
  while(steps < maxSteps && progressAdvance(0, 1000)) {
    h = cutStep(t, truncated);
    clearSystem();
    assembleSystem();
    if(newton)
      scaleRhs(-1);  // J dx = -f
    else {
      scaleRhs(h);  // (I - hJ) dx = h f
      scaleMatrix(-h);
      shiftDiagonal(1);
    }
    int count = 0;
    while(true) {
      if(!progressAdvance(0, 1000)) {
        cancelled = true;
        break;
      }
      count = linearSolve();
      norm = calcNorm(&SolverVertexData::increment);
      if(!std::isfinite(norm))
        diverged();
      // Between one and two times maxNorm a step is accepted but dt does not grow. With maxNorm
      // 10, dt 0.01 and increaseDt 1.1, a norm of 8 raises dt to 0.011, 15 leaves it, and 25 is
      // rejected. A truncated step never raises dt.
      if(norm < 2 * maxNorm) {
        if(!truncated && norm < maxNorm)
          dt = std::min(dt * increaseDt, maxDt);
        break;
      }
      // At the smallest step the solution is taken despite its norm, since no smaller step is left
      // to try.
      if(h <= minDt) {
        minimumReached = true;
        truncated = false;
        break;
      }
      dt = std::max(minDt, h * decreaseDt);
      // The Newton system J dx = -f holds no step size, so there is nothing to rescale.
      if(!newton)
        rescaleStep(h, dt);
      truncated = false;
      h = dt;
    }
    // Leaves before applyIncrement, so a cancelled step does not move the values.
    if(cancelled)
      break;
    iterations += (unsigned long)count;
    applyIncrement(1, false, hasDirichlet,
                   newton ? "Solver::solveNewton Displacement found for Dirichlet (%1)"
                          : "Solver::solveBackwardEuler Displacement found for Dirichlet (%1)");
    t += h;
    ++steps;
    if(stepDone(t))
      break;
  }
  if(!printStats || steps == 0)
    return;
  const unsigned long average = iterations / steps;
  if(newton)
    std::cerr << "Solver Steps:" << steps << " CG Avg. Iter:" << average << " Norm:" << norm << std::endl;
  else {
    std::cerr << "Solver Steps:" << steps << " Elapsed time:" << t << " CG Avg. Iter:" << average
              << " Final Dt:" << dt << " ";
    printTruncation(truncated, h);
    std::cerr << "Norm:" << norm << std::endl;
  }
  if(minimumReached)
    std::cerr << "Error estimate exceeded MaxNorm even at MinDt. Try lowering MinDt." << std::endl;
}

template <typename V> void Solver<V>::solveBackwardNewton()
{
  prepareDistObjects();
  // A step of 1 or more selects the Newton form below, so growth stops there: 0.95 times 1.1 is
  // cut to 1, and the next step is a Newton step.
  maxDt = std::min(maxDt, 1.0);
  double h = 0, norm = 0;
  unsigned int steps = 0;
  unsigned long iterations = 0;
  while(steps < maxSteps && progressAdvance(0, 1000)) {
    h = dt;
    clearSystem();
    assembleSystem();
    const bool newtonSituation = h >= 1;
    if(newtonSituation) {
      scaleRhs(-1);  // J dx = -f
      if(DEBUG)
        std::cerr << "I am in the Newton situation" << std::endl;
    } else {
      scaleMatrix(-1);  // (I/h - J) dx = f
      shiftDiagonal(1 / h);
      if(DEBUG)
        std::cerr << "I am in the backward Euler situation" << std::endl;
    }
    bool stop = false;
    int count = 0;
    while(true) {
      if(!progressAdvance(0, 1000)) {
        stop = true;
        break;
      }
      count = linearSolve();
      norm = calcNorm(&SolverVertexData::increment);
      if(!std::isfinite(norm))
        diverged();
      if(norm < 2 * maxNorm)
        break;
      // Unlike solveBackwardEuler, this drops the solution and ends the run when the norm is too
      // large at the smallest step.
      if(h <= minDt) {
        stop = true;
        break;
      }
      const double hNew = std::max(minDt, 0.5 * h);
      dt = hNew;
      if(newtonSituation) {
        scaleRhs(-1);
        scaleMatrix(-1);
        shiftDiagonal(1 / hNew);
      } else {
        // Only the 1/h on the diagonal depends on the step here; the right-hand side is plain f.
        // Going from h = 0.2 to 0.1 takes off 5 and adds 10.
        shiftDiagonal(-1 / h);
        shiftDiagonal(1 / hNew);
      }
      h = hNew;
    }
    if(stop)
      break;
    if(DEBUG)
      std::cerr << "the step is valid " << std::endl;
    if(norm < maxNorm)
      dt = std::min(1.1 * dt, maxDt);
    iterations += (unsigned long)count;
    applyIncrement(newtonSituation ? maxNewtonStep : 1, false, hasDirichlet,
                   "Solver::solveBackwardNewton Displacement found for Dirichlet (%1)");
    ++steps;
  }
  if(!printStats || steps == 0)
    return;
  std::cerr << "Solver Steps:" << steps << " CG Avg. Iter:" << iterations / steps << " ";
  if(h < 1)
    std::cerr << "Final Dt:" << dt << " ";
  std::cerr << "XNorm:" << norm << std::endl;
}

template <typename V> void Solver<V>::solveTrapezoidal()
{
  prepareDistObjects();
  double t = 0, h = 0, err = 0;
  unsigned int steps = 0;
  unsigned long iterations = 0;
  bool truncated = false, minimumReached = false;
  // The step size that the error estimate asks for, from a base step.
  auto adapted = [&](double base) {
    // The change per step stays between 0.3 and 1.8 times the base. With maxNorm 10, an error of
    // 40 gives 0.3 and an error of 2 gives 1.8. An accepted error of 9.5 still shrinks the step,
    // to about 0.95 of the base.
    const double factor = std::min(std::max(maxNorm / err, 1.0 / 3.0), 2.0);
    return minDt >= maxDt ? maxDt : std::min(std::max(0.9 * factor * base, minDt), maxDt);
  };
  while(steps < maxSteps) {
    h = cutStep(t, truncated);
    clearSystem();
    assembleSystem();
    scaleRhs(h);  // (I - h/2 J) dx = h f
    scaleMatrix(-h / 2);
    shiftDiagonal(1);
    int count = 0;
    while(true) {
      count = linearSolve();
      // The error estimate is the norm of dx - h f, the distance to the explicit Euler step.
      DeviceVector<V>* inc = incVector->device();
      DeviceVector<V>* rhs = dxVector->device();
      // The difference overwrites the solution on the device just long enough to be read and
      // measured; adding the right-hand side restores it.
      subtractGPU(inc, rhs, inc);
      incVertexAttr->read();
      err = calcNorm(&SolverVertexData::increment);
      addGPU(inc, rhs, inc);
      if(!std::isfinite(err))
        diverged();
      bool accepted = false;
      // A full step adapts dt whether accepted or not. A truncated one leaves dt alone when
      // accepted, and when rejected derives it from h, the size really tried.
      if(!truncated) {
        if(std::abs(err) > 1e-10) {
          dt = adapted(dt);
          accepted = err < maxNorm;
        } else
          accepted = true;  // a vanishing estimate is accepted even with "Max Norm" at or below it
        if(!accepted && h <= minDt)
          accepted = minimumReached = true;
      } else if(err < maxNorm)
        accepted = true;
      else if(h <= minDt)
        accepted = minimumReached = true;
      else
        dt = adapted(h);
      if(accepted)
        break;
      rescaleStep(h, dt);
      h = dt;
      truncated = false;
    }
    iterations += (unsigned long)count;
    // The host records still hold the error difference, so the restored solution has to be read
    // again before it is applied.
    incVertexAttr->read();
    applyIncrement(1, false, false, nullptr);
    t += h;
    ++steps;
    if(stepDone(t))
      break;
  }
  if(printStats && steps > 0) {
    std::cerr << "Solver Steps:" << steps << " CG Avg. Iter:" << iterations / steps << " Elapsed time:" << t
              << " Final Dt:" << dt << " ";
    printTruncation(truncated, h);
    std::cerr << "Est. error:" << err << std::endl;
  }
  if(minimumReached)
    std::cerr << "solveTrapezoidal: Error estimate exceeded MaxNorm even at MinDt. Try lowering MinDt." << std::endl;
}

template <typename V> void Solver<V>::DirectSolver()
{
  prepareDistObjects();
  clearSystem();
  assembleSystem();
  scaleMatrix(-1);  // (-J) x = f: the providers assemble a system whose solution is the new value
  double reached = 0;
  const int count = linearSolve(&reached);
  if(printStats)
    std::cerr << "CG Iter:" << count << " ";
  // The solution replaces the values: one the linear solver did not reach is no answer, and the
  // values stay as they were.
  if(!std::isfinite(reached))
    diverged();
  if(!(reached <= cgTolerance))
    throw QString("%1::step not converged: the linear solve stopped after %2 iterations (CG Max Iter %3) with its "
                  "residual at %4, above CG Tolerance %5; the values are left as they were")
        .arg(name())
        .arg(count)
        .arg(cgMaxIter)
        .arg(QString::fromStdString(shortest(reached)), QString::fromStdString(shortest(cgTolerance)));
  // The check is on here regardless of hasDirichlet, so a held component is not replaced by its
  // solution.
  applyIncrement(1, true, true, "Solver::DirectSolver Displacement found for Dirichlet (%1)");
}

}

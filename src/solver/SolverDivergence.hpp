#pragma once

// The tests that tell a diverging solver run from a sound one. The values must stay finite and,
// where they are the positions of a mesh, near the mesh the run began as. The residual norm is
// judged only when a run ends without converging: a sound run may climb on its way (a Newton
// iteration often peaks before it converges, and the first norm of a run whose first steps carry
// little load is a poor yardstick). A run that ends so with its norm far above the lowest it
// reached has blown up; one that stalls near its lowest keeps what it reached.

#include "geom/Vector.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace vlt {

// The range of a run's values: finite, and the first `bounded` of them (the positions of the
// mesh the run moves) within positionRange times their extent of the centre of where they began.
template <typename V> class SolverValueRange {
public:
  static constexpr std::size_t N = V::size();
  // No growth or motion of a tissue takes a mesh a thousand times its size away, while a singular
  // or stiff step throws it out by far more, to where providers such as the collision grid fail.
  static constexpr double positionRange = 1e3;

  // The range of a run that begins at `start`, whose first `positions` values are positions
  // (unbounded when those have no extent).
  void begin(const std::vector<V>& start, std::size_t positions)
  {
    bounded = std::min(positions, start.size());
    limit = std::numeric_limits<double>::infinity();
    if(bounded == 0)
      return;
    V lo = start[0], hi = start[0];
    for(std::size_t i = 1; i < bounded; ++i)
      for(std::size_t c = 0; c < N; ++c) {
        lo[c] = std::min(lo[c], start[i][c]);
        hi[c] = std::max(hi[c], start[i][c]);
      }
    centre = (lo + hi) * 0.5;
    double extent = 0;
    for(std::size_t i = 0; i < bounded; ++i)
      extent = std::max(extent, norm(start[i] - centre));
    if(extent > 0 && std::isfinite(extent))
      limit = positionRange * extent;
  }
  // No run: any finite value is sane.
  void clear()
  {
    bounded = 0;
    limit = std::numeric_limits<double>::infinity();
  }

  static bool finite(const V& x)
  {
    for(std::size_t c = 0; c < N; ++c)
      if(!std::isfinite(x[c]))
        return false;
    return true;
  }
  // Whether x, the i-th value of the run, is finite and, for a position, within the range.
  bool sane(std::size_t i, const V& x) const { return finite(x) && (i >= bounded || norm(x - centre) <= limit); }

  // What made the run's n values x(i) leave the range: "the norm is not a number" when one is not
  // finite, else the farthest coordinate the positions reached.
  template <typename Values> QString cause(std::size_t n, Values&& x) const
  {
    double farthest = 0;
    for(std::size_t i = 0; i < n; ++i) {
      const V& value = x(i);
      if(!finite(value))
        return notANumber();
      if(i < bounded)
        for(std::size_t c = 0; c < N; ++c)
          if(std::fabs(value[c]) > std::fabs(farthest))
            farthest = value[c];
    }
    return QString("positions reached %1").arg(farthest, 0, 'g', 3);
  }
  static QString notANumber() { return QStringLiteral("the norm is not a number"); }

private:
  std::size_t bounded = 0;
  V centre;
  double limit = std::numeric_limits<double>::infinity();
};

// The residual norms of a run of steps towards convergence, which begins at the solver's start
// and after each converged step.
class SolverResidualRun {
public:
  // A run gives up after this many steps in a row that did not bring the norm below its lowest.
  static constexpr unsigned stallSteps = 1000;
  // A run that ends unconverged with its norm this many times the lowest it reached has blown
  // up: a stall hovers near its lowest norm, while a growing mode climbs on through the stall's
  // thousand steps by orders of magnitude.
  static constexpr double blowUp = 10;

  void begin()
  {
    count = stalledCount = 0;
    lowestNorm = std::numeric_limits<double>::infinity();
  }
  // Notes the norm after a step.
  void note(double norm)
  {
    ++count;
    if(norm < lowestNorm) {
      lowestNorm = norm;
      stalledCount = 0;
    } else
      ++stalledCount;
  }
  unsigned steps() const { return count; }
  unsigned stalled() const { return stalledCount; }
  bool stalledOut() const { return stalledCount >= stallSteps; }
  double lowest() const { return lowestNorm; }
  // Whether a run that ends unconverged on the norm `last` has blown up, and how.
  bool blewUp(double last) const { return last > blowUp * lowestNorm; }
  QString blowUpCause(double last) const
  {
    return QString("the norm grew from %1, the lowest it reached, to %2")
        .arg(lowestNorm, 0, 'g', 3)
        .arg(last, 0, 'g', 3);
  }

private:
  unsigned count = 0, stalledCount = 0;
  double lowestNorm = std::numeric_limits<double>::infinity();
};

}

#pragma once

// Arithmetic on mesh signals: the display range from a percentile band, brightness, the
// combination of two signals, the reciprocal or negation of one, and trimming to an interval.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <QString>

#include <vector>

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Mesh/Signal/Rescale Signal": sets only the display range of a signal.
class MeshRescaleSignal : public SignalProcess {
  Q_OBJECT
public:
  MeshRescaleSignal(const Process& parent);
  ~MeshRescaleSignal() override;

  bool run() override;
  // The range of the values of the listed cells (a cell without a value counts with the signal's
  // default; NaN values take no part). Percentile p <= 0: (minimum, maximum) as given. Otherwise,
  // with the n values sorted as v: p >= 100 gives (v[0], v[n-1]); below it k = trunc(n p / 100)
  // gives (v[n-k], v[k]), and (v[0], v[n-1]) when k is 0. With zeroRef, a band of both signs
  // becomes symmetric about 0, one of one sign is extended to 0, and (0, 0) becomes (0, 1). An
  // empty cell list writes a line to standard error, leaves the range and returns false.
  bool run(const std::vector<CCIndex>& cells, const AttrMap<CCIndex, CCIndexData>& indexAttr,
           const AttrMap<CCIndex, double>& signal, bool zeroRef, double percentile, double minimum, double maximum,
           Vector<2, double>& range);
};

// "Mesh/Signal/Mesh Brighness" (spelled so): multiplies the active faces' values and rebuilds the
// active vertices' values from the faces.
class MeshBrightness : public SignalProcess {
  Q_OBJECT
public:
  MeshBrightness(const Process& parent);
  ~MeshBrightness() override;

  bool run() override;
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           double amount);
};

// "Mesh/Signal/Combine Signals": a new signal "<first> <operation> <second>" that becomes current.
class MeshCombineSignals : public SignalProcess {
  Q_OBJECT
public:
  MeshCombineSignals(const Process& parent);
  ~MeshCombineSignals() override;

  bool run() override;
  // result (emptied first) gets, for every cell with a value in either input (a missing value
  // reads as 0; the inputs are not changed), with a and b the two values: "add" s1 a + s2 b,
  // "subtract" s1 a - s2 b, "average" their mean, "multiply" s1 a s2 b, "ratio" s1 a / (s2 b)
  // where b is not 0 (no entry where it is). The operation is matched without regard to case; an
  // unknown one writes a line to standard error and returns false.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
           const AttrMap<CCIndex, double>& signal1, const AttrMap<CCIndex, double>& signal2,
           AttrMap<CCIndex, double>& result, const QString& operation, double scale1, double scale2);
};

// "Mesh/Signal/Transform Signal": a new signal "<input> <operation>" that becomes current.
class MeshTransformSignal : public SignalProcess {
  Q_OBJECT
public:
  MeshTransformSignal(const Process& parent);
  ~MeshTransformSignal() override;

  bool run() override;
  // result (emptied first) gets, for every cell with a value x in the input, by this process's
  // "Operation" parameter: "Inverse" 1 / x where x is not 0 (no entry where it is), "Invert" -x.
  // Any other operation throws "<menu path>: Invalid operation: <operation>" and leaves result
  // as it was.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
           const AttrMap<CCIndex, double>& signal, AttrMap<CCIndex, double>& result);
};

// "Mesh/Signal/Trim Signal": removes the current signal's values outside an interval.
class MeshTrimSignal : public SignalProcess {
  Q_OBJECT
public:
  MeshTrimSignal(const Process& parent);
  ~MeshTrimSignal() override;

  bool run() override;
  // Removes every entry (of any cell) whose value is below lower or above upper; values equal to
  // a threshold and NaN stay. Throws when lower > upper or the signal does not exist.
  bool run(Mesh& mesh, const QString& signalName, double lower, double upper);
};

} // namespace vlt

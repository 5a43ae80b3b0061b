/*
 * Computes display ranges, products, sums, ratios, reciprocals and interval cuts on the per-cell
 * double values of a mesh signal. The argument-free run() of a process finds the mesh and signal,
 * reads the parameters and hands over to an overload that does the arithmetic on attribute maps.
 * Rescaling changes the display bounds alone, brightness and trimming change the signal in place,
 * and combining and transforming fill a second signal that gets bounds and becomes current once
 * the overload has succeeded. Failures travel two ways: as a thrown QString, or as an error
 * message with a false result.
 */
#include "MeshProcessSignalArithmetic.hpp"

#include "algo/CellSets.h"
#include "algo/FaceAttr.h"
#include "base/StringParsers.h"
#include "cc/CCStructure.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vlt {

namespace {

// Resolved from the text once per run, so the loop over the cells switches on a value instead of
// comparing strings.
enum class CombineOp { Add, Subtract, Average, Multiply, Ratio };

// The operation of Combine Signals by its name in any case; none for another text.
std::optional<CombineOp> combineOp(const QString& operation)
{
  // Lowering the text lets the parameter's "Average" and a caller's "average" select the same
  // operation; spaces are not trimmed, so " add" matches nothing.
  const QString lower = operation.toLower();
  if(lower == QLatin1String("add"))
    return CombineOp::Add;
  if(lower == QLatin1String("subtract"))
    return CombineOp::Subtract;
  if(lower == QLatin1String("average"))
    return CombineOp::Average;
  if(lower == QLatin1String("multiply"))
    return CombineOp::Multiply;
  if(lower == QLatin1String("ratio"))
    return CombineOp::Ratio;
  return std::nullopt;
}

// Fails the run with "<menu path>::run Invalid operation: <operation>".
bool refuseCombineOp(SignalProcess& p, const QString& operation)
{
  return p.setErrorMessage(p.errorText(QString("Invalid operation: %1").arg(operation)));
}

// Throws "<menu path>: Invalid operation: <operation>" unless Transform Signal knows the operation.
void requireTransformOp(const Process& p, const QString& operation)
{
  // Compared with regard to case, unlike combineOp: "invert" is refused here. The two accepted
  // words differ in meaning, "Inverse" being the reciprocal and "Invert" the negation.
  if(operation != QLatin1String("Inverse") && operation != QLatin1String("Invert"))
    throw QString("%1: Invalid operation: %2").arg(p.name(), operation);
}

} // namespace

// ---- MeshRescaleSignal ----------------------------------------------------------------------

MeshRescaleSignal::MeshRescaleSignal(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Rescale Signal");
  setDesc("Change the colorbar of the signal.\n"
          "If percentile is set to 0, it uses the minimum and maximum arguments.\n"
          "Only the visualization is affected, the signal projection remains unchanged");
  setIcon(QIcon(":/images/Scale.png"));
  // Parameters are looked up by these exact names in run(), so a name changed here must change
  // there too.
  addParm("Dimension", "Dimension of cells to select", "All", {"Vertices", "Edges", "Faces", "Volumes", "All"});
  addParm("Zero Ref",
          "If true, 0 will be used as a reference.\n"
          "If the signal is all positive (resp. negative), 0 will be added as a minimum (resp. maximum).\n"
          "If the signal is both positive and negative, 0 will be place at the center of the range",
          "No", booleanChoice());
  addParm("Percentile", "Keep only this percentage of the signal to compute the range.", "95.0");
  addParm("Minimum", "If the percentile specified is 0, uses this as the minimum value for the range", "0.0");
  addParm("Maximum", "If the percentile specified is 0, uses this as the maximum value for the range", "1.0");
  addParm("Signal", "Name of the signal to rescale, empty for current", "");
}

MeshRescaleSignal::~MeshRescaleSignal() = default;

// The bounds are stored on the mesh only after the overload succeeds; on an empty cell list range
// still holds its initial (0, 0), which must not become the display range.
bool MeshRescaleSignal::run()
{
  const SignalTarget t = requireCurrentTarget();
  const double percentile = parmDouble("Percentile"), minimum = parmDouble("Minimum"), maximum = parmDouble("Maximum");
  t.mesh->updateProperties(t.cc);
  Vector<2, double> range(0.0, 0.0);
  const bool ok = run(cellsOfDimension(t.cs(), parm("Dimension"), false), t.indexAttr(), t.values(),
                      stringToBool(parm("Zero Ref")), percentile, minimum, maximum, range);
  if(ok)
    t.mesh->setSignalBounds(range, t.signal);
  return ok;
}

bool MeshRescaleSignal::run(const std::vector<CCIndex>& cells, const AttrMap<CCIndex, CCIndexData>&,
                            const AttrMap<CCIndex, double>& signal, bool zeroRef, double percentile, double minimum,
                            double maximum, Vector<2, double>& range)
{
  if(cells.empty())
    return setErrorMessage(errorText("Empty cells vector, nothing to do"));
  // Written as a negated comparison so that a NaN percentile also takes the given bounds; it would
  // otherwise reach the conversion to an integer rank below, which is undefined for NaN.
  if(!(percentile > 0.0)) {
    range = Vector<2, double>(minimum, maximum);
    return true;
  }
  // NaN has no place in a sorted list (and would break the sort).
  std::vector<double> v;
  v.reserve(cells.size());
  // The map is const here, so a cell without an entry contributes the default value without
  // gaining an entry.
  for(CCIndex c : cells)
    if(!std::isnan(signal[c]))
      v.push_back(signal[c]);
  std::sort(v.begin(), v.end());

  // These zeros remain when every value was NaN: the range is then (0, 0), or (0, 1) with zeroRef.
  double lower = 0.0, upper = 0.0;
  if(!v.empty()) {
    const std::size_t n = v.size();
    // With n = 200 and percentile 95, k = 190 and the range runs from v[10] to v[190]. A
    // percentile of 100 or more would make v[k] lie past the end, and k = 0 would do the same to
    // v[n - k], so both cases take the first and last value instead.
    const std::size_t k = percentile >= 100.0 ? 0 : std::size_t(double(n) * percentile / 100.0);
    // The band is symmetric in rank; a band narrower than one value is the whole list.
    lower = k == 0 ? v.front() : v[n - k];
    upper = k == 0 ? v.back() : v[k];
  }
  // Examples: (-2, 5) becomes (-5, 5), (3, 8) becomes (0, 8), (-8, -3) becomes (-8, 0). A band
  // that already touches 0, such as (-3, 0), has product 0 and comes out unchanged.
  if(zeroRef) {
    if(lower * upper < 0.0) {
      const double m = std::max(std::abs(lower), std::abs(upper));
      lower = -m;
      upper = m;
    } else if(upper > 0.0)
      lower = 0.0;
    else if(lower < 0.0)
      upper = 0.0;
    else {
      // Both ends are 0 here; the unit range keeps the display range from having no width.
      lower = 0.0;
      upper = 1.0;
    }
  }
  range = Vector<2, double>(lower, upper);
  return true;
}

// ---- MeshBrightness -------------------------------------------------------------------------

MeshBrightness::MeshBrightness(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Mesh Brighness");
  setDesc("Changes the brightness of the signal on a mesh.");
  setIcon(QIcon(":/images/Brightness.png"));
  addParm("Amount", "Amount to multiply the signal, >1 is brighter", "2.0");
  addParm("Signal", "Name of the signal to brighten, empty for current", "");
}

MeshBrightness::~MeshBrightness() = default;

// Leaves the display bounds alone, so the multiplied values are shown against the same range as
// before.
bool MeshBrightness::run()
{
  const SignalTarget t = requireCurrentTarget();
  const double amount = parmDouble("Amount");
  t.mesh->updateProperties(t.cc);
  return run(t.cs(), t.indexAttr(), t.values(), amount);
}

bool MeshBrightness::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                         AttrMap<CCIndex, double>& signal, double amount)
{
  // An amount of 2 turns a face value of 3 into 6, 0 flattens the active faces, and a negative
  // amount swaps signs. Running the process twice multiplies twice, since the values are changed
  // in place.
  const std::vector<CCIndex> faces = activeFaces(cs, indexAttr);
  parallelCells(faces.size(), [&](std::size_t i) {
    double& value = signal[faces[i]];
    value *= amount;
  });
  // Must follow the multiplication, because the vertex values are derived from the faces. What the
  // active vertices held before is replaced, not scaled.
  faceAttrToVertices(cs, signal, activeVertices(cs, indexAttr));
  return true;
}

// ---- MeshCombineSignals ---------------------------------------------------------------------

MeshCombineSignals::MeshCombineSignals(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Combine Signals");
  setDesc("Combine Signals");
  setIcon(QIcon(":/images/Scale.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Signal 1", "Name of first signal to combine, empty for current", "");
  addParm("Scale 1", "Scaling factor for first signal", "1.0");
  addParm("Signal 2", "Name of second signal to combine, empty for current", "");
  addParm("Scale 2", "Scaling factor for second signal", "1.0");
  // These choices must stay in step with combineOp(), which turns them into the enumeration, and
  // with the switch in run().
  addParm("Operation", "Operation", "Average", {"Add", "Subtract", "Average", "Multiply", "Ratio"});
}

MeshCombineSignals::~MeshCombineSignals() = default;

bool MeshCombineSignals::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::StackNotFound);
  const QString cc = requireCC(mesh, QString());
  const QString name1 = requireInputSignal(mesh, parm("Signal 1"));
  const QString name2 = requireInputSignal(mesh, parm("Signal 2"));
  const QString operation = parm("Operation");
  const double scale1 = parmDouble("Scale 1"), scale2 = parmDouble("Scale 2");
  // Refused before the result signal is made.
  if(!combineOp(operation))
    return refuseCombineOp(*this, operation);
  // The operation goes in as it was typed, so "add" and "Add" compute the same values but name
  // different results. The name is longer than either input's, so the result is a different signal
  // from both and emptying it cannot destroy an input.
  const QString resultName = name1 + ' ' + operation + ' ' + name2;
  // The inputs are only read: a missing one reads as empty and is not created.
  const AttrMap<CCIndex, double>& signal1 = readSignal(mesh, name1);
  const AttrMap<CCIndex, double>& signal2 = readSignal(mesh, name2);
  AttrMap<CCIndex, double>& result = mesh.signalAttr<double>(resultName);
  mesh.updateProperties(cc);

  const bool ok = run(mesh.ccStructure(cc), mesh.indexAttr(), signal1, signal2, result, operation, scale1, scale2);
  if(ok) {
    // Bounds come from the finished values, so they have to be computed after run() has filled the
    // result and before it is shown as the current signal.
    mesh.setSignalBounds(calcBounds(result), resultName);
    mesh.setSignal(resultName);
  }
  return ok;
}

bool MeshCombineSignals::run(const CCStructure&, const AttrMap<CCIndex, CCIndexData>&,
                             const AttrMap<CCIndex, double>& signal1, const AttrMap<CCIndex, double>& signal2,
                             AttrMap<CCIndex, double>& result, const QString& operation, double scale1,
                             double scale2)
{
  // Gathers the cells of both inputs, so a cell with a value in just one of them still takes part.
  std::vector<CCIndex> keys;
  keys.reserve(signal1.size() + signal2.size());
  for(const auto* signal : {&signal1, &signal2})
    for(const auto& entry : *signal)
      keys.push_back(entry.first);
  // std::unique drops adjacent duplicates only, so the sort has to come first; a cell present in
  // both inputs would otherwise be computed twice.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  // Checked before the result is emptied, so an unknown operation leaves its old entries in place.
  const std::optional<CombineOp> op = combineOp(operation);
  if(!op)
    return refuseCombineOp(*this, operation);
  result.clear();

  for(CCIndex c : keys) {
    // With both scales 1, a cell holding 4 in the first signal and nothing in the second gets 2
    // from the average, 0 from the product and no entry from the ratio.
    const double a = signal1[c], b = signal2[c];
    switch(*op) {
    case CombineOp::Add:
      result[c] = scale1 * a + scale2 * b;
      break;
    case CombineOp::Subtract:
      result[c] = scale1 * a - scale2 * b;
      break;
    case CombineOp::Average:
      // The halving applies to the scaled sum and is not a weighted mean: values 2 and 4 with
      // scales 1 and 3 give 7, not 3.5.
      result[c] = (scale1 * a + scale2 * b) * 0.5;
      break;
    case CombineOp::Multiply:
      result[c] = scale1 * a * scale2 * b;
      break;
    case CombineOp::Ratio:
      if(b != 0.0)
        result[c] = scale1 * a / (scale2 * b);
      break;
    }
  }
  return true;
}

// ---- MeshTransformSignal --------------------------------------------------------------------

MeshTransformSignal::MeshTransformSignal(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Transform Signal");
  setDesc("Transform the mesh signal");
  setIcon(QIcon(":/images/Invert.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Signal", "Signal", "");
  addParm("Operation", "Operation", "Invert", {"Invert", "Inverse"});
}

MeshTransformSignal::~MeshTransformSignal() = default;

bool MeshTransformSignal::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::StackNotFound);
  const QString cc = requireCC(mesh, QString());
  const QString name = requireInputSignal(mesh, parm("Signal"));
  // Checked before signalAttr() is asked for the result, so a refused operation leaves no empty
  // signal behind under its name.
  requireTransformOp(*this, parm("Operation"));
  const AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(name);
  const QString resultName = name + ' ' + parm("Operation");
  AttrMap<CCIndex, double>& result = mesh.signalAttr<double>(resultName);
  mesh.updateProperties(cc);

  const bool ok = run(mesh.ccStructure(cc), mesh.indexAttr(), signal, result);
  if(ok) {
    mesh.setSignalBounds(calcBounds(result), resultName);
    mesh.setSignal(resultName);
  }
  return ok;
}

// The operation is not an argument but comes from this process's own parameter, so a caller of
// this overload has to set that first. The input and the result must be different maps, because
// the result is emptied before the input is read.
bool MeshTransformSignal::run(const CCStructure&, const AttrMap<CCIndex, CCIndexData>&,
                              const AttrMap<CCIndex, double>& signal, AttrMap<CCIndex, double>& result)
{
  const QString operation = parm("Operation");
  requireTransformOp(*this, operation);
  result.clear();
  // Inverse turns 4 into 0.25 and skips 0; Invert turns 4 into -4 and keeps an entry for 0. A
  // skipped cell later reads as the result's default.
  if(operation == QLatin1String("Inverse")) {
    for(const auto& entry : signal)
      if(entry.second != 0.0)
        result[entry.first] = 1.0 / entry.second;
  } else {
    for(const auto& entry : signal)
      result[entry.first] = -entry.second;
  }
  return true;
}

// ---- MeshTrimSignal -------------------------------------------------------------------------

MeshTrimSignal::MeshTrimSignal(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Trim Signal");
  setDesc("Remove out of range signal values.");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Lower Threshold", "Lower threshold of signal to trim", "0.0");
  addParm("Upper Threshold", "Upper threshold of signal to trim", "1.0");
}

MeshTrimSignal::~MeshTrimSignal() = default;

bool MeshTrimSignal::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::StackNotFound);
  return run(mesh, mesh.signal(), parmDouble("Lower Threshold"), parmDouble("Upper Threshold"));
}

bool MeshTrimSignal::run(Mesh& mesh, const QString& signalName, double lower, double upper)
{
  // Equal thresholds are accepted and keep the values equal to them, besides NaN.
  if(lower > upper)
    throw errorText("Lower threshold must be <= upper threhsold");
  if(!mesh.signalExists(signalName))
    throw errorText(QString("Signal '%1' does not exist").arg(signalName));
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(signalName);
  // The map must not change while it is walked.
  std::vector<CCIndex> outside;
  // With thresholds 0 and 1, -0.1 and 1.2 are collected while 0 and 1 stay. A NaN fails both
  // comparisons and is not collected.
  for(const auto& entry : signal)
    if(entry.second < lower || entry.second > upper)
      outside.push_back(entry.first);
  for(CCIndex c : outside)
    signal.erase(c);
  return true;
}

} // namespace vlt

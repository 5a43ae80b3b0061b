/*
 * Resolves the inputs of a measure, gathers per-cell values into maps keyed by label, and stores
 * those maps on the mesh as heat maps. A heat map is addressed by its name together with a
 * labeling, so the same pair has to be used for its values, bounds and unit. Bad input is thrown
 * as a QString that starts with the process name, whereas a measure that yields no values only
 * sets the process's status. The parallel helpers call the function they are given from several
 * threads at once, so it must be able to run concurrently and must not let an exception escape.
 */
#include "MeasureFrame.hpp"

#include "MeshProcessMeasures3D.hpp"

#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Process.h"
#include "data/AttrMap.h"
#include "data/Bezier.h"
#include "data/CCDrawParms.h"
#include "data/CalcBounds.h"
#include "data/CuttingSurface.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "geom/FrameMatrix.h"

#include <QGLViewer/manipulatedFrame.h>

#include <omp.h>

#include <algorithm>
#include <cstdint>

namespace vlt {

void addMeasureParms(ProcessParms& parms)
{
  parms.addParm("Stack", "Stack name, empty for current", "");
  parms.addParm("CC Name", "Cell complex name, empty for current", "");
  parms.addParm("Labeling", "Labeling, empty for current", "");
  parms.addParm("Heat Name", "Name of the output heat map", "");
}

void setHeatNameDefault(ProcessParms& parms, const QString& name)
{
  parms.setParmDefault("Heat Name", name);
  parms.setParm("Heat Name", name);
}

void resolveMeasure(Process& process, Mesh*& mesh, QString& ccName, QString& labeling)
{
  mesh = &process.parmMesh();
  ccName = mesh->getCCName(process.parm("CC Name"), false);
  if(ccName.isEmpty())
    throw QString("%1::run No cell complex").arg(process.name());
  labeling = mesh->getLabeling(process.parm("Labeling"), false);
  // An empty labeling is an error only when a name was asked for. With the parameter left empty it
  // is passed on as it is, so a caller can receive an empty labeling.
  if(labeling.isEmpty() && !process.parm("Labeling").isEmpty())
    throw QString("%1::run No labeling named: %2").arg(process.name(), process.parm("Labeling"));
}

QString resolveMeasureSignal(Process& process, Mesh& mesh)
{
  QString signal = process.parm("Signal");
  if(signal.isEmpty())
    signal = mesh.signal();
  if(signal.isEmpty())
    throw QString("%1::initialize No signal name").arg(process.name());
  if(!mesh.signalExists(signal))
    throw QString("%1::run No signal named: %2").arg(process.name(), signal);
  // The trailing space makes the test match the signal as a whole word: for signal "A", the heat
  // name "Area" becomes "A Area", and on the next run "A Area" is left alone.
  const QString prefix = signal + " ";
  if(!process.parm("Heat Name").startsWith(prefix))
    process.setParm("Heat Name", prefix + process.parm("Heat Name"));
  return signal;
}

namespace {

// Why a measure of the cells of that dimension gave no value: no such cell, none labelled, or
// none of the labelled ones had what the measure needs.
QString unmeasuredReason(Mesh& mesh, const CCStructure& cs, int cellDimension)
{
  const QString kind = cellDimension == 3 ? "volume" : "face";
  const std::vector<CCIndex>& cells = cs.cellsOfDimension(cellDimension);
  if(cells.empty())
    return QString("as the cell complex has no %1s").arg(kind);
  const AttrMap<CCIndex, CCIndexData>& indexAttr = mesh.indexAttr();
  // Counts by the label mesh.getLabel gives for a cell's own label, not by the own label itself.
  const std::size_t labelled = std::size_t(
    std::count_if(cells.begin(), cells.end(), [&](CCIndex c) { return mesh.getLabel(indexAttr[c].label) >= 1; }));
  if(labelled == 0)
    return QString("as no %1 has a label of 1 or more").arg(kind);
  // Holds only because the caller asks for a reason when the heat map is empty; otherwise some
  // labelled cell could have given a value.
  return QString("as none of the %1 labelled %2s gave a value").arg(qulonglong(labelled)).arg(kind);
}

} // namespace

void finishHeatMap(const Process& process, Mesh& mesh, const CCStructure& cs, int cellDimension,
                   const AttrMap<int, double>& heat, const QString& heatName, const QString& labeling,
                   const QString& unit)
{
  if(heat.empty()) {
    mesh.setHeatBounds(Vector<2, double>(0.0, 0.0), heatName, labeling);
    // Only the last part of the process name is shown, so "Mesh/Heat/Area" reports as "Area".
    process.setStatus(QString("%1: no cell was measured, %2")
                        .arg(process.name().section('/', -1), unmeasuredReason(mesh, cs, cellDimension)));
  } else
    mesh.setHeatBounds(calcBounds(heat), heatName, labeling);
  mesh.setHeatUnit(unit, heatName, labeling);
}

void writeHeatMap(const Process& process, Mesh& mesh, const CCStructure& cs, int cellDimension,
                  const AttrMap<int, double>& values, const QString& heatName, const QString& labeling,
                  const QString& unit)
{
  AttrMap<int, double>& heat = mesh.heatAttr<double>(heatName, labeling);
  // The values must not be this same heat map: the entries are cleared before the new ones are
  // copied in.
  replaceEntries(heat, values);
  finishHeatMap(process, mesh, cs, cellDimension, heat, heatName, labeling, unit);
}

void showHeatMap(Mesh& mesh, const QString& cc, const QString& group, const QString& heat)
{
  mesh.drawParms(cc).showChoice(group, heat);
  mesh.setHeat(heat);
}

Matrix<4, 4, double> frameToStack(const Stack& stack, const qglviewer::Frame& other, const QString& process)
{
  bool singular = false;
  // A point goes from the other frame to world coordinates and then through this inverse into the
  // stack's. With unrotated, unscaled frames at x = 10 (stack) and x = 12 (other), the other's
  // origin lands at x = 2.
  const Matrix<4, 4, double> s = inverse(frameMatrix(stack.activeFrame()), singular);
  if(singular)
    throw QString("%1::run The frame of stack %2 cannot be inverted").arg(process, stack.name());
  return s * frameMatrix(other);
}

std::map<int, double> sumPerLabel(const std::vector<CCIndex>& cells,
                                  const std::function<bool(CCIndex, int& label, double& value)>& valueOf)
{
  const int threads = std::max(1, vltOmpNumThreads);
  // One map per thread means the loop needs no lock; the thread number stays below the requested
  // count, so it is a valid index.
  std::vector<std::map<int, double>> partial(static_cast<std::size_t>(threads));
  const std::int64_t n = std::int64_t(cells.size());
#pragma omp parallel for num_threads(threads) schedule(static)
  for(std::int64_t i = 0; i < n; ++i) {
    int label = 0;
    double value = 0.0;
    // A cell that returns false creates no entry, while one that returns true with value 0 still
    // puts its label in the result.
    if(valueOf(cells[std::size_t(i)], label, value))
      partial[std::size_t(omp_get_thread_num())][label] += value;
  }
  std::map<int, double> total;
  for(const auto& part : partial)
    for(const auto& entry : part)
      total[entry.first] += entry.second;
  return total;
}

std::vector<std::pair<int, CCIndex>> firstCellPerLabel(const std::vector<CCIndex>& cells,
                                                       const AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  std::map<int, CCIndex> first;
  // emplace leaves an existing entry alone, which is what makes the first cell win: labels 3, 1, 3
  // give (1, second cell), (3, first cell). Labels of 0 or less are not filtered out here.
  for(CCIndex c : cells)
    first.emplace(indexAttr[c].label, c);
  return {first.begin(), first.end()};
}

std::vector<int> nearestSamples(const std::vector<std::pair<int, CCIndex>>& cells,
                                const std::vector<Vector<3, double>>& samples,
                                const std::function<Vector<3, double>(CCIndex)>& pointOf)
{
  // Sized beforehand so that each thread writes only to the elements of its own cells.
  std::vector<int> nearest(cells.size(), 0);
  const std::int64_t n = std::int64_t(cells.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
  for(std::int64_t k = 0; k < n; ++k)
    calcNearestPointOnBezierLine(pointOf(cells[std::size_t(k)].second), samples, nearest[std::size_t(k)]);
  return nearest;
}

Bezier cuttingBezier(const Process& process, Matrix<4, 4, double>& toStack)
{
  Stack* stack = process.currentStack();
  CuttingSurface* surface = process.cuttingSurface();
  if(!stack || !surface)
    throw QString("%1::run No current stack or cutting surface").arg(process.name());
  // Assigned only after the checks and the inversion have succeeded, so a throw leaves the
  // caller's matrix unchanged.
  toStack = frameToStack(*stack, surface->frame, process.name());
  return surface->bezier;
}

void associatedBezierX(const Process& process, Mesh& mesh, const std::vector<CCIndex>& cells,
                       const AttrMap<CCIndex, CCIndexData>& indexAttr,
                       const std::function<Vector<3, double>(CCIndex)>& pointOf, AttrMap<int, double>& heat)
{
  Matrix<4, 4, double> m;
  const Bezier bezier = cuttingBezier(process, m);
  // Emptied only once the Bezier and its transform are at hand, so a failure there leaves the
  // previous values in place.
  heat.clear();
  std::vector<Vector<3, double>> samples, dirs;
  double length = 0.0;
  bezier.discretizeLineEqualWeight(1000, 0.0, m, samples, dirs, length);
  auto& points = mesh.heatAttr<Vector<3, double>>("Nearest Bezier Points", mesh.labeling());
  auto& directions = mesh.heatAttr<Vector<3, double>>("Nearest Bezier Direction", mesh.labeling());
  const std::vector<std::pair<int, CCIndex>> first = firstCellPerLabel(cells, indexAttr);
  const std::vector<int> nearest = nearestSamples(first, samples, pointOf);
  // first and nearest share the index k. This loop stays serial because writing a new label
  // inserts into maps that all iterations share.
  for(std::size_t k = 0; k < first.size(); ++k) {
    const int label = first[k].first;
    const std::size_t i = std::size_t(nearest[k]);
    points[label] = samples[i];
    directions[label] = dirs[i];
    // The sample index stands for arc length because the steps are of equal length: sample 250 on
    // a line of length 50 gives 12.5.
    heat[label] = double(i) / 1000.0 * length;
  }
}

} // namespace vlt

/*
 * Computes one value per label of a three-dimensional cell complex and writes it as a heat map;
 * two further processes work per face and write signals. For the label measures, the base class
 * resolves mesh and labeling, lets the subclass's typed run fill a temporary map, then writes that
 * map and later displays it. Each typed run refreshes the geometry it reads, because stored areas
 * and volumes may be out of date. The face processes are wrapped by a shared function that finds
 * the input, makes the output, calls back into the typed run and shows the result. Parallel loops
 * write one slot per cell; the maps are filled serially afterwards.
 */
#include "MeshProcessMeasures3D.hpp"

#include "StackProcessMeshInteraction.hpp"

#include "algo/CellSets.h"
#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "base/Information.h"
#include "base/StringParsers.h"
#include "base/Units.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Bezier.h"
#include "data/CCDrawParms.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QGLViewer/manipulatedFrame.h>

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <vector>

namespace vlt {

namespace {

// The weighted signal at which the running area of a volume's faces passes the fraction p of its
// area. Equal signals stay separate entries in face order; faces of a non-finite signal are left
// out.
double percentileOfVolume(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia,
                          const AttrMap<CCIndex, double>& signal, CCIndex v, double p)
{
  std::vector<std::pair<double, double>> weights;
  double total = 0.0;
  for(CCIndex f : cs.bounds(v)) {
    const double value = signal[f];
    if(!std::isfinite(value))
      continue;
    weights.emplace_back(value, ia[f].measure);
    total += ia[f].measure;
  }
  // Only the signal is compared, so the stable sort is what keeps equal signals in face order.
  std::stable_sort(weights.begin(), weights.end(),
                   [](const std::pair<double, double>& a, const std::pair<double, double>& b) { return a.first < b.first; });
  // With four faces of area 1, signals 1, 2, 3 and 4 and p = 0.5, the share of area already passed
  // is 0, 0.25 and 0.5 ahead of the first three. None is above 0.5, so the value moves on to 3;
  // ahead of the fourth the share is 0.75 and the loop ends with 3. Without a finite signal the
  // list is empty and 0 comes back.
  double value = 0.0, running = 0.0;
  for(const auto& entry : weights) {
    if(running / total > p)
      break;
    value = entry.first;
    running += entry.second;
  }
  return value;
}

} // namespace

// Fills heat per label from the faces bounding each volume. "Percentile" and "Average" are matched
// exactly and any other type gives the total, so a misspelt type is not refused here. The
// percentile argument counts only for "Percentile".
bool measureSignal3D(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                     const AttrMap<CCIndex, double>& signal, AttrMap<int, double>& heat, QString type, double percentile)
{
  heat.clear();
  // The face areas are the weights in all three cases, so they are remade from the vertices before
  // any of them is read.
  updateFaceGeometry(cs, indexAttr);
  const AttrMap<CCIndex, CCIndexData>& ia = indexAttr;
  const std::vector<CCIndex>& volumes = cs.cellsOfDimension(3);
  // Without a label map for the labeling, a volume's own label is used. Either way, labels below 1
  // get no heat.
  const AttrMap<int, int>* map = mesh.labelMap(mesh.labeling(), false);
  auto labelOf = [&](CCIndex v) { return map ? (*map)[ia[v].label] : ia[v].label; };
  if(type == "Percentile") {
    // Each iteration writes only its own slot, so the loop needs no lock and the result does not
    // depend on the thread count. Slots of unlabeled volumes stay 0 and are passed over when the
    // labels are gathered.
    std::vector<double> values(volumes.size(), 0.0);
    const std::int64_t n = std::int64_t(volumes.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
    for(std::int64_t i = 0; i < n; ++i)
      if(labelOf(volumes[std::size_t(i)]) >= 1)
        values[std::size_t(i)] = percentileOfVolume(cs, ia, signal, volumes[std::size_t(i)], percentile);
    // A face left out of a measured volume counts once, also a wall between two of them.
    const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
    const std::int64_t m = std::int64_t(faces.size());
    std::int64_t skipped = 0;
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static) reduction(+ : skipped)
    for(std::int64_t i = 0; i < m; ++i) {
      const CCIndex f = faces[std::size_t(i)];
      if(std::isfinite(signal[f]))
        continue;
      for(CCIndex v : cs.cobounds(f))
        if(labelOf(v) >= 1) {
          ++skipped;
          break;
        }
    }
    if(skipped > 0)
      Information::setStatus(QString("Percentile: %1 faces with a non-finite signal left out").arg(skipped));
    // A label of several volumes keeps the value of its lowest-index volume.
    std::map<int, std::pair<CCIndex, double>> lowest;
    // The choice compares the cells' indices, not their places in the list, so it holds whatever
    // order the volumes come in.
    for(std::size_t i = 0; i < volumes.size(); ++i) {
      const int label = labelOf(volumes[i]);
      if(label < 1)
        continue;
      const auto it = lowest.find(label);
      if(it == lowest.end() || volumes[i] < it->second.first)
        lowest[label] = {volumes[i], values[i]};
    }
    for(const auto& entry : lowest)
      heat[entry.first] = entry.second.second;
    return true;
  }
  const bool average = type == "Average";
  // Two faces of area 1 and 3 with signals 10 and 2 give a total of 1 x 10 + 3 x 2 = 16 and an
  // average of 16 / 4 = 4. A wall between two volumes counts for both of them, and so twice when
  // both carry the same label.
  const std::map<int, double> sums = sumPerLabel(volumes, [&](CCIndex v, int& label, double& value) {
    label = labelOf(v);
    for(CCIndex f : cs.bounds(v))
      value += signal[f] * ia[f].measure;
    return label >= 1;
  });
  if(!average) {
    for(const auto& entry : sums)
      heat[entry.first] = entry.second;
    return true;
  }
  const std::map<int, double> areas = sumPerLabel(volumes, [&](CCIndex v, int& label, double& value) {
    label = labelOf(v);
    for(CCIndex f : cs.bounds(v))
      value += ia[f].measure;
    return label >= 1;
  });
  // The lookup with at() relies on both passes taking the same volumes under the same labels. If
  // only one of the callbacks changed its label test, a label could be missing from the sums and
  // at() would throw.
  for(const auto& entry : areas)
    heat[entry.first] = sums.at(entry.first) / entry.second;
  return true;
}

bool measureSignalFace3D(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                         const AttrMap<CCIndex, double>& signal, AttrMap<int, double>& heat, bool average)
{
  return measureSignal3D(mesh, cs, indexAttr, signal, heat, average ? "Average" : "Total", 0.0);
}

// Gives the wall a face belongs to, as a pair of the volumes' own labels with the smaller one
// first. Ordering the pair makes faces between labels 7 and 3 share the key {3, 7}, whichever
// volume is listed first. A face of a single volume with label 7 gives {0, 7}.
std::pair<int, int> getVolumeLabelsOfFace(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, CCIndex& face)
{
  const auto volumes = cs.incidentCells(face, 3);
  const AttrMap<CCIndex, CCIndexData>& ia = indexAttr;
  if(volumes.size() == 1)
    return {0, ia[*volumes.begin()].label};
  if(volumes.size() == 2) {
    const int a = ia[*volumes.begin()].label, b = ia[*volumes.rbegin()].label;
    return {std::min(a, b), std::max(a, b)};
  }
  // Faces with no volume, or with more than two, all share this one key.
  return {0, 0};
}

// ---- The frame of the 3D measures ---------------------------------------------------------------

Measure3D::Measure3D(const Process& parent) : Process(parent)
{
  setName("Label based 3D Measure");
  setDesc("3D heat map base process");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  // The base constructor runs before the subclass's, so these parameters are in place when a
  // subclass sets its own default heat name or adds more.
  addMeasureParms(*this);
}

bool Measure3D::initialize(QWidget*)
{
  resolve();
  if(parm("Heat Name").isEmpty())
    throw QString("%1:initialize Heat map output name is empty").arg(name());
  return true;
}

bool Measure3D::run()
{
  // Has to come first: the lines below dereference the mesh and use the complex and labeling names
  // found here.
  resolve();
  CCStructure& cs = _mesh->ccStructure(_ccName);
  if(cs.maxDimension() <= 2)
    throw QString("%1::run This measure is for 3D cell complexes").arg(name());
  const QString heatName = parm("Heat Name");
  if(heatName.isEmpty())
    throw QString("%1::run Heat map output name is empty").arg(name());
  // The typed run fills a local map, so when it throws or returns false nothing is written to the
  // mesh's heat map from here.
  AttrMap<int, double> values;
  if(!run(*_mesh, cs, _mesh->indexAttr(), values))
    return false;
  // The unit is read only after the typed run, because the signal measures set it there, once they
  // know the signal.
  writeHeatMap(*this, *_mesh, cs, 3, values, heatName, _labeling, _unit);
  _mesh->updateProperties();
  return true;
}

// Switches the display from faces to volumes coloured by the new heat map. This is skipped without
// a parent widget, after an error, or when the mesh's labeling is no longer the one measured, as
// the map belongs to that labeling. The result is true in any case.
bool Measure3D::finalize(QWidget* parent)
{
  const QString heatName = parm("Heat Name");
  if(parent && _mesh && _mesh->labeling() == _labeling && !_ccName.isEmpty() && !heatName.isEmpty()
     && errorMessage().isEmpty()) {
    _mesh->drawParms(_ccName).setGroupVisible("Faces", false);
    showHeatMap(*_mesh, _ccName, "Volumes", heatName);
  }
  return true;
}

// ---- Geometry -------------------------------------------------------------------------------------

MeasureVolume::MeasureVolume(const Process& parent) : Measure3D(parent)
{
  setName("Mesh/Heat Map/Measures 3D/Geometry/Volume");
  setDesc("Generate heat map based on volume by label");
  setHeatNameDefault(*this, "Volume");
  _unit = UM3;
}

bool MeasureVolume::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat)
{
  heat.clear();
  updateVolumeGeometry(cs, indexAttr);
  // Adding rather than assigning lets several volumes with one label sum up: volumes of 10 and 15
  // under label 4 give 25. The measures read here are those updateVolumeGeometry has just made.
  for(CCIndex v : activeVolumes(cs, indexAttr))
    heat[mesh.getLabel(indexAttr[v].label)] += indexAttr[v].measure;
  return true;
}

MeasureSurfaceArea::MeasureSurfaceArea(const Process& parent) : Measure3D(parent)
{
  setName("Mesh/Heat Map/Measures 3D/Geometry/Surface Area");
  setDesc("Generate heat map based on cell surface area");
  setHeatNameDefault(*this, "Surface Area");
  _unit = UM2;
}

bool MeasureSurfaceArea::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                             AttrMap<int, double>& heat)
{
  heat.clear();
  // Readers and moves leave the face records as they were: the areas come from the vertices.
  updateFaceGeometry(cs, indexAttr);
  for(CCIndex v : activeVolumes(cs, indexAttr)) {
    // The entry is made before its faces are visited, and the reference is used only until the
    // next volume asks for another entry. A wall between two volumes adds its full area to each of
    // them.
    double& sum = heat[mesh.getLabel(indexAttr[v].label)];
    for(CCIndex f : cs.bounds(v))
      sum += indexAttr[f].measure;
  }
  return true;
}

// ---- Signal ---------------------------------------------------------------------------------------

MeasureSignal3D::MeasureSignal3D(const Process& parent, const char* type) : Measure3D(parent), _type(type)
{
  addParm("Signal", "Name of the signal to quantify, empty for current", "");
}

// The signal name is looked up after the base class has resolved the mesh, since the lookup needs
// it.
bool MeasureSignal3D::initialize(QWidget* parent)
{
  Measure3D::initialize(parent);
  _signalName = resolveMeasureSignal(*this, *_mesh);
  return true;
}

bool MeasureSignal3D::run()
{
  // Only the percentile process has a "Percentile" parameter, so the others must not ask for it
  // and pass on 0, which measureSignal3D ignores for them.
  _percentile = QString(_type) == "Percentile" ? parmDouble("Percentile") : 0.0;
  return Measure3D::run();
}

bool MeasureSignal3D::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                          AttrMap<int, double>& heat)
{
  // The name is filled in by initialize, so a run without that step, or without a signal to
  // choose, stops here before the signal's map is asked for.
  if(_signalName.isEmpty())
    throw QString("%1::run No signal name").arg(name());
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(_signalName);
  const QString unit = mesh.signalUnit(_signalName);
  // Set on each run because the unit depends on the chosen signal; the base class's run hands it
  // to the heat map once this one returns.
  _unit = QString(_type) == "Average" ? QString("%1/%2").arg(unit, UM2) : unit;
  return run(mesh, cs, indexAttr, signal, heat, _percentile);
}

bool MeasureSignal3D::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                          AttrMap<CCIndex, double>& signal, AttrMap<int, double>& heat, double percentile)
{
  return measureSignal3D(mesh, cs, indexAttr, signal, heat, _type, percentile);
}

MeasureSignalAverage3D::MeasureSignalAverage3D(const Process& parent) : MeasureSignal3D(parent, "Average")
{
  setName("Mesh/Heat Map/Measures 3D/Signal/Average");
  setDesc("Average signal per label per 3D volume");
  setHeatNameDefault(*this, "Average");
}

MeasureSignalTotal3D::MeasureSignalTotal3D(const Process& parent) : MeasureSignal3D(parent, "Total")
{
  setName("Mesh/Heat Map/Measures 3D/Signal/Total");
  setDesc("Total signal per label");
  setHeatNameDefault(*this, "Total");
}

MeasureSignalPercentile3D::MeasureSignalPercentile3D(const Process& parent) : MeasureSignal3D(parent, "Percentile")
{
  setName("Mesh/Heat Map/Measures 3D/Signal/Percentile");
  setDesc("Total signal per label");
  setHeatNameDefault(*this, "Percentile");
  // A fraction, not a number of percent: 0.95 stands for 95 % of the area. With 95 no share of the
  // area could pass it, and the result would be the largest signal.
  addParm("Percentile", "Percentile", "0.95");
}

// ---- Location -------------------------------------------------------------------------------------

MeasureDistanceCentroidBezier::MeasureDistanceCentroidBezier(const Process& parent) : Measure3D(parent)
{
  setName("Mesh/Heat Map/Measures 3D/Location/Distance To Bezier");
  setDesc("Generate heat map based distance cell centroids to bezier");
  setHeatNameDefault(*this, "Distance To Bezier");
  addParm("Bezier Line", "Set to Yes if Bezier was collapsed into a line", "No", booleanChoice());
  _unit = UM;
}

bool MeasureDistanceCentroidBezier::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                        AttrMap<int, double>& heat)
{
  Matrix<4, 4, double> m;
  // This call fills in the matrix that both ways of sampling below need, so it has to come before
  // them.
  const Bezier bezier = cuttingBezier(*this, m);
  heat.clear();
  updateVolumeGeometry(cs, indexAttr);
  auto& points = mesh.heatAttr<Vector<3, double>>("Nearest Bezier Points", mesh.labeling());
  auto& directions = mesh.heatAttr<Vector<3, double>>("Nearest Bezier Direction", mesh.labeling());
  const bool line = stringToBool(parm("Bezier Line"));
  std::vector<Vector<3, double>> samples, dirs;
  Bezier::Grid grid;
  // Only one of the two samplings is filled. The loop below tests the same flag and must go on
  // doing so, or it would search an empty one.
  if(line)
    bezier.discretizeLine(200, 0.0, m, samples, dirs);
  else
    bezier.discretizeGrid(200, m, grid);
  // One volume stands for each label, so a label with several volumes gets the distance from one
  // centroid, not a mean or a minimum.
  const std::vector<std::pair<int, CCIndex>> cells = firstCellPerLabel(cs.cellsOfDimension(3), indexAttr);
  struct Nearest {
    Vector<3, double> point, sample, direction;
    double distance = 0.0;
  };
  std::vector<Nearest> found(cells.size());
  const std::int64_t n = std::int64_t(cells.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
  for(std::int64_t k = 0; k < n; ++k) {
    const Vector<3, double> c = cellCentroidData(cells[std::size_t(k)].second, cs, indexAttr).pos;
    Nearest& out = found[std::size_t(k)];
    if(line) {
      int i = 0;
      // The distance is taken to the returned point, while the maps get the sample and direction
      // at index i. The test for an empty list guards that index.
      out.point = calcNearestPointOnBezierLine(c, samples, i);
      if(!samples.empty()) {
        out.sample = samples[std::size_t(i)];
        out.direction = dirs[std::size_t(i)];
      }
    } else {
      Vector<2, int> rc(0, 0);
      // On a grid the nearest point itself is what the points map gets, and no direction is
      // stored.
      out.point = calcNearestPointOnBezierGrid(c, grid, rc);
      out.sample = out.point;
    }
    out.distance = norm(out.point - c);
  }
  // The maps are filled by one thread, as adding entries to a shared map from the parallel loop
  // would need a lock.
  for(std::size_t k = 0; k < cells.size(); ++k) {
    const int label = cells[k].first;
    points[label] = found[k].sample;
    if(line)
      directions[label] = found[k].direction;
    heat[label] = found[k].distance;
  }
  return true;
}

MeasureAssociatedBezierLineX::MeasureAssociatedBezierLineX(const Process& parent) : Measure3D(parent)
{
  setName("Mesh/Heat Map/Measures 3D/Location/Associated Bezier X");
  setDesc("Generate heat map based distance cell centroids to bezier");
  setHeatNameDefault(*this, "Associated Bezier X");
  _unit = UM;
}

bool MeasureAssociatedBezierLineX::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                       AttrMap<int, double>& heat)
{
  // The centroids handed out by the callback are made from this geometry, so it is refreshed
  // before associatedBezierX asks for the first one.
  updateVolumeGeometry(cs, indexAttr);
  associatedBezierX(*this, mesh, cs.cellsOfDimension(3), indexAttr,
                    [&](CCIndex v) { return cellCentroidData(v, cs, indexAttr).pos; }, heat);
  return true;
}

MeasureDistanceCentroidMesh::MeasureDistanceCentroidMesh(const Process& parent) : Measure3D(parent)
{
  setName("Mesh/Heat Map/Measures 3D/Location/Distance To Mesh");
  setDesc("Generate heat map based distance cell centroids to mesh");
  setHeatNameDefault(*this, "Distance To Mesh");
  _unit = UM;
}

bool MeasureDistanceCentroidMesh::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                      AttrMap<int, double>& heat)
{
  Stack* stack = currentStack();
  Stack* other = otherStack();
  Mesh* otherMesh = this->otherMesh();
  // A mesh is not measured against itself: every requirement, including a different mesh in the
  // other stack, is checked before any work starts.
  if(!stack || !other || !otherMesh || otherMesh == &mesh)
    throw QString("%1::run No other stack with a mesh").arg(name());
  if(otherMesh->ccName().isEmpty())
    throw QString("%1::run The other mesh has no cell complex").arg(name());
  // The centroids go into the other stack's coordinates, where its vertex positions are.
  const Matrix<4, 4, double> toOther = frameToStack(*other, stack->activeFrame(), name());
  heat.clear();
  updateVolumeGeometry(cs, indexAttr);
  // The points stored here are vertex positions of the other mesh and so lie in the other stack's
  // coordinates, not in those of the measured mesh.
  auto& nearestMap = mesh.heatAttr<Vector<3, double>>("Nearest Mesh Points", mesh.labeling());
  const CCStructure& otherCS = otherMesh->ccStructure(otherMesh->ccName());
  const AttrMap<CCIndex, CCIndexData>& otherIA = otherMesh->indexAttr();
  // The positions are gathered once, so the search for each centroid walks a plain list instead of
  // looking up every vertex again.
  std::vector<Vector<3, double>> targets;
  for(CCIndex u : otherCS.cellsOfDimension(0))
    targets.push_back(otherIA[u].pos);
  const std::vector<std::pair<int, CCIndex>> cells = firstCellPerLabel(cs.cellsOfDimension(3), indexAttr);
  std::vector<double> best(cells.size(), std::numeric_limits<double>::infinity());
  std::vector<std::int64_t> at(cells.size(), -1);
  const std::int64_t n = std::int64_t(cells.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
  for(std::int64_t k = 0; k < n; ++k) {
    const Vector<3, double> c = cellCentroidData(cells[std::size_t(k)].second, cs, indexAttr).pos;
    const Vector<4, double> q = toOther * Vector<4, double>(c[0], c[1], c[2], 1.0);
    // The centroid is moved as a homogeneous point, with 1 as its fourth component; dividing by
    // the resulting fourth component turns it back into a position, also when the matrix scales
    // that component.
    const Vector<3, double> p = Vector<3, double>(q[0], q[1], q[2]) / q[3];
    // Every vertex is tried for every centroid, so the cost grows with cells x vertices. The
    // nearest vertex counts, not the nearest point on a face. With the centroid at (0, 0, 0),
    // vertices at (3, 4, 0) and (0, 0, 5) are both at distance 5, and the strict comparison keeps
    // the one listed first.
    for(std::size_t u = 0; u < targets.size(); ++u) {
      const double d = norm(targets[u] - p);
      if(d < best[std::size_t(k)]) {
        best[std::size_t(k)] = d;
        at[std::size_t(k)] = std::int64_t(u);
      }
    }
  }
  for(std::size_t k = 0; k < cells.size(); ++k) {
    // When the other mesh has no vertices, the distance stays infinite and the index stays -1, so
    // the label gets no nearest point.
    heat[cells[k].first] = best[k];
    if(at[k] >= 0)
      nearestMap[cells[k].first] = targets[std::size_t(at[k])];
  }
  return true;
}

// ---- Cell walls and nuclei ------------------------------------------------------------------------

MeasureDistanceAttrMaps::MeasureDistanceAttrMaps(const Process& parent) : Measure3D(parent)
{
  setName("Mesh/Heat Map/Measures 3D/Test/Distance Attr Maps");
  setDesc("Generate heat map based on distance of the values of two specified Attr Maps");
  setHeatNameDefault(*this, "Distance To Mesh");
  addParm("Attr Map 1", "Name of the Attr Map 1", "");
  addParm("Attr Map 2", "Name of the Attr Map 2", "");
  _unit = UM;
}

bool MeasureDistanceAttrMaps::run(Mesh& mesh, CCStructure&, AttrMap<CCIndex, CCIndexData>&, AttrMap<int, double>& heat)
{
  // The two maps are only read: a missing one is refused, not made.
  const QString pointType = AttrTypeName<Vector<3, double>>::name();
  if(mesh.heatType(parm("Attr Map 1"), mesh.labeling()) != pointType)
    return setErrorMessage("Attr Map 1 doesn't exist.");
  if(mesh.heatType(parm("Attr Map 2"), mesh.labeling()) != pointType)
    return setErrorMessage("Attr Map 2 doesn't exist.");
  const auto& a = mesh.heatAttr<Vector<3, double>>(parm("Attr Map 1"), mesh.labeling());
  if(a.empty())
    return setErrorMessage("Attr Map 1 doesn't exist.");
  const auto& b = mesh.heatAttr<Vector<3, double>>(parm("Attr Map 2"), mesh.labeling());
  if(b.empty())
    return setErrorMessage("Attr Map 2 doesn't exist.");
  heat.clear();
  // Only labels found in both maps get heat. If label 5 has (0, 0, 0) in one and (3, 4, 0) in the
  // other, its heat is 5; a label found in one map alone is passed over.
  for(const auto& entry : a) {
    const auto other = b.find(entry.first);
    if(other != b.end())
      heat[entry.first] = norm(entry.second - other->second);
  }
  return true;
}

namespace {

// The current mesh of a face-signal process; throws without one or without its complex.
Mesh& faceSignalMesh(Process& process, const char* operation)
{
  Mesh* mesh = process.currentMesh();
  if(!mesh)
    throw QString("%1::%2 No current mesh").arg(process.name(), operation);
  if(mesh->ccName().isEmpty())
    throw QString("%1::%2 No cell complex").arg(process.name(), operation);
  return *mesh;
}

bool initializeFaceSignal(Process& process)
{
  // Checks only the mesh, its complex and the output name. The input signal is left to
  // runFaceSignal, which refuses an empty or unknown name.
  faceSignalMesh(process, "initialize");
  if(process.parm("Heat Name").isEmpty())
    throw QString("%1:initialize Heat map output name is empty").arg(process.name());
  return true;
}

// What both face-signal processes do around their typed run: the checks, the input signal and
// the output signal named by "Heat Name" (both made when new), and afterwards the output's bounds,
// shown on the faces as the current signal.
using FaceSignalRun = std::function<bool(Mesh&, CCStructure&, AttrMap<CCIndex, double>& input,
                                         AttrMap<CCIndex, double>& output)>;
bool runFaceSignal(Process& process, const FaceSignalRun& typedRun)
{
  Mesh& mesh = faceSignalMesh(process, "run");
  CCStructure& cs = mesh.ccStructure(mesh.ccName());
  if(cs.maxDimension() < 3)
    throw QString("%1::run This measure is for 3D cell complexes").arg(process.name());
  const QString heatName = process.parm("Heat Name");
  if(heatName.isEmpty())
    throw QString("%1::run Heat map output name is empty").arg(process.name());
  const QString signalName = process.parm("Signal");
  if(signalName.isEmpty())
    throw QString("%1::run No signal name").arg(process.name());
  // The input is only read: one the mesh lacks is refused, not made. An output the run made goes
  // again when the measure fails.
  if(!mesh.signalExists(signalName))
    throw QString("%1::run No signal named: %2").arg(process.name(), signalName);
  // A signal that exists but does not hold doubles is not opened as one; the typed run then gets
  // this empty map. It is declared here so that the reference stays valid until the run is over.
  AttrMap<CCIndex, double> none;
  AttrMap<CCIndex, double>& input = mesh.signalType(signalName) == AttrTypeName<double>::name()
                                      ? mesh.signalAttr<double>(signalName)
                                      : none;
  // Has to be asked before the next line, which makes the signal when it is new. Afterwards there
  // would be no telling a signal that was there before, and must survive a failure, from one made
  // here.
  const bool hadOutput = mesh.signalExists(heatName);
  AttrMap<CCIndex, double>& output = mesh.signalAttr<double>(heatName);
  // The guard acts on a false return as well as on an exception. Only the dismissal after a
  // successful run keeps a newly made output.
  auto madeOutput = qScopeGuard([&] {
    if(!hadOutput)
      mesh.signalErase(heatName);
  });
  mesh.updateProperties();
  if(!typedRun(mesh, cs, input, output))
    return false;
  madeOutput.dismiss();
  // The bounds can be taken only now that the typed run has filled the output.
  mesh.setSignalBounds(calcBounds(output), heatName);
  CCDrawParms& draw = mesh.drawParms(mesh.ccName());
  draw.setGroupVisible("Faces", true);
  draw.setRenderChoice("Faces", heatName);
  draw.setGroupVisible("Volumes", false);
  mesh.setSignal(heatName);
  return true;
}

} // namespace

MeasureCellWallSignal::MeasureCellWallSignal(const Process& parent) : Process(parent)
{
  setName("Mesh/Heat Map/Measures 3D/Test/Heat Sum Cell Walls");
  setDesc("Computes signal average or total of shared walls between 3D cells and sets the signal heat.");
  addParm("Mode", "Mode", "Average", QStringList{"Average", "Total"});
  addParm("Heat Name", "Name of the output heat map", "Cell Wall Heat");
  addParm("Signal", "Name of the input signal map", "");
}

bool MeasureCellWallSignal::initialize(QWidget*) { return initializeFaceSignal(*this); }

bool MeasureCellWallSignal::run()
{
  // A named variable is needed because the typed run takes the mode by non-const reference.
  QString mode = parm("Mode");
  return runFaceSignal(*this, [&](Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, double>& input,
                                  AttrMap<CCIndex, double>& output) {
    return run(mesh, cs, mesh.indexAttr(), mode, input, output);
  });
}

// Gives all faces of one wall the same value, in two passes: the first gathers sums per pair of
// labels, the second looks up each face's pair. Take a wall with faces of area 1 and 3 and signals
// 10 and 2: "Average" gives (1 x 10 + 3 x 2) / 4 = 4. "Total" gives 10 + 2 = 12, without the
// areas, unlike the total in measureSignal3D.
bool MeasureCellWallSignal::run(Mesh&, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, QString& mode,
                                AttrMap<CCIndex, double>& signal, AttrMap<CCIndex, double>& output)
{
  // Read from a copy: the output may be the input itself.
  const AttrMap<CCIndex, double> input = signal;
  // Any mode other than "Total" is treated as the average.
  const bool total = mode == "Total";
  output.clear();
  // The weights are the faces' areas, made from the vertices as for Surface Area.
  updateFaceGeometry(cs, indexAttr);
  std::map<std::pair<int, int>, double> sums, weights;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const double w = total ? 1.0 : indexAttr[f].measure;
    const std::pair<int, int> wall = getVolumeLabelsOfFace(cs, indexAttr, f);
    sums[wall] += w * input[f];
    weights[wall] += w;
  }
  // A second pass is needed because a wall's sum is complete only once all its faces have been
  // seen.
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const std::pair<int, int> wall = getVolumeLabelsOfFace(cs, indexAttr, f);
    output[f] = sums[wall] / (total ? 1.0 : weights[wall]);
  }
  return true;
}

MeasureDistanceToNucleus::MeasureDistanceToNucleus(const Process& parent) : Process(parent)
{
  setName("Mesh/Heat Map/Measures 3D/Test/Heat distance Nucleus");
  setDesc("Computes signal average or total of shared walls between 3D cells and sets the signal heat.");
  addParm("Heat Name", "Name of the output heat map", "Cell Wall Heat");
  addParm("Signal", "Name of the input signal map", "");
  addParm("Ignore Z", "Ignore Z", "No", booleanChoice());
  // A radius around the first estimate of the nucleus; zero or a negative value leaves that
  // estimate as it is.
  addParm("Nucleus size threshold", "Nucleus size threshold", "-1.0");
  // A fraction of the range of voxel values inside the cell, not a voxel value: 0 lets every
  // inside voxel count, 1 only the brightest.
  addParm("Filter", "Filter threshold", "0.1");
}

bool MeasureDistanceToNucleus::initialize(QWidget*) { return initializeFaceSignal(*this); }

bool MeasureDistanceToNucleus::run()
{
  const double filter = parmDouble("Filter");
  const double size = parmDouble("Nucleus size threshold");
  return runFaceSignal(*this, [&](Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, double>& input,
                                  AttrMap<CCIndex, double>& output) {
    return run(mesh, cs, mesh.indexAttr(), input, output, size, filter);
  });
}

// Finds the bright centre of each cell from the voxels inside its surface, then measures how far
// the cell's faces lie from that centre and from the cell's centroid. The results go to signals
// and heat maps with fixed names.
bool MeasureDistanceToNucleus::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                   AttrMap<CCIndex, double>&, AttrMap<CCIndex, double>&, double nucleusSizeThreshold,
                                   double filter)
{
  Stack* stack = currentStack();
  Store* store = stack ? stack->currentStore() : nullptr;
  if(!store)
    throw QString("%1::run No current stack with a store").arg(name());
  const HostVector<ushort> voxels = store->data();
  const Vector<3, unsigned> size = stack->size();
  const Vector<3, double> step = stack->step(), origin = stack->origin();
  // The cast makes the whole product 64 bits wide on 64-bit platforms: a stack of 2048 x 2048 x
  // 2048 has 8589934592 voxels, more than an unsigned can hold. Passing this check is what keeps
  // the voxel indices below within the store.
  if(voxels.size() < std::size_t(size[0]) * size[1] * size[2])
    throw QString("%1::run The store holds fewer voxels than the stack's size").arg(name());

  // What the run measures is made aside and put in place once every label is measured.
  AttrMap<int, double> internalTotal;
  AttrMap<CCIndex, double> distanceNucleus, distanceCentroid;
  AttrMap<int, Vector<3, double>> centroids, nuclei;
  const bool ignoreZ = stringToBool(parm("Ignore Z"));

  // The distances start at the faces' centres, made from the vertices as for Surface Area.
  updateFaceGeometry(cs, indexAttr);
  HostVector<Vector<3, float>> vertices, normals;
  HostVector<Vector<3, unsigned>> triangles;
  std::size_t leftOut = 0;
  for(CCIndex v : cs.cellsOfDimension(3)) {
    const int label = indexAttr[v].label;
    const Vector<3, double> c = cellCentroidData(v, cs, indexAttr).pos;
    centroids[label] = c;
    getTriangleListVolume(cs, indexAttr, label, vertices, triangles, normals);
    // A label without triangles encloses no voxels; it keeps its centroid but gets no total,
    // nucleus or distances.
    if(triangles.empty())
      continue;
    Vector<3, int> lo, hi;
    HostVector<std::uint16_t> mask;
    std::size_t nonFinite = 0;
    // Fills the box from lo up to, but not including, hi, and a mask with one entry per voxel of
    // that box. Returning here leaves the mesh's result maps as they were, even if earlier labels
    // were already measured.
    if(!insideMeshOfStack(*stack, vertices, triangles, normals, lo, hi, mask, nonFinite))
      return setErrorMessage(QString("%1::run The inside of label %2 could not be found").arg(name()).arg(label));
    leftOut += nonFinite;

    // The inside voxels, as (stack index, value).
    std::vector<std::pair<Vector<3, int>, double>> inside;
    double smallest = 1e20, largest = -1e20, total = 0.0;
    // Counts through the mask in step with the three loops, x fastest. It is advanced in the loop
    // header, so it also moves on when a voxel outside the cell is skipped.
    std::size_t m = 0;
    for(int z = lo[2]; z < hi[2]; ++z)
      for(int y = lo[1]; y < hi[1]; ++y)
        for(int x = lo[0]; x < hi[0]; ++x, ++m) {
          if(!mask[m])
            continue;
          // The store is laid out with x fastest, then y, then z. In a stack 10 wide and 20 high,
          // voxel (3, 2, 1) is at (1 x 20 + 2) x 10 + 3 = 223.
          const double value = voxels[(std::size_t(z) * size[1] + std::size_t(y)) * size[0] + std::size_t(x)];
          inside.emplace_back(Vector<3, int>(x, y, z), value);
          total += value;
          smallest = std::min(smallest, value);
          largest = std::max(largest, value);
        }
    internalTotal[label] += total;
    // With values from 100 to 1100 and a filter of 0.1, voxels of 200 and above count. With no
    // voxel inside, the starting extremes give a meaningless number, but then there is no voxel to
    // compare with it.
    const double threshold = smallest + (largest - smallest) * filter;
    // The half added to the index gives the middle of the voxel rather than its corner: with
    // origin 0 and step 0.5, index 3 lies at 1.75.
    auto centre = [&](const Vector<3, int>& i, bool flatZ) {
      return Vector<3, double>(origin[0] + (i[0] + 0.5) * step[0], origin[1] + (i[1] + 0.5) * step[1],
                               origin[2] + ((flatZ ? 0 : i[2]) + 0.5) * step[2]);
    };
    // Bright voxels weighted by their value; the weights are summed in 64 bits.
    auto weightedCentre = [&](auto accept, Vector<3, double>& out) {
      Vector<3, double> sum;
      std::int64_t weight = 0;
      for(const auto& voxel : inside)
        if(voxel.second >= threshold && accept(voxel.first)) {
          sum += voxel.second * centre(voxel.first, ignoreZ);
          weight += std::int64_t(voxel.second);
        }
      // Nothing accepted, or only voxels of value 0, would mean dividing by zero. The output is
      // left untouched in that case, and the second call below relies on this.
      if(weight == 0)
        return false;
      out = sum / double(weight);
      return true;
    };
    Vector<3, double> estimate;
    // The first estimate takes all bright voxels of the cell. Without one the label keeps its
    // centroid and total but gets no nucleus, and its faces get no distances from this volume.
    if(!weightedCentre([](const Vector<3, int>&) { return true; }, estimate))
      continue;
    std::cout << "l " << label << "/" << estimate[0] << " " << estimate[1] << " " << estimate[2] << std::endl;
    Vector<3, double> nucleus = estimate;
    // The second pass keeps only bright voxels near the first estimate, so that distant bright
    // spots no longer pull the centre away. Its result is not checked: if no voxel qualifies, the
    // nucleus stays at the first estimate.
    if(nucleusSizeThreshold > 0)
      weightedCentre(
        [&](const Vector<3, int>& i) { return norm(centre(i, false) - estimate) <= nucleusSizeThreshold; }, nucleus);
    nuclei[label] = nucleus;
    std::cout << "l " << label << "/" << nucleus[0] << " " << nucleus[1] << " " << nucleus[2] << std::endl;
    // Setting z to 0 at both ends of a distance leaves the distance in the xy plane alone.
    auto flat = [ignoreZ](Vector<3, double> p) {
      if(ignoreZ)
        p[2] = 0.0;
      return p;
    };
    // A wall shared by two volumes is visited from both sides, and the volume that comes later
    // overwrites the distances of the earlier one.
    for(CCIndex f : cs.incidentCells(v, 2)) {
      const Vector<3, double> q = flat(indexAttr[f].pos);
      distanceNucleus[f] = norm(q - flat(nucleus));
      distanceCentroid[f] = norm(q - flat(c));
    }
  }
  // Reached only when no label failed, so the five results are replaced together and belong to the
  // same run.
  const QString labeling = mesh.labeling();
  replaceEntries(mesh.heatAttr<double>("Signal Internal Total", labeling), internalTotal);
  replaceEntries(mesh.signalAttr<double>("Distance Nucleus"), distanceNucleus);
  replaceEntries(mesh.signalAttr<double>("Distance Centroid"), distanceCentroid);
  replaceEntries(mesh.heatAttr<Vector<3, double>>("Centroid Position", labeling), centroids);
  replaceEntries(mesh.heatAttr<Vector<3, double>>("Nucleus Position", labeling), nuclei);
  reportNonFiniteFaces(*this, leftOut);
  return true;
}

// ---- Registration, in the order of the process menus -------------------------------------------

VLT_REGISTER_PROCESS(MeasureVolume);
// Measure3D and MeasureSignal3D are not registered: they only hold what the listed measures share.
VLT_REGISTER_PROCESS(MeasureSurfaceArea);
VLT_REGISTER_PROCESS(MeasureSignalAverage3D);
VLT_REGISTER_PROCESS(MeasureSignalTotal3D);
VLT_REGISTER_PROCESS(MeasureSignalPercentile3D);
VLT_REGISTER_PROCESS(MeasureDistanceCentroidBezier);
VLT_REGISTER_PROCESS(MeasureAssociatedBezierLineX);
VLT_REGISTER_PROCESS(MeasureDistanceCentroidMesh);
VLT_REGISTER_PROCESS(MeasureDistanceAttrMaps);
VLT_REGISTER_PROCESS(MeasureCellWallSignal);
VLT_REGISTER_PROCESS(MeasureDistanceToNucleus);

} // namespace vlt

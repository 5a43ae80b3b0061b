/*
 * Turns the faces (for one measure also the volumes) of a cell complex into one number per cell
 * label, the "heat", held in a map from label to value. Most measures derive from a common frame
 * whose parameterless run resolves mesh and complex, lets the measure's own longer run fill an
 * empty map, and only then writes the map to the mesh under "Heat Name" with the measure's unit.
 * The frame reads the unit after the measure has run, so a measure may still set it while
 * computing. Measures that need extra settings read and check them before they hand over to the
 * frame, and the signal measures need initialize to have stored the signal name. The Bezier
 * measure stands outside the frame and fills the mesh's heat map directly.
 */
#include "MeshProcessMeasures2D.hpp"


#include "algo/Axes.h"
#include "algo/Dijkstra.h"
#include "algo/Labels.h"
#include "algo/UpdateGeometry.h"
#include "base/StringParsers.h"
#include "base/Units.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"
#include "geom/SymmetricTensor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <vector>

namespace vlt {

// Groups the faces by the label stored on them, without a lookup through the mesh's labeling;
// faces with a label below 1 take no part. For two faces of one label with areas 1 and 3 and
// signals 4 and 8, "Total" gives 1*4 + 3*8 = 28, "Average" gives 28 / 4 = 7 and "Max" gives 8.
bool measureSignal(Mesh&, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                   const AttrMap<CCIndex, double>& signal, AttrMap<int, double>& heat, const QString& operation)
{
  // Total and Average weight the signal by each face's measure, so the geometry must be up to date
  // before any sum is taken.
  updateFaceGeometry(cs, indexAttr);
  heat.clear();
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  const AttrMap<CCIndex, CCIndexData>& ia = indexAttr;
  if(operation == "Average" || operation == "Total") {
    // The callback hands back label and value through its references; its return value tells
    // whether the face counts, here only for labels of 1 and above.
    const std::map<int, double> sums = sumPerLabel(faces, [&](CCIndex f, int& label, double& value) {
      const CCIndexData& d = ia[f];
      label = d.label;
      value = signal[f] * d.measure;
      return label >= 1;
    });
    if(operation == "Total") {
      for(const auto& entry : sums)
        heat[entry.first] = entry.second;
      return true;
    }
    // A second pass with the same filter sums the bare areas, the divisor of the average.
    const std::map<int, double> areas = sumPerLabel(faces, [&](CCIndex f, int& label, double& value) {
      const CCIndexData& d = ia[f];
      label = d.label;
      value = d.measure;
      return label >= 1;
    });
    for(const auto& entry : areas) {
      const auto sum = sums.find(entry.first);
      heat[entry.first] = (sum == sums.end() ? 0.0 : sum->second) / entry.second;
    }
    return true;
  }
  if(operation == "Max") {
    for(CCIndex f : faces) {
      const int label = ia[f].label;
      if(label < 1)
        continue;
      const double s = signal[f];
      // The first value of a label is stored as it is, not compared with 0, so a label whose
      // signals are all negative keeps its true maximum: -5 and -2 give -2.
      const auto it = heat.find(label);
      if(it == heat.end())
        heat[label] = s;
      else if(s > it->second)
        it->second = s;
    }
    return true;
  }
  // By now the heat has been cleared. The false return makes Measure2D::run stop before it writes
  // a heat map.
  std::cerr << "measureSignal Unknown operation:" << operation.toStdString() << std::endl;
  return false;
}

// ---- The frame of the 2D measures ---------------------------------------------------------------

Measure2D::Measure2D(const Process& parent) : Process(parent)
{
  // Derived constructors run after this one, so the name and description they set replace these
  // general ones.
  setName("Label based 2D Measure");
  setDesc("2D heat map base process");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addMeasureParms(*this);
}

// Stricter than the check in run(), which lets 3D complexes through: a measure that calls this
// accepts dimension 2 and nothing else.
void Measure2D::require2D(const CCStructure& cs) const
{
  if(cs.maxDimension() != 2)
    throw QString("%1::run This measure is for 2D cell complexes").arg(name());
}

// Fails early on an empty output name; MeasureCellAxis2D fills in a missing name before it calls
// this.
bool Measure2D::initialize(QWidget*)
{
  resolve();
  if(parm("Heat Name").isEmpty())
    throw QString("%1:initialize Heat map output name is empty").arg(name());
  return true;
}

bool Measure2D::run()
{
  // Resolution and the name check are repeated here, so that a run works on the present parameters
  // and not on what initialize found.
  resolve();
  const QString heatName = parm("Heat Name");
  if(heatName.isEmpty())
    throw QString("%1:run Heat map output name is empty").arg(name());
  CCStructure& cs = _mesh->ccStructure(_ccName);
  // Volumes are allowed at this point because some measures handle them; those that can't call
  // require2D themselves.
  if(cs.maxDimension() <= 1)
    throw QString("%1::run This measure is for 2D or 3D cell complexes").arg(name());
  // The values go into a local map first. If the measure throws or returns false, nothing has been
  // written over a heat map of that name in the mesh.
  AttrMap<int, double> values;
  if(!run(*_mesh, cs, _mesh->indexAttr(), values))
    return false;
  // _unit must be read after the measure's run, since MeasureSignal2D sets it there from the unit
  // of the signal.
  writeHeatMap(*this, *_mesh, cs, 2, values, heatName, _labeling, _unit);
  _mesh->updateProperties(_ccName);
  return true;
}

bool Measure2D::finalize(QWidget* parent)
{
  const QString heatName = parm("Heat Name");
  // The map is shown only with a parent widget, after a run without error, and while the mesh
  // still uses the labeling that was measured. In the other cases it returns true as well and
  // leaves the display alone.
  if(parent && _mesh && _mesh->labeling() == _labeling && !heatName.isEmpty() && errorMessage().isEmpty())
    showHeatMap(*_mesh, _ccName, "Faces", heatName);
  return true;
}

// ---- Geometry -------------------------------------------------------------------------------------

MeasureArea::MeasureArea(const Process& parent) : Measure2D(parent)
{
  setName("Mesh/Heat Map/Measures 2D/Geometry/Area");
  setDesc("Generate heat map based on area by label");
  setHeatNameDefault(*this, "Area");
  _unit = UM2;
}

// Adds up the stored measure of the faces. The label goes through mesh.getLabel first, so faces
// whose labels map to the same value share one sum; results below 1 are left out.
bool MeasureArea::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat)
{
  heat.clear();
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const CCIndexData& d = indexAttr[f];
    const int label = mesh.getLabel(d.label);
    if(label >= 1)
      heat[label] += d.measure;
  }
  return true;
}

MeasurePerimeter::MeasurePerimeter(const Process& parent) : Measure2D(parent)
{
  setName("Mesh/Heat Map/Measures 2D/Geometry/Perimeter");
  setDesc("Generate heat map based on perimeter by label");
  setHeatNameDefault(*this, "Perimeter");
  _unit = UM;
}

bool MeasurePerimeter::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                           AttrMap<int, double>& heat)
{
  // The wall test below relies on an edge with a single face lying on the border, so the complex
  // has to be 2D.
  require2D(cs);
  heat.clear();
  // Each side of a labelled face that is a wall: towards a face of another label (below 1
  // included) or on the border of the complex.
  for(CCIndex e : cs.cellsOfDimension(1)) {
    const auto faces = cs.cobounds(e);
    // The keys are the distinct labels at this edge. Faces labelled 3 and 5 give two keys, so the
    // length goes to both; 3 and 3 give one key and the edge is passed over as interior; 3 and 0
    // credit label 3 alone.
    std::map<int, int> labels;
    for(CCIndex f : faces)
      ++labels[mesh.getLabel(indexAttr[f].label)];
    const bool border = faces.size() == 1;
    // An edge without any face also ends here: it is no border, and its set of labels is empty.
    if(!border && labels.size() < 2)
      continue;
    const auto ends = cs.edgeBounds(e);
    // The wall length is the straight distance between the edge's two end vertices.
    const double length = norm(indexAttr[ends.first].pos - indexAttr[ends.second].pos);
    for(const auto& entry : labels)
      if(entry.first >= 1)
        heat[entry.first] += length;
  }
  return true;
}

MeasureNeighbors::MeasureNeighbors(const Process& parent) : Measure2D(parent)
{
  setName("Mesh/Heat Map/Measures 2D/Geometry/Neighbors");
  setDesc("Generate heat map based on the number of neighbors by label");
  setHeatNameDefault(*this, "Neighbors");
}

bool MeasureNeighbors::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                           AttrMap<int, double>& heat)
{
  heat.clear();
  // Sets, because two cells usually share several edges and each neighbour must count once. A
  // label that meets no other label never enters the map and so gets no heat value, not a 0.
  std::map<int, std::set<int>> sets;
  for(CCIndex e : cs.cellsOfDimension(1)) {
    const auto faces = cs.incidentCells(e, 2);
    // Edges on the border have no face on the far side and add no neighbour.
    if(faces.size() < 2)
      continue;
    auto it = faces.begin();
    const int la = mesh.getLabel(indexAttr[*it].label);
    const int lb = mesh.getLabel(indexAttr[*++it].label);
    // Equal labels mean an edge inside one cell. Otherwise the relation is entered both ways, so
    // one visit to the edge serves both cells.
    if(la != lb) {
      sets[la].insert(lb);
      sets[lb].insert(la);
    }
  }
  for(const auto& entry : sets)
    heat[entry.first] = double(entry.second.size());
  return true;
}

MeasureJunctionDistance::MeasureJunctionDistance(const Process& parent) : Measure2D(parent)
{
  setName("Mesh/Heat Map/Measures 2D/Geometry/Junction Distance");
  setDesc("Calculates the distance between junctions of a cell.");
  setHeatNameDefault(*this, "Junction Distance");
  addParm("Mode", "Mode", "Min", QStringList{"Min", "Max"});
  addParm("Only Direct Junctions",
          "Consider Only Direct Cell Junctions. If No then also neighboring cell junctions will be considered.", "No",
          booleanChoice());
  addParm("Ignore Border Cells", "Heat values for border cells will not be accurate for this measure", "Yes",
          booleanChoice());
  _unit = UM;
}

// Takes the shortest or longest wall of each label from the wall lengths that neighborhood2D
// collects per pair of labels. Without "Only Direct Junctions" it also considers the walls between
// two neighbours of the cell.
bool MeasureJunctionDistance::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                  AttrMap<int, double>& heat)
{
  const QString mode = parm("Mode");
  if(mode != "Min" && mode != "Max")
    throw QString("%1::run Unknown mode: %2").arg(name(), mode);
  require2D(cs);
  heat.clear();
  const bool min = mode == "Min";
  const bool direct = stringToBool(parm("Only Direct Junctions"));
  std::map<std::pair<int, int>, double> neighbours;
  neighborhood2D(mesh, cs, indexAttr, neighbours);
  // Only labels with walls get a value.
  std::map<int, double> best;
  // Stores the first length unconditionally and compares from the second on, so no artificial
  // start value can win in either mode.
  auto offer = [&](int label, double length) {
    const auto it = best.find(label);
    if(it == best.end())
      best[label] = length;
    else
      it->second = min ? std::min(it->second, length) : std::max(it->second, length);
  };
  // A wall belongs to the cells on both sides, so its length is offered to both labels.
  for(const auto& wall : neighbours) {
    offer(wall.first.first, wall.second);
    offer(wall.first.second, wall.second);
  }
  // Example: walls 1-2 of length 4, 1-3 of length 6 and 2-3 of length 1. With direct junctions
  // only, "Min" gives cell 1 the value 4; otherwise its neighbours 2 and 3 are paired, their wall
  // is found and the value drops to 1.
  if(!direct) {
    // The walls between two neighbours of a cell start at the cell's junctions too.
    std::map<int, std::set<int>> around;
    for(const auto& wall : neighbours) {
      around[wall.first.first].insert(wall.first.second);
      around[wall.first.second].insert(wall.first.first);
    }
    for(const auto& cell : around)
      for(auto x = cell.second.begin(); x != cell.second.end(); ++x)
        for(auto y = std::next(x); y != cell.second.end(); ++y) {
          // The set runs in ascending order and y starts after x, so each pair is looked up once,
          // with the smaller label first. Neighbours that don't touch each other have no entry and
          // are skipped.
          const auto wall = neighbours.find({*x, *y});
          if(wall != neighbours.end())
            offer(cell.first, wall->second);
        }
  }
  for(const auto& entry : best)
    heat[entry.first] = entry.second;
  return true;
}

// ---- Shape ----------------------------------------------------------------------------------------

MeasureBending::MeasureBending(const Process& parent) : Measure2D(parent)
{
  setName("Mesh/Heat Map/Measures 2D/Shape/Bending");
  setDesc("Generate heat map based on the bending by label (consecutive border segments nm, ml; add up norm(nm ^ ml))");
  setHeatNameDefault(*this, "Bending");
}

// Walks the border of each label as a closed ring and sums a turning value at each corner,
// computed from the directions of the segments before and after it.
bool MeasureBending::run(Mesh&, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat)
{
  heat.clear();
  for(int label : faceLabels(cs, indexAttr, false, false)) {
    const std::vector<CCIndex> border = cellBoundary(cs, indexAttr, label);
    const std::size_t n = border.size();
    // Two points or fewer enclose nothing and have no corners to measure; such a label gets no
    // entry.
    if(n <= 2)
      continue;
    // Every corner of the closed border, the first and the last included.
    double sum = 0.0;
    for(std::size_t i = 0; i < n; ++i) {
      // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i = 0,
      // where the predecessor is the last point.
      const auto& p = indexAttr[border[(i + n - 1) % n]].pos;
      const auto& q = indexAttr[border[i]].pos;
      const auto& r = indexAttr[border[(i + 1) % n]].pos;
      const Vector<3, double> u = (q - p) / norm(q - p), v = (r - q) / norm(r - q);
      // For unit vectors this is the sine of the turning angle, which alone can't tell 30 degrees
      // from 150.
      double s = norm(u ^ v);
      // A negative dot product means a turn of more than 90 degrees. Mirroring the sine keeps the
      // value growing with the angle, from 0 for straight on to 2 for a full reversal: 30 degrees
      // gives 0.5, 90 gives 1, 150 gives 2 - 0.5 = 1.5. A square therefore sums to 4.
      if(u * v < 0)
        s = 2.0 - s;
      sum += s;
    }
    heat[label] = sum;
  }
  return true;
}

MeasureCellAxis2D::MeasureCellAxis2D(const Process& parent) : Measure2D(parent)
{
  setName("Mesh/Heat Map/Measures 2D/Shape/Cell Axis");
  setDesc("Generate heat map based on magnitude of the principal direction of a cell axis");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Labeling", "Labeling to use for cell axis and heatmap, empty for current", "");
  addParm("Cell Axis", "Axis to use for heatmap, empty for none", "");
  addParm("Heat Type", "Type of heat, 1st or 2nd principal direction, or anisotropy", "First",
          QStringList{"First", "Second", "Aniso"});
  addParm("Add One", "Add one to values, useful to convert strain to stretch", "No", booleanChoice());
  addParm("Heat Unit", "The units for the heat", "");
  _unit = UM2;
}

// Loads the parameters into the members that the later steps use, and throws on the first that is
// missing or invalid. It has to run before the frame's initialize and run, which refuse an empty
// "Heat Name".
void MeasureCellAxis2D::readParms()
{
  _mesh = &parmMesh();
  const QString labeling = _mesh->getLabeling(parm("Labeling"), false);
  if(labeling.isEmpty())
    throw QString("%1::run Invalid labeling").arg(name());
  const QString cc = _mesh->getCCName(parm("CC Name"), false);
  if(cc.isEmpty())
    throw QString("%1::run Invalid cell complex").arg(name());
  const QString axis = getCellAxis(*_mesh, cc, parm("Cell Axis"));
  if(axis.isEmpty())
    throw QString("%1::run No cell axis specified").arg(name());
  _heatType = parm("Heat Type");
  if(_heatType.isEmpty())
    throw QString("%1::run No heat type specified").arg(name());
  // Replaces the unit set in the constructor, even when the parameter is empty.
  _unit = parm("Heat Unit");
  _addOne = stringToBool(parm("Add One"));
  // Checked before the attribute is fetched, so that a wrong combination of complex, axis and
  // labeling is reported by name.
  if(!_mesh->cellAxisExists(cc, axis, labeling))
    throw QString("%1::run Cell axis %2 for %3, labeling %4 does not exist").arg(name(), axis, cc, labeling);
  _cellAxis = &_mesh->cellAxisAttr(cc, axis, labeling);
  // An empty name is built from axis and heat type, as "<axis> First"; a name already given is
  // kept.
  if(parm("Heat Name").isEmpty())
    setParm("Heat Name", axis + " " + _heatType);
}

bool MeasureCellAxis2D::initialize(QWidget* parent)
{
  readParms();
  return Measure2D::initialize(parent);
}

bool MeasureCellAxis2D::run()
{
  // Reads the parameters again, which also renews the pointer to the axis map before the frame's
  // run leads to its use.
  readParms();
  return Measure2D::run();
}

bool MeasureCellAxis2D::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                            AttrMap<int, double>& heat)
{
  return run(mesh, cs, indexAttr, *_cellAxis, heat, _heatType, _addOne);
}

// Works from the entries of the axis map alone, so a label without an axis gets no heat. The type
// is compared without regard to case, and both checks come before the heat is cleared.
bool MeasureCellAxis2D::run(Mesh&, CCStructure&, AttrMap<CCIndex, CCIndexData>&, AttrMap<int, SymmetricTensor>& cellAxis,
                            AttrMap<int, double>& heat, const QString& heatType, bool addOne)
{
  const QString type = heatType.toLower();
  if(type == "aniso")
    throw QString("%1::run Anisotropy not implemented").arg(name());
  if(type != "first" && type != "second")
    throw QString("%1::run Unknown heat type: %2").arg(name(), heatType);
  // An eigenvalue of 0.2, read as strain, becomes a stretch of 1.2 with the offset.
  const double offset = addOne ? 1.0 : 0.0;
  const std::size_t which = type == "first" ? 0 : 1;
  heat.clear();
  for(const auto& entry : cellAxis)
    heat[entry.first] = offset + entry.second.evals()[which];
  return true;
}

// ---- Signal ---------------------------------------------------------------------------------------

MeasureSignal2D::MeasureSignal2D(const Process& parent, const char* operation)
  : Measure2D(parent), _operation(operation)
{
  addParm("Signal", "Name of the signal to quantify, empty for current", "");
}

// The base call comes first because the signal is looked up in the mesh that it resolves. run()
// uses the name stored here and throws if it is empty.
bool MeasureSignal2D::initialize(QWidget* parent)
{
  Measure2D::initialize(parent);
  _signalName = resolveMeasureSignal(*this, *_mesh);
  return true;
}

bool MeasureSignal2D::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                          AttrMap<int, double>& heat)
{
  if(_signalName.isEmpty())
    throw QString("%1:run No signal name").arg(name());
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(_signalName);
  const QString unit = mesh.signalUnit(_signalName);
  // Total sums signal times area and keeps the signal's own unit; the other operations are given
  // per square unit. The frame reads _unit once this run has returned.
  _unit = QString(_operation) == "Total" ? unit : QString("%1/%2").arg(unit, UM2);
  return run(mesh, cs, indexAttr, signal, heat);
}

bool MeasureSignal2D::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                          AttrMap<CCIndex, double>& signal, AttrMap<int, double>& heat)
{
  return measureSignal(mesh, cs, indexAttr, signal, heat, _operation);
}

// The three signal measures differ only in the operation they pass to the base; the text must be
// one that measureSignal knows, since it selects the branch there.
MeasureSignalAverage::MeasureSignalAverage(const Process& parent) : MeasureSignal2D(parent, "Average")
{
  setName("Mesh/Heat Map/Measures 2D/Signal/Average");
  setDesc("Average signal per label");
  setHeatNameDefault(*this, "Average");
}

MeasureSignalMax::MeasureSignalMax(const Process& parent) : MeasureSignal2D(parent, "Max")
{
  setName("Mesh/Heat Map/Measures 2D/Signal/Max");
  setDesc("Max signal per label");
  setHeatNameDefault(*this, "Max");
}

MeasureSignalTotal::MeasureSignalTotal(const Process& parent) : MeasureSignal2D(parent, "Total")
{
  setName("Mesh/Heat Map/Measures 2D/Signal/Total");
  setDesc("Total signal per label");
  setHeatNameDefault(*this, "Total");
}

// ---- Location -------------------------------------------------------------------------------------

MeasureCellDistance::MeasureCellDistance(const Process& parent) : Measure2D(parent)
{
  setName("Mesh/Heat Map/Measures 2D/Location/Cell Distance");
  setDesc("Generate heat map based on the distace to selected cells");
  setHeatNameDefault(*this, "Cell Distance");
  addParm("Wall Weights", "Wall Weights", "1", QStringList{"1 / Wall Length", "1", "Euclidean"});
  _unit = UM;
}

// Returns the parameter only if it is a weighting that the run can carry out, and throws
// otherwise.
QString MeasureCellDistance::wallWeights() const
{
  const QString weights = parm("Wall Weights");
  if(weights != "1" && weights != "1 / Wall Length")
    throw QString("%1::run Unknown wall weights: %2").arg(name(), weights);
  return weights;
}

bool MeasureCellDistance::run()
{
  // Called for its check alone, so that an unusable weighting is refused before the frame resolves
  // or computes anything.
  wallWeights();
  return Measure2D::run();
}

// Treats the labels as nodes of a graph whose links are the shared walls, and takes the distance
// from the selected cells as the heat.
bool MeasureCellDistance::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                              AttrMap<int, double>& heat)
{
  const QString weights = wallWeights();
  heat.clear();
  std::map<std::pair<int, int>, double> neighbours;
  // The labels are all nodes of the graph; the sources are those of the selected cells, where the
  // distances start.
  std::set<int> labels, sources;
  if(cs.maxDimension() == 2) {
    neighborhood2D(mesh, cs, indexAttr, neighbours);
    labels = faceLabels(cs, indexAttr, false, false);
    sources = faceLabels(cs, indexAttr, true, false);
  } else if(cs.maxDimension() == 3) {
    // In a 3D complex the cells are volumes, so neighbours, labels and sources must all come from
    // the volume functions; mixing them with face labels would join unrelated numbers.
    neighborhood3D(mesh, cs, indexAttr, neighbours);
    labels = volumeLabels(cs, indexAttr, false, false);
    sources = volumeLabels(cs, indexAttr, true, false);
  }
  // The flag tells the search which of the two accepted weightings applies: true for "1", false
  // for "1 / Wall Length".
  for(const auto& entry : dijkstra(labels, neighbours, sources, weights == "1", 1000.0, 0.01))
    heat[entry.first] = entry.second;
  return true;
}

// Derives from Process directly, so it has only the parameter added here and must repeat the
// checks for mesh, complex and heat name that the frame does for the other measures.
MeasureFaceAssociatedBezierLineX::MeasureFaceAssociatedBezierLineX(const Process& parent) : Process(parent)
{
  setName("Mesh/Heat Map/Measures 2D/Location/Associated Bezier X");
  setDesc("Generate heat map based distance cell centroids to bezier");
  addParm("Heat Name", "Name of the output heat map", "Cell Wall Heat");
}

bool MeasureFaceAssociatedBezierLineX::initialize(QWidget*)
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("%1::initialize No current mesh").arg(name());
  if(mesh->ccName().isEmpty())
    throw QString("%1::initialize No cell complex").arg(name());
  if(parm("Heat Name").isEmpty())
    throw QString("%1:initialize Heat map output name is empty").arg(name());
  return true;
}

bool MeasureFaceAssociatedBezierLineX::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("%1::run No current mesh").arg(name());
  if(mesh->ccName().isEmpty())
    throw QString("%1::run No cell complex").arg(name());
  CCStructure& cs = mesh->ccStructure(mesh->ccName());
  // Only complexes of dimension 1 or lower are refused; a 3D complex passes and its faces are
  // measured.
  if(cs.maxDimension() <= 1)
    throw QString("%1::run This measure is for 2D cell complexes").arg(name());
  const QString heatName = parm("Heat Name");
  if(heatName.isEmpty())
    throw QString("%1::run Heat map output name is empty").arg(name());
  mesh->updateProperties();
  // The heat attribute of the mesh's current labeling is passed by reference, so the values land
  // in the mesh as they are computed, with no separate writing step.
  return run(*mesh, cs, mesh->indexAttr(), mesh->heatAttr<double>(heatName, mesh->labeling()));
}

bool MeasureFaceAssociatedBezierLineX::run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                           AttrMap<int, double>& heat)
{
  // The face positions read through the callback below must be current, so the geometry is updated
  // first.
  updateVolumeGeometry(cs, indexAttr);
  // The callback supplies the point that stands for each face, here its stored position.
  associatedBezierX(*this, mesh, cs.cellsOfDimension(2), indexAttr, [&](CCIndex f) { return indexAttr[f].pos; }, heat);
  return true;
}

// ---- Registration, in the order of the process menus -------------------------------------------

VLT_REGISTER_PROCESS(MeasureSignalAverage);
VLT_REGISTER_PROCESS(MeasureSignalTotal);
VLT_REGISTER_PROCESS(MeasureSignalMax);
VLT_REGISTER_PROCESS(MeasureArea);
VLT_REGISTER_PROCESS(MeasurePerimeter);
VLT_REGISTER_PROCESS(MeasureNeighbors);
VLT_REGISTER_PROCESS(MeasureBending);
VLT_REGISTER_PROCESS(MeasureCellDistance);
VLT_REGISTER_PROCESS(MeasureJunctionDistance);
VLT_REGISTER_PROCESS(MeasureFaceAssociatedBezierLineX);
// Measure2D and MeasureSignal2D have no entry in this list: they only carry the shared steps of
// the measures derived from them.
VLT_REGISTER_PROCESS(MeasureCellAxis2D);

} // namespace vlt

/*
 * Reads and rewrites the labels in the index records of a complex's cells, or the entries of a
 * labeling keyed by those labels. In the set, clear and relabel processes, run() without arguments
 * finds the mesh and reads the parameters, then calls an overload that does the work. Except in
 * MeshRelabelConnected, that overload does not mark the complex changed, so a direct caller has to
 * do it. Numbers chosen without the label counter need it raised afterwards, which raiseCounter
 * does; MeshRelabelConnected draws its numbers from the counter instead. The propagation processes
 * share propagateToActive and pass it their rule and dimension.
 */
#include "MeshProcessSegmentationLabels.hpp"

#include "algo/CellSets.h"
#include "algo/Labels.h"
#include "algo/LabelPropagation.h"
#include "algo/Neighbors.h"
#include "base/StringParsers.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace vlt {

namespace {

// Every cell of dimension dim its own number, in the complex's order.
void numberCells(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, unsigned short dim, int start,
                 int step)
{
  // Counted in 64 bits because the addition after the last cell may pass the largest int although
  // every stored number fits: with start 1 and step 2147483647 a single cell gets 1 and the count
  // then stands at 2147483648. The cast below is unchecked, so callers run requireLabelsFit first.
  std::int64_t label = start;
  for(CCIndex c : cs.cellsOfDimension(dim)) {
    indexAttr[c].label = int(label);
    label += step;
  }
}

// The active cells of dimension dim of the target's complex take labels through propagate; the
// complex is marked changed first.
using Propagation = bool (*)(const CCStructure&, AttrMap<CCIndex, CCIndexData>&, const std::vector<CCIndex>&);
bool propagateToActive(const SignalTarget& target, Propagation propagate, int dim)
{
  const CCStructure& cs = target.cs();
  AttrMap<CCIndex, CCIndexData>& indexAttr = target.indexAttr();
  target.mesh->updateProperties(target.cc);
  // The active cells are gathered here, so propagate gets a fixed list, and its result becomes the
  // result of the process.
  return propagate(cs, indexAttr, activeCells(cs, indexAttr, dim));
}

// After a renumbering that succeeded, the counter above the labels it set, so that new labels
// never take one of them.
bool raiseCounter(const SignalTarget& target, bool ok)
{
  // A failed renumbering leaves the counter alone. The result passes through unchanged, so a
  // caller can wrap its run() call in this one.
  if(ok)
    raiseLabelCounterPast(*target.mesh, target.cs());
  return ok;
}

} // namespace

// ---- MeshSetLabel ---------------------------------------------------------------------------

MeshSetLabel::MeshSetLabel(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Set Label");
  setDesc("Set (or clear = 0) the labeling on the selected cells.");
  setIcon(QIcon(":/images/SetLabel.png"));
  addParm("Label", "Label to set", "0");
  addParm("Labeling", "Labeling to use, empty for current", "");
  addParm("Label Name", "Name for this label, empty to keep existing", "");
  addParm("Dimension", "Dimension to set", "All", dimChoice());
}

MeshSetLabel::~MeshSetLabel() = default;

bool MeshSetLabel::run()
{
  const QString noMesh = errorText("No mesh selected", "::");
  const SignalTarget target = requireCurrentComplex(noMesh, noMesh);
  Mesh& mesh = *target.mesh;
  // An empty parameter means the labeling the mesh currently uses, which may itself be "Labels";
  // the null map below then selects the cells' own labels.
  const QString labeling = parm("Labeling").isEmpty() ? mesh.labeling() : parm("Labeling");
  const int label = parmInt("Label");
  // The dimension text becomes a list, since "All" stands for several dimensions at once.
  const std::vector<int> dims = stringToDimVec(parm("Dimension"), true);
  // Null for "Labels": the cells' own labels.
  AttrMap<int, int>* labelMap = mesh.labelMap(labeling);
  // Tracks whether this run will alter anything: a name written just below, or at least one
  // selected cell that can take the label. It has to be settled before the overload runs, because
  // the complex is marked changed ahead of the write.
  bool changed = false;
  // A name belongs to a labeling, so it is stored only when there is a map. It is keyed by the
  // label being set and is written even when no cell is selected.
  if(labelMap && !parm("Label Name").isEmpty()) {
    (*mesh.labelName(labeling))[label] = parm("Label Name");
    changed = true;
  }
  // Edges are skipped just as the overload skips them, so a selection of edges alone does not
  // count as a change. Once changed is true the remaining dimensions are not searched.
  for(int dim : dims)
    changed = changed || (dim != 1 && !selectedCells(target.cs(), target.indexAttr(), dim).empty());
  // With nothing selected and no name given the mesh is left as it was, not marked changed.
  if(changed)
    mesh.updateProperties(target.cc);
  const bool ok = run(target.cs(), target.indexAttr(), labelMap, label, dims);
  // A labeling's entries are no cell's own label; the cells' own labels stay below the counter.
  return labelMap ? ok : raiseCounter(target, ok);
}

bool MeshSetLabel::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, int>* labelMap,
                       int label, const std::vector<int>& dims)
{
  // One list across all dimensions, so that both ways of writing below work from the same cells.
  std::vector<CCIndex> cells;
  for(int dim : dims)
    if(dim != 1) {
      const std::vector<CCIndex> selected = selectedCells(cs, indexAttr, dim);
      cells.insert(cells.end(), selected.begin(), selected.end());
    }
  if(!labelMap) {
    // Each index writes the record of its own cell, so the loop can run in parallel. Label 0
    // clears the cells.
    parallelCells(cells.size(), [&](std::size_t i) { indexAttr[cells[i]].label = label; });
    return true;
  }
  // Cells that share a base label share the labeling's entry: write each entry once.
  const AttrMap<CCIndex, CCIndexData>& records = indexAttr;
  // Three selected cells with base labels 5, 5 and 8 and a label of 2 give two entries, 5 to 2 and
  // 8 to 2, while the cells' own labels stay 5, 5 and 8. An unlabelled cell contributes base 0
  // like any other.
  std::set<int> bases;
  for(CCIndex c : cells)
    bases.insert(records[c].label);
  // Written one after another on the calling thread, because the entries belong to one shared map
  // rather than to separate cells.
  for(int base : bases)
    (*labelMap)[base] = label;
  return true;
}

// ---- MeshSegmentClear -----------------------------------------------------------------------

MeshSegmentClear::MeshSegmentClear(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Clear Segmentation");
  setDesc("Clear labels from segmented cells.");
  setIcon(QIcon(":/images/SegmentClear.png"));
}

MeshSegmentClear::~MeshSegmentClear() = default;

bool MeshSegmentClear::run()
{
  const QString noMesh = errorText("No mesh selected");
  const SignalTarget target = requireCurrentComplex(noMesh, noMesh);
  progressStart("Clearing the segmentation", 0, true);
  // Marked here because the overload only writes labels; it knows neither the mesh nor the name of
  // the complex.
  target.mesh->updateProperties(target.cc);
  return run(target.cs(), target.indexAttr());
}

bool MeshSegmentClear::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  // Faces and vertices are cleared in separate passes, each over its own list of active cells. The
  // order does not matter, since neither pass reads a label the other writes.
  for(int dim : {2, 0}) {
    const std::vector<CCIndex> cells = activeCells(cs, indexAttr, dim);
    parallelCells(cells.size(), [&](std::size_t i) { indexAttr[cells[i]].label = 0; });
  }
  return true;
}

// ---- MeshRelabelFaces -----------------------------------------------------------------------

MeshRelabelFaces::MeshRelabelFaces(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Relabel Faces");
  setDesc("Relabel mesh faces");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Label Start", "Starting label", "1");
  addParm("Label Step", "Step between labels", "1");
}

MeshRelabelFaces::~MeshRelabelFaces() = default;

bool MeshRelabelFaces::run()
{
  const SignalTarget target = requireCurrentComplex(QStringLiteral("MeshRelabelFaces No current mesh"),
                                                    QStringLiteral("MeshRelabelFaces No current cell complex"));
  target.mesh->updateProperties(target.cc);
  const int step = parmInt("Label Step"), start = parmInt("Label Start");
  // The overload runs first, as an argument, so the counter is raised from the new face labels and
  // not the old ones. If it throws, the counter is not touched.
  return raiseCounter(target, run(target.cs(), target.indexAttr(), start, step));
}

bool MeshRelabelFaces::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int labelStart,
                           int labelStep)
{
  // Values below 1 are lifted instead of refused: start 0 and step 0 number three faces 1, 2, 3. A
  // step of 0 would otherwise give every face the same number, and a start of 0 would leave the
  // first one unlabelled.
  const int start = std::max(labelStart, 1), step = std::max(labelStep, 1);
  // Must come before numberCells, which writes as it counts and could not take back the numbers
  // already stored.
  requireLabelsFit(start, step, cs.cellsOfDimension(2).size());
  numberCells(cs, indexAttr, 2, start, step);
  return true;
}

// ---- MeshRelabelCells -----------------------------------------------------------------------

MeshRelabelCells::MeshRelabelCells(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Relabel Cells");
  setDesc("Relabel cells on a segmented surface mesh");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Label Start", "Starting label", "1");
  addParm("Label Step", "Step between labels", "1");
}

MeshRelabelCells::~MeshRelabelCells() = default;

bool MeshRelabelCells::run()
{
  const SignalTarget target =
    requireCurrentComplex(errorText("No current mesh"), errorText("No current cell complex"));
  target.mesh->updateProperties(target.cc);
  const int step = parmInt("Label Step"), start = parmInt("Label Start");
  return raiseCounter(target, run(target.cs(), target.indexAttr(), start, step));
}

// Works in two passes over the same face list: the first only builds the table from old to new
// labels, the second writes. The range check sits between them, when the number of distinct labels
// is known but no face has changed yet.
bool MeshRelabelCells::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int labelStart,
                           int labelStep)
{
  // 0 marks an unlabelled face and -1 a border one: new cell numbers start above.
  if(labelStart < 1)
    throw errorText(QString("Label Start %1 is below 1: labels up to 0 mark unlabelled and border faces").arg(labelStart));
  // Only the step is lifted to 1; a start that is too low has already been refused above.
  const int step = std::max(labelStep, 1);
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  const AttrMap<CCIndex, CCIndexData>& records = indexAttr;
  // New numbers in the order the old labels are first met.
  std::unordered_map<int, std::int64_t> renumber;
  // Held in 64 bits, since it is advanced before the range check and can run past the largest int.
  std::int64_t next = labelStart;
  for(CCIndex f : faces) {
    const int label = records[f].label;
    // emplace inserts only a label not met before, so next moves on once per distinct label and
    // not once per face. With start 10 and step 5, faces labelled 7, 0, 3, 7 give 7 to 10 and 3 to
    // 15, and end as 10, 0, 15, 10.
    if(label >= 1 && renumber.emplace(label, next).second)
      next += step;
  }
  // The count is that of distinct positive labels, not of faces, so a large mesh with few cells
  // needs only a short range.
  requireLabelsFit(labelStart, step, renumber.size());
  for(CCIndex f : faces) {
    const int label = records[f].label;
    // The same test as in the first pass, so every label looked up here is in the table and the
    // lookup adds no entry of 0.
    if(label >= 1)
      indexAttr[f].label = int(renumber[label]);
  }
  return true;
}

// ---- MeshRelabelVolumes ---------------------------------------------------------------------

MeshRelabelVolumes::MeshRelabelVolumes(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Relabel Volumes");
  setDesc("Relabel volumes in a 3D mesh");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Label Start", "Starting label", "1");
  addParm("Label Step", "Step between labels", "1");
}

MeshRelabelVolumes::~MeshRelabelVolumes() = default;

bool MeshRelabelVolumes::run()
{
  const SignalTarget target =
    requireCurrentComplex(errorText("No current mesh"), errorText("No current cell complex"));
  // Checked before the complex is marked changed, so a surface mesh is refused without being
  // touched.
  if(target.cs().maxDimension() < 3)
    throw errorText("This process required a 3D mesh");
  target.mesh->updateProperties(target.cc);
  const int step = parmInt("Label Step"), start = parmInt("Label Start");
  return raiseCounter(target, run(target.cs(), target.indexAttr(), start, step));
}

bool MeshRelabelVolumes::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int labelStart,
                             int labelStep)
{
  // The same lifting to 1 and the same check before writing as for faces, but over the cells of
  // dimension 3.
  const int start = std::max(labelStart, 1), step = std::max(labelStep, 1);
  requireLabelsFit(start, step, cs.cellsOfDimension(3).size());
  numberCells(cs, indexAttr, 3, start, step);
  return true;
}

// ---- MeshRelabelConnected -------------------------------------------------------------------

MeshRelabelConnected::MeshRelabelConnected(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Label Connected Cells");
  setDesc("Label cells with a single label for each connected region");
  setIcon(QIcon(":/images/Volume.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Dimension", "Dimension to label", "Faces");
}

MeshRelabelConnected::~MeshRelabelConnected() = default;

bool MeshRelabelConnected::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString dimension = parm("Dimension");
  if(dimension != QLatin1String("Faces"))
    throw errorText("Currently only faces supported");
  // The text was checked just above, so the list holds the face dimension and its first entry is
  // the one to pass on.
  return run(mesh, cc, stringToDimVec(dimension, true).front());
}

bool MeshRelabelConnected::run(Mesh& mesh, const QString& ccName, int dim)
{
  if(ccName.isEmpty())
    throw errorText("No cell complex");
  // Resolved and checked again, together with the dimension, because this overload can be called
  // directly with a name and dimension that did not pass through run().
  const QString cc = requireCC(mesh, ccName);
  if(dim != 2)
    throw errorText("Currently only faces supported");
  const CCStructure& cs = mesh.ccStructure(cc);
  AttrMap<CCIndex, CCIndexData>& indexAttr = mesh.indexAttr();
  // The regions first: the labels they take must all fit before the first is written.
  std::vector<std::set<CCIndex>> regions;
  // Faces already placed in a region. Without it every face would start its region afresh, and a
  // region of 100 faces would be found, and numbered, 100 times.
  std::set<CCIndex> done;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    if(done.count(f))
      continue;
    std::set<CCIndex> region{f};
    // Grows the set in place from the single face f to everything connected with it.
    getConnectedFaces(cs, region);
    done.insert(region.begin(), region.end());
    regions.push_back(std::move(region));
  }
  // Counted wide: the last region may take the largest label, and nothing is counted past it.
  std::int64_t label = regions.empty() ? 0 : mesh.newLabels(regions.size());
  // The block of labels was reserved in one call, so counting up from its first label is enough.
  // With the counter at 12, three regions take 13, 14 and 15. A complex without faces reserves
  // nothing, and this loop does not run.
  for(const std::set<CCIndex>& region : regions) {
    for(CCIndex g : region)
      indexAttr[g].label = int(label);
    ++label;
  }
  // Marked only once the labels are written, so a refusal above leaves the complex unmarked.
  mesh.updateProperties(cc);
  return true;
}

// ---- MeshCopyLabeling -----------------------------------------------------------------------

MeshCopyLabeling::MeshCopyLabeling(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Copy Labeling");
  setDesc("Copy selected labels to another labeling.");
  setIcon(QIcon(":/images/SetLabel.png"));
  addParm("Src Labeling", "Source labeling to use, empty for current", "Labels");
  addParm("Dst Labeling", "Destination to use, empty for current", "Other Labels");
  // Declared for the parameter lists; the labels always come from the active faces.
  addParm("Dimension", "Dimension to set", "All", dimChoice());
}

MeshCopyLabeling::~MeshCopyLabeling() = default;

bool MeshCopyLabeling::run()
{
  const QString noMesh = errorText("No mesh selected", "::");
  const SignalTarget target = requireCurrentComplex(noMesh, noMesh);
  Mesh& mesh = *target.mesh;
  // Both names fall back to the current labeling, so leaving both empty makes them equal, which is
  // refused below.
  const QString source = parm("Src Labeling").isEmpty() ? mesh.labeling() : parm("Src Labeling");
  const QString destination = parm("Dst Labeling").isEmpty() ? mesh.labeling() : parm("Dst Labeling");
  // "Labels" stands for the cells' own labels, which are the keys of a labeling and not a map that
  // could be written to.
  if(destination == QLatin1String("Labels"))
    throw errorText("Bad dst labeling", "::");
  if(source.isEmpty() || destination.isEmpty() || source == destination)
    throw errorText("Bad src or dst labeling", "::");
  // Only a name typed by the user needs this check; the fallback is the mesh's own current
  // labeling.
  if(!parm("Src Labeling").isEmpty())
    requireLabeling(mesh, source, "::");

  const bool fromLabels = source == QLatin1String("Labels");
  // Stays null when the source is "Labels", because there the value is the label itself.
  const AttrMap<int, int>* sourceMap = fromLabels ? nullptr : mesh.labelMap(source, false);
  AttrMap<int, int>& destinationMap = *mesh.labelMap(destination);
  const CCStructure& cs = target.cs();
  const AttrMap<CCIndex, CCIndexData>& records = target.indexAttr();
  mesh.updateProperties(target.cc);

  // Faces of one cell share a label, so the distinct labels are gathered first and each
  // destination entry is written once.
  std::set<int> labels;
  for(CCIndex f : activeFaces(cs, records))
    labels.insert(records[f].label);
  for(int label : labels) {
    // If the active faces carry labels 4 and 9 and the source maps only 4, to 2, the destination
    // gets 4 to 2 and 9 to 0. Its entries for other labels stay as they were.
    int value = fromLabels ? label : 0;
    if(sourceMap) {
      // Looked up with find so that a label the source lacks is not added to it.
      const auto it = sourceMap->find(label);
      value = it == sourceMap->end() ? 0 : it->second;
    }
    destinationMap[label] = value;
  }
  if(labels.empty())
    return setErrorMessage(errorText("No active faces whose labels to copy", "::"));
  return true;
}

// ---- Label propagation ----------------------------------------------------------------------

MeshVertexLabelsFromFaces::MeshVertexLabelsFromFaces(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Vertex Labels From Faces");
  setDesc("Propagate the face labels to the vertices");
  setIcon(QIcon(":/images/SetLabel.png"));
}

MeshVertexLabelsFromFaces::~MeshVertexLabelsFromFaces() = default;

bool MeshVertexLabelsFromFaces::run()
{
  const QString noMesh = errorText("No mesh selected", "::");
  // Dimension 0 must match the rule passed with it: it selects the vertices as the cells that
  // receive labels.
  return propagateToActive(requireCurrentComplex(noMesh, noMesh), vertexLabelsFromFaces, 0);
}

MeshVertexLabelsFromVolumes::MeshVertexLabelsFromVolumes(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Vertex Labels From Volumes");
  setDesc("Propagate the volume labels to the vertices");
  setIcon(QIcon(":/images/SetLabel.png"));
}

MeshVertexLabelsFromVolumes::~MeshVertexLabelsFromVolumes() = default;

bool MeshVertexLabelsFromVolumes::run()
{
  const QString noMesh = errorText("No mesh selected", "::");
  return propagateToActive(requireCurrentComplex(noMesh, noMesh), vertexLabelsFromVolumes, 0);
}

MeshFaceLabelsFromVolumes::MeshFaceLabelsFromVolumes(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Face Labels From Volumes");
  setDesc("Propagate the volume labels to the faces");
  setIcon(QIcon(":/images/SetLabel.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
}

MeshFaceLabelsFromVolumes::~MeshFaceLabelsFromVolumes() = default;

bool MeshFaceLabelsFromVolumes::run()
{
  // Filled in by hand, since this process names its stack and complex through parameters instead
  // of always taking the current ones.
  SignalTarget target;
  target.mesh = &requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  target.cc = requireCC(*target.mesh, parm("CC Name"));
  // Here the receiving cells are the faces, hence dimension 2.
  return propagateToActive(target, faceLabelsFromVolumes, 2);
}

} // namespace vlt

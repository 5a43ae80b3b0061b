/*
 * Labels faces by the volumes on either side of them, and merges the labels found along a
 * complex's border. MeshLabelVolumeInterfaces computes a wall's label from its two volume labels
 * with cantorPair, so the same pair gives the same number on any mesh, and it extends labelings to
 * those numbers. MeshLabel3DCellFaces draws wall labels from the mesh's counter instead, so they
 * depend on what was used before. Both work out their results before the first write, so a number
 * that does not fit changes no label.
 */
#include "MeshProcessSegmentationStructure.hpp"

#include "algo/CellSets.h"
#include "algo/Labels.h"
#include "base/ConcurrentSet.h"
#include "base/StringParsers.h"
#include "cc/CCAdjacency.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <QRegularExpression>

#include <algorithm>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace vlt {

// Maps an unordered pair to one number, and different pairs to different numbers: 3 and 5, in
// either order, give 8 * 9 / 2 + 3 = 39. Both values must be at least 0, since a negative one
// would turn into a huge unsigned number; callers rule that out first. For any two such ints the
// result fits in 64 bits.
std::int64_t cantorPair(int x, int y)
{
  // Unsigned, so that the product of two sums up to 2^32 cannot overflow.
  const std::uint64_t a = std::uint64_t(std::min(x, y)), b = std::uint64_t(std::max(x, y));
  return std::int64_t((a + b) * (a + b + 1) / 2 + a);
}

namespace {

// The pair number grows with the square of the labels, so int runs out early: 32767 paired with
// itself gives 2147418112, which fits, while 32768 with itself gives 2147549184, which does not.
bool fitsLabel(std::int64_t label) { return label <= std::numeric_limits<int>::max(); }

// Face labels come from the volumes on either side: a complex without volumes has none to give.
void requireVolumes(const SignalProcess& p, const CCStructure& cs, const QString& cc)
{
  if(cs.maxDimension() < 3 || cs.cellsOfDimension(3).empty())
    throw p.errorText(QString("Cell complex %1 has no volumes to label its faces from").arg(cc));
}

} // namespace

// ---- MeshLabelVolumeInterfaces --------------------------------------------------------------

MeshLabelVolumeInterfaces::MeshLabelVolumeInterfaces(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Label Volume Interfaces");
  setDesc("Label faces from volume-volume pairs updating labeling if required\n"
          "This process can be used to find PDGs by face on time-lapse volumes");
  setIcon(QIcon(":/images/SetLabel.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Labelings", "Labeling to update, comma separated list", "Parents");
}

MeshLabelVolumeInterfaces::~MeshLabelVolumeInterfaces() = default;

bool MeshLabelVolumeInterfaces::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  std::vector<AttrMap<int, int>*> labelings;
  // Commas, semicolons and colons all separate names, and empty parts are dropped. An unknown name
  // is reported and skipped, so the faces are still labelled and the other labelings still
  // updated.
  for(const QString& part : parm("Labelings").split(QRegularExpression("[,;:]"))) {
    const QString name = part.trimmed();
    if(name.isEmpty())
      continue;
    AttrMap<int, int>* map = mesh.labelingExists(name) ? mesh.labelMap(name, false) : nullptr;
    if(map)
      labelings.push_back(map);
    else
      std::cerr << errorText(QString("Labeling does not exist: %1").arg(name)).toStdString() << std::endl;
  }
  const CCStructure& cs = mesh.ccStructure(cc);
  // Without this check a surface mesh would have all its active faces set to 0, as faces without
  // any volume.
  requireVolumes(*this, cs, cc);
  AttrMap<CCIndex, CCIndexData>& indexAttr = mesh.indexAttr();
  mesh.updateProperties(cc);
  if(!run(cs, indexAttr, activeFaces(cs, indexAttr), labelings))
    return false;
  // The pair labels are labels of the mesh: new ones go above them.
  raiseLabelCounterPast(mesh, cs);
  return true;
}

bool MeshLabelVolumeInterfaces::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                    const std::vector<CCIndex>& faces, const std::vector<AttrMap<int, int>*>& labelings)
{
  // The new labels first, so that a refusal changes nothing. A wall between two positive labels
  // keeps them as its pair (lower, higher).
  struct Wall {
    // Set for a listed cell that is not a face of this complex; its label is then left alone,
    // whereas a face without volumes is set to 0.
    bool skip = false;
    std::size_t volumes = 0;
    int label = 0;
    std::pair<int, int> pair{0, 0};
  };
  const AttrMap<CCIndex, CCIndexData>& records = indexAttr;
  std::vector<Wall> walls(faces.size());
  parallelCells(faces.size(), [&](std::size_t i) {
    Wall& w = walls[i];
    if(!cs.hasCell(faces[i]) || cs.dimensionOf(faces[i]) != 2) {
      w.skip = true;
      return;
    }
    const std::vector<CCIndex> volumes = realCobounds(cs, faces[i]);
    w.volumes = volumes.size();
    // An outer face takes the label of its only volume. With two volumes of which one is
    // unlabelled, the positive label wins, and two unlabelled ones give 0. Only two positive
    // labels make a pair, so pair.first above 0 is the mark of a pair from here on.
    if(w.volumes == 1)
      w.label = records[volumes.front()].label;
    else if(w.volumes == 2) {
      const int h = records[volumes.front()].label, u = records[volumes.back()].label;
      if(h <= 0)
        w.label = std::max(u, 0);
      else if(u <= 0)
        w.label = h;
      else
        w.pair = std::minmax(h, u);
    }
  });

  // Faces that share a pair share the labelings' entries: gather the distinct pairs and write each
  // entry once.
  std::set<std::pair<int, int>> pairs;
  for(const Wall& w : walls)
    if(w.pair.first > 0)
      pairs.insert(w.pair);
  auto refuse = [&](int x, int y) {
    return errorText(QString("Labels %1 and %2 pair to %3, beyond the largest label").arg(x).arg(y).arg(cantorPair(x, y)));
  };
  struct Entry {
    AttrMap<int, int>* labeling;
    int key, value;
  };
  std::vector<Entry> entries;
  for(const auto& pair : pairs) {
    // Tested before the cast to int below, and thrown while faces and labelings are still
    // unwritten.
    if(!fitsLabel(cantorPair(pair.first, pair.second)))
      throw refuse(pair.first, pair.second);
    const int wall = int(cantorPair(pair.first, pair.second));
    for(AttrMap<int, int>* labeling : labelings) {
      // Both volumes need an entry, otherwise this labeling gets none for the wall. With volumes 3
      // and 5 whose parents are 1 and 2, the wall is 39 and its parent is the pair of 1 and 2,
      // which is 7, so the entry is 39 to 7.
      const auto low = labeling->find(pair.first), high = labeling->find(pair.second);
      if(low == labeling->end() || high == labeling->end())
        continue;
      const int x = low->second, y = high->second;
      if(std::min(x, y) < 0)
        std::cerr << "cantorPair: a must be >= 0" << std::endl;
      if(std::max(x, y) < 0)
        std::cerr << "cantorPair: b must be >= 0" << std::endl;
      // Negative entries cannot be paired; they are reported above, and the labeling is left
      // without an entry for this wall.
      if(std::min(x, y) < 0)
        continue;
      if(!fitsLabel(cantorPair(x, y)))
        throw refuse(x, y);
      entries.push_back({labeling, wall, int(cantorPair(x, y))});
    }
  }

  // Reported from the calling thread, after the last point at which the run can be refused. Such a
  // face has no pair and is set to 0.
  for(const Wall& w : walls)
    if(w.volumes > 2)
      std::cerr << errorText(QString("Face found adjacent to %1 volumes").arg(w.volumes)).toStdString() << std::endl;
  parallelCells(faces.size(), [&](std::size_t i) {
    const Wall& w = walls[i];
    if(!w.skip)
      indexAttr[faces[i]].label = w.pair.first > 0 ? int(cantorPair(w.pair.first, w.pair.second)) : w.label;
  });
  // Written only after all lookups are done, because a wall's number may equal a volume's label.
  // The pair of 1 and 2 is wall 7; stored at once, its entry would be read as that of volume 7
  // when a later pair such as 4 and 7 is looked up.
  for(const Entry& e : entries)
    (*e.labeling)[e.key] = e.value;
  return true;
}

// ---- MeshLabel3DCellFaces -------------------------------------------------------------------

MeshLabel3DCellFaces::MeshLabel3DCellFaces(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Label 3D Cell Faces");
  setDesc("Label the faces between 3D cells");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Label Outside", "Label outside faces with cell labels", "Yes", booleanChoice());
}

MeshLabel3DCellFaces::~MeshLabel3DCellFaces() = default;

bool MeshLabel3DCellFaces::run()
{
  const SignalTarget target =
    requireCurrentComplex(errorText("No current mesh"), errorText("No current cell complex"));
  AttrMap<CCIndex, CCIndexData>& indexAttr = target.indexAttr();
  requireVolumes(*this, target.cs(), target.cc);
  target.mesh->updateProperties(target.cc);
  return run(*target.mesh, target.cs(), indexAttr, stringToBool(parm("Label Outside")));
}

bool MeshLabel3DCellFaces::run(Mesh& mesh, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                               bool labelOutside)
{
  // Each pair of volumes is numbered in the order its first wall comes; the labels are taken at
  // once before any face is written, so that a refusal changes nothing.
  const AttrMap<CCIndex, CCIndexData>& records = indexAttr;
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  std::map<std::pair<int, int>, int> pairLabels;
  std::vector<int> labels(faces.size(), 0);
  std::vector<const std::pair<int, int>*> pairs(faces.size(), nullptr);
  for(std::size_t i = 0; i < faces.size(); ++i) {
    const std::vector<CCIndex> volumes = realCobounds(cs, faces[i]);
    if(volumes.size() == 2) {
      // The key is the two labels, lower first, so walls between different volumes that carry the
      // same two labels share a number. Label 0 counts like any other here.
      const auto key = std::minmax(records[volumes.front()].label, records[volumes.back()].label);
      // The map's size before the insertion serves as a running index 0, 1, 2 and so on; a pair
      // already present keeps its index.
      const auto it = pairLabels.emplace(key, int(pairLabels.size())).first;
      // Pointing at the key is sound because std::map does not move its elements when others are
      // inserted.
      pairs[i] = &it->first;
    } else if(labelOutside && !volumes.empty())
      labels[i] = records[volumes.front()].label;
  }
  if(!pairLabels.empty()) {
    // Turns the indices into labels: if the reserved block starts at 41, the pairs with index 0
    // and 1 become 41 and 42.
    const int first = mesh.newLabels(pairLabels.size());
    for(auto& entry : pairLabels)
      entry.second += first;
  }
  // Every face of the complex is written, active or not. One without a pair gets the outside
  // label, or 0 if that is switched off or it has no volume.
  for(std::size_t i = 0; i < faces.size(); ++i)
    indexAttr[faces[i]].label = pairs[i] ? pairLabels[*pairs[i]] : labels[i];
  return true;
}

// ---- MeshMergeBorderLabels ------------------------------------------------------------------

MeshMergeBorderLabels::MeshMergeBorderLabels(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Merge Border Labels");
  setDesc("Merge the border of the mesh into a single label");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
}

MeshMergeBorderLabels::~MeshMergeBorderLabels() = default;

bool MeshMergeBorderLabels::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::StackNotFound);
  return run(mesh, mesh.getCCName(parm("CC Name"), false));
}

bool MeshMergeBorderLabels::run(Mesh& mesh, const QString& ccName)
{
  // An empty name is how an unresolved complex arrives from run(), so it is refused before any
  // lookup.
  if(ccName.isEmpty())
    throw errorText("No cell complex");
  const CCStructure& cs = mesh.ccStructure(requireCC(mesh, ccName));
  AttrMap<CCIndex, CCIndexData>& indexAttr = mesh.indexAttr();
  const AttrMap<CCIndex, CCIndexData>& records = indexAttr;
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);

  // The set's order (by the label's bits read from the lowest up) picks the merged label.
  using LabelSet = ConcurrentSet<int, ScalableAllocator<int>>;
  LabelSet border;
  parallelCells(faces.size(), [&](std::size_t i) {
    // A single vertex on the border is enough, so the search stops there and each face adds its
    // label once.
    for(CCIndex v : cs.incidentCells(faces[i], 0))
      if(cs.onBorder(v)) {
        border.insert(records[faces[i]].label);
        break;
      }
  });
  if(border.empty())
    return setErrorMessage(errorText(QString("No face of cell complex %1 touches its border").arg(ccName)));
  // Border labels 1 and 4 merge into 4, the first in the set's order. If the first is 0, a new
  // label is drawn, since merging into 0 would leave the border unlabelled.
  const int merged = *border.begin() != 0 ? *border.begin() : mesh.nextLabel();
  // Faces are matched by label and not by position, so a cell that touches the border changes as a
  // whole, including its inner faces. When 0 is among the border labels, every unlabelled face
  // joins too.
  parallelCells(faces.size(), [&](std::size_t i) {
    if(border.count(records[faces[i]].label))
      indexAttr[faces[i]].label = merged;
  });
  // Every complex of the mesh, the one merged among them.
  mesh.updateProperties();
  return true;
}

} // namespace vlt

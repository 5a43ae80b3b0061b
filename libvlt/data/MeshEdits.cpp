// Selection and label edits of a mesh's complexes: the index records change here, and every
// changed cell is listed for the render process, which redraws only those.
#include "data/Mesh.h"

#include "algo/Neighbors.h"
#include "cc/CCStructure.h"


namespace vlt {

namespace {

using IndexAttr = AttrMap<CCIndex, CCIndexData>;

// Answers null when the mesh has no complex named cc. The edits below test for that before they
// touch records or draw parameters, and then answer false.
const CCStructure* complexOf(const Mesh& mesh, const QString& cc)
{
  const auto it = mesh.ccStructures().find(cc);
  return it == mesh.ccStructures().end() ? nullptr : it->second.get();
}

// The draw bit that goes with a cell's dimension. Dimension 1 has no bit here, so an edge yields 0
// and adds nothing when the bits are combined.
std::uint32_t selectBit(unsigned short dimension)
{
  switch(dimension) {
  case 0:
    return CCDrawParms::VertexSelect;
  case 2:
    return CCDrawParms::FaceSelect;
  case 3:
    return CCDrawParms::VolumeSelect;
  default:
    return 0;
  }
}

// Collects the changed cells of one edit and tells the draw parameters at the end.
class Changes {
public:
  explicit Changes(CCDrawParms& dp) : dp_(dp) {}
  // The gathered bits go out in one call when the edit's scope closes, after its return value has
  // been worked out. An edit that changed no cell, or only cells without a draw bit, makes no
  // call.
  ~Changes()
  {
    if(bits_)
      dp_.changed(bits_);
  }
  // A copy would send the same bits a second time when it is destroyed.
  Changes(const Changes&) = delete;
  Changes& operator=(const Changes&) = delete;

  // Lists the cell at once but only gathers its bits. any_ is kept apart from bits_ because a
  // changed edge adds 0 to the bits and must still count as a change.
  void cell(CCIndex c, unsigned short dimension, std::uint32_t bits)
  {
    dp_.cellChanged(c, dimension);
    bits_ |= bits;
    any_ = true;
  }
  bool any() const { return any_; }

private:
  CCDrawParms& dp_;
  std::uint32_t bits_ = 0;
  bool any_ = false;
};

// Sets the selected flag of the listed cells of one dimension (any dimension when d < 0).
template <typename Cells>
bool setSelected(Mesh& mesh, const QString& cc, const Cells& cells, int d, bool select)
{
  const CCStructure* cs = complexOf(mesh, cc);
  if(!cs)
    return false;
  IndexAttr& ia = mesh.indexAttr();
  Changes changes(mesh.drawParms(cc));
  for(const CCIndex c : cells) {
    // Cells of another complex are dropped before their dimension is asked for.
    if(!cs->hasCell(c))
      continue;
    const unsigned short dim = cs->dimensionOf(c);
    if(d >= 0 && dim != d)
      continue;
    // A cell without a record is not selected: clearing makes no record for it.
    auto it = ia.find(c);
    if(it == ia.end()) {
      if(!select)
        continue;
      it = ia.emplace(c, CCIndexData()).first;
    }
    // Only real flips are listed. A cell given twice is caught here the second time, and repeating
    // a finished edit answers false.
    if(it->second.selected == select)
      continue;
    it->second.selected = select;
    changes.cell(c, dim, selectBit(dim));
  }
  return changes.any();
}

bool clearSelected(Mesh& mesh, const QString& cc, unsigned short d)
{
  const CCStructure* cs = complexOf(mesh, cc);
  // A complex of lower dimension has no such cells: clearing volumes (3) where the highest
  // dimension is 2 ends here, before cellsOfDimension is called.
  if(!cs || d > cs->maxDimension())
    return false;
  return setSelected(mesh, cc, cs->cellsOfDimension(d), d, false);
}

// Gathers the matching cells of every dimension first, then passes them on with d = -1 so that
// setSelected does not filter them by dimension. A cell without a record does not match, even when
// label is the one a new record holds.
bool selectLabel(Mesh& mesh, const QString& cc, int label, bool select)
{
  const CCStructure* cs = complexOf(mesh, cc);
  if(!cs)
    return false;
  const IndexAttr& ia = mesh.indexAttr();
  std::vector<CCIndex> cells;
  for(unsigned short d = 0; d <= cs->maxDimension(); ++d)
    for(const CCIndex c : cs->cellsOfDimension(d)) {
      const auto it = ia.find(c);
      if(it != ia.end() && it->second.label == label && it->second.selected != select)
        cells.push_back(c);
    }
  return setSelected(mesh, cc, cells, -1, select);
}

// Gives the faces that pass the test the label.
template <typename Test>
bool relabelFaces(Mesh& mesh, const QString& cc, int label, Test&& test)
{
  const CCStructure* cs = complexOf(mesh, cc);
  if(!cs || cs->maxDimension() < 2)
    return false;
  IndexAttr& ia = mesh.indexAttr();
  Changes changes(mesh.drawParms(cc));
  const CCIndexData none;
  for(const CCIndex f : cs->cellsOfDimension(2)) {
    // A face without a record is an unlabelled, unselected face.
    auto it = ia.find(f);
    const CCIndexData& d = it == ia.end() ? none : it->second;
    // Faces that already carry the label are skipped before the test runs, so the rest are real
    // changes. Turning labels {3, 5} into 5 changes only the faces labelled 3.
    if(d.label == label || !test(d))
      continue;
    // The record is made only once the face is known to change, so faces that fail the test stay
    // without one.
    if(it == ia.end())
      it = ia.emplace(f, CCIndexData()).first;
    it->second.label = label;
    changes.cell(f, 2, CCDrawParms::FaceLabels);
  }
  if(changes.any()) {
    mesh.raiseLabelCounter(label);
    mesh.setModified();
  }
  return changes.any();
}

}

bool Mesh::clearSelectVertices(const QString& cc) { return clearSelected(*this, cc, 0); }

bool Mesh::clearSelectFaces(const QString& cc) { return clearSelected(*this, cc, 2); }

bool Mesh::clearSelectVolumes(const QString& cc) { return clearSelected(*this, cc, 3); }

bool Mesh::addSelectFaces(const QString& cc, const std::vector<CCIndex>& faces)
{
  return setSelected(*this, cc, faces, 2, true);
}

bool Mesh::removeSelectFaces(const QString& cc, const std::vector<CCIndex>& faces)
{
  return setSelected(*this, cc, faces, 2, false);
}

bool Mesh::selectConnectedFaces(const QString& cc, CCIndex face, bool select)
{
  const CCStructure* cs = complexOf(*this, cc);
  // The seed must be a face of this complex, since the region is grown from it. A vertex or a
  // foreign cell answers false.
  if(!cs || !cs->hasCell(face) || cs->dimensionOf(face) != 2)
    return false;
  std::set<CCIndex> region{face};
  getConnectedFaces(*cs, region);
  return setSelected(*this, cc, region, 2, select);
}

bool Mesh::addSelectLabel(const QString& cc, int label) { return selectLabel(*this, cc, label, true); }

bool Mesh::removeSelectLabel(const QString& cc, int label) { return selectLabel(*this, cc, label, false); }

bool Mesh::setFacesLabel(const QString& cc, int label, const std::vector<CCIndex>& faces)
{
  const CCStructure* cs = complexOf(*this, cc);
  if(!cs)
    return false;
  IndexAttr& ia = indexAttr();
  Changes changes(drawParms(cc));
  for(const CCIndex f : faces) {
    if(!cs->hasCell(f) || cs->dimensionOf(f) != 2)
      continue;
    CCIndexData& d = ia[f];
    if(d.label == label)
      continue;
    d.label = label;
    changes.cell(f, 2, CCDrawParms::FaceLabels);
  }
  if(changes.any()) {
    raiseLabelCounter(label);
    setModified();
  }
  return changes.any();
}

// A face without a record is tested as a default one, so it is relabelled too when labels holds
// the label of a default record.
bool Mesh::setFacesLabel(const QString& cc, int label, const std::set<int>& labels)
{
  return relabelFaces(*this, cc, label, [&labels](const CCIndexData& d) { return labels.count(d.label) > 0; });
}

// With a label map the faces keep their own labels and only the map entries change: labels {4, 7}
// with label 2 write 2 to entries 4 and 7. When labelMap answers null, the faces' records are
// edited instead.
bool Mesh::setFacesLabel(const QString& cc, const QString& labeling, int label, const std::set<int>& labels)
{
  AttrMap<int, int>* map = labelMap(labeling);
  if(!map)
    return setFacesLabel(cc, label, labels);
  if(!complexOf(*this, cc))
    return false;
  bool changed = false;
  for(const int l : labels) {
    int& entry = (*map)[l];
    if(entry != label) {
      entry = label;
      changed = true;
    }
  }
  if(changed) {
    // A map entry recolours every face of that label.
    drawParms(cc).changed(CCDrawParms::Labels);
    setModified();
  }
  return changed;
}

bool Mesh::setSelectedFacesLabel(const QString& cc, int label)
{
  return relabelFaces(*this, cc, label, [](const CCIndexData& d) { return d.selected; });
}

// Writes to the caller's map, not to the index records. A face with no entry counts as changed
// whatever the value is, while one that already holds the value is neither written nor listed.
bool Mesh::setFaceSignal(const QString& cc, AttrMap<CCIndex, double>& values, double value,
                         const std::vector<CCIndex>& faces)
{
  const CCStructure* cs = complexOf(*this, cc);
  if(!cs)
    return false;
  // The face-label pass redraws the listed faces' signal colours too.
  Changes changes(drawParms(cc));
  for(const CCIndex f : faces) {
    if(!cs->hasCell(f) || cs->dimensionOf(f) != 2)
      continue;
    const auto it = values.find(f);
    if(it != values.end() && it->second == value)
      continue;
    values[f] = value;
    changes.cell(f, 2, CCDrawParms::FaceLabels);
  }
  if(changes.any())
    setModified();
  return changes.any();
}

}

#pragma once

// Lineage between two time points ("Mesh/Lineage Tracking/..."). A parent labeling of the later
// mesh maps each cell label to the label of its parent cell in the earlier mesh ("Parents" by
// default). These processes create, edit, count and clean such labelings, fill them from the mesh
// of the other stack by nearest cells, and exchange them, and the labels of cells, as text files.
//
// The base labeling "Labels" is the identity and has no map; processes that need a map refuse it.
// Labels and parents of 0 or below mean "no label".

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"

#include <QString>

class QWidget;

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// The shared frame: failure texts and resolution of stack, complex and labeling.
class LineageProcess : public SignalProcess {
  Q_OBJECT
public:
  explicit LineageProcess(const Process& parent) : SignalProcess(parent) {}
  ~LineageProcess() override;

protected:
  // The current stack's mesh; throws `failure` without one.
  Mesh& currentMeshOr(const QString& failure) const;
  // The mesh of "Stack" ("Invalid stack name or no current stack: %2") and its complex of "CC Name".
  Mesh& stackMesh(const QString& parameter = QStringLiteral("Stack"), int flags = CurrentStack);
  // The map of a labeling that must have one: "No labeling" for an empty name, "Labeling cannot be
  // Labels" for "Labels".
  AttrMap<int, int>& requireLabelMap(Mesh& mesh, const QString& labeling) const;
  // The same checks of the name alone, for a run that must refuse before it makes the map.
  void requireLabelMapName(const QString& labeling) const;
  // Refuses a labeling the run reads that the mesh does not hold ("No labeling named: <name>");
  // "Labels" and the empty name always pass.
  void requireLabelingExists(const Mesh& mesh, const QString& labeling) const;
};

// "Mesh/Lineage Tracking/Save Parents": a parent labeling as a CSV file "Label, Parent Label".
class SaveParents : public LineageProcess {
  Q_OBJECT
public:
  SaveParents(const Process& parent);
  ~SaveParents() override;
  bool initialize(QWidget* parent) override;
  bool run() override;
  // Writes the labeling "Labeling" names (empty: the current one; "Labels": "Parents"); with
  // existingOnly only the labels that cells of "Dimension" carry in some complex of the mesh.
  bool run(Mesh& mesh, const QString& fileName, bool existingOnly);
};

// "Mesh/Lineage Tracking/Load Parents": a parent labeling from a CSV or TXT file.
class LoadParents : public LineageProcess {
  Q_OBJECT
public:
  LoadParents(const Process& parent);
  ~LoadParents() override;
  bool initialize(QWidget* parent) override;
  bool run() override;
  // Reads the whole file before anything changes: blank lines are skipped, any other line that is
  // not an entry throws naming its line, and the labeling stays as it was.
  bool run(Mesh& mesh, const QString& fileName, const QString& fileType, QString labeling, bool keep);
};

// "Mesh/Lineage Tracking/Reset Parents".
class ResetParents : public LineageProcess {
  Q_OBJECT
public:
  ResetParents(const Process& parent);
  ~ResetParents() override;
  bool run() override;
  // Empties the labeling and deletes its heat maps.
  bool run(Mesh& mesh, const QString& labeling);
};

// "Mesh/Lineage Tracking/Clean Parents".
class CleanParents : public LineageProcess {
  Q_OBJECT
public:
  CleanParents(const Process& parent);
  ~CleanParents() override;
  bool run() override;
  // Removes the entries whose label no cell of any complex carries, or whose label or parent is
  // 0 or below.
  bool run(Mesh& mesh, const QString& labeling);
};

// "Mesh/Lineage Tracking/Labeling Count Cells".
class LabelingCountCells : public LineageProcess {
  Q_OBJECT
public:
  LabelingCountCells(const Process& parent);
  ~LabelingCountCells() override;
  bool run() override;
  // The number of face labels per parent; with selectWalls the end vertices of edges between two
  // faces of sibling labels are selected.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, AttrMap<int, int>* labelMap,
           AttrMap<int, double>& heat, bool selectWalls);
};

// "Mesh/Lineage Tracking/Set Parent".
class SetParent : public LineageProcess {
  Q_OBJECT
public:
  SetParent(const Process& parent);
  ~SetParent() override;
  bool run() override;
  // The selected volumes' and faces' labels get the parent.
  bool run(Mesh& mesh, const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& labeling, int parentLabel);
};

// "Mesh/Lineage Tracking/Select Parents".
class SelectParents : public LineageProcess {
  Q_OBJECT
public:
  SelectParents(const Process& parent);
  ~SelectParents() override;
  bool run() override;
  // Selects the volumes whose label has that parent (a label without entry gets parent 0).
  bool run(Mesh& mesh, const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& labeling, int parentLabel);
};

// "Mesh/Lineage Tracking/Copy Parents".
class CopyParents : public LineageProcess {
  Q_OBJECT
public:
  CopyParents(const Process& parent);
  ~CopyParents() override;
  bool run() override;
  // Copies the entries of the active faces' and volumes' labels; no source map is "Labels".
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, AttrMap<int, int>* source,
           AttrMap<int, int>* target);
};

// "Mesh/Lineage Tracking/Grab Labels": each label gets the label of the other mesh's cell whose
// faces lie nearest to its faces, by an area-weighted vote, within a search radius of the other
// cells' centroids.
class GrabLabels : public LineageProcess {
  Q_OBJECT
public:
  GrabLabels(const Process& parent);
  ~GrabLabels() override;
  bool run() override;
  // No target map ("Labels") relabels the faces of cs instead.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, AttrMap<int, int>* target, const CCStructure& otherCs,
           const CCIndexDataAttr& otherIndexAttr, const AttrMap<int, int>* otherMap, double radius);
};

// "Mesh/Lineage Tracking/Grab Labels by Centers": each label gets the other label of nearest
// centroid.
class GrabLabelsByCenter : public LineageProcess {
  Q_OBJECT
public:
  GrabLabelsByCenter(const Process& parent);
  ~GrabLabelsByCenter() override;
  bool run() override;
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, AttrMap<int, int>& target, const CCStructure& otherCs,
           const CCIndexDataAttr& otherIndexAttr, const AttrMap<int, int>* otherMap);
};

// "Mesh/Lineage Tracking/Save Cell Labels": "CCIndex, Label" per cell of the chosen dimensions.
class SaveCellLabels : public LineageProcess {
  Q_OBJECT
public:
  SaveCellLabels(const Process& parent);
  ~SaveCellLabels() override;
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const QString& fileName, const QString& dimension);
};

// "Mesh/Lineage Tracking/Load Cell Labels".
class LoadCellLabels : public LineageProcess {
  Q_OBJECT
public:
  LoadCellLabels(const Process& parent);
  ~LoadCellLabels() override;
  bool initialize(QWidget* parent) override;
  // After a load the label counter lies at or above every label of the complex, and the complex
  // is marked changed and redrawn.
  bool run() override;
  // Parses the whole file first; on any error no label changes.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& fileName, const QString& dimension);
};

// "Mesh/Lineage Tracking/Clear Parents by Heat": drops the entries whose parent's heat lies in
// [minimum, maximum].
class ClearParentsByHeat : public LineageProcess {
  Q_OBJECT
public:
  ClearParentsByHeat(const Process& parent);
  ~ClearParentsByHeat() override;
  bool run() override;
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const AttrMap<int, double>& heat,
           AttrMap<int, int>* labelMap, double minimum, double maximum);
};

// "Mesh/Lineage Tracking/Create Labeling".
class MeshCreateLabeling : public LineageProcess {
  Q_OBJECT
public:
  MeshCreateLabeling(const Process& parent);
  ~MeshCreateLabeling() override;
  bool run() override;
};

} // namespace vlt

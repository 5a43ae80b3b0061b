#pragma once

// Selections by the labels cells carry and by the heat of those labels. A cell's label is the
// label of its own record (0 unlabelled); a labeling maps it to another label through its map
// ("Labels" has none: the cells' own labels). Label maps are only read, never given entries.
// All five only add to the selection.

#include "MeshProcessSelection.hpp"

#include <set>
#include <vector>

namespace vlt {

// "Mesh/Selection/Labels/Select Label".
class MeshSelectLabel : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectLabel(const Process& parent);
  ~MeshSelectLabel() override;

  bool run() override;
  // Selects the cells of the listed dimensions (edges passed over) whose label, through the map
  // when there is one, is in `labels`, reporting each to the draw parameters. True when a cell
  // was newly selected.
  bool run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr, const AttrMap<int, int>* labelMap,
           const std::set<int>& labels, const std::vector<int>& dims);
};

// "Mesh/Selection/Labels/Select Between Labels".
class MeshSelectBetweenLabels : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectBetweenLabels(const Process& parent);
  ~MeshSelectBetweenLabels() override;

  bool run() override;
  // Selects the vertices (dim 0) between faces, or the faces (dim 2) between volumes, of both
  // labels; -1 stands for the outside, next to every cell on the border. Throws for another
  // dimension. True when a cell was newly selected.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const AttrMap<int, int>* labelMap, int first, int second,
           int dim);
};

// "Mesh/Selection/Labels/Select Cell Edges": the vertices of the edges between cells (the edges
// of the border, or between faces of different labels in the current labeling).
class MeshSelectCellEdges : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectCellEdges(const Process& parent);
  ~MeshSelectCellEdges() override;

  bool run() override;
  // True.
  bool run(Mesh& mesh, const CCStructure& cs, CCIndexDataAttr& indexAttr);
};

// Base of the heat selections: what their parameters "Stack", "CC Name" and "Heat Name" name.
class HeatSelection : public SelectionProcess {
  Q_OBJECT
public:
  explicit HeatSelection(const Process& parent) : SelectionProcess(parent) {}
  ~HeatSelection() override;

protected:
  struct HeatTarget {
    Mesh* mesh = nullptr;
    QString cc;
    QString heat;
  };
  // The mesh of "Stack" (the current one when empty), its complex "CC Name" (the current one when
  // empty) and the heat "Heat Name" (the mesh's current heat when empty), each of which must be
  // there.
  HeatTarget requireHeatTarget();
};

// "Mesh/Selection/Heat/Select Heat".
class MeshSelectHeat : public HeatSelection {
  Q_OBJECT
public:
  MeshSelectHeat(const Process& parent);
  ~MeshSelectHeat() override;

  bool run() override;
  // Selects the faces and volumes whose label, through the map, has a heat in [minHeat, maxHeat]
  // (NaN never). True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const AttrMap<int, double>& heat,
           const AttrMap<int, int>* labelMap, double minHeat, double maxHeat);
};

// "Mesh/Selection/Heat/Percentile".
class MeshSelectHeatMapPercentile : public HeatSelection {
  Q_OBJECT
public:
  MeshSelectHeatMapPercentile(const Process& parent);
  ~MeshSelectHeatMapPercentile() override;

  bool run() override;
  // Groups the heat of the labels (label 0 left out) by the group labeling; within each group
  // the thresholds are the distinct heat values at ranks round(p (n - 1)) of the two percentiles.
  // Selects the faces whose label's heat lies between its group's thresholds. Throws for
  // percentiles outside 0..100 or a minimum above the maximum. True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const AttrMap<int, double>& heat,
           const AttrMap<int, int>& groups, double minPercentile, double maxPercentile);
};

} // namespace vlt

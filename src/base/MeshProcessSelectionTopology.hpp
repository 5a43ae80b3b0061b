#pragma once

// Selections by the structure of the complex alone: incidence, adjacency, the size of a cell's
// boundary or neighbourhood, the border of the complex and connected regions. Positions, normals
// and labels take no part. Select Incident Cells and Select Adjacent Cells are also the building
// blocks of the presets of the vertex, volume and face groups, which run them with fixed
// parameters (their failure texts then name these processes).
//
// Cells collected from several sources go into ordered sets, so each is marked once; cells marked
// by a run are no sources of the same run.

#include "MeshProcessSelection.hpp"

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace vlt {

// Runs the topology process P (Select Incident Cells or Select Adjacent Cells) as a preset: a new
// instance with `parent` as its parent (so it works on the same current mesh), the parameters
// set by name, its run() returned. Failures are those of P, with P's name.
template <typename P>
bool runTopologyPreset(const Process& parent, std::initializer_list<std::pair<const char*, const char*>> parms)
{
  P process(parent);
  for(const auto& parm : parms)
    process.setParm(parm.first, parm.second);
  return process.run();
}

// "Mesh/Selection/Topology/Select Incident Cells".
class MeshSelectIncidentCells : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectIncidentCells(const Process& parent);
  ~MeshSelectIncidentCells() override;

  bool run() override;
  // Selects the cells of the select dimensions incident to a selected cell of the cell
  // dimensions; edges are passed over on both sides. True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& cellDims,
           const std::vector<int>& selectDims);
};

// "Mesh/Selection/Topology/Select Incident Size".
class MeshSelectIncidentSize : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectIncidentSize(const Process& parent);
  ~MeshSelectIncidentSize() override;

  bool run() override;
  // Among the active cells of the cell dimensions, those with a number of incident cells of some
  // select dimension that is "Equal" to, "Greater Than" or "Less Than" size get the flag
  // `select`. An unknown operation or a negative size changes nothing and returns false, with
  // the reason on standard error and as the error message.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& cellDims,
           const std::vector<int>& selectDims, int size, const QString& operation, bool select);
};

// "Mesh/Selection/Topology/Select Adjacent Cells".
class MeshSelectAdjacentCells : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectAdjacentCells(const Process& parent);
  ~MeshSelectAdjacentCells() override;

  bool run() override;
  // Adds the neighbours of the selected cells of each listed dimension (one ring). True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& dims);
};

// "Mesh/Selection/Topology/Select Border".
class MeshSelectBorder : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectBorder(const Process& parent);
  ~MeshSelectBorder() override;

  bool run() override;
  // The selection of each listed dimension (edges too) becomes exactly its cells on the border
  // of the complex. True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& dims);
};

// "Mesh/Selection/Topology/Select Boundary Size".
class MeshSelectBoundarySize : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectBoundarySize(const Process& parent);
  ~MeshSelectBoundarySize() override;

  bool run() override;
  // Adds the cells of dimension dim with at least `threshold` boundary cells (threshold > 0), at
  // most -threshold (< 0), or all (0); the status counts them, selected before or not. True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, int threshold, int dim);
};

// "Mesh/Selection/Topology/Select Neighbors Size".
class MeshSelectNeighborsSize : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectNeighborsSize(const Process& parent);
  ~MeshSelectNeighborsSize() override;

  bool run() override;
  // As MeshSelectBoundarySize, counting neighbours of the same dimension.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, int threshold, int dim);
};

// "Mesh/Selection/Topology/Extend Selection by Connectivity": grows the selection of one
// dimension (edges too) to the whole connected regions of its cells.
class ExtendSelectConnected : public SelectionProcess {
  Q_OBJECT
public:
  ExtendSelectConnected(const Process& parent);
  ~ExtendSelectConnected() override;

  bool run() override;
};

} // namespace vlt

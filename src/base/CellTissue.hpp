#pragma once

// A cell tissue for growth models: one cell complex of a mesh whose top cells are the biological
// cells (faces of a 2-D tissue, volumes of a 3-D one) and whose cells one dimension lower are the
// walls, beside a dual graph in a second complex of the same mesh: one vertex per cell under the
// cell's own index (so both share one record of the index attribute) and one edge per pair of
// cells sharing at least one wall, whose measure is the summed measure of those walls.
//
// The tissue owns neither complex nor the index attribute. After createDual the dual graph follows
// the tissue through addCell, removeCell and the subdivider, which keeps it current when cells or
// walls are split; any other change to the tissue complex needs a new createDual.

#include "cc/CCIndex.h"
#include "cc/Subdivide.h"
#include "core/ProcessParms.h"

#include <QString>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The parameters of a tissue: "Dimension" (2 or 3), "Tissue" and "Tissue Dual" (names of the two
// complexes). The model that derives from it declares them with its defaults.
class TissueParms : public virtual ProcessParms {
};

class CellTissue {
public:
  // Keeps the dual graph and the geometry current when a cell or a wall of the tissue is split;
  // call it after every split, behind a hook for the other attributes if there is one.
  // - A wall split: the halves get centres and measures; the dual edge of the two cells the wall
  //   separates changes by what the halves add to the old wall's measure.
  // - A cell split: the daughters and the membrane get their geometry; the daughters become dual
  //   vertices joined by an edge of the membrane's measure, and take over the parent's dual edges
  //   (a neighbour touching both daughters gets an edge to each, measured anew); the parent's dual
  //   vertex goes.
  // Splits of other complexes and of other dimensions change nothing.
  class CellTissueSubdivide : public Subdivide {
  public:
    explicit CellTissueSubdivide(CellTissue& tissue) : tissue(&tissue) {}

    void splitCellUpdate(unsigned short dim, const CCStructure& cs, const ccf::SplitStructG<CCIndex>& ss,
                         CCIndex a = CCIndex(), CCIndex b = CCIndex(), double s = 0.5) override;

  private:
    void wallSplit(unsigned short dim, const ccf::SplitStructG<CCIndex>& ss);
    void cellSplit(const ccf::SplitStructG<CCIndex>& ss);

    CellTissue* tissue;
  };

  CellTissue() : subdivide(*this) {}
  // The subdivider points back to its own tissue, so a tissue is not copied.
  CellTissue(const CellTissue&) = delete;
  CellTissue& operator=(const CellTissue&) = delete;

  // Reads "Dimension", "Tissue" and "Tissue Dual".
  bool processTissueParms(const TissueParms& parms);
  // Checks and keeps the three objects (none owned); throws a QString for a null one or a dimension
  // below 2, and then keeps nothing.
  bool initialize(CCStructure* cellStructure, CCStructure* dualGraph, AttrMap<CCIndex, CCIndexData>* indexAttr);
  // Rebuilds the dual graph from the tissue's cells.
  bool createDual();
  // Enters a cell already added to the tissue complex into the dual graph.
  bool addCell(CCIndex cell);
  // Removes a cell, the walls and lower cells no remaining cell uses, and its dual vertex and edges.
  bool removeCell(CCIndex cell);
  // Walls' and cells' centres and measures, then the dual edges' measures; parallel.
  void updateGeometry();
  // Empties both complexes.
  void clear();

  // Throw a QString when not initialized.
  CCStructure& cellStructure() const;
  CCStructure& dualGraph() const;
  AttrMap<CCIndex, CCIndexData>& indexAttr() const;

  unsigned short dimension() const { return dim; }
  const QString& tissueName() const { return tissue; }
  const QString& dualName() const { return dual; }
  // The hook to hand to whatever splits the tissue's cells.
  CellTissueSubdivide& subdivider() { return subdivide; }

  // Throws "CellTissue::initialize Invalid cell dimension %1" for a dimension below 2.
  static void checkDimension(int dimension);

private:
  // Adds a dual edge from cell to each neighbour across its walls that has none yet.
  void connectNeighbors(CCIndex cell);

  unsigned short dim = 0;
  CellTissueSubdivide subdivide;
  CCStructure* cs = nullptr;
  CCStructure* dg = nullptr;
  AttrMap<CCIndex, CCIndexData>* ia = nullptr;
  QString tissue;
  QString dual;
};

} // namespace vlt

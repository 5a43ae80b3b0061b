#pragma once

// The flip-table cell complex ("CCF"): an oriented cell complex of any maximum dimension kept as
// its cells by dimension and a table of flips. The pseudo-cells BOTTOM, TOP and INFTY close it
// below, above and outside.
//
// Orientation is read from the flips: a flip (j, f1 | f2, i) means ro(j,f1)*ro(f1,i) is NEG and
// ro(j,f2)*ro(f2,i) is POS, where every vertex lies positively on BOTTOM and every top cell (and
// INFTY) negatively in TOP. So an edge from a to b has the flip (BOTTOM, a | b, e) and the boundary
// {-a, +b}, and the flip (e, F1 | F2, TOP) between two faces names first the face in which e is
// positive. INFTY is the outside top cell: a border cell b of dimension n-1 has the flip
// (b, F | INFTY, TOP) and the border of the complex is INFTY's boundary.
//
// Const queries may run on many threads at once while nobody edits; edits are for one thread.

#include "cc/CCStructureInterface.h"
#include "cc/DimensionMapG.h"
#include "cc/FlipTable.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vlt {
namespace ccf {

class CellStructure : public CCStructureInterface
{
public:
  static const QString csTypeName;

  explicit CellStructure(unsigned short maxDimension = 2);
  CellStructure(const CellStructure&) = default;
  CellStructure(CellStructure&&) = default;
  CellStructure& operator=(const CellStructure&) = default;
  CellStructure& operator=(CellStructure&&) = default;
  ~CellStructure() = default;

  QString csType() const override;
  unsigned short maxDimension() const override;
  bool hasCell(CCIndex c) const override;
  unsigned short dimensionOf(CCIndex c) const override;
  const std::vector<CCIndex>& cellsOfDimension(unsigned short d) const override;
  unsigned int cellCount() const override;
  unsigned int cellCount(unsigned short d) const override;
  std::vector<Flip> matchV(const Flip& pattern) const override;
  Flip matchFirst(const Flip& pattern) const override;
  bool incident(CCIndex a, CCIndex b) const override;
  bool onBorder(CCIndex c) const override;
  RO ro(CCIndex a, CCIndex b) const override;
  CellSet bounds(CCIndex c) const override;
  CellSet cobounds(CCIndex c) const override;
  CellSet neighbors(CCIndex c) const override;
  CellSet incidentCells(CCIndex c, unsigned short d) const override;
  std::pair<CCIndex, CCIndex> edgeBounds(CCIndex e) const override;
  OrientedSet boundary(OrientedObject oc) const override;
  OrientedSet coboundary(OrientedObject oc) const override;
  CCIndex meet(CCIndex a, CCIndex b) const override;
  CCIndex join(CCIndex a, CCIndex b) const override;
  OrientedObject orientedEdge(CCIndex a, CCIndex b) const override;
  const DimIndex& cellDimensionIndex(CCIndex c) const override;
  void clear() override;
  void reverseOrientation(CCIndex c) override;
  bool addCell(CCIndex c, OrientedSet boundary, RO orientation = POS) override;
  bool deleteCell(CCIndex c) override;
  bool splitCell(const SplitStruct& ss, OrientedSet membraneBoundary) override;
  bool mergeCells(SplitStruct& ss) override;

  // Direct access for readers and builders that fill the tables themselves; what the edits knew
  // of the border is asked anew afterwards.
  FlipTable& flipTable() noexcept
  {
    border = BorderState::Unknown;
    return flips;
  }
  const FlipTable& flipTable() const noexcept { return flips; }
  DimensionMapG& dimensionMap() noexcept
  {
    border = BorderState::Unknown;
    return dimMap;
  }
  const DimensionMapG& dimensionMap() const noexcept { return dimMap; }
  std::string& structureText() noexcept { return text; }
  const std::string& structureText() const noexcept { return text; }

  // True when flips name INFTY, so that border cells are known. A closed complex has none and
  // still keeps its border: edits make the flips of INFTY around the holes they open.
  bool hasBorder() const { return flips.hasFlipsOf(CCIndex::INFTY); }
  // (Re)makes the flips that join the top cells across their facets and, around the border, the
  // flips of INFTY. False when the border cannot be closed everywhere (reported on stderr).
  bool createBorderFlips();
  // Removes the listed cells, higher dimensions first, keeping the order of the others; the border
  // is remade around the holes. Pseudo-cells are ignored. False when a cell could not be removed
  // because a cell outside the set still holds it, or is not in the complex.
  bool deleteCells(const std::set<CCIndex>& cells);
  // Adds the cells and flips of a complex that shares no real cell with this one. False (and
  // nothing changed) when they overlap or the maximum dimensions differ.
  bool appendDisjoint(const CellStructure& other);

private:
  struct BorderWork
  {
    std::set<CCIndex> b; // cells of dimension n-1 whose flips with TOP must be remade
    std::set<CCIndex> j; // cells of dimension n-2 whose flips with INFTY must be remade
  };
  using Overrides = std::unordered_map<CCIndex, const OrientedSet*>;
  // Whether edits keep the flips of INFTY, for a complex that has none.
  enum class BorderState : unsigned char { Unknown, Kept, Missing };

  // True when edits keep the border: flips name INFTY, or none do and the complex is closed (no
  // cell of dimension n-1 lies in a single top cell). Tables filled without their border (a
  // reader's) stay without it until createBorderFlips.
  bool keepsBorder();

  // Dimension of a cell: -1 for BOTTOM, maxDim+1 for TOP, maxDim for INFTY. Throws for others.
  int dimOrPseudo(CCIndex c) const;
  template <typename F> void forFlipsOf(CCIndex c, F&& f) const;
  RO roDown(CCIndex f, CCIndex i) const;
  std::vector<CCIndex> topCofaces(CCIndex b) const;
  CellSet boundsOf(CCIndex c, const Overrides& ov) const;
  RO roIn(CCIndex j, CCIndex f, const Overrides& ov) const;
  bool planFlips(CCIndex c, int d, const OrientedSet& boundary, const Overrides& ov, std::vector<Flip>& out,
                 std::string& why) const;
  std::vector<CCIndex> upStar(const std::vector<CCIndex>& cells, int d) const;

  void removeFlipsOf(CCIndex c, BorderWork& w);
  void removeInteriorFlips(CCIndex c);
  void noteForBorder(CCIndex c, BorderWork& w) const;
  void updateBorder(BorderWork& w, bool borderMode);
  void insertFlips(const std::vector<Flip>& fl);

  FlipTable flips;
  DimensionMapG dimMap;
  unsigned short maxDim;
  std::string text;
  BorderState border = BorderState::Unknown;
};

} // namespace ccf
} // namespace vlt

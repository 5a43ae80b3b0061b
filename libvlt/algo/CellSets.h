#pragma once

// Lists of the cells of a complex that processes work on: the cells a dimension text names, the
// selected cells, and the active cells (the selected ones when any is selected, else all). Every
// list keeps the complex's own order within a dimension, dimensions ascending. A dimension the
// complex does not have (negative or above its top) gives no cells. Also the cell indices that a
// text (the clipboard, a selection file, a parameter) names.

#include "cc/CCIndex.h"

#include <QString>

#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// The cells of the dimensions the text names, read as stringToDimVec(text, true) reads it:
// "Vertices", "Edges", "Faces", "Volumes" (any case, several may be named), "All" for every cell.
// With `sorted` the list is in ascending index order instead.
std::vector<CCIndex> cellsOfDimension(const CCStructure& cs, const QString& text, bool sorted);

// The selected cells of dimension dim. A cell without an index record is not selected.
std::vector<CCIndex> selectedCells(const CCStructure& cs, const CCIndexDataAttr& ia, int dim);
// The selected cells of every dimension.
std::vector<CCIndex> selectedCells(const CCStructure& cs, const CCIndexDataAttr& ia);

// The selected cells of dimension dim when at least one is selected, else all of them.
std::vector<CCIndex> activeCells(const CCStructure& cs, const CCIndexDataAttr& ia, int dim);
// Appends the active cells of dim to the list; true when they are the selected ones.
bool activeCells(const CCStructure& cs, const CCIndexDataAttr& ia, std::vector<CCIndex>& list, int dim);

// True when at least one cell of that dimension of the complex is selected.
bool hasSelectedCell(const CCStructure& cs, const CCIndexDataAttr& ia, int dim);
inline bool hasSelectedVertex(const CCStructure& cs, const CCIndexDataAttr& ia) { return hasSelectedCell(cs, ia, 0); }
inline bool hasSelectedFace(const CCStructure& cs, const CCIndexDataAttr& ia) { return hasSelectedCell(cs, ia, 2); }
inline bool hasSelectedVolume(const CCStructure& cs, const CCIndexDataAttr& ia) { return hasSelectedCell(cs, ia, 3); }

// The cell indices of a text, in text order, repeats kept: the parts between runs of white space
// that read as unsigned 64-bit decimal numbers above the reserved indices (INFTY and below).
// Other parts (words, signs, numbers past 64 bits, 0) are left out. Indices travel in full 64
// bits, so an index the factory handed out past 2^31 or 2^32 comes back as it was.
std::vector<CCIndex> parseCellIndices(const QString& text);

inline std::vector<CCIndex> activeVertices(const CCStructure& cs, const CCIndexDataAttr& ia)
{
  return activeCells(cs, ia, 0);
}
inline std::vector<CCIndex> activeFaces(const CCStructure& cs, const CCIndexDataAttr& ia)
{
  return activeCells(cs, ia, 2);
}
// The edges to work on: those with both ends selected when a vertex is selected (edges carry no
// selection of their own), else all edges, in the complex's order.
std::vector<CCIndex> activeEdges(const CCStructure& cs, const CCIndexDataAttr& ia);
inline std::vector<CCIndex> activeVolumes(const CCStructure& cs, const CCIndexDataAttr& ia)
{
  return activeCells(cs, ia, 3);
}

} // namespace vlt

/*
 * Gathers cells of a complex into flat lists, chosen by dimension, by the selected flag in their
 * index records, or from numbers in a text. Functions that take a dimension get its cells through
 * one range check that answers null when the complex lacks it, and the selection lists share one
 * parallel scan that keeps the complex's order. The active lists build on these and fall back to
 * all cells when nothing is selected.
 */
#include "algo/CellSets.h"

#include "base/Environment.h"
#include "base/StringParsers.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <omp.h>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstddef>

namespace vlt {

namespace {

const std::vector<CCIndex>* cellsOf(const CCStructure& cs, int dim)
{
  // The range is tested on the int, because casting first would turn -1 into 65535.
  if(dim < 0 || dim > int(cs.maxDimension()))
    return nullptr;
  return &cs.cellsOfDimension((unsigned short)dim);
}

// Appends the selected ones of the cells, in their order. Each thread scans one contiguous block
// into its own list and the lists are joined in block order.
void appendSelected(const std::vector<CCIndex>& cells, const CCIndexDataAttr& ia, std::vector<CCIndex>& out)
{
  const std::ptrdiff_t n = std::ptrdiff_t(cells.size());
  // Small lists stay on one thread: 10000 cells ask for 10000 / 4096 + 1 = 3 threads, 4000 cells
  // for 1.
  const int threads = std::max(1, std::min(vltOmpNumThreads, int(n / 4096) + 1));
  auto parts = std::vector<std::vector<CCIndex>>(std::size_t(threads));
#pragma omp parallel num_threads(threads)
  {
    // OpenMP may grant fewer threads than requested, so the blocks are cut by the actual count. 10
    // cells on 3 threads give [0, 3), [3, 6) and [6, 10); lists without a thread stay empty.
    const int t = omp_get_thread_num(), count = omp_get_num_threads();
    const std::ptrdiff_t begin = n * t / count, end = n * (t + 1) / count;
    std::vector<CCIndex>& part = parts[std::size_t(t)];
    for(std::ptrdiff_t i = begin; i < end; ++i)
      if(ia[cells[std::size_t(i)]].selected)
        part.push_back(cells[std::size_t(i)]);
  }
  for(const std::vector<CCIndex>& part : parts)
    out.insert(out.end(), part.begin(), part.end());
}

} // namespace

std::vector<CCIndex> cellsOfDimension(const CCStructure& cs, const QString& text, bool sorted)
{
  std::vector<CCIndex> cells;
  for(int dim : stringToDimVec(text, true))
    if(const std::vector<CCIndex>* of = cellsOf(cs, dim))
      cells.insert(cells.end(), of->begin(), of->end());
  if(sorted)
    std::sort(cells.begin(), cells.end());
  return cells;
}

std::vector<CCIndex> selectedCells(const CCStructure& cs, const CCIndexDataAttr& ia, int dim)
{
  std::vector<CCIndex> cells;
  if(const std::vector<CCIndex>* of = cellsOf(cs, dim))
    appendSelected(*of, ia, cells);
  return cells;
}

std::vector<CCIndex> selectedCells(const CCStructure& cs, const CCIndexDataAttr& ia)
{
  std::vector<CCIndex> cells;
  for(int dim = 0; dim <= int(cs.maxDimension()); ++dim)
    appendSelected(cs.cellsOfDimension((unsigned short)dim), ia, cells);
  return cells;
}

bool hasSelectedCell(const CCStructure& cs, const CCIndexDataAttr& ia, int dim)
{
  const std::vector<CCIndex>* of = cellsOf(cs, dim);
  return of && std::any_of(of->begin(), of->end(), [&ia](CCIndex c) { return ia[c].selected; });
}

std::vector<CCIndex> parseCellIndices(const QString& text)
{
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  std::vector<CCIndex> cells;
  for(const QString& part : text.split(blanks, Qt::SkipEmptyParts)) {
    // toULongLong would take a sign or surrounding blanks; an index is digits only.
    if(!std::all_of(part.begin(), part.end(), [](QChar ch) { return ch >= '0' && ch <= '9'; }))
      continue;
    bool ok = false;
    // A digits-only part can still overflow: 18446744073709551616 (2^64) leaves ok false and is
    // dropped.
    const qulonglong value = part.toULongLong(&ok, 10);
    if(ok && value > CCIndex::INFTY_VALUE)
      cells.push_back(CCIndex(value));
  }
  return cells;
}

std::vector<CCIndex> activeCells(const CCStructure& cs, const CCIndexDataAttr& ia, int dim)
{
  std::vector<CCIndex> cells;
  activeCells(cs, ia, cells, dim);
  return cells;
}

bool activeCells(const CCStructure& cs, const CCIndexDataAttr& ia, std::vector<CCIndex>& list, int dim)
{
  const std::vector<CCIndex>* of = cellsOf(cs, dim);
  if(!of)
    return false;
  // The list may already hold cells from earlier calls, so growth past this size, not emptiness,
  // tells whether a selected cell was found.
  const std::size_t start = list.size();
  appendSelected(*of, ia, list);
  if(list.size() > start)
    return true;
  list.insert(list.end(), of->begin(), of->end());
  // The result is false here and for a missing dimension alike; only in the latter case is the
  // list sure to be unchanged.
  return false;
}

std::vector<CCIndex> activeEdges(const CCStructure& cs, const CCIndexDataAttr& ia)
{
  // The edge list is fetched without cellsOf, so a complex of vertices alone has to be turned away
  // first.
  if(cs.maxDimension() < 1)
    return {};
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  if(!hasSelectedVertex(cs, ia))
    return edges;
  // From here on there is no fallback to all edges: a single selected vertex gives an empty list.
  std::vector<CCIndex> active;
  for(CCIndex e : edges) {
    const auto ab = cs.edgeBounds(e);
    if(ia[ab.first].selected && ia[ab.second].selected)
      active.push_back(e);
  }
  return active;
}

} // namespace vlt

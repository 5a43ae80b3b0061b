#include "cc/CCCheck.h"

#include "cc/CCStructure.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vlt {

namespace {

using ccf::CellStructure;
using ccf::Flip;
using ccf::FlipTable;
using ccf::NEG;
using ccf::POS;
using ccf::RO;

// The first fault of a parallel walk; later ones are dropped and stop the walk early.
class FirstFault {
public:
  bool found() const { return _found.load(std::memory_order_relaxed); }
  void set(std::string why)
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if(!_found) {
      _why = std::move(why);
      _found = true;
    }
  }
  QString text() const { return QString::fromStdString(_why); }

private:
  std::atomic<bool> _found{false};
  std::mutex _mutex;
  std::string _why;
};

// Runs check on every item; a query that throws on the damage is a fault too.
template <typename T, typename Check> void checkAll(const std::vector<T>& items, FirstFault& fault, Check&& check)
{
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, items.size(), 512), [&](const tbb::blocked_range<std::size_t>& r) {
    for(std::size_t k = r.begin(); k != r.end() && !fault.found(); ++k) {
      try {
        std::string why = check(items[k]);
        if(!why.empty())
          fault.set(std::move(why));
      } catch(const std::exception& e) {
        fault.set(e.what());
      }
    }
  });
}

// The flips of the table that name c, in table order.
template <typename F> void forFlipsOf(const FlipTable& table, CCIndex c, F&& f)
{
  if(const FlipTable::FlipArray* a = table.flipArray(c)) {
    const std::vector<Flip>& list = table.flipList();
    for(FlipTable::Position p : a->positions)
      f(list[p]);
  }
}

// ro of a cell in one of the next dimension; the pseudo-cells answer without a lookup.
RO orientation(const CellStructure& cs, CCIndex a, CCIndex b)
{
  if(a == CCIndex::BOTTOM)
    return POS;
  if(b == CCIndex::TOP)
    return NEG;
  return cs.ro(a, b);
}

// A flip (j, f1 | f2, i) means ro(j, f1) ro(f1, i) is NEG and ro(j, f2) ro(f2, i) is POS. The
// queries take the first flip they find, so one that disagrees, or that names a pair no other
// flip connects, would give answers that depend on the order of the table, or throw.
std::string flipFault(const CellStructure& cs, const Flip& f)
{
  if(orientation(cs, f.joint, f.facet[0]) * orientation(cs, f.facet[0], f.interior) != NEG
     || orientation(cs, f.joint, f.facet[1]) * orientation(cs, f.facet[1], f.interior) != POS)
    return "flip " + to_string(f) + " disagrees with the orientations of its cells";
  return {};
}

// The number of distinct facets of c (its bounds).
std::size_t facetCount(const FlipTable& table, CCIndex c)
{
  std::vector<CCIndex> facets;
  forFlipsOf(table, c, [&](const Flip& f) {
    if(f.interior == c) {
      facets.push_back(f.facet[0]);
      facets.push_back(f.facet[1]);
    }
  });
  std::sort(facets.begin(), facets.end());
  return std::size_t(std::unique(facets.begin(), facets.end()) - facets.begin());
}

// The cells of c's boundary fit together: an edge has exactly one flip below it (its two
// vertices); in a higher cell every cell two dimensions down lies in exactly one flip (the two
// facets between them), and every facet in as many flips as it has facets itself. With the
// orientations of every flip agreeing, the boundary of the boundary cancels. A cell below the
// top dimension that lies in a top cell has its flip with TOP when the complex has a border.
std::string cellFault(const CellStructure& cs, CCIndex c, unsigned short d, bool withBorder)
{
  const FlipTable& table = cs.flipTable();
  std::vector<CCIndex> joints;
  std::vector<std::pair<CCIndex, int>> facets;
  int tops = 0, inTop = 0;
  const bool belowTop = d + 1 == cs.maxDimension();
  forFlipsOf(table, c, [&](const Flip& f) {
    if(f.interior == c) {
      joints.push_back(f.joint);
      for(CCIndex b : f.facet)
        facets.emplace_back(b, 1);
    } else if(belowTop && f.interior == CCIndex::TOP && f.joint == c)
      ++tops;
    else if(belowTop && f.interior != CCIndex::TOP && (f.facet[0] == c || f.facet[1] == c))
      ++inTop;
  });
  if(d == 1 && (joints.size() != 1 || joints[0] != CCIndex::BOTTOM))
    return "edge " + to_string(c) + " does not run from one vertex to another";
  if(d >= 2) {
    if(joints.empty())
      return "cell " + to_string(c) + " has no boundary";
    std::sort(joints.begin(), joints.end());
    const auto twice = std::adjacent_find(joints.begin(), joints.end());
    if(twice != joints.end())
      return "cell " + to_string(*twice) + " lies in more than one flip inside " + to_string(c);
    std::sort(facets.begin(), facets.end());
    for(std::size_t k = 0; k < facets.size();) {
      std::size_t n = k;
      while(n < facets.size() && facets[n].first == facets[k].first)
        ++n;
      if(n - k != facetCount(table, facets[k].first))
        return "the boundary of " + to_string(facets[k].first) + " does not close inside " + to_string(c);
      k = n;
    }
  }
  if(belowTop && withBorder && inTop > 0 && tops == 0)
    return "cell " + to_string(c) + " joins no two top cells and does not lie on the border";
  return {};
}

} // namespace

QString complexFault(const CCStructure& cs)
{
  // A triangle mesh answers every query from its vertex, edge and face tables, which its build
  // checked; only a flip table can name cells that do not fit together.
  const CellStructure* flips = cs.cellStructure();
  if(!flips)
    return QString();
  FirstFault fault;
  checkAll(flips->flipTable().flipList(), fault, [flips](const Flip& f) { return flipFault(*flips, f); });
  const bool withBorder = flips->hasBorder();
  for(unsigned short d = 1; d <= flips->maxDimension() && !fault.found(); ++d)
    checkAll(flips->cellsOfDimension(d), fault,
             [flips, d, withBorder](CCIndex c) { return cellFault(*flips, c, d, withBorder); });
  // Vertices: only their flips with TOP, in a complex of edges.
  if(flips->maxDimension() == 1 && !fault.found())
    checkAll(flips->cellsOfDimension(0), fault,
             [flips, withBorder](CCIndex c) { return cellFault(*flips, c, 0, withBorder); });
  return fault.text();
}

}

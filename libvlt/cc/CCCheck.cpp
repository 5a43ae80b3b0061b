#include "cc/CCCheck.h"

#include "cc/CCAdjacency.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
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

namespace {

// The findings of one kind of check, gathered from many threads; the first few are kept in full.
class Findings {
public:
  explicit Findings(const char* kind) : _kind(kind) {}
  void add(std::string what)
  {
    std::lock_guard<std::mutex> lock(_mutex);
    ++_count;
    if(_lines.size() < shown)
      _lines.push_back(std::move(what));
  }
  std::size_t count() const { return _count; }
  void write(std::ostream& os)
  {
    std::sort(_lines.begin(), _lines.end());
    for(const std::string& line : _lines)
      os << "verifyCCStructure " << _kind << ": " << line << std::endl;
    if(_count > _lines.size())
      os << "verifyCCStructure " << _kind << ": " << _count - _lines.size() << " more" << std::endl;
  }

private:
  static constexpr std::size_t shown = 20;
  const char* _kind;
  std::mutex _mutex;
  std::vector<std::string> _lines;
  std::size_t _count = 0;
};

// Runs check on every cell; a query that throws is a finding too.
template <typename Check> void eachCell(const std::vector<CCIndex>& cells, Findings& found, Check&& check)
{
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, cells.size(), 512), [&](const tbb::blocked_range<std::size_t>& r) {
    for(std::size_t k = r.begin(); k != r.end(); ++k) {
      try {
        check(cells[k]);
      } catch(const std::exception& e) {
        found.add(to_string(cells[k]) + ": " + e.what());
      }
    }
  });
}

void checkClosure(const CCStructure& cs, Findings& found)
{
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
    eachCell(cs.cellsOfDimension(d), found, [&cs, &found, d](CCIndex c) {
      const std::set<CCIndex> below = cs.bounds(c);
      if(d == 1 && below.size() != 2)
        found.add("edge " + to_string(c) + " has " + std::to_string(below.size()) + " ends");
      else if(d > 1 && below.empty())
        found.add("cell " + to_string(c) + " has no boundary");
      for(CCIndex b : below)
        if(!b.isCell() || !cs.hasCell(b) || cs.dimensionOf(b) + 1 != d || !cs.cobounds(b).count(c))
          found.add("cell " + to_string(c) + " names " + to_string(b) + " in its boundary, which does not name it back");
      for(CCIndex u : cs.cobounds(c))
        if(u.isCell() && (!cs.hasCell(u) || cs.dimensionOf(u) != d + 1 || !cs.bounds(u).count(c)))
          found.add("cell " + to_string(c) + " lies in " + to_string(u) + ", whose boundary does not name it");
    });
}

void checkOrientation(const CCStructure& cs, Findings& found)
{
  const unsigned short n = cs.maxDimension();
  if(n == 0)
    return;
  eachCell(cs.cellsOfDimension(n - 1), found, [&cs, &found](CCIndex b) {
    const std::vector<CCIndex> up = realCobounds(cs, b);
    if(up.size() == 2 && cs.ro(b, up[0]) == cs.ro(b, up[1]))
      found.add("cells " + to_string(up[0]) + " and " + to_string(up[1]) + " meet at " + to_string(b)
                + " with the same orientation");
  });
}

void checkFlips(const CCStructure& cs, Findings& found)
{
  const ccf::CellStructure* flips = cs.cellStructure();
  const unsigned short n = cs.maxDimension();
  if(!flips || n == 0)
    return;
  const bool withBorder = flips->hasBorder();
  const FlipTable& table = flips->flipTable();
  eachCell(cs.cellsOfDimension(n - 1), found, [&](CCIndex b) {
    const std::vector<CCIndex> up = realCobounds(cs, b);
    std::size_t tops = 0, outside = 0;
    bool namesBoth = false;
    forFlipsOf(table, b, [&](const Flip& f) {
      if(f.joint == b && f.interior == CCIndex::TOP) {
        ++tops;
        namesBoth = up.size() == 2 && std::is_permutation(std::begin(f.facet), std::end(f.facet), up.begin());
      } else if(f.interior == CCIndex::INFTY && (f.facet[0] == b || f.facet[1] == b))
        ++outside;
    });
    if(up.size() == 1 && !withBorder) {
      found.add("cell " + to_string(b) + " lies in one top cell but the complex has no border flips");
      return;
    }
    const std::size_t expected = up.empty() ? 0 : 1;
    if(tops != expected || (up.size() == 2 && !namesBoth))
      found.add("cell " + to_string(b) + " lies in " + std::to_string(up.size()) + " top cells and has "
                + std::to_string(tops) + " flips with TOP");
    if(up.size() == 1 && n >= 2 && outside != cs.bounds(b).size())
      found.add("border cell " + to_string(b) + " has " + std::to_string(outside) + " flips with the outside");
  });
}

void checkRecords(const CCStructure& cs, const CCIndexDataAttr& ia, Findings& found)
{
  eachCell(cs.cellsOfDimension(0), found, [&ia, &found](CCIndex v) {
    const auto it = ia.find(v);
    if(it == ia.end())
      found.add("vertex " + to_string(v) + " has no index record");
    else if(!std::isfinite(it->second.pos[0]) || !std::isfinite(it->second.pos[1]) || !std::isfinite(it->second.pos[2]))
      found.add("vertex " + to_string(v) + " has no finite position");
  });
}

} // namespace

bool verifyCCStructure(const CCStructure& cs, const CCIndexDataAttr& indexAttr, bool report)
{
  Findings structure("structure"), closure("closure"), orientation("orientation"), flips("flips"),
    records("index records");
  const QString fault = complexFault(cs);
  if(!fault.isEmpty())
    structure.add(fault.toStdString());
  checkClosure(cs, closure);
  checkOrientation(cs, orientation);
  checkFlips(cs, flips);
  checkRecords(cs, indexAttr, records);
  bool sound = true;
  for(Findings* f : {&structure, &closure, &orientation, &flips, &records}) {
    sound = sound && f->count() == 0;
    if(report)
      f->write(std::cerr);
  }
  return sound;
}

ccf::OrientedSet topCellOrientations(const CCStructure& cs)
{
  const unsigned short n = cs.maxDimension();
  const std::vector<CCIndex>& tops = cs.cellsOfDimension(n);
  ccf::OrientedSet result;
  std::unordered_map<CCIndex, int> side; // 0: turned like the component's first cell, 1: against it
  side.reserve(tops.size());
  for(CCIndex seed : tops) {
    if(side.count(seed))
      continue;
    std::vector<CCIndex> part{seed};
    std::size_t against = 0;
    side[seed] = 0;
    for(std::size_t k = 0; k < part.size(); ++k) {
      const CCIndex t = part[k];
      if(n == 0)
        break;
      for(CCIndex b : cs.bounds(t)) {
        const std::vector<CCIndex> up = realCobounds(cs, b);
        if(up.size() != 2)
          continue;
        const CCIndex u = up[0] == t ? up[1] : up[0];
        if(side.count(u))
          continue;
        // Coherent neighbours hold b with opposite orientations.
        const int s = side[t] ^ int(cs.ro(b, t) == cs.ro(b, u));
        side[u] = s;
        against += std::size_t(s);
        part.push_back(u);
      }
    }
    const int positive = 2 * against > part.size() ? 1 : 0;
    for(CCIndex c : part)
      result.insert(ccf::OrientedObject<CCIndex>(c, side[c] == positive ? ccf::POS : ccf::NEG));
  }
  return result;
}

}

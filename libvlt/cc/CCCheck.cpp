#include "cc/CCCheck.h"

#include "cc/CCStructure.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vlt {

namespace {

using ccf::Flip;
using ccf::NEG;
using ccf::POS;
using Oriented = ccf::OrientedObject<CCIndex>;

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

// ro(j, f1) * ro(f1, i) is NEG and ro(j, f2) * ro(f2, i) is POS; the queries take the first flip
// they find, so a flip that disagrees would give answers depending on the order of the table.
std::string flipFault(const ccf::CellStructure& cs, const Flip& f)
{
  if(cs.ro(f.joint, f.facet[0]) * cs.ro(f.facet[0], f.interior) != NEG
     || cs.ro(f.joint, f.facet[1]) * cs.ro(f.facet[1], f.interior) != POS)
    return "flip " + to_string(f) + " disagrees with the orientations of its cells";
  return {};
}

std::string cellFault(const CCStructure& cs, CCIndex c, unsigned short d, bool withBorder)
{
  const unsigned short n = cs.maxDimension();
  if(d == 1) {
    const ccf::OrientedSet b = cs.boundary(Oriented(c, POS));
    if(b.size() != 2 || b.begin()->orientation == std::next(b.begin())->orientation)
      return "edge " + to_string(c) + " does not run from one vertex to another";
  } else if(d >= 2) {
    const ccf::OrientedSet b = cs.boundary(Oriented(c, POS));
    if(b.empty())
      return "cell " + to_string(c) + " has no boundary";
    std::map<CCIndex, int> chain;
    for(const Oriented& o : b)
      for(const Oriented& p : cs.boundary(o))
        chain[p.cell] += p.orientation == POS ? 1 : -1;
    for(const auto& e : chain)
      if(e.second != 0)
        return "the boundary of the boundary of " + to_string(c) + " does not cancel at " + to_string(e.first);
  }
  if(n >= 1 && d == n - 1) {
    std::vector<CCIndex> tops;
    bool atBorder = false;
    for(CCIndex u : cs.cobounds(c)) {
      if(u.isCell())
        tops.push_back(u);
      else if(u == CCIndex::INFTY)
        atBorder = true;
    }
    if(tops.size() == 2 && (atBorder || cs.ro(c, tops[0]) == cs.ro(c, tops[1])))
      return "cell " + to_string(c) + " joins " + to_string(tops[0]) + " and " + to_string(tops[1])
             + " with one orientation";
    if(tops.size() == 1 && withBorder && (!atBorder || cs.ro(c, CCIndex::INFTY) != -cs.ro(c, tops[0])))
      return "cell " + to_string(c) + " lies in one cell only but not on the border";
  }
  return {};
}

} // namespace

QString complexFault(const CCStructure& cs)
{
  FirstFault fault;
  if(const ccf::CellStructure* flips = cs.cellStructure())
    checkAll(flips->flipTable().flipList(), fault, [flips](const Flip& f) { return flipFault(*flips, f); });
  const bool withBorder = cs.hasCell(CCIndex::INFTY);
  for(unsigned short d = 0; d <= cs.maxDimension() && !fault.found(); ++d)
    checkAll(cs.cellsOfDimension(d), fault, [&cs, d, withBorder](CCIndex c) { return cellFault(cs, c, d, withBorder); });
  return fault.text();
}

}

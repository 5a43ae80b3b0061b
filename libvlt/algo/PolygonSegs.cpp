/*
 * Chains loose segments through a lookup from end points to segment numbers. Each unused segment
 * starts a chain that consumes segments as it goes, so every segment ends up in exactly one chain,
 * and the largest chain is kept. Ends must compare equal exactly; there is no tolerance.
 */
#include "algo/PolygonSegs.h"

#include <cmath>
#include <map>

namespace vlt {

namespace {

using Point = Vector<3, double>;
using Segment = std::pair<Point, Point>;

// Shoelace formula; the absolute value makes the loop's direction irrelevant.
double xyArea(const std::vector<Point>& loop)
{
  double a = 0;
  for(std::size_t i = 0; i < loop.size(); ++i) {
    const Point& p = loop[i];
    const Point& q = loop[(i + 1) % loop.size()];
    a += p.x() * q.y() - q.x() * p.y();
  }
  return std::fabs(a) / 2;
}

} // namespace

std::vector<Point> orderPolygonSegs(const std::vector<Segment>& segs, bool closed)
{
  std::multimap<Point, std::size_t> at;
  for(std::size_t i = 0; i < segs.size(); ++i) {
    at.emplace(segs[i].first, i);
    at.emplace(segs[i].second, i);
  }
  std::vector<bool> used(segs.size(), false);
  // From `from`, along unused segments until none is left at the current end.
  auto walk = [&](Point from, std::vector<Point>& chain) {
    for(;;) {
      auto range = at.equal_range(from);
      auto it = range.first;
      while(it != range.second && used[it->second])
        ++it;
      if(it == range.second)
        return;
      used[it->second] = true;
      const Segment& s = segs[it->second];
      // The end that is not the current one becomes the next point, so segments may be stored
      // either way round.
      from = s.first == from ? s.second : s.first;
      chain.push_back(from);
    }
  };

  std::vector<Point> best;
  double bestSize = -1;
  for(std::size_t i = 0; i < segs.size(); ++i) {
    if(used[i])
      continue;
    used[i] = true;
    std::vector<Point> chain{segs[i].first, segs[i].second};
    walk(segs[i].second, chain);
    if(chain.size() > 2 && chain.back() == chain.front())
      chain.pop_back();
    else if(!closed) {
      // Open: extend backwards from the first end too, so the chain runs end to end.
      std::vector<Point> back;
      // With segments (b, c), (a, b), (c, d) the forward walk gives b, c, d and this one gives a;
      // put in front in reverse, the chain is a, b, c, d.
      walk(segs[i].first, back);
      chain.insert(chain.begin(), back.rbegin(), back.rend());
    }
    const double size = closed ? xyArea(chain) : double(chain.size());
    // Strictly greater, so the earliest chain wins among equals.
    if(size > bestSize) {
      bestSize = size;
      best = std::move(chain);
    }
  }
  return best;
}

}

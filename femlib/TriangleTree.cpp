/*
 * Sorts triangles into nested boxes so that ray and distance tests can skip whole groups. build()
 * boxes the triangles and split() halves them recursively, writing nodes parent first into one
 * flat list: node 0 is the root, a first child directly follows its parent, and the second is
 * reached through right. The walk in the header and the backward pass of refit() both depend on
 * that layout. The tree keeps no points, so after a move refit() must run before the next query.
 */
#include "TriangleTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlt::fem {

namespace {

// Only ranges of five or more are split, so each half holds at least two triangles. No leaf is
// empty, which lets count 0 mark an inner node.
constexpr std::uint32_t LeafSize = 4;

bool finite(const Vector<3, double>& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

} // namespace

void TriangleTree::boxes(const std::vector<Point3d>& points, const std::vector<Point3i>& triangles,
                         std::vector<Point3d>& lo, std::vector<Point3d>& hi, std::vector<char>& boxed)
{
  const std::size_t n = triangles.size();
  lo.assign(n, Point3d());
  hi.assign(n, Point3d());
  boxed.assign(n, 0);  // 0 left out, 1 boxed, 2 loose
  double scale = 0;
  for(std::size_t k = 0; k < n; ++k) {
    // A negative number fails the same test as one too large: as unsigned, -1 becomes 4294967295.
    const Point3i& t = triangles[k];
    // A number past the points names no corner: such a triangle is left out.
    if(std::size_t(std::uint32_t(t[0])) >= points.size() || std::size_t(std::uint32_t(t[1])) >= points.size()
       || std::size_t(std::uint32_t(t[2])) >= points.size())
      continue;
    const Point3d* corner[3] = {&points[std::size_t(t[0])], &points[std::size_t(t[1])], &points[std::size_t(t[2])]};
    // One NaN or infinity would spoil the boxes of all the parents and the common scale, so such
    // triangles stay outside the tree.
    if(!finite(*corner[0]) || !finite(*corner[1]) || !finite(*corner[2])) {
      boxed[k] = 2;
      continue;
    }
    boxed[k] = 1;
    lo[k] = hi[k] = *corner[0];
    for(const Point3d* c : corner)
      for(std::size_t d = 0; d < 3; ++d) {
        lo[k][d] = std::min(lo[k][d], (*c)[d]);
        hi[k][d] = std::max(hi[k][d], (*c)[d]);
        scale = std::max(scale, std::fabs((*c)[d]));
      }
  }
  // Rounding in the exact tests is some 1e-16 of the coordinates; the boxes grow by far more.
  const double pad = 1e-9 * scale;
  // Padding waits for a second pass because it depends on the largest coordinate of all boxed
  // triangles: 1000 gives 1e-6 on each side.
  for(std::size_t k = 0; k < n; ++k)
    if(boxed[k] == 1)
      for(std::size_t d = 0; d < 3; ++d) {
        lo[k][d] -= pad;
        hi[k][d] += pad;
      }
}

void TriangleTree::build(const std::vector<Point3d>& points, const std::vector<Point3i>& triangles)
{
  _nodes.clear();
  _order.clear();
  _loose.clear();
  _triangles = triangles.size();
  std::vector<Point3d> lo, hi;
  std::vector<char> boxed;
  boxes(points, triangles, lo, hi, boxed);
  for(std::size_t k = 0; k < boxed.size(); ++k)
    if(boxed[k] == 1)
      _order.push_back(std::uint32_t(k));
    else if(boxed[k] == 2)
      _loose.push_back(std::uint32_t(k));
  // With nothing boxed the node list stays empty, and queries visit the loose triangles alone.
  if(!_order.empty())
    split(0, std::uint32_t(_order.size()), lo, hi);
}

void TriangleTree::refit(const std::vector<Point3d>& points, const std::vector<Point3i>& triangles)
{
  std::vector<Point3d> lo, hi;
  std::vector<char> boxed;
  boxes(points, triangles, lo, hi, boxed);
  // Old groups remain valid for moved points, since every box is taken anew; large moves only make
  // the boxes overlap more and prune less.
  bool same = !_nodes.empty() && triangles.size() == _triangles;
  for(std::size_t k = 0; same && k < _order.size(); ++k)
    same = boxed[_order[k]] == 1;
  for(std::size_t k = 0; same && k < _loose.size(); ++k)
    same = boxed[_loose[k]] == 2;
  // The count catches a triangle that was left out before and has a box now.
  if(!same || std::size_t(std::count(boxed.begin(), boxed.end(), 1)) != _order.size()) {
    build(points, triangles);
    return;
  }
  // Children follow their parent in the list: from the back every child is done first.
  for(std::size_t i = _nodes.size(); i-- > 0;) {
    Node& n = _nodes[i];
    if(n.count > 0) {
      n.lo = lo[_order[n.first]];
      n.hi = hi[_order[n.first]];
      for(std::uint32_t k = n.first + 1; k < n.first + n.count; ++k)
        for(std::size_t d = 0; d < 3; ++d) {
          n.lo[d] = std::min(n.lo[d], lo[_order[k]][d]);
          n.hi[d] = std::max(n.hi[d], hi[_order[k]][d]);
        }
      continue;
    }
    const Node &a = _nodes[i + 1], &b = _nodes[n.right];
    for(std::size_t d = 0; d < 3; ++d) {
      n.lo[d] = std::min(a.lo[d], b.lo[d]);
      n.hi[d] = std::max(a.hi[d], b.hi[d]);
    }
  }
}

std::uint32_t TriangleTree::split(std::uint32_t first, std::uint32_t last, const std::vector<Point3d>& lo,
                                  const std::vector<Point3d>& hi)
{
  // The node is addressed by number throughout, because the recursive calls grow _nodes and may
  // move its storage. The range must not be empty.
  const std::uint32_t at = std::uint32_t(_nodes.size());
  _nodes.emplace_back();
  Point3d boxLo = lo[_order[first]], boxHi = hi[_order[first]];
  Point3d centreLo = (boxLo + boxHi) * 0.5, centreHi = centreLo;
  for(std::uint32_t k = first; k < last; ++k) {
    const std::uint32_t t = _order[k];
    const Point3d centre = (lo[t] + hi[t]) * 0.5;
    for(std::size_t d = 0; d < 3; ++d) {
      boxLo[d] = std::min(boxLo[d], lo[t][d]);
      boxHi[d] = std::max(boxHi[d], hi[t][d]);
      centreLo[d] = std::min(centreLo[d], centre[d]);
      centreHi[d] = std::max(centreHi[d], centre[d]);
    }
  }
  _nodes[at].lo = boxLo;
  _nodes[at].hi = boxHi;
  if(last - first <= LeafSize) {
    _nodes[at].first = first;
    _nodes[at].count = last - first;
    return at;
  }
  // Halves by the median centre along the longest side of the centres' box.
  std::size_t axis = 0;
  for(std::size_t d = 1; d < 3; ++d)
    if(centreHi[d] - centreLo[d] > centreHi[axis] - centreLo[axis])
      axis = d;
  // Halving by count, even among equal centres, guarantees that the recursion ends and keeps the
  // depth near 30 at most, well within the walk's 64-entry stack.
  const std::uint32_t middle = first + (last - first) / 2;
  std::nth_element(_order.begin() + first, _order.begin() + middle, _order.begin() + last,
                   [&](std::uint32_t a, std::uint32_t b) { return lo[a][axis] + hi[a][axis] < lo[b][axis] + hi[b][axis]; });
  // The first half's number needs no storing, as it is at + 1. Ten triangles split 5 and 5, then 2
  // and 3 each: the first half fills nodes 1 to 3, so the root's right is 4.
  split(first, middle, lo, hi);
  const std::uint32_t right = split(middle, last, lo, hi);
  _nodes[at].right = right;
  return at;
}

bool TriangleTree::rayMeets(const Node& n, const Point3d& p, const Point3d& d)
{
  // Starting at 0 drops what lies behind p, and the infinite end lets the ray run on past p + d.
  double enter = 0, leave = std::numeric_limits<double>::infinity();
  for(std::size_t k = 0; k < 3; ++k) {
    // A ray parallel to this pair of planes is decided by position alone; dividing could give 0/0
    // on a plane.
    if(d[k] == 0) {
      if(p[k] < n.lo[k] || p[k] > n.hi[k])
        return false;
      continue;
    }
    // A negative direction reverses the planes: for a side from 2 to 4, p = 5 and d = -1 give 3
    // and 1, swapped to 1 and 3.
    double a = (n.lo[k] - p[k]) / d[k], b = (n.hi[k] - p[k]) / d[k];
    if(a > b)
      std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
    if(enter > leave)
      return false;
  }
  return true;
}

double TriangleTree::boxDistanceSq(const Node& n, const Point3d& p)
{
  double sum = 0;
  for(std::size_t k = 0; k < 3; ++k) {
    const double below = n.lo[k] - p[k], above = p[k] - n.hi[k];
    // At most one of the two is positive, and inside the side the gap is 0. For the unit box, p =
    // (3, 0.5, -2) has gaps 2, 0, 2 and the result 8, a square to be compared with r * r.
    const double gap = below > 0 ? below : (above > 0 ? above : 0.0);
    sum += gap * gap;
  }
  return sum;
}

} // namespace vlt::fem

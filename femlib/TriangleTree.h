#pragma once

// A bounding-box tree over the triangles of a surface, for tests that would otherwise visit every
// triangle: the triangles a half-line may cross, and those that may lie within a distance of a
// point. The boxes are widened well beyond rounding, so that a triangle an exact test accepts is
// never left out; triangles with a corner that is not finite are visited always.

#include "geom/Vector.h"

#include <cstdint>
#include <vector>

namespace vlt::fem {

class TriangleTree {
public:
  using Point3d = Vector<3, double>;
  using Point3i = Vector<3, int>;

  // Builds the tree over the triangles, each three numbers of points (a triangle with a number
  // past the points is left out); replaces any earlier one.
  void build(const std::vector<Point3d>& points, const std::vector<Point3i>& triangles);
  // The same tree for moved points: the boxes are taken again over the same hierarchy (a full
  // build when the tree is empty, has another number of triangles or a corner's finiteness
  // changed).
  void refit(const std::vector<Point3d>& points, const std::vector<Point3i>& triangles);

  // Calls f(k) for every triangle k (its place in the list) that the half-line from p through
  // p + d may meet.
  template <typename F> void alongRay(const Point3d& p, const Point3d& d, F&& f) const
  {
    for(std::uint32_t k : _loose)
      f(k);
    visit([&](const Node& n) { return rayMeets(n, p, d); }, [&](std::uint32_t k) {
      f(k);
      return false;
    });
  }

  // Calls f(k) for every triangle that may lie within distance r of p until f returns true;
  // true when it did. Nothing lies within a negative distance.
  template <typename F> bool near(const Point3d& p, double r, F&& f) const
  {
    if(!(r >= 0))
      return false;
    for(std::uint32_t k : _loose)
      if(f(k))
        return true;
    const double r2 = r * r;
    return visit([&](const Node& n) { return boxDistanceSq(n, p) <= r2; }, f);
  }

private:
  struct Node {
    Point3d lo, hi;
    std::uint32_t first = 0, count = 0;  // a leaf's triangles in _order; count 0 for an inner node
    std::uint32_t right = 0;             // an inner node's second child (the first follows it)
  };

  std::uint32_t split(std::uint32_t first, std::uint32_t last, const std::vector<Point3d>& lo,
                      const std::vector<Point3d>& hi);
  // The widened boxes of the triangles; false for a triangle left out of the tree.
  static void boxes(const std::vector<Point3d>& points, const std::vector<Point3i>& triangles,
                    std::vector<Point3d>& lo, std::vector<Point3d>& hi, std::vector<char>& boxed);
  static bool rayMeets(const Node& n, const Point3d& p, const Point3d& d);
  static double boxDistanceSq(const Node& n, const Point3d& p);

  // Walks the nodes that enter(node) lets in and calls leaf(k) on their triangles until it
  // returns true; true when it did.
  template <typename Enter, typename Leaf> bool visit(Enter&& enter, Leaf&& leaf) const
  {
    if(_nodes.empty())
      return false;
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while(top > 0) {
      const std::uint32_t at = stack[--top];
      const Node& n = _nodes[at];
      if(!enter(n))
        continue;
      if(n.count > 0) {
        for(std::uint32_t k = n.first; k < n.first + n.count; ++k)
          if(leaf(_order[k]))
            return true;
        continue;
      }
      stack[top++] = n.right;
      stack[top++] = at + 1;
    }
    return false;
  }

  std::vector<Node> _nodes;
  std::vector<std::uint32_t> _order;  // triangle numbers, those of a leaf together
  std::vector<std::uint32_t> _loose;  // triangles with a corner that is not finite
  std::size_t _triangles = 0;         // the number built over
};

} // namespace vlt::fem

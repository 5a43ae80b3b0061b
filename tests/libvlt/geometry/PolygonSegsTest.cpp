// Ordering unordered border segments into a polygon.

#include "algo/PolygonSegs.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vlt;

namespace {

using P = Vector<3, double>;
using Segs = std::vector<std::pair<P, P>>;

} // namespace

TEST(PolygonSegs, Cases)
{
  const P a(0, 0, 0), b(4, 0, 0), c(4, 4, 0), d(0, 4, 0);
  const P e(1, 1, 0), f(2, 1, 0), g(2, 2, 0), h(1, 2, 0);
  const struct {
    const char* what;
    Segs segs;
    bool closed;
    std::vector<P> want;
  } cases[] = {
    {"square, shuffled and turned", {{a, b}, {d, c}, {d, a}, {b, c}}, true, {a, b, c, d}},
    {"square with a hole: the outer loop", {{e, f}, {a, b}, {g, f}, {b, c}, {h, g}, {c, d}, {e, h}, {d, a}}, true,
     {a, b, c, d}},
    {"open chain from its middle: end to end", {{b, c}, {a, b}, {c, d}}, false, {a, b, c, d}},
    {"a branch point is left by the first unused segment", {{a, b}, {b, c}, {b, d}, {c, a}}, true, {a, b, c}},
    {"nothing", {}, true, {}},
  };
  for(const auto& t : cases)
    EXPECT_EQ(orderPolygonSegs(t.segs, t.closed), t.want) << t.what;
}

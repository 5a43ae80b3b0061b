// The walk along the view ray through a store's voxels, in voxel coordinates: which voxel it
// finds first, where it steps several axes at once, how planes and the box cut it, and (built
// with AddressSanitizer where the compiler has it) that it never reads outside the store.
#include "LabelWalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#ifdef VLT_ASAN
// Qt and the test main keep their allocations to the end: only stray accesses matter here.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

using vlt::Vector;
using V3 = Vector<3, double>;
using Planes = std::vector<std::array<double, 4>>;

namespace {

// An X x Y x Z store of zeros, exactly as large as its voxels.
struct Volume {
  Vector<3, unsigned> size;
  std::vector<std::uint16_t> voxels;
  explicit Volume(unsigned x, unsigned y, unsigned z) : size(x, y, z), voxels(std::size_t(x) * y * z, 0) {}
  std::uint16_t& at(unsigned x, unsigned y, unsigned z) { return voxels[(std::size_t(z) * size[1] + y) * size[0] + x]; }
  int walk(const V3& start, const V3& dir, const Planes& planes = {}) const
  {
    return vlt::firstLabelOnRay(voxels.data(), size, start, dir, planes);
  }
};

}

TEST(LabelWalk, FindsTheFirstLabelledCellTheRayCrosses)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Voxel {
    unsigned x, y, z;
    std::uint16_t value;
  };
  const struct {
    const char* name;
    std::vector<Voxel> labels;
    V3 start, dir;
    Planes planes;
    int want;
  } cases[] = {
    {"through zeros to the label behind", {{1, 1, 3, 7}}, {1.5, 1.5, -5}, {0, 0, 1}, {}, 7},
    {"the nearer of two labels", {{1, 1, 3, 7}, {1, 1, 1, 4}}, {1.5, 1.5, -5}, {0, 0, 2}, {}, 4},
    {"from the far side", {{1, 1, 3, 7}, {1, 1, 1, 4}}, {1.5, 1.5, 9}, {0, 0, -1}, {}, 7},
    {"a voxel's lower part is that voxel", {{2, 1, 1, 3}, {1, 1, 1, 9}}, {2.05, 1.5, -1}, {0, 0, 1}, {}, 3},
    {"a voxel's upper part is that voxel", {{2, 1, 1, 3}, {1, 1, 1, 9}}, {1.95, 1.5, -1}, {0, 0, 1}, {}, 9},
    {"the largest value", {{0, 0, 0, 65535}}, {0.5, 0.5, -1}, {0, 0, 1}, {}, 65535},
    // Diagonals through edges and corners touch the side cells at a line or a point only.
    {"an edge crossed in one step", {{1, 0, 0, 5}, {0, 1, 0, 5}, {2, 1, 0, 5}, {3, 3, 0, 8}}, {0, 0, 0.5}, {1, 1, 0},
     {}, 8},
    {"an edge crossed backwards", {{3, 2, 2, 5}, {2, 3, 2, 5}, {0, 0, 2, 8}}, {4, 4, 2.5}, {-1, -1, 0}, {}, 8},
    {"a corner crossed in one step",
     {{1, 0, 0, 5}, {0, 1, 0, 5}, {0, 0, 1, 5}, {1, 1, 0, 5}, {0, 1, 1, 5}, {2, 1, 1, 5}, {2, 2, 2, 6}},
     {0, 0, 0},
     {1, 1, 1},
     {},
     6},
    {"along an axis", {{3, 2, 1, 2}}, {-3, 2.5, 1.5}, {1, 0, 0}, {}, 2},
    {"from inside, ahead only", {{0, 1, 1, 5}, {3, 1, 1, 6}}, {1.5, 1.5, 1.5}, {1, 0, 0}, {}, 6},
    {"from inside, nothing ahead", {{0, 1, 1, 5}}, {1.5, 1.5, 1.5}, {1, 0, 0}, {}, 0},
    {"pointing away", {{1, 1, 1, 5}}, {1.5, 1.5, -5}, {0, 0, -1}, {}, 0},
    {"beside the box", {{0, 0, 0, 5}}, {-0.5, 0.5, -5}, {0, 0, 1}, {}, 0},
    {"a plane hides what lies beyond", {{1, 1, 2, 7}}, {1.5, 1.5, -5}, {0, 0, 1}, {{0, 0, -1, 1.5}}, 0},
    {"a plane keeps what lies before", {{1, 1, 1, 4}, {1, 1, 2, 7}}, {1.5, 1.5, -5}, {0, 0, 1}, {{0, 0, -1, 1.5}}, 4},
    {"a plane hides what lies before", {{1, 1, 1, 4}, {1, 1, 2, 7}}, {1.5, 1.5, -5}, {0, 0, 1}, {{0, 0, 1, -2.2}}, 7},
    {"the ray outside a plane", {{1, 1, 1, 4}}, {1.5, 1.5, -5}, {0, 0, 1}, {{1, 0, 0, -10}}, 0},
    {"a sliver of 0.0005 voxel is not read", {{2, 1, 1, 4}}, {-1, 1.5, 1.5}, {1, 0, 0}, {{-1, 0, 0, 2.0005}}, 0},
    {"a sliver of 0.01 voxel is", {{2, 1, 1, 4}}, {-1, 1.5, 1.5}, {1, 0, 0}, {{-1, 0, 0, 2.01}}, 4},
    {"no direction", {{1, 1, 1, 4}}, {1.5, 1.5, 1.5}, {0, 0, 0}, {}, 0},
    {"a start that is not a number", {{1, 1, 1, 4}}, {nan, 1.5, 1.5}, {1, 0, 0}, {}, 0},
  };
  for(const auto& c : cases) {
    Volume v(4, 4, 4);
    for(const Voxel& l : c.labels)
      v.at(l.x, l.y, l.z) = l.value;
    EXPECT_EQ(v.walk(c.start, c.dir, c.planes), c.want) << c.name;
  }
  EXPECT_EQ(vlt::firstLabelOnRay(nullptr, Vector<3, unsigned>(4, 4, 4), {0, 0, 0}, {1, 1, 1}, {}), 0);
  Volume empty(0, 4, 4);
  EXPECT_EQ(empty.walk({-1, 1, 1}, {1, 0, 0}), 0);
}

TEST(LabelWalk, StaysInsideTheStoreWhereverTheRayGoes)
{
  // Labels only in one corner voxel: most walks run through the whole grid and leave it, through
  // every face, edge and corner. Rays along the box's own faces and edges sit on the last index.
  std::mt19937 rng(20);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for(const Vector<3, unsigned> size : {Vector<3, unsigned>(5, 3, 4), Vector<3, unsigned>(1, 1, 1),
                                        Vector<3, unsigned>(7, 1, 2)}) {
    Volume v(size[0], size[1], size[2]);
    v.at(0, 0, 0) = 3;
    std::set<int> found;
    for(int i = 0; i < 4000; ++i) {
      V3 start, dir;
      for(std::size_t a = 0; a < 3; ++a) {
        // Starts inside, outside and on the faces of the box.
        const double s = double(size[a]);
        start[a] = i % 3 == 0 ? std::round(u(rng) + 0.5) * s : (u(rng) * 1.5 + 0.5) * s;
        dir[a] = i % 5 == 0 ? std::round(u(rng)) : u(rng);
      }
      found.insert(v.walk(start, dir));
    }
    EXPECT_EQ(found, (std::set<int>{0, 3})) << size;
  }
}

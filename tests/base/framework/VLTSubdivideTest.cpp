// The standard subdivision hook: what the new cells of a split take from the old ones.

#include "VLTSubdivide.hpp"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

using namespace vlt;
using Split = ccf::SplitStructG<CCIndex>;

namespace {

// Puts its own buffer under std::cout for as long as the object lives. The destructor body runs
// before the members are destroyed, so std::cout gets its old buffer back while the temporary one
// still exists, also when a test leaves its scope early.
class CoutCapture
{
public:
  CoutCapture() : old(std::cout.rdbuf(buf.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(old); }
  std::string text() const { return buf.str(); }

private:
  // Must stay declared before old: members are initialised in this order, and the initialiser of
  // old already installs this buffer.
  std::ostringstream buf;
  std::streambuf* old;
};

// Stands in as the next hook of a chain. It counts the calls but keeps the dimension and position
// of the last one only.
struct Recorder : Subdivide
{
  int calls = 0;
  unsigned short dim = 0;
  double s = 0;
  void splitCellUpdate(unsigned short d, const CCStructure&, const Split&, CCIndex, CCIndex, double x) override
  {
    ++calls;
    dim = d;
    s = x;
  }
};

CCIndex fresh() { return CCIndexFactory.getIndex(); }

Split freshSplit() { return Split(fresh(), fresh(), fresh(), fresh()); }

} // namespace

TEST(VLTSubdivideTest, EdgeSplitsSetTheNewVertex)
{
  Mesh mesh("m");
  AttrMap<CCIndex, double>& sig = mesh.signalAttr<double>("Signal");
  AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  const CCStructure cs(2);
  const struct
  {
    // Labels 3 and 5 give 5, a zero beside 3 gives 3, and two zeros leave the vertex its earlier
    // 9. The vertex ends up selected only in the row where both ends are.
    int labelA, labelB, labelBefore, labelAfter;
    bool selA, selB, selAfter;
  } cases[] = {
    {3, 5, 9, 5, true, true, true},
    {3, 0, 9, 3, true, false, false},
    {0, 0, 9, 9, false, true, false},
  };
  for(const auto& c : cases) {
    // Made after the "Signal" attribute exists, since a hook does not follow signals created
    // later.
    VLTSubdivide hook(mesh);
    const CCIndex a = fresh(), b = fresh();
    const Split ss = freshSplit();
    ia[a].label = c.labelA;
    ia[b].label = c.labelB;
    ia[a].selected = c.selA;
    ia[b].selected = c.selB;
    ia[ss.membrane].label = c.labelBefore;
    sig[a] = 1.0;
    sig[b] = 3.0;
    hook.splitCellUpdate(1, cs, ss, a, b, 0.25);
    EXPECT_EQ(ia[ss.membrane].label, c.labelAfter) << c.labelA << " " << c.labelB;
    EXPECT_EQ(ia[ss.membrane].selected, c.selAfter);
    // The position weights the second end: 0.75 * 1.0 + 0.25 * 3.0 = 1.5. With the ends swapped it
    // would be 2.5.
    EXPECT_DOUBLE_EQ(sig[ss.membrane], 1.5);
    // An edge split leaves the halves of the edge alone.
    EXPECT_EQ(ia.count(ss.childP), 0u);
  }
}

TEST(VLTSubdivideTest, FaceSplitsShareTheParent)
{
  Mesh mesh("m");
  AttrMap<CCIndex, double>& sig = mesh.signalAttr<double>("Signal");
  AttrMap<CCIndex, int>& ints = mesh.signalAttr<int>("Count");
  AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  const CCIndex p = fresh();
  ia[p].measure = 10.0;
  ia[p].label = 4;
  ia[p].selected = true;
  sig[p] = 2.5;
  ints[p] = 7;
  VLTSubdivide hook(mesh);
  Recorder next;
  hook.nextSubdivide = &next;
  // A signal made after the hook is not followed.
  AttrMap<CCIndex, double>& later = mesh.signalAttr<double>("Later");
  // The parent needs a value here, or its absence from the children would prove nothing.
  later[p] = 8.0;
  Split ss = freshSplit();
  ss.parent = p;
  // No end cells are passed, so what the children receive comes from ss.parent.
  hook.splitCellUpdate(2, CCStructure(2), ss, CCIndex::UNDEF, CCIndex::UNDEF, 0.3);
  // childP takes the share 1 - s, 0.7 * 10 = 7, and childN the share s, 3; together they keep the
  // parent's measure.
  EXPECT_DOUBLE_EQ(ia[ss.childP].measure, 7.0);
  EXPECT_DOUBLE_EQ(ia[ss.childN].measure, 3.0);
  for(CCIndex c : {ss.childP, ss.childN}) {
    EXPECT_EQ(ia[c].label, 4);
    EXPECT_TRUE(ia[c].selected);
    EXPECT_DOUBLE_EQ(sig[c], 2.5);
    EXPECT_EQ(later.count(c), 0u);
  }
  EXPECT_EQ(ia.count(ss.membrane), 0u); // the new edge carries no data
  // The integer signal survives the hook untouched.
  EXPECT_EQ(mesh.signalType("Count"), "Int");
  EXPECT_EQ(mesh.signalAttr<int>("Count")[p], 7);
  // The chained hook gets the same call.
  EXPECT_EQ(next.calls, 1);
  EXPECT_EQ(next.dim, 2);
  EXPECT_DOUBLE_EQ(next.s, 0.3);
}

TEST(VLTSubdivideTest, UnsetHookReportsAndStops)
{
  VLTSubdivide hook;
  Recorder next;
  hook.nextSubdivide = &next;
  CoutCapture out;
  hook.splitCellUpdate(1, CCStructure(2), freshSplit());
  hook.splitCellUpdate(2, CCStructure(2), freshSplit());
  EXPECT_EQ(out.text(), "VLTSubdivide:splitCellUpdate Error, indexAttr not set\n"
                        "VLTSubdivide:splitCellUpdate Error, indexAttr not set\n");
  // The error ends the call before the chain is followed, for edges and faces alike.
  EXPECT_EQ(next.calls, 0);
}

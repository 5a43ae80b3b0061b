// Labels projected from a labelled stack onto faces: the voxel index of world points, the vote and
// its ties, the failures, and a labelled box stack against a numpy reference of the sampling.

#include "CancelAt.h"
#include "FinishesWithin.h"
#include "SegmentationTestUtil.h"

#include "MeshProcessSegmentationProject.hpp"

#include "base/UserCancel.h"
#include "data/Store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>

using namespace vlt;
using namespace segtest;
using sigtest::P3;

namespace {

class ProjectLabels : public sigtest::WithMesh {
protected:
  // Faces of a plane whose records then get the positions and normals of the test.
  std::vector<CCIndex> faces(std::size_t n)
  {
    const sigtest::Cells cells = sigtest::addSurface(*mesh, "Surface", sigtest::plane(unsigned(n), 1, 1.0, 0.0));
    return {cells.faces.begin(), cells.faces.begin() + std::ptrdiff_t(n)};
  }
  ushort& voxel(unsigned x, unsigned y, unsigned z)
  {
    const Vector<3, unsigned> size = stack->size();
    return stack->currentStore()->data()[x + size[0] * (y + size[1] * z)];
  }
  bool project(const char* minDist, const char* maxDist)
  {
    MeshProjectLabels p(setup);
    p.setParm("Min Dist", minDist);
    p.setParm("Max Dist", maxDist);
    return p.run();
  }
};

// Whether a's bits, read from the lowest up, come before b's.
bool lowBitsFirst(int a, int b)
{
  const auto reversed = [](int label) {
    std::uint32_t r = 0;
    for(int k = 0; k < 32; ++k)
      r |= ((std::uint32_t(label) >> k) & 1u) << (31 - k);
    return r;
  };
  return reversed(a) < reversed(b);
}

} // namespace

TEST(StackWorldToImage, TruncatesTowardZeroPerAxis)
{
  Stack stack;
  stack.setOrigin(P3(-1.0, 2.0, 0.0));
  stack.setStep(P3(0.5, 2.0, 1.0));
  struct Case {
    const char* name;
    P3 world;
    Vector<3, int> index;
  };
  const Case cases[] = {
    {"voxel centres", P3(-1.0 + 0.5 * 3.5, 2.0 + 2.0 * 0.5, 7.5), {3, 0, 7}},
    {"0.4 voxel below a centre", P3(-1.0 + 0.5 * 3.1, 2.0 + 2.0 * 4.1, 2.1), {2, 3, 1}},
    {"just below the next centre", P3(-1.0 + 0.5 * 4.49, 2.0 + 2.0 * 1.49, 0.99), {3, 0, 0}},
    {"-0.7 truncated to 0", P3(-1.0 - 0.5 * 0.2, 2.0 - 2.0 * 0.2, -0.2), {0, 0, 0}},
    {"half a voxel below the origin", P3(-1.0 - 0.5 * 0.5, 2.0 - 2.0 * 0.6, -0.5), {-1, -1, -1}},
    {"no bounds", P3(1000.0, -1000.0, 1e6), {2001, -501, 999999}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stack.worldToImage<int>(c.world), c.index);
  }
}

// One column of two voxels per face, a below b, on a stack of 1 um voxels from the origin; the
// face sits above them, its normal along +z.
TEST_F(ProjectLabels, VotesTiesAndSamplesOutsideTheStack)
{
  struct Case {
    const char* name;
    ushort below, above;
    double z;                 // of the face
    const char* minDist;
    const char* maxDist;
    int label;                // after; 77 before
  };
  // From z = 2 a depth of 1 um samples the two voxels three times each.
  const Case cases[] = {
    {"4 beats 1 on a tie", 1, 4, 2.0, "0", "1", 4},
    {"4 beats 1 either way up", 4, 1, 2.0, "0", "1", 4},
    {"2 beats 6 on a tie", 6, 2, 2.0, "0", "1", 2},
    {"2 beats 6 either way up", 2, 6, 2.0, "0", "1", 2},
    {"the larger count wins", 6, 2, 1.8, "0", "1", 6},
    {"swapped distances walk the same segment", 6, 2, 1.8, "1", "0", 6},
    {"0 does not vote", 0, 5, 2.0, "0", "1", 5},
    {"only 0 keeps the label", 0, 0, 2.0, "0", "1", 77},
    {"equal distances sample one point", 3, 9, 2.0, "0.3", "0.3", 9},
    {"less than half a voxel below the origin is voxel 0", 3, 9, 0.0, "0.4", "0.4", 3},
    {"half a voxel below the origin is outside", 3, 9, 0.0, "0.5", "0.5", 77},
    {"a face outside the stack keeps its label", 3, 9, 40.0, "0", "5", 77},
  };
  const std::size_t n = std::size(cases);
  stack->setSize(Vector<3, unsigned>(unsigned(n), 1, 2));
  stack->setStep(P3(1, 1, 1));
  stack->setOrigin(P3(0, 0, 0));
  const std::vector<CCIndex> fs = faces(n);
  for(std::size_t i = 0; i < n; ++i) {
    voxel(unsigned(i), 0, 0) = cases[i].below;
    voxel(unsigned(i), 0, 1) = cases[i].above;
  }
  for(std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].name);
    for(std::size_t j = 0; j < n; ++j) {
      mesh->indexAttr()[fs[j]].pos = P3(double(j) + 0.5, 0.5, cases[i].z);
      mesh->indexAttr()[fs[j]].nrml = P3(0, 0, 1);
      mesh->indexAttr()[fs[j]].label = 77;
    }
    ASSERT_TRUE(project(cases[i].minDist, cases[i].maxDist));
    EXPECT_EQ(mesh->indexAttr()[fs[i]].label, cases[i].label);
  }
}

TEST_F(ProjectLabels, FailuresChangeNothing)
{
  stack->setSize(Vector<3, unsigned>(4, 4, 4));
  const std::vector<CCIndex> fs = faces(2);
  for(CCIndex f : fs) {
    mesh->indexAttr()[f].pos = P3(1, 1, 3);
    mesh->indexAttr()[f].nrml = P3(0, 0, 1);
  }
  voxel(1, 1, 1) = 5;
  struct Case {
    const char* name;
    const char* stackName;
    const char* cc;
    std::function<void()> spoil;
    std::string text;
  };
  const Case cases[] = {
    {"no such stack", "Nowhere", "", [] {}, "Mesh/Segmentation/Project Labels::run No stack (mesh)"},
    {"no such complex", "", "Gone", [] {}, "Mesh/Segmentation/Project Labels::run No cell complex"},
    {"a store that does not match its stack", "", "", [&] { stack->currentStore()->data().pop_back(); },
     "Mesh/Segmentation/Project Labels::run No current stack or store"},
    {"a store without voxels", "", "", [&] { stack->currentStore()->reset(); },
     "Mesh/Segmentation/Project Labels::run No current stack or store"},
    {"a stack without voxels, as beside a mesh opened alone", "", "",
     [&] { stack->setSize(Vector<3, unsigned>(0u, 0u, 0u)); },
     "Mesh/Segmentation/Project Labels::run No current stack or store"},
    {"no current store", "", "", [&] { stack->setCurrentStoreName("Gone"); },
     "Mesh/Segmentation/Project Labels::run No current stack or store"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    const LabelState before(*mesh);
    MeshProjectLabels p(setup);
    p.setParm("Stack", c.stackName);
    p.setParm("CC Name", c.cc);
    EXPECT_EQ(test::thrownText([&] { p.run(); }), c.text);
    EXPECT_TRUE(LabelState(*mesh) == before);
  }
}

// The mesh of another stack takes its labels from the current stack's store, on its selected
// faces only.
TEST_F(ProjectLabels, TheNamedMeshsSelectedFacesFromTheCurrentStore)
{
  stack->setSize(Vector<3, unsigned>(4, 4, 4));
  voxel(1, 1, 1) = 5;
  Mesh& other = *setup.getMesh("Stack2", Process::CreateStack);
  ASSERT_TRUE(setup.setCurrentStack("Stack1", ""));
  const sigtest::Cells cells = sigtest::addSurface(other, "Other", sigtest::plane(1, 1, 1.0, 0.0));
  for(CCIndex f : cells.faces) {
    other.indexAttr()[f].pos = P3(1.5, 1.5, 1.5);
    other.indexAttr()[f].nrml = P3(0, 0, 1);
  }
  other.indexAttr()[cells.faces[1]].selected = true;
  MeshProjectLabels p(setup);
  p.setParm("Stack", "Stack2");
  ASSERT_TRUE(p.run());
  EXPECT_EQ(labels(other, cells.faces), (std::vector<int>{0, 5}));
}

// A stack of labelled boxes, some of them 0, under a sphere and a plane that reaches past the
// stack: every face takes the label numpy finds most often among its samples, or keeps its own.
// Labels that tie go to the one whose bits, read from the lowest up, come first (0 before 1).
TEST_F(ProjectLabels, FacesTakeTheMajorityOfTheNumpySampling)
{
  const unsigned sx = 20, sy = 16, sz = 12;
  stack->setSize(Vector<3, unsigned>(sx, sy, sz));
  stack->setStep(P3(0.5, 0.5, 1.0));
  stack->setOrigin(P3(-1.0, 0.5, -2.0));
  const ushort boxLabels[] = {0, 1, 4, 2, 6, 3, 5, 9, 12, 8};
  for(unsigned z = 0; z < sz; ++z)
    for(unsigned y = 0; y < sy; ++y)
      for(unsigned x = 0; x < sx; ++x)
        voxel(x, y, z) = boxLabels[(x / 3 + 3 * (y / 4) + 5 * (z / 3)) % 10];
  const QString raw = QDir::current().filePath("labels.raw");
  QFile file(raw);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const auto& voxels = stack->currentStore()->data();
  file.write(reinterpret_cast<const char*>(voxels.data()), qint64(voxels.size() * sizeof(ushort)));
  file.close();

  struct Case {
    const char* name;
    sigtest::Surface surface;
    const char* minDist;
    const char* maxDist;
  };
  const Case cases[] = {
    {"sphere, defaults", sigtest::sphere(3.2, 2, P3(4.0, 4.5, 4.0)), "0.0", "5.0"},
    {"sphere, from outside it", sigtest::sphere(3.2, 2, P3(4.0, 4.5, 4.0)), "-2.0", "1.5"},
    {"plane past the stack", sigtest::plane(14, 12, 0.9, 6.3, -3.0, -1.0), "0.5", "3.0"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sigtest::Cells cells = sigtest::addSurface(*mesh, c.name, c.surface);
    for(CCIndex f : cells.faces)
      mesh->indexAttr()[f].label = 77;
    ASSERT_TRUE(project(c.minDist, c.maxDist));

    QJsonArray list;
    for(CCIndex f : cells.faces) {
      const CCIndexData& e = mesh->indexAttr()[f];
      for(std::size_t k = 0; k < 3; ++k)
        list.append(e.pos[k]);
      for(std::size_t k = 0; k < 3; ++k)
        list.append(e.nrml[k]);
    }
    const QJsonObject spec{{"size", QJsonArray{int(sx), int(sy), int(sz)}},
                           {"step", sigtest::jsonPoint(stack->step())},
                           {"origin", sigtest::jsonPoint(stack->origin())},
                           {"voxels", raw},
                           {"cells", list},
                           {"minDist", QString(c.minDist).toDouble()},
                           {"maxDist", QString(c.maxDist).toDouble()}};
    const auto result = sigtest::oracle("labels", spec);
    VLT_PYTHON_OR_SKIP(result);
    const QJsonArray best = result.json()["labels"].toArray();
    ASSERT_EQ(std::size_t(best.size()), cells.faces.size());
    std::vector<int> expected;
    std::size_t ties = 0;
    for(const auto& tied : best) {
      std::vector<int> candidates;
      for(const auto& v : tied.toArray())
        candidates.push_back(v.toInt());
      ties += candidates.size() > 1;
      expected.push_back(candidates.empty() ? 77 : *std::min_element(candidates.begin(), candidates.end(), lowBitsFirst));
    }
    EXPECT_EQ(labels(*mesh, cells.faces), expected);
    EXPECT_GT(std::set<int>(expected.begin(), expected.end()).size(), 4u);
    EXPECT_GT(ties, 0u);
  }
}

// Faces above a stack of labelled columns, their normals along +z: a span past the stack, however
// far and on one side or on both, meets every voxel of its column, so it takes the label most of
// the column holds, as a near span does, costs its part inside, and Stop reaches it.
TEST_F(ProjectLabels, FarSpansVoteAsTheirPartInside)
{
  const unsigned n = 6, depth = 12;
  stack->setSize(Vector<3, unsigned>(n, 1, depth));
  stack->setStep(P3(1, 1, 1));
  stack->setOrigin(P3(0, 0, 0));
  std::vector<int> most;
  for(unsigned x = 0; x < n; ++x) {
    // Two labels a column, the first in 8 voxels, and the second in 4 spread among them.
    const ushort a = ushort(3 + 5 * x), b = ushort(40 + x);
    for(unsigned z = 0; z < depth; ++z)
      voxel(x, 0, z) = (z + x) % 3 == 0 ? b : a;
    most.push_back(a);
  }
  const std::vector<CCIndex> fs = faces(n);
  auto project = [&](const char* minDist, const char* maxDist) {
    for(std::size_t j = 0; j < n; ++j) {
      mesh->indexAttr()[fs[j]].pos = P3(double(j) + 0.5, 0.5, depth + 1.25);
      mesh->indexAttr()[fs[j]].nrml = P3(0, 0, 1);
      mesh->indexAttr()[fs[j]].label = 77;
    }
    test::finishesWithin(std::chrono::seconds(60), "Project Labels",
                         [&] { EXPECT_TRUE(this->project(minDist, maxDist)); });
    return labels(*mesh, fs);
  };
  EXPECT_EQ(project("0", "20"), most);
  for(const sigtest::FarSpan& far : sigtest::farSpans()) {
    SCOPED_TRACE(std::string(far.minDist) + " to " + far.maxDist);
    EXPECT_EQ(project(far.minDist, far.maxDist), most);
  }

  // Stopped as it runs, or before its first face: every label stays.
  for(CCIndex f : fs)
    mesh->indexAttr()[f].label = 77;
  const LabelState before(*mesh);
  MeshProjectLabels p(setup);
  p.setParm("Max Dist", "1e20");
  {
    test::CancelAt cancel(1);
    EXPECT_THROW(p.run(), UserCancelException);
  }
  p.setParm("Max Dist", "1e11");
  test::finishesWithin(std::chrono::seconds(60), "Project Labels, stopped", [&] {
    const test::CancelAt cancel(1);
    progressCancel();
    EXPECT_THROW(p.run(), UserCancelException);
  });
  EXPECT_TRUE(LabelState(*mesh) == before);
}

// Projection and alignment of stacks against scipy's affine resampling, the combination rules
// against numpy, merging and copying of stores, and the refusals of these processes.

#include "MultiStackTestUtil.h"
#include "ThrownText.h"

#include "StackProcessAnalyses.hpp"
#include "StackProcessMultiStack.hpp"
#include "StackProcessTransform.hpp"

#include "base/Environment.h"
#include "core/Registration.h"
#include "core/SetupProcess.h"
#include "data/Store.h"
#include "geom/FrameMatrix.h"
#include "io/FloatVoxels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <typeinfo>

using namespace vlt;
using namespace vlt::test;

namespace {

// A frame moved to pos and turned by angle (radians) about axis.
struct Placement {
  qglviewer::Vec pos;
  qglviewer::Vec axis{0, 0, 1};
  double angle = 0;
};

void place(qglviewer::Frame& frame, const Placement& p)
{
  frame.setPosition(p.pos);
  frame.setOrientation(qglviewer::Quaternion(p.axis, p.angle));
}

void labelBlocks(Store& store, const Vector3u& s)
{
  store.setLabels(true);
  for(unsigned z = 0; z < s[2]; ++z)
    for(unsigned y = 0; y < s[1]; ++y)
      for(unsigned x = 0; x < s[0]; ++x)
        store.data()[x + s[0] * (y + s[1] * size_t(z))] = ushort(1 + x / 2 + 5 * (y / 3) + 25 * (z / 2));
}

// How many voxels differ by more than the tolerance, mask bytes set excluded.
size_t mismatches(const HostVector<ushort>& got, const HostVector<ushort>& want, int tolerance,
                  const QByteArray& mask = QByteArray())
{
  if(got.size() != want.size())
    return std::max(got.size(), want.size());
  size_t bad = 0;
  for(size_t i = 0; i < got.size(); ++i)
    if((mask.isEmpty() || mask[int(i)] == 0) && std::abs(int(got[i]) - int(want[i])) > tolerance)
      ++bad;
  return bad;
}

class MultiStack : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  void TearDown() override { vltSetOmpNumThreads(0); }

  // A stack of its own name with random Main and Work stores.
  Stack& stack(const QString& name, const Vector3u& size, const Vector3d& step, const Vector3d& origin,
               unsigned seed)
  {
    Stack& s = *setup.getStack(name, Process::CreateStack);
    s.setSize(size);
    s.setStep(step);
    s.setOrigin(origin);
    fillRandom(s.getStore("Main")->data(), seed);
    fillRandom(s.getStore("Work")->data(), seed + 1);
    return s;
  }
  Store& store(Stack& s, const char* name) { return *s.getStore(name, Stack::CreateStore); }

  // scipy's resampling of src (as placed by `from`) at every voxel of `to`; the output file, with
  // the near-half mask of order 0 in *mask.
  QString resampleJob(const QJsonObject& from, const HostVector<ushort>& src, const QJsonObject& to, int order,
                      QString* mask = nullptr)
  {
    const QString out = jobs.file("resampled");
    QJsonObject job{{"op", "resample"}, {"src", jobs.raw(src)}, {"from", from}, {"to", to}, {"order", order}, {"out", out}};
    if(mask) {
      *mask = jobs.file("mask");
      job["mask"] = *mask;
    }
    jobs.add(job);
    return out;
  }

  QTemporaryDir folder;
  OracleJobs jobs{folder};
  SetupProcess setup;
};

struct ProjectCase {
  const char* name;
  Vector3u size, otherSize;
  Vector3d step, otherStep;
  Placement frame, otherFrame;
  bool trans;   // the stack's frame in use is its data-transform frame
  bool labels;  // the destination holds labels: nearest voxel
};

// The projection of turned and moved stacks equals scipy's affine_transform over the whole grown
// canvas (so the projected box also covers all the other stack's data), trilinear within one grey
// level, nearest exactly off half fractions; one thread and all threads give the same voxels.
TEST_F(MultiStack, ProjectStoreMatchesScipy)
{
  const ProjectCase cases[] = {
    // Large enough for the loops to run on all threads.
    {"moved", {48, 42, 34}, {40, 36, 30}, {0.5, 0.5, 1}, {0.5, 0.5, 1}, {}, {{1.3, -0.7, 2.1}}, false, false},
    {"turned", {12, 10, 8}, {10, 9, 6}, {0.5, 0.4, 1}, {0.6, 0.5, 0.8}, {{0.2, 0, 0}, {1, 0, 0}, 0.17},
     {{-1.1, 0.4, 0.9}, {0, 0, 1}, 0.52}, false, false},
    {"data transform", {11, 11, 9}, {8, 8, 8}, {0.5, 0.5, 0.5}, {0.7, 0.5, 0.6}, {{0.4, 0.3, -0.2}, {0, 1, 0}, 0.3},
     {{0.5, -0.5, 0.4}, {1, 1, 0}, -0.4}, true, false},
    {"labels turned", {12, 10, 8}, {10, 9, 6}, {0.5, 0.4, 1}, {0.6, 0.5, 0.8}, {{0.2, 0, 0}, {1, 0, 0}, 0.17},
     {{-1.1, 0.4, 0.9}, {1, 1, 0}, 0.44}, false, true},
  };
  for(const ProjectCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostVector<ushort> results[2];
    QString expected, mask;
    for(int run = 0; run < 2; ++run) {
      vltSetOmpNumThreads(run == 0 ? 1 : 0);
      const QString suffix = QString("%1%2").arg(c.name).arg(run);
      Stack& a = stack("A" + suffix, c.size, c.step, Vector3d(-1, 0.5, 0.25), 10);
      Stack& b = stack("B" + suffix, c.otherSize, c.otherStep, Vector3d(0.3, -0.2, 0.1), 20);
      place(c.trans ? a.transFrame() : a.frame(), c.frame);
      if(c.trans)
        place(a.frame(), {{5, 5, 5}, {0, 0, 1}, 1.0});  // not in use
      a.setShowTrans(c.trans);
      place(b.frame(), c.otherFrame);
      Store& project = store(a, "Project");
      if(c.labels)
        labelBlocks(*b.getStore("Main"), b.size());
      project.setLabels(c.labels);

      ProjectStore p(setup);
      ASSERT_TRUE(p.run(a, project, b, *b.getStore("Main"))) << p.errorMessage().toStdString();
      results[run] = project.data();
      EXPECT_EQ(project.labels(), c.labels) << "the source's settings";
      if(run == 0)
        expected = resampleJob(geometry(b), b.getStore("Main")->data(), geometry(a), c.labels ? 0 : 1,
                               c.labels ? &mask : nullptr);
    }
    EXPECT_EQ(results[0], results[1]) << "one thread against all";
    VLT_RUN_ORACLE(jobs);
    const HostVector<ushort> want = readRaw(expected);
    EXPECT_EQ(mismatches(results[0], want, c.labels ? 0 : 1, c.labels ? fileBytes(mask) : QByteArray()), 0u);
    EXPECT_GT(std::count_if(want.begin(), want.end(), [](ushort v) { return v != 0; }), 100);
  }
}

// The canvas grows where the other stack's box reaches below it (a corner between -1 and 0 voxels
// does not count): every store moves up by the shift, the origin down, and the margin is 0.
TEST_F(MultiStack, ProjectStoreGrowsTheCanvasBelow)
{
  struct Case {
    double offset;  // of the other stack along x, in voxels
    Vector3u size;
    double origin;
    unsigned shift;
  };
  const Case cases[] = {{-3.2, {9, 7, 6}, -3, 3}, {-0.7, {7, 7, 6}, 0, 0}, {-1.0, {8, 7, 6}, -1, 1}};
  int n = 0;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const QString id = QString::number(n++);
    const Vector3u old(6, 5, 4);
    Stack& a = stack("A" + id, old, Vector3d(1, 1, 1), Vector3d(0, 0, 0), 1);
    Stack& b = stack("B" + id, old, Vector3d(1, 1, 1), Vector3d(0, 0, 0), 5);
    place(b.frame(), {{c.offset, 0, 0}});
    const HostVector<ushort> main = a.getStore("Main")->data(), work = a.getStore("Work")->data();

    ProjectStore p(setup);
    ASSERT_TRUE(p.run(a, store(a, "Project"), b, *b.getStore("Main")));
    EXPECT_EQ(a.size(), c.size);
    EXPECT_EQ(a.origin(), Vector3d(c.origin, 0, 0));
    const auto at = [&](const HostVector<ushort>& v, unsigned x, unsigned y, unsigned z) {
      return v[x + c.size[0] * (y + c.size[1] * size_t(z))];
    };
    size_t moved = 0, margin = 0;
    for(unsigned z = 0; z < c.size[2]; ++z)
      for(unsigned y = 0; y < c.size[1]; ++y)
        for(unsigned x = 0; x < c.size[0]; ++x) {
          const bool inOld = x >= c.shift && x - c.shift < old[0] && y < old[1] && z < old[2];
          const size_t i = inOld ? x - c.shift + old[0] * (y + old[1] * size_t(z)) : 0;
          const ushort m = at(a.getStore("Main")->data(), x, y, z), w = at(a.getStore("Work")->data(), x, y, z);
          if(inOld)
            moved += m == main[i] && w == work[i];
          else
            margin += m == 0 && w == 0;
        }
    EXPECT_EQ(moved, size_t(old[0] * old[1] * old[2]));
    EXPECT_EQ(margin, a.storeSize() - old[0] * old[1] * old[2]);
  }
}

// A small stack inside a large one: size, origin and the other stores stay; the destination
// changes only where the other stack's voxels reach, here a whole-voxel shift that copies them.
TEST_F(MultiStack, ProjectStoreInsideTheCanvasWritesOnlyThere)
{
  Stack& a = stack("A", {20, 20, 20}, {1, 1, 1}, {0, 0, 0}, 1);
  Stack& b = stack("B", {4, 4, 4}, {1, 1, 1}, {0, 0, 0}, 2);
  place(b.frame(), {{5, 6, 7}});
  Store& project = store(a, "Project");
  std::fill(project.data().begin(), project.data().end(), ushort(77));
  const HostVector<ushort> main = a.getStore("Main")->data();
  const Vector3d origin = a.origin();

  ProjectStore p(setup);
  ASSERT_TRUE(p.run(a, project, b, *b.getStore("Main")));
  EXPECT_EQ(a.size(), Vector3u(20, 20, 20));
  EXPECT_EQ(a.origin(), origin);
  EXPECT_EQ(a.getStore("Main")->data(), main);
  size_t right = 0;
  for(unsigned z = 0; z < 20; ++z)
    for(unsigned y = 0; y < 20; ++y)
      for(unsigned x = 0; x < 20; ++x) {
        const bool inside = x >= 5 && x < 9 && y >= 6 && y < 10 && z >= 7 && z < 11;
        const ushort want = inside ? b.getStore("Main")->data()[x - 5 + 4 * (y - 6 + 4 * size_t(z - 7))] : ushort(77);
        right += project.data()[x + 20 * (y + 20 * size_t(z))] == want;
      }
  EXPECT_EQ(right, a.storeSize());
}

// What the projection refuses leaves the stack as it was.
TEST_F(MultiStack, ProjectStoreRefusals)
{
  Stack& a = stack("A", {6, 5, 4}, {1, 1, 1}, {0, 0, 0}, 1);
  Stack& b = stack("B", {6, 5, 4}, {1, 1, 1}, {0, 0, 0}, 2);
  const HostVector<ushort> main = a.getStore("Main")->data();
  ProjectStore p(setup);
  EXPECT_FALSE(p.run(a, *a.getStore("Main"), a, *a.getStore("Main")));
  EXPECT_EQ(p.errorMessage(), "Stack/MultiStack/Align Canvas::run Store Main cannot be projected onto itself");

  place(b.frame(), {{1e12, 0, 0}});
  EXPECT_FALSE(p.run(a, *a.getStore("Work"), b, *b.getStore("Main")));
  EXPECT_TRUE(p.errorMessage().startsWith("Stack/MultiStack/Align Canvas::run Canvas too large: ")) << p.errorMessage().toStdString();
  b.getStore("Work")->reset();
  place(b.frame(), {});
  EXPECT_FALSE(p.run(a, *a.getStore("Work"), b, *b.getStore("Work")));
  EXPECT_EQ(p.errorMessage(), "Stack/MultiStack/Align Canvas::run Store Work holds 0 voxels, its stack B has 120");
  EXPECT_EQ(a.size(), Vector3u(6, 5, 4));
  EXPECT_EQ(a.getStore("Main")->data(), main);
}

// Steps (1, 1, 2) and (2, 1, 1) give both stacks the step (1, 1, 1), one canvas holding both boxes
// and identity frames; every new voxel of every store is scipy's resampling of the old store.
TEST_F(MultiStack, AlignCanvasResamplesBothStacksOntoOneCanvas)
{
  Stack& a = stack("A", {7, 6, 5}, {1, 1, 2}, {-2, 0.5, 1}, 3);
  Stack& b = stack("B", {5, 6, 7}, {2, 1, 1}, {0.5, -1, 0}, 4);
  place(a.frame(), {{0.4, -1.3, 0.7}, {0, 0, 1}, 0.35});
  place(b.transFrame(), {{2.5, 0.5, -1.5}, {1, 0, 0}, 0.26});
  b.setShowTrans(true);
  labelBlocks(*a.getStore("Work"), a.size());
  struct Old {
    QJsonObject geometry;
    HostVector<ushort> data;
    bool labels;
  };
  std::vector<Old> old;
  std::vector<Vector3d> corners;
  for(Stack* s : {&a, &b}) {
    for(const char* name : {"Main", "Work"})
      old.push_back({geometry(*s), s->getStore(name)->data(), s->getStore(name)->labels()});
    const Matrix<4, 4, double> toWorld = frameMatrix(s->activeFrame());
    for(unsigned c = 0; c < 8; ++c) {
      const Vector3d lo = s->imageToWorld(Vector3u(0, 0, 0)), hi = s->imageToWorld(s->size()) + s->step();
      corners.push_back(multiplyPoint(toWorld, Vector3d(c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2])));
    }
  }

  AlignCanvas align(setup);
  ASSERT_TRUE(align.run(a, b));
  EXPECT_EQ(a.step(), Vector3d(1, 1, 1));
  EXPECT_EQ(b.step(), Vector3d(1, 1, 1));
  EXPECT_EQ(a.size(), b.size());
  EXPECT_EQ(a.origin(), b.origin());
  for(Stack* s : {&a, &b}) {
    const Matrix<4, 4, double> m = frameMatrix(s->activeFrame());
    for(size_t i = 0; i < 4; ++i)
      for(size_t j = 0; j < 4; ++j)
        EXPECT_NEAR(m(i, j), i == j ? 1.0 : 0.0, 1e-12);
  }
  for(const Vector3d& q : corners)
    for(size_t k = 0; k < 3; ++k) {
      EXPECT_GE(q[k], a.origin()[k] - 1e-9);
      EXPECT_LE(q[k], a.origin()[k] + a.size()[k] * a.step()[k] + 1e-9);
    }

  QString expected[4], masks[4];
  for(size_t i = 0; i < 4; ++i)
    expected[i] = resampleJob(old[i].geometry, old[i].data, geometry(i < 2 ? a : b), old[i].labels ? 0 : 1,
                              old[i].labels ? &masks[i] : nullptr);
  VLT_RUN_ORACLE(jobs);
  for(size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Stack& s = i < 2 ? a : b;
    const Store& got = *s.getStore(i % 2 ? "Work" : "Main");
    EXPECT_EQ(got.labels(), old[i].labels);
    EXPECT_EQ(mismatches(got.data(), readRaw(expected[i]), old[i].labels ? 0 : 1,
                         old[i].labels ? fileBytes(masks[i]) : QByteArray()),
              0u);
  }
}

// The processes register in their files' order. The shared menu path names AlignCanvas; the
// projection is not registered, so nothing is dropped at start-up, and MergeStacks builds it.
TEST_F(MultiStack, RegistrationsAndTheSharedPath)
{
  QStringList names;
  for(const Registration* r : Registration::registrations())
    names << r->typeName();
  const QStringList order = {typeid(ComputeVolume).name(), typeid(AlignCanvas).name(),   typeid(CombineStores).name(),
                             typeid(MergeStacks).name(),   typeid(CopyStore).name(),     typeid(SaveTransform).name(),
                             typeid(LoadTransform).name()};
  for(int i = 1; i < order.size(); ++i)
    EXPECT_LT(names.indexOf(order[i - 1]), names.indexOf(order[i])) << order[i].toStdString();
  EXPECT_GE(names.indexOf(order[0]), 0);
  EXPECT_EQ(names.indexOf(typeid(ProjectStore).name()), -1);

  EXPECT_NE(dynamic_cast<AlignCanvas*>(setup.getProcess("Stack/MultiStack/Align Canvas")), nullptr);
  for(const auto& factory : Registration::factories)
    EXPECT_EQ(dynamic_cast<ProjectStore*>((*factory)(setup)), nullptr);
}

// The rules, with the examples of their description; "min" is the minimum.
TEST_F(MultiStack, CombineRules)
{
  struct Case {
    const char* method;
    ushort d, s, result;
  };
  const Case cases[] = {
    {"max", 40000, 30000, 40000},    {"max", 3, 5, 5},                {"min", 40000, 30000, 30000},
    {"min", 3, 5, 3},                {"min", 5, 3, 3},                {"average", 40000, 30000, 35000},
    {"average", 65535, 65534, 65534}, {"product", 40000, 30000, 18310}, {"product", 65535, 65535, 65535},
    {"product", 32768, 32768, 16384}, {"product", 1000, 2000, 30},     {"product", 256, 256, 1},
    {"add", 40000, 30000, 65535},    {"add", 65535, 1, 65535},        {"add", 1000, 2000, 3000},
    {"subtract", 40000, 30000, 0},   {"subtract", 3000, 1000, 0},     {"subtract", 1000, 3000, 2000},
  };
  Stack& s = stack("S", {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 1);
  CombineStores combine(setup);
  for(const Case& c : cases) {
    s.getStore("Main")->data()[0] = c.s;
    s.getStore("Work")->data()[0] = c.d;
    ASSERT_TRUE(combine.run(*s.getStore("Main"), *s.getStore("Work"), c.method));
    EXPECT_EQ(s.getStore("Work")->data()[0], c.result) << c.method << " d " << c.d << " s " << c.s;
  }
}

// Every rule, named in any letter case, equals numpy's on random stores; the source stays.
TEST_F(MultiStack, CombineMatchesNumpy)
{
  const char* methods[][2] = {{"Max", "max"},         {"MIN", "min"}, {"average", "average"},
                              {"Product", "product"}, {"aDD", "add"}, {"subtract", "subtract"}};
  Stack& s = stack("S", {16, 12, 9}, {1, 1, 1}, {0, 0, 0}, 7);
  const HostVector<ushort> source = s.getStore("Main")->data(), destination = s.getStore("Work")->data();
  QString expected[6];
  HostVector<ushort> got[6];
  CombineStores combine(setup);
  for(int i = 0; i < 6; ++i) {
    s.getStore("Work")->data() = destination;
    ASSERT_TRUE(combine.run(*s.getStore("Main"), *s.getStore("Work"), methods[i][0]));
    got[i] = s.getStore("Work")->data();
    expected[i] = jobs.file("combined");
    jobs.add({{"op", "combine"}, {"dst", jobs.raw(destination)}, {"src", jobs.raw(source)}, {"method", methods[i][1]},
              {"out", expected[i]}});
  }
  EXPECT_EQ(s.getStore("Main")->data(), source);
  VLT_RUN_ORACLE(jobs);
  for(int i = 0; i < 6; ++i)
    EXPECT_EQ(got[i], readRaw(expected[i])) << methods[i][0];
}

// Merging offset, turned stacks with "Max" gives numpy's maximum of the projection (as
// ProjectStore makes it) and the main store on the grown canvas.
TEST_F(MultiStack, MergeStacksMaxIsTheMaximumOfProjectionAndMain)
{
  HostVector<ushort> projection, merged, main;
  for(int run = 0; run < 2; ++run) {
    const QString id = QString::number(run);
    Stack& a = stack("A" + id, {10, 9, 8}, {0.5, 0.5, 1}, {0, 0, 0}, 11);
    Stack& b = stack("B" + id, {8, 8, 8}, {0.6, 0.5, 0.8}, {0, 0, 0}, 12);
    place(b.frame(), {{-1.1, 0.3, 0.2}, {0, 0, 1}, 0.17});
    Store& project = store(a, "Project");
    if(run == 0) {
      ProjectStore p(setup);
      ASSERT_TRUE(p.run(a, project, b, *b.getStore("Work")));
      projection = project.data();
    } else {
      MergeStacks m(setup);
      ASSERT_TRUE(m.run(a, project, b, *b.getStore("Work"), "Max"));
      merged = project.data();
      main = a.getStore("Main")->data();
    }
  }
  ASSERT_EQ(projection.size(), main.size());
  const QString expected = jobs.file("merged");
  jobs.add({{"op", "combine"}, {"dst", jobs.raw(projection)}, {"src", jobs.raw(main)}, {"method", "max"}, {"out", expected}});
  VLT_RUN_ORACLE(jobs);
  EXPECT_EQ(merged, readRaw(expected));
}

// Max and Min, merged or combined, and the average compare the values of stores on two scales as
// numpy does: counts of whole numbers (a level each, in their order) beside their blur (a linear
// scale of another range), either way round, and the counts merged with themselves. Within a step
// of the scale the result takes.
TEST_F(MultiStack, CombiningStoresOfTwoScalesComparesTheirValues)
{
  const Vector3u size(24, 20, 8);
  const QString out = folder.filePath("scales-");
  jobs.add({{"op", "scales"}, {"size", json(size)}, {"out", out}});
  VLT_RUN_ORACLE(jobs);
  const auto read = [&](const char* name, auto sample) {
    const QByteArray bytes = fileBytes(out + name);
    std::vector<decltype(sample)> v(size_t(bytes.size()) / sizeof(sample));
    std::memcpy(v.data(), bytes.constData(), v.size() * sizeof(sample));
    return v;
  };
  struct Input {
    HostVector<ushort> voxels;
    FloatMapping mapping;
  };
  std::map<std::string, Input> inputs;
  for(const char* name : {"counts", "blur"}) {
    const std::vector<float> values = read((std::string(name) + ".f32").c_str(), 0.0f);
    ASSERT_EQ(values.size(), size_t(size[0]) * size[1] * size[2]);
    Input& in = inputs[name];
    in.voxels = HostVector<ushort>(values.size());
    in.mapping = mapFloatVoxels(values.data(), values.size(), in.voxels.data());
  }
  ASSERT_TRUE(inputs["counts"].mapping.ranked);
  ASSERT_TRUE(inputs["blur"].mapping.mapped && !inputs["blur"].mapping.ranked);
  std::map<std::string, std::vector<double>> expected;
  for(const char* name : {"max", "min", "mean"})
    expected[name] = read((std::string(name) + ".f64").c_str(), 0.0);
  const std::vector<float> counts = read("counts.f32", 0.0f);
  expected["counts"] = std::vector<double>(counts.begin(), counts.end());

  struct Row {
    bool merge;
    const char* method;
    const char* first;   // the source of Combine, the main store of Merge
    const char* second;  // the destination of Combine, the other stack's store of Merge
    const char* expected;
  };
  const Row rows[] = {
    {false, "Max", "counts", "blur", "max"},       {false, "Min", "counts", "blur", "min"},
    {false, "Min", "blur", "counts", "min"},       {false, "Average", "counts", "blur", "mean"},
    {true, "Max", "counts", "blur", "max"},        {true, "Min", "blur", "counts", "min"},
    {true, "Max", "counts", "counts", "counts"},   {true, "Min", "counts", "counts", "counts"},
  };
  int run = 0;
  for(const Row& row : rows) {
    SCOPED_TRACE(std::string(row.merge ? "Merge " : "Combine ") + row.method + " of " + row.first + " and " + row.second);
    const QString id = QString::number(run++);
    const auto put = [&](Store& store, const char* name) {
      store.data() = inputs[name].voxels;
      store.setFloatMapping(inputs[name].mapping);
    };
    Stack& a = stack("A" + id, size, {1, 1, 1}, {0, 0, 0}, 3);
    put(*a.getStore("Main"), row.first);
    Store* result = a.getStore("Work");
    // Where the first voxel of the inputs lies: the merge grows the canvas.
    Vector3u at(0, 0, 0);
    if(row.merge) {
      Stack& b = stack("B" + id, size, {1, 1, 1}, {0, 0, 0}, 4);
      put(*b.getStore("Work"), row.second);
      result = &store(a, "Project");
      MergeStacks merge(setup);
      ASSERT_TRUE(merge.run(a, *result, b, *b.getStore("Work"), row.method));
      for(size_t k = 0; k < 3; ++k)
        at[k] = unsigned(std::lround(-a.origin()[k] / a.step()[k]));
    } else {
      put(*result, row.second);
      CombineStores combine(setup);
      ASSERT_TRUE(combine.run(*a.getStore("Main"), *result, row.method));
    }
    const FloatMapping& mapping = result->floatMapping();
    // The average's level is its values' mean rounded down.
    const double step = (std::string(row.method) == "Average" ? 1.5 : 1.0) * (mapping.high - mapping.low) / 65535;
    const std::vector<double>& want = expected[row.expected];
    const Vector3u grown = a.size();
    std::vector<double> got;
    for(unsigned z = 0; z < size[2]; ++z)
      for(unsigned y = 0; y < size[1]; ++y)
        for(unsigned x = 0; x < size[0]; ++x)
          got.push_back(mapping.value(result->data()[x + at[0] + grown[0] * (y + at[1] + grown[1] * size_t(z + at[2]))]));
    size_t off = 0, first = 0;
    for(size_t i = 0; i < want.size(); ++i)
      if(!(std::fabs(got[i] - want[i]) <= step) && off++ == 0)
        first = i;
    EXPECT_EQ(off, 0u) << "first at " << first << ": " << got[first] << " for " << want[first] << ", "
                       << mapping.text().toStdString();
  }
}

// Refused combinations and merges throw their texts and change no voxel.
TEST_F(MultiStack, CombineAndMergeRefusals)
{
  Stack& a = stack("A", {6, 5, 4}, {1, 1, 1}, {0, 0, 0}, 1);
  Stack& b = stack("B", {5, 5, 5}, {1, 1, 1}, {0, 0, 0}, 2);
  setup.setCurrentStack("A", "Main");
  const HostVector<ushort> main = a.getStore("Main")->data(), work = a.getStore("Work")->data();

  CombineStores combine(setup);
  MergeStacks merge(setup);
  a.getStore("Main")->setLabels(true);
  EXPECT_EQ(thrownText([&] { combine.run(); }),
            "Stack/MultiStack/Combine Stacks::run One store is labeled and the other is not, cannot combine");
  a.getStore("Main")->setLabels(false);
  EXPECT_EQ(thrownText([&] { combine.run(*a.getStore("Main"), *a.getStore("Work"), "MEAN"); }),
            "Stack/MultiStack/Combine Stacks::run Unknown combine method: mean");
  EXPECT_EQ(thrownText([&] { combine.run(*b.getStore("Main"), *a.getStore("Work"), "max"); }),
            "Stack/MultiStack/Combine Stacks::run Stores Main and Work hold different numbers of voxels: 125 and 120");
  combine.setParm("Other Store", "Nope");
  EXPECT_EQ(thrownText([&] { combine.run(); }), "Stack/MultiStack/Combine Stacks::run No other store or bad store name: Nope");

  // An unknown method is reported in the combining process's name before the canvas grows.
  place(b.frame(), {{-2, 0, 0}});
  EXPECT_EQ(thrownText([&] { merge.run(a, store(a, "Project"), b, *b.getStore("Main"), "mean"); }),
            "Stack/MultiStack/Combine Stacks::run Unknown combine method: mean");
  EXPECT_EQ(thrownText([&] { merge.run(a, *a.getStore("Main"), b, *b.getStore("Main"), "Max"); }),
            "Stack/MultiStack/Merge Stacks::run The projection cannot go into store Main");
  b.getStore("Main")->setLabels(true);
  EXPECT_EQ(thrownText([&] { merge.run(); }),
            "Stack/MultiStack/Merge Stacks::run One store is labeled and the other is not, cannot combine");
  merge.setParm("Other Stack", "Nope");
  EXPECT_EQ(thrownText([&] { merge.run(); }), "Stack/MultiStack/Merge Stacks::run No other stack or bad stack name: Nope");
  EXPECT_EQ(a.size(), Vector3u(6, 5, 4));
  EXPECT_EQ(a.getStore("Main")->data(), main);
  EXPECT_EQ(a.getStore("Work")->data(), work);

  ASSERT_TRUE(a.renameStore("Main", "First"));
  EXPECT_EQ(thrownText([&] { merge.run(a, store(a, "Project"), b, *b.getStore("Work"), "Max"); }),
            "Stack/MultiStack/Merge Stacks::run Stack A has no store Main");
}

// A copy takes the voxels and settings but no file: neither the source's nor the one it had holds
// the copy. Onto itself nothing happens; no name takes the next free one.
TEST_F(MultiStack, CopyStore)
{
  Stack& a = stack("A", {4, 3, 2}, {1, 1, 1}, {0, 0, 0}, 1);
  setup.setCurrentStack("A", "Main");
  Store& main = *a.getStore("Main");
  main.setLabels(true);
  main.setFile("cells.vlts");
  main.opacity = 0.25f;

  CopyStore copy(setup);
  copy.setParm("New Store", "Copy");
  ASSERT_TRUE(copy.run());
  const Store& made = *a.getStore("Copy");
  EXPECT_EQ(made.data(), main.data());
  EXPECT_TRUE(made.labels());
  EXPECT_EQ(made.file(), "");
  EXPECT_EQ(made.opacity, 0.25f);
  EXPECT_EQ(main.file(), "cells.vlts");
  a.getStore("Copy")->setFile("old.vlts");
  ASSERT_TRUE(copy.run());
  EXPECT_EQ(made.file(), "");

  copy.setParm("New Store", "");
  ASSERT_TRUE(copy.run());
  EXPECT_EQ(a.getStore("Store1")->data(), main.data());

  EXPECT_FALSE(copy.run(main, main));
  EXPECT_EQ(copy.errorMessage(), "Stack/MultiStack/Copy Store::run Store Main cannot be copied onto itself");
}

}

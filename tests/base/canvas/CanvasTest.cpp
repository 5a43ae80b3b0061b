// The canvas processes against numpy and scipy (canvas_oracle.py), and their refusals.

#include "StackTestUtil.h"
#include "CancelAt.h"
#include "ThrownText.h"

#include "StackProcessCanvas.hpp"

#include "base/Environment.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/SetupProcess.h"
#include "data/Clip.h"
#include "data/Store.h"
#include "io/FloatVoxels.h"

#include <QGLViewer/manipulatedFrame.h>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

QJsonArray json(const Vector3d& v) { return QJsonArray{v[0], v[1], v[2]}; }
QJsonArray json(const Vector3u& v) { return QJsonArray{int(v[0]), int(v[1]), int(v[2])}; }
QJsonArray json(const Vector3i& v) { return QJsonArray{v[0], v[1], v[2]}; }

QJsonObject json(const qglviewer::Frame& f)
{
  const qglviewer::Vec p = f.position();
  const qglviewer::Quaternion q = f.orientation();
  return QJsonObject{{"pos", QJsonArray{p.x, p.y, p.z}}, {"quat", QJsonArray{q[0], q[1], q[2], q[3]}}};
}

class Canvas : public ::testing::Test {
protected:
  void SetUp() override
  {
    progressClearCancel();
    ASSERT_TRUE(folder.isValid());
    stack = setup.getStack("S", Process::CreateStack);
    setup.setCurrentStack("S", "Main");
  }
  void TearDown() override
  {
    progressClearCancel();
    vltSetOmpNumThreads(0);
  }

  QString path(const QString& name) const { return folder.filePath(name); }
  Store& store(const char* name) { return *stack->getStore(name); }

  // A job of the oracle on that data; its output is read back with output().
  QJsonObject job(const char* op, const HostVector<ushort>& data, QJsonObject extra = {})
  {
    const QString in = path(QString("in%1.raw").arg(jobs.size()));
    writeRaw(in, data);
    extra["op"] = op;
    extra["in"] = in;
    extra["out"] = path(QString("out%1.raw").arg(jobs.size()));
    if(!extra.contains("size"))
      extra["size"] = json(stack->size());
    jobs.append(extra);
    return extra;
  }
  // Runs the jobs; false (with the test skipped or failed) when the oracle could not.
  bool runJobs()
  {
    writeBytes(path("jobs.json"), QJsonDocument(QJsonObject{{"jobs", jobs}}).toJson());
    const OracleResult r = runPython("tests/base/canvas/canvas_oracle.py", {"jobs", path("jobs.json")});
    if(r.code == 77) {
      skipped = r.err.toStdString();
      return false;
    }
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    results = QJsonDocument::fromJson(r.out).array();
    return r.code == 0;
  }
  HostVector<ushort> output(int i) const { return readRaw(path(QString("out%1.raw").arg(i))); }
  QString writeGiven(const HostVector<ushort>& data)
  {
    const QString file = path(QString("given%1.raw").arg(jobs.size()));
    writeRaw(file, data);
    return file;
  }

  QTemporaryDir folder;
  SetupProcess setup;
  Stack* stack = nullptr;
  QJsonArray jobs;
  QJsonArray results;
  std::string skipped;
};

#define RUN_JOBS()                                                                                         \
  if(!runJobs()) {                                                                                         \
    if(!skipped.empty())                                                                                   \
      GTEST_SKIP() << skipped;                                                                             \
    return;                                                                                                \
  }

void labelBlocks(Stack& stack, Store& store)
{
  const Vector3u s = stack.size();
  store.setLabels(true);
  for(unsigned z = 0; z < s[2]; ++z)
    for(unsigned y = 0; y < s[1]; ++y)
      for(unsigned x = 0; x < s[0]; ++x)
        store.data()[x + s[0] * (y + s[1] * size_t(z))] = ushort(1 + x / 4 + 4 * (y / 4) + 16 * (z / 3));
}

}

// Three placements of stack and planes; every result equals numpy's slab test with the same frames.
TEST_F(Canvas, ClipStackMatchesTheSlabTest)
{
  makeStack(*stack, Vector3u(14u, 11u, 9u), 3);
  stack->setStep(Vector3d(0.7, 0.5, 1.1));
  stack->setOrigin(Vector3d(-4.9, -2.75, -4.95));
  labelBlocks(*stack, store("Main"));
  stack->frame().setPosition(0.3, -0.2, 0.1);
  stack->frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(1, 2, 3), 0.4));
  stack->transFrame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 1, 0), -0.7));
  Clip& c1 = *setup.clip1();
  c1.enabled = true;
  c1.width = 5.f;
  c1.normal = {{1.f, 0.2f, 0.f}};
  c1.frame.setPosition(0.5, 0, 0);
  c1.frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), 0.3));
  Clip& c2 = *setup.clip2();  // clips through its grid alone
  c2.grid = true;
  c2.width = 4.f;
  c2.normal = {{0.f, 1.f, 0.f}};
  c2.frame.setPosition(0, 1, 0);
  Clip& c3 = *setup.clip3();  // takes no part, though it would clip everything
  c3.width = 0.01f;
  c3.frame.setPosition(0, 0, 100);
  QJsonArray clips;
  for(const Clip* c : {&c1, &c2, &c3}) {
    QJsonObject plane = json(c->frame);
    plane["normal"] = QJsonArray{c->normal[0], c->normal[1], c->normal[2]};
    plane["width"] = c->width;
    plane["use"] = c->enabled || c->grid;
    clips.append(plane);
  }

  const struct {
    const char* store;
    bool labels;
    bool trans;
  } cases[] = {{"Work", false, false}, {"Main", true, false}, {"Work", false, true}};
  std::vector<HostVector<ushort>> clipped;
  for(const auto& c : cases) {
    stack->setShowTrans(c.trans);
    const HostVector<ushort> before = store(c.store).data();
    job("clip", before,
        {{"step", json(stack->step())},
         {"origin", json(stack->origin())},
         {"stack", json(stack->activeFrame())},
         {"clips", clips},
         {"labels", c.labels}});

    ClipStack clip(setup);
    clip.setParm("Store", c.store);
    clip.setParm("Labels", c.labels ? "Yes" : "No");
    ASSERT_TRUE(clip.run());
    clipped.push_back(store(c.store).data());
    EXPECT_FALSE(clipped.back() == before) << "nothing clipped";

    if(c.labels) {
      // Each label either stays whole or goes.
      std::set<ushort> kept, gone;
      for(size_t i = 0; i < before.size(); ++i)
        (clipped.back()[i] == 0 ? gone : kept).insert(before[i]);
      EXPECT_FALSE(kept.empty());
      for(ushort v : kept)
        EXPECT_EQ(gone.count(v), 0u) << v;
      // One thread gives the same.
      Store& again = *stack->getStore("Again", Stack::CreateStore);
      again.data() = before;
      vltSetOmpNumThreads(1);
      ASSERT_TRUE(clip.run(again, again, true));
      vltSetOmpNumThreads(0);
      EXPECT_TRUE(again.data() == clipped.back());
      stack->deleteStore("Again");
    }
    store(c.store).data() = before;
  }
  RUN_JOBS();
  for(int i = 0; i < int(clipped.size()); ++i)
    EXPECT_TRUE(clipped[size_t(i)] == output(i)) << "case " << i;
}

// A centre exactly on a slab face stays; refusals leave the store alone.
TEST_F(Canvas, ClipStackBoundsAndRefusals)
{
  stack->setSize(Vector3u(6u, 1u, 1u));
  HostVector<ushort>& v = store("Main").data();
  for(size_t i = 0; i < 6; ++i)
    v[i] = ushort(i + 1);
  ClipStack clip(setup);
  // Nothing takes part: unchanged, with the status text.
  ASSERT_TRUE(clip.run());
  EXPECT_EQ(std::vector<ushort>(v.begin(), v.end()), (std::vector<ushort>{1, 2, 3, 4, 5, 6}));

  // The slab 1.5 <= x <= 4.5 holds the centres of voxels 1 to 4 on its faces.
  Clip& c1 = *setup.clip1();
  c1.enabled = true;
  c1.width = 3.f;
  c1.frame.setPosition(3, 0, 0);
  ASSERT_TRUE(clip.run());
  EXPECT_EQ(std::vector<ushort>(v.begin(), v.end()), (std::vector<ushort>{0, 2, 3, 4, 5, 0}));

  clip.setParm("Labels", "Yes");
  EXPECT_EQ(thrownText([&] { clip.run(); }), "Stack/Canvas/Clip Stack::run Only labeled stacks can trim by label");
  Store detached("Loose");
  EXPECT_EQ(thrownText([&] { clip.run(detached, detached, false); }), "Stack/Canvas/Clip Stack::run Invalid stack");
  store("Work").reset();
  EXPECT_EQ(thrownText([&] { clip.run(store("Work"), store("Main"), false); }),
            "Stack/Canvas/Clip Stack::run Store Work holds 0 voxels, its stack S has 6");
  EXPECT_EQ(std::vector<ushort>(v.begin(), v.end()), (std::vector<ushort>{0, 2, 3, 4, 5, 0}));
}

// Every store cropped to numpy's box of the given store's voxels above the threshold.
TEST_F(Canvas, AutoTrimMatchesArgwhereBox)
{
  makeStack(*stack, Vector3u(13u, 9u, 7u), 5);
  HostVector<ushort>& main = store("Main").data();
  std::fill(main.begin(), main.end(), ushort(0));
  const Vector3u s = stack->size();
  const auto at = [&](unsigned x, unsigned y, unsigned z) -> ushort& { return main[x + s[0] * (y + s[1] * size_t(z))]; };
  at(3, 2, 1) = 50;
  at(9, 6, 4) = 41;
  at(5, 7, 2) = 40;  // at the threshold: empty
  at(12, 8, 6) = 30;
  job("trim", store("Work").data(), {{"given", writeGiven(main)}, {"threshold", 40}});
  job("trim", main, {{"given", writeGiven(main)}, {"threshold", 40}});
  RUN_JOBS();

  const Vector3d origin = stack->origin(), step = stack->step();
  AutoTrim trim(setup);
  trim.setParm("Threshold", "40");
  ASSERT_TRUE(trim.run());
  const QJsonObject box = results[0].toObject();
  const QJsonArray lo = box["lo"].toArray();
  EXPECT_EQ(lo, QJsonArray({3, 2, 1}));
  EXPECT_EQ(stack->size(), Vector3u(7u, 5u, 4u));
  for(size_t k = 0; k < 3; ++k)
    EXPECT_DOUBLE_EQ(stack->origin()[k], origin[k] + lo[int(k)].toInt() * step[k]);
  EXPECT_TRUE(store("Work").data() == output(0));
  EXPECT_TRUE(store("Main").data() == output(1));
  EXPECT_TRUE(store("Main").wasChanged());
}

TEST_F(Canvas, AutoTrimEdgeCases)
{
  AutoTrim trim(setup);
  // One voxel above the threshold: a 1 x 1 x 1 stack holding it, the origin on it.
  makeStack(*stack, Vector3u(6u, 5u, 4u), 2);
  HostVector<ushort>& main = store("Main").data();
  std::fill(main.begin(), main.end(), ushort(0));
  main[4 + 6 * (3 + 5 * 2)] = 7;
  const ushort work = store("Work").data()[4 + 6 * (3 + 5 * 2)];
  const Vector3d origin = stack->origin(), step = stack->step();
  ASSERT_TRUE(trim.run(*stack, store("Main"), 0));
  EXPECT_EQ(stack->size(), Vector3u(1u, 1u, 1u));
  EXPECT_EQ(store("Main").data()[0], 7);
  EXPECT_EQ(store("Work").data()[0], work);
  EXPECT_DOUBLE_EQ(stack->origin()[0], origin[0] + 4 * step[0]);
  EXPECT_DOUBLE_EQ(stack->origin()[1], origin[1] + 3 * step[1]);
  EXPECT_DOUBLE_EQ(stack->origin()[2], origin[2] + 2 * step[2]);

  // Content on all six faces: nothing to do; nothing above the threshold: refused.
  makeStack(*stack, Vector3u(7u, 7u, 1u), 2);
  const HostVector<ushort> full = store("Main").data();
  ASSERT_TRUE(trim.run(*stack, store("Main"), -1));
  EXPECT_TRUE(store("Main").data() == full);
  EXPECT_EQ(thrownText([&] { trim.run(*stack, store("Main"), 65535); }),
            "Stack/Canvas/AutoTrim::run No voxel is above the threshold 65535; the stack's values are 5167 to 60966");
  // So is a stack without voxels.
  Stack empty("Empty");
  EXPECT_EQ(thrownText([&] { trim.run(empty, *empty.getStore("Main"), 0); }),
            "Stack/Canvas/AutoTrim::run No voxel is above the threshold 0; the stack holds no voxels");

  // A 7 x 7 x 1 stack (fewer than 50 rows) trims; a store without voxels counts as zero.
  std::fill(store("Main").data().begin(), store("Main").data().end(), ushort(0));
  store("Main").data()[1 + 7 * 2] = 9;
  store("Main").data()[3 + 7 * 5] = 9;
  store("Work").reset();
  ASSERT_TRUE(trim.run(*stack, store("Main"), 0));
  EXPECT_EQ(stack->size(), Vector3u(3u, 4u, 1u));
  EXPECT_EQ(store("Work").data().size(), 12u);
  EXPECT_EQ(*std::max_element(store("Work").data().begin(), store("Work").data().end()), 0);

  // The given store must hold the stack's voxels.
  store("Main").reset();
  EXPECT_EQ(thrownText([&] { trim.run(*stack, store("Main"), 0); }),
            "Stack/Canvas/AutoTrim::run Store Main holds 0 voxels, its stack S has 12");
}

// A cancel while the stores are copied leaves the stack as it was.
TEST_F(Canvas, AutoTrimCancelChangesNothing)
{
  makeStack(*stack, Vector3u(20u, 40u, 30u), 4);
  HostVector<ushort>& main = store("Main").data();
  for(size_t i = 0; i < main.size(); ++i) {
    const size_t x = i % 20, y = i / 20 % 40, z = i / 800;
    main[i] = x >= 2 && x < 18 && y >= 3 && y < 36 && z >= 1 && z < 29 ? 99 : 0;
  }
  const HostVector<ushort> before = main, work = store("Work").data();
  const Vector3d origin = stack->origin();
  {
    CancelAt sink(40 * 30);  // in the copying pass
    AutoTrim trim(setup);
    trim.setParm("Threshold", "98");
    EXPECT_THROW(trim.run(), UserCancelException);
    EXPECT_EQ(sink.maximum, 2 * 40 * 30);
  }
  progressClearCancel();
  EXPECT_EQ(stack->size(), Vector3u(20u, 40u, 30u));
  EXPECT_EQ(stack->origin(), origin);
  EXPECT_TRUE(store("Main").data() == before);
  EXPECT_TRUE(store("Work").data() == work);
}

// Shift, resize and reverse against numpy on two stores.
TEST_F(Canvas, ShiftResizeReverseMatchNumpy)
{
  const Vector3u size(9u, 6u, 5u);
  makeStack(*stack, size, 8);
  const HostVector<ushort> main = store("Main").data(), work = store("Work").data();
  const auto reset = [&] {
    stack->setSize(size);
    store("Main").data() = main;
    store("Work").data() = work;
  };

  const Vector3i shifts[] = {Vector3i(1, -2, 0), Vector3i(0, 0, 4), Vector3i(-9, 0, 0)};
  for(const Vector3i& d : shifts) {
    job("shift", main, {{"by", json(d)}});
    job("shift", work, {{"by", json(d)}});
  }
  const struct {
    Vector3i size;
    bool center;
  } sizes[] = {{Vector3i(12, 3, 5), true}, {Vector3i(4, 9, 2), true}, {Vector3i(12, 3, 6), false}};
  for(const auto& r : sizes)
    job("resize", main, {{"to", json(r.size)}, {"center", r.center}});
  job("flip", main, {{"axes", QJsonArray{true, false, true}}});
  job("flip", main, {{"axes", QJsonArray{false, false, true}}});
  job("flip", main, {{"axes", QJsonArray{true, true, true}}});
  RUN_JOBS();

  int next = 0;
  ShiftStack shift(setup);
  for(const Vector3i& d : shifts) {
    SCOPED_TRACE(testing::Message() << "shift " << d);
    ASSERT_TRUE(shift.run(*stack, false, d));
    EXPECT_TRUE(store("Main").data() == output(next++));
    EXPECT_TRUE(store("Work").data() == output(next++));
    reset();
  }

  ResizeCanvas resize(setup);
  for(const auto& r : sizes) {
    SCOPED_TRACE(testing::Message() << "resize " << r.size);
    // Absolute sizes for the first, the same as changes relative to the old size for the others.
    const bool relative = &r != &sizes[0];
    const Vector3i v = relative ? r.size - Vector3i(size) : r.size;
    ASSERT_TRUE(resize.run(*stack, relative, r.center, v));
    EXPECT_EQ(stack->size(), Vector3u(r.size));
    EXPECT_TRUE(store("Main").data() == output(next++));
    EXPECT_EQ(store("Work").size(), store("Main").size());
    reset();
  }

  ReverseStack reverse(setup);
  const bool axes[][3] = {{true, false, true}, {false, false, true}, {true, true, true}};
  for(const auto& a : axes) {
    Store& copy = *stack->getStore("Copy", Stack::CreateStore);
    ASSERT_TRUE(reverse.run(copy, store("Main"), a[0], a[1], a[2]));
    EXPECT_TRUE(copy.data() == output(next));
    ASSERT_TRUE(reverse.run(store("Main"), store("Main"), a[0], a[1], a[2]));
    EXPECT_TRUE(store("Main").data() == output(next++));
    ASSERT_TRUE(reverse.run(store("Main"), store("Main"), a[0], a[1], a[2]));
    EXPECT_TRUE(store("Main").data() == main) << "twice restores";
  }
}

TEST_F(Canvas, GeometryParametersAndRefusals)
{
  makeStack(*stack, Vector3u(5u, 4u, 3u), 6);
  const HostVector<ushort> main = store("Main").data();
  const Vector3d origin = stack->origin();

  // Shift of the origin: micrometres, whatever the step; the voxels stay.
  ShiftStack shift(setup);
  shift.setParm("Origin", "Yes");
  shift.setParm("X", "2");
  ASSERT_TRUE(shift.run());
  EXPECT_EQ(stack->origin(), origin + Vector3d(2, 0, 0));
  EXPECT_TRUE(store("Main").data() == main);
  stack->setOrigin(origin);

  // Resize: the old size changes nothing and marks nothing; a negative size is refused.
  ResizeCanvas resize(setup);
  store("Main").clearChanged();
  resize.setParm("Relative", "No");
  resize.setParm("X", "5");
  ASSERT_TRUE(resize.run());
  EXPECT_FALSE(store("Main").wasChanged());
  resize.setParm("Relative", "Yes");
  resize.setParm("X", "-5");
  resize.setParm("Y", "-5");
  EXPECT_EQ(thrownText([&] { resize.run(); }), "Negative size");
  EXPECT_EQ(stack->size(), Vector3u(5u, 4u, 3u));
  EXPECT_EQ(thrownText([&] { resize.run(*stack, true, true, Vector3i(INT_MAX, 0, 0)); }),
            "Stack/Canvas/Resize Canvas::run Canvas too large: 2147483652 4 3");

  // Reverse with no axis does nothing; a store without a stack is refused.
  ReverseStack reverse(setup);
  store("Main").clearChanged();
  reverse.setParm("Z", "No");
  ASSERT_TRUE(reverse.run());
  EXPECT_FALSE(store("Main").wasChanged());
  Store loose("Loose");
  EXPECT_EQ(thrownText([&] { reverse.run(loose, loose, true, false, false); }),
            "Stack/Canvas/Reverse Axes::run Store has invalid stack");

  // Voxel size: 0 keeps an axis, the origin in voxels stays.
  stack->setStep(Vector3d(1, 1, 1));
  stack->setOrigin(Vector3d(-10, 4, 6));
  ChangeVoxelSize voxel(setup);
  voxel.setParm("X", "2.0");
  voxel.setParm("Y", "0");
  voxel.setParm("Z", "0.5");
  ASSERT_TRUE(voxel.run());
  EXPECT_EQ(stack->step(), Vector3d(2, 1, 0.5));
  EXPECT_EQ(stack->origin(), Vector3d(-20, 4, 3));
  EXPECT_TRUE(store("Main").data() == main);

  // Scale without any size asked for fails; so does a scale too large for memory, which leaves
  // the stack as it was.
  ScaleStack scale(setup);
  EXPECT_FALSE(scale.run());
  EXPECT_EQ(scale.errorMessage(), "Error, no rescale specified.");
  const Vector3d before = stack->step();
  EXPECT_EQ(thrownText([&] { scale.run(*stack, Vector3d(1e12, 100, 100), true); }),
            "Stack/Canvas/Scale Stack::run Scaled size too large: 5e+10");
  EXPECT_EQ(stack->size(), Vector3u(5u, 4u, 3u));
  EXPECT_EQ(stack->step(), before);
  EXPECT_TRUE(store("Main").data() == main);
}

// A resample the machine cannot hold leaves size, step and stores as they were.
TEST_F(Canvas, ResamplesTooLargeToAllocateChangeNothing)
{
  makeStack(*stack, Vector3u(64u, 64u, 64u), 6);
  const HostVector<ushort> main = store("Main").data();
  const Vector3d step = stack->step();
  ScaleStack scale(setup);
  // 2^23 voxels in x: the first resampled axis already exceeds what the image library allocates.
  EXPECT_ANY_THROW(scale.run(*stack, Vector3d(8388608, 0, 0), false));
  ResizeCanvas resize(setup);
  // 2^47 voxels, more bytes than an address space holds.
  EXPECT_ANY_THROW(resize.run(*stack, false, true, Vector3i(65536, 65536, 32768)));
  EXPECT_EQ(stack->size(), Vector3u(64u, 64u, 64u));
  EXPECT_EQ(stack->step(), step);
  EXPECT_TRUE(store("Main").data() == main);
}

// Scale: sizes and steps, nearest neighbour for labels, cubic near scipy's spline for the rest.
TEST_F(Canvas, ScaleStackSizesLabelsAndCubic)
{
  // 50 % of 101 voxels: 50.5, so 50 voxels of twice the step.
  makeStack(*stack, Vector3u(101u, 3u, 2u), 1);
  labelBlocks(*stack, store("Main"));
  std::set<ushort> labels(store("Main").data().begin(), store("Main").data().end());
  ScaleStack scale(setup);
  scale.setParm("X", "50");
  ASSERT_TRUE(scale.run());
  EXPECT_EQ(stack->size(), Vector3u(50u, 3u, 2u));
  EXPECT_DOUBLE_EQ(stack->step()[0], 1.0);
  EXPECT_DOUBLE_EQ(stack->step()[1], 0.25);
  for(ushort v : store("Main").data())
    EXPECT_EQ(labels.count(v), 1u) << v;
  // Not in percent, 0 keeps an axis; a size below one voxel leaves that axis and the stores empty.
  scale.setParm("Percent", "No");
  scale.setParm("X", "0");
  scale.setParm("Y", "6");
  ASSERT_TRUE(scale.run());
  EXPECT_EQ(stack->size(), Vector3u(50u, 6u, 2u));
  EXPECT_DOUBLE_EQ(stack->step()[0], 1.0);
  EXPECT_DOUBLE_EQ(stack->step()[1], 0.125);
  scale.setParm("Y", "0.5");
  ASSERT_TRUE(scale.run());
  EXPECT_EQ(stack->size(), Vector3u(50u, 0u, 2u));
  EXPECT_EQ(store("Main").size(), 0u);

  // A smooth volume grown by 150 %.
  const Vector3u size(16u, 14u, 12u);
  stack->setSize(size);
  HostVector<ushort>& work = store("Work").data();
  for(unsigned z = 0; z < size[2]; ++z)
    for(unsigned y = 0; y < size[1]; ++y)
      for(unsigned x = 0; x < size[0]; ++x)
        work[x + size[0] * (y + size[1] * size_t(z))] =
          ushort(20000 + 15000 * std::sin(0.3 * x + 0.2) * std::cos(0.25 * y) * std::sin(0.2 * z + 0.5));
  const Vector3u grown(24u, 21u, 18u);
  job("zoom", work, {{"to", json(grown)}});
  RUN_JOBS();
  scale.setParm("Percent", "Yes");
  scale.setParm("X", "150");
  scale.setParm("Y", "150");
  scale.setParm("Z", "150");
  ASSERT_TRUE(scale.run());
  ASSERT_EQ(stack->size(), grown);
  const QByteArray bytes = fileBytes(path("out0.raw"));
  const float* spline = reinterpret_cast<const float*>(bytes.constData());
  double worst = 0;
  for(unsigned z = 2; z + 2 < grown[2]; ++z)
    for(unsigned y = 2; y + 2 < grown[1]; ++y)
      for(unsigned x = 2; x + 2 < grown[0]; ++x) {
        const size_t i = x + grown[0] * (y + grown[1] * size_t(z));
        worst = std::max(worst, std::abs(double(store("Work").data()[i]) - spline[i]));
      }
  // Cubic convolution and the cubic spline differ by a few parts in a thousand of the range here.
  EXPECT_LT(worst, 0.005 * 30000) << worst;
}

// Scale interpolates the values of a store that holds a level per value, not its levels: sharp
// boxes of counts on a background give what the same scale gives on those values put on a
// linear scale, within a step of it.
TEST_F(Canvas, ScaleStackInterpolatesTheValuesOfALevelPerValue)
{
  const Vector3u size(12u, 10u, 6u);
  std::vector<float> counts(size_t(size[0]) * size[1] * size[2], 72.0f);
  const float boxes[] = {160598.0f, 5000.0f, 90011.0f};
  for(unsigned z = 1; z < 5; ++z)
    for(unsigned y = 2; y < 8; ++y)
      for(unsigned x = 0; x < 12; ++x)
        counts[x + size[0] * (y + size[1] * size_t(z))] = x < 4 ? boxes[0] : x < 8 ? boxes[1] : boxes[2];
  counts[1] = 73.0f;  // two values on one level of a linear scale: each then takes a level
  HostVector<ushort> ranked(counts.size());
  const FloatMapping mapping = mapFloatVoxels(counts.data(), counts.size(), ranked.data());
  ASSERT_TRUE(mapping.ranked);
  FloatMapping linear;
  linear.mapped = true;
  linear.low = 72;
  linear.high = 160598;
  linear.lowLevel = 1;
  HostVector<ushort> twin(counts.size());
  for(size_t i = 0; i < counts.size(); ++i)
    twin[i] = ushort(1 + std::lround((counts[i] - 72.0) / (160598.0 - 72.0) * 65534));

  std::vector<std::vector<double>> values;
  for(const auto& start : {std::make_pair(ranked, mapping), std::make_pair(twin, linear)}) {
    stack->setSize(size);
    store("Main").data() = start.first;
    store("Main").setFloatMapping(start.second);
    ScaleStack scale(setup);
    ASSERT_TRUE(scale.run(*stack, Vector3d(200, 200, 200), true));
    std::vector<double> v;
    for(const ushort level : store("Main").data())
      v.push_back(store("Main").floatMapping().value(level));
    values.push_back(v);
  }
  ASSERT_EQ(values[0].size(), values[1].size());
  const double step = (160598.0 - 72.0) / 65534;
  size_t off = 0;
  for(size_t i = 0; i < values[0].size(); ++i)
    off += !(std::fabs(values[0][i] - values[1][i]) <= 1.5 * step);
  EXPECT_EQ(off, 0u);
}

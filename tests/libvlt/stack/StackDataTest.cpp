// The voxel container, stacks and stores, and the stack lookups of the process base.

#include "base/HostVector.h"
#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "geom/Geometry.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace vlt;

TEST(HostVector, GrowthRules)
{
  HostVector<ushort> v;
  std::vector<size_t> capacities;
  for(int i = 0; i < 5; ++i) {
    v.push_back(ushort(i));
    capacities.push_back(v.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));

  // A copy is exactly as large as its source.
  const HostVector<ushort> copy(v);
  EXPECT_EQ(copy.capacity(), 5u);
  EXPECT_TRUE(copy == v);

  // Assignment reuses a buffer that is large enough, else takes max(2 x capacity, size).
  HostVector<ushort> target(3);
  target = v;
  EXPECT_EQ(target.capacity(), 6u);
  HostVector<ushort> big(20);
  big = v;
  EXPECT_EQ(big.capacity(), 20u);
  EXPECT_EQ(big.size(), 5u);
  HostVector<ushort> small(1);
  const HostVector<ushort> nine(9);
  small = nine;
  EXPECT_EQ(small.capacity(), 9u);

  // Growing adds zeros, also over values left in a reused buffer.
  HostVector<float> f(4, 7.0f);
  f.resize(2);
  f.resize(6);
  EXPECT_EQ(std::vector<float>(f.begin(), f.end()), (std::vector<float>{7, 7, 0, 0, 0, 0}));
  f.append(3);
  EXPECT_EQ(f.size(), 9u);
  EXPECT_EQ(f[8], 0.0f);
  HostVector<Vector3f> points(2);
  EXPECT_EQ(points[1], Vector3f());

  try {
    v.resize(HostVector<ushort>::max_size() + 1);
    FAIL() << "no length error";
  } catch(const std::length_error& e) {
    EXPECT_STREQ(e.what(), "assignment exceeds max_size().");
  }
  EXPECT_THROW(f.append(HostVector<float>::max_size()), std::length_error);
  EXPECT_EQ(v.size(), 5u);
}

// A store whose buffer already has the new count keeps its voxels and its unsaved mark; others
// are zero-filled, which leaves nothing unsaved.
TEST(Stack, SetSizeKeepsBuffersOfTheNewCount)
{
  Stack stack("S");
  stack.setSize(Vector3u(2u, 3u, 4u));
  Store& main = *stack.getStore("Main");
  Store& work = *stack.getStore("Work");
  std::iota(main.data().begin(), main.data().end(), ushort(1));
  std::iota(work.data().begin(), work.data().end(), ushort(100));
  HostVector<ushort> ready(12);
  std::iota(ready.begin(), ready.end(), ushort(500));
  main.data().swap(ready);
  main.changed();
  work.changed();

  stack.setSize(Vector3u(3u, 2u, 2u));
  EXPECT_EQ(main.size(), 12u);
  EXPECT_EQ(main.data()[11], 511);
  EXPECT_TRUE(main.unsaved());
  EXPECT_EQ(work.size(), 12u);
  EXPECT_TRUE(std::all_of(work.data().begin(), work.data().end(), [](ushort v) { return v == 0; }));
  EXPECT_FALSE(work.unsaved());
  EXPECT_TRUE(main.matchesStack());
  main.reset();
  EXPECT_FALSE(main.matchesStack());
  // Emptied (as a view empties a store without a file), then given zeros: nothing to lose.
  main.allocate();
  EXPECT_FALSE(main.unsaved());

  // Changed regions grow by boxes; a whole-store change covers the stack.
  work.clearChanged();
  work.changed(BoundingBox3i(Vector3i(1, 0, 0), Vector3i(2, 1, 1)));
  work.changed(BoundingBox3i(Vector3i(0, 1, 1), Vector3i(1, 2, 2)));
  work.changed(BoundingBox3i());
  EXPECT_EQ(work.changedRegion(), BoundingBox3i(Vector3i(0, 0, 0), Vector3i(2, 2, 2)));
  work.changed();
  EXPECT_EQ(work.changedRegion(), stack.boundingBox());
  EXPECT_EQ(stack.boundingBox(), BoundingBox3i(Vector3i(0, 0, 0), Vector3i(3, 2, 2)));

  EXPECT_THROW(stack.setSize(Vector3u(0xffffffffu, 0xffffffffu, 0xffffffffu)), QString);
  EXPECT_EQ(stack.size(), Vector3u(3u, 2u, 2u));

  stack.setStep(Vector3d(0.5, 1.0, 2.0));
  stack.center();
  EXPECT_EQ(stack.origin(), Vector3d(-0.75, -1.0, -2.0));
  EXPECT_EQ(stack.imageToWorld(Vector3i(0, 0, 0)), Vector3d(-0.5, -0.5, -1.0));
  EXPECT_EQ(stack.worldToImage<double>(Vector3d(-0.5, -0.5, -1.0)), Vector3d(0.0, 0.0, 0.0));
  EXPECT_EQ(stack.worldToImage<int>(Vector3d(-0.6, 0.9, 1.0)), Vector3i(0, 1, 1));
  const Matrix4d m = stack.worldToImage();
  const Vector3d p(0.3, -0.2, 1.7), q = stack.worldToImage<double>(p);
  for(size_t k = 0; k < 3; ++k)
    EXPECT_DOUBLE_EQ(m(k, 0) * p[0] + m(k, 1) * p[1] + m(k, 2) * p[2] + m(k, 3), q[k]);
}

// An output takes its input's settings and, only when its voxels still hold the input's values,
// the float mapping; never the input's file, which does not hold the output's voxels: it keeps its
// own. An emptied store names no file.
TEST(Stack, CopiedSettingsNeverNameTheInputsFile)
{
  FloatMapping floats;
  floats.mapped = true;
  floats.low = -1.5;
  floats.high = 2.5;
  struct Case {
    const char* what;
    bool sameStore;
    Store::Values values;
    bool keepsMapping;
  };
  const Case cases[] = {
    {"another store, the input's values", false, Store::InputValues, true},
    {"another store, new values", false, Store::NewValues, false},
    {"in place, the input's values", true, Store::InputValues, true},
    {"in place, new values", true, Store::NewValues, false},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stack stack("S");
    stack.setSize(Vector3u(2u, 2u, 2u));
    Store& input = *stack.getStore("Main");
    input.setFile("raw.tif");
    input.setLabels(true);
    input.opacity = 0.5f;
    input.setFloatMapping(floats);
    Store& output = c.sameStore ? input : *stack.getStore("Work");
    if(!c.sameStore)
      output.setFile("work.vlts");
    output.copyMetaData(input, c.values);
    EXPECT_EQ(output.file(), c.sameStore ? "raw.tif" : "work.vlts");
    EXPECT_EQ(input.file(), "raw.tif");
    EXPECT_TRUE(output.labels());
    EXPECT_EQ(output.opacity, 0.5f);
    EXPECT_EQ(output.floatMapping().mapped, c.keepsMapping);
    EXPECT_EQ(output.floatMapping().high, c.keepsMapping ? 2.5 : 0.0);
  }

  Stack stack("S");
  stack.setSize(Vector3u(2u, 2u, 2u));
  Store& main = *stack.getStore("Main");
  main.setFile("raw.tif");
  main.setFloatMapping(floats);
  main.reset();
  EXPECT_EQ(main.file(), "");
  EXPECT_FALSE(main.floatMapping().mapped);
}

TEST(Stack, StoreLookupFlags)
{
  Stack stack("S");
  stack.setSize(Vector3u(2u, 2u, 2u));
  stack.setCurrentStoreName("Work");
  struct Case {
    const char* name;
    int flags;
    const char* found;  // null: none
  };
  const Case cases[] = {
    {"", 4, "Work"},   {"", 32, "Main"},  {"", 0, nullptr},   {"Main", 0, "Main"},
    {"Nope", 4, nullptr}, {"", 36, "Work"}, {"New", 8, "New"}, {"", 8, "Work"},
  };
  for(const Case& c : cases) {
    Store* store = stack.getStore(c.name, c.flags);
    if(!c.found)
      EXPECT_EQ(store, nullptr) << c.name << " " << c.flags;
    else {
      ASSERT_NE(store, nullptr) << c.name << " " << c.flags;
      EXPECT_EQ(store->name(), c.found);
    }
  }
  // A made store holds the stack's voxels; with three stores "other" is the next by name.
  EXPECT_EQ(stack.getStore("New")->size(), 8u);
  EXPECT_EQ(stack.otherStore()->name(), "Main");
  EXPECT_EQ(stack.nextStoreName(), "Store1");

  EXPECT_FALSE(stack.renameStore("Work", "Main"));
  EXPECT_FALSE(stack.renameStore("Gone", "X"));
  ASSERT_TRUE(stack.renameStore("Work", "Labels"));
  EXPECT_EQ(stack.currentStoreName(), "Labels");
  EXPECT_EQ(stack.getStore("Labels")->name(), "Labels");
  EXPECT_EQ(stack.stores().keys(), QStringList({"Labels", "Main", "New"}));
  EXPECT_TRUE(stack.deleteStore("New"));
  EXPECT_FALSE(stack.deleteStore("New"));
}

// Without a window the host makes the stacks a lookup asks for, and the set-up process frees them.
TEST(ProcessStacks, LookupFlagsAndHeadlessCreation)
{
  SetupProcess setup;
  EXPECT_EQ(setup.getStack("", Process::CurrentStack), nullptr);
  Stack* first = setup.getStack("", Process::CurrentStack | Process::CreateStack);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name(), "Stack1");
  EXPECT_EQ(setup.currentStackName(), "Stack1");
  EXPECT_EQ(setup.nextStackName(), "Stack2");
  EXPECT_EQ(setup.otherStack(), nullptr);

  Stack* second = setup.getStack("Stack2", Process::CreateStack);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(setup.getStack("", Process::OtherStack), second);
  EXPECT_EQ(setup.getStack("", Process::CurrentStack | Process::OtherStack), first);
  EXPECT_EQ(setup.getStack("Stack3", Process::CurrentStack), nullptr);
  EXPECT_EQ(setup.stacks().size(), 2);

  EXPECT_TRUE(setup.setCurrentStack("Stack2", "Work"));
  EXPECT_EQ(setup.currentStack(), second);
  EXPECT_EQ(second->currentStoreName(), "Work");
  EXPECT_EQ(setup.processData()->currentStoreName, "Work");
  EXPECT_EQ(setup.otherStack(), first);
  EXPECT_FALSE(setup.setCurrentStack("Stack9", ""));
  EXPECT_EQ(setup.currentStack(), second);
}

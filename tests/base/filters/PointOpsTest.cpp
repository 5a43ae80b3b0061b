// The point operations of "Stack/Filters" and the frame they share: registration, the lookups of
// stack and store, the size check of the typed runs, cancelling and the transfer function.

#include "CancelAt.h"
#include "StackFixture.h"
#include "ThrownText.h"

#include "StackProcessFilters.hpp"

#include "base/Information.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/ProcessFactory.h"
#include "core/Registration.h"
#include "core/SetupProcess.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <typeinfo>
#include <vector>

using namespace vlt;
using namespace vlt::test;

namespace {

using Values = std::vector<ushort>;

Values values(const Store& s) { return Values(s.data().begin(), s.data().end()); }

class PointOps : public StackFixture {
protected:
  // The stack holds one row of these voxels in its current store, marked unchanged.
  Store& fill(const Values& v) { return StackFixture::fill(Vector<3, unsigned>(unsigned(v.size()), 1u, 1u), v); }
};

template <typename P> ClassProcessFactory<P>* factoryOf()
{
  for(const Registration* r : Registration::registrations())
    if(r->typeName() == typeid(P).name())
      return dynamic_cast<ClassProcessFactory<P>*>(r->factory().get());
  return nullptr;
}

}

// The seven register in the menu's order under their type names, and nothing is built before a
// factory is asked.
TEST(PointOpsRegistration, RegisterInOrderAndBuildOnRequest)
{
  std::vector<QString> names;
  std::vector<unsigned> versions;
  for(const Registration* r : Registration::registrations()) {
    names.push_back(r->typeName());
    versions.push_back(r->version());
  }
  const std::vector<QString> order = {"N3vlt14AutoScaleStackE", "N3vlt21ApplyTransferFunctionE",
                                      "N3vlt14StackSwapBytesE", "N3vlt13BinarizeStackE",
                                      "N3vlt13BrightenStackE",  "N3vlt11FilterStackE",
                                      "N3vlt11InvertStackE"};
  auto first = std::find(names.begin(), names.end(), order[0]);
  ASSERT_NE(first, names.end());
  const size_t at = size_t(first - names.begin());
  ASSERT_LE(at + order.size(), names.size());
  // Only filters of this family may come between them.
  size_t next = 0;
  for(size_t i = at; i < names.size() && next < order.size(); ++i)
    if(names[i] == order[next]) {
      EXPECT_EQ(versions[i], 3789u) << names[i].toStdString();
      ++next;
    }
  EXPECT_EQ(next, order.size()) << "out of order";

  auto* invert = factoryOf<InvertStack>();
  ASSERT_NE(invert, nullptr);
  // Without the window's definitions the first lookup by name builds every factory once to learn
  // their names, and tests before this one may have asked for them: start from dropped processes.
  SetupProcess setup;
  setup.getProcess("Stack/Filters/Invert");
  factoryOf<AutoScaleStack>()->reload();
  invert->reload();
  EXPECT_FALSE(factoryOf<AutoScaleStack>()->built());
  EXPECT_FALSE(invert->built());
  Process* p = setup.getProcess("Stack/Filters/Invert");
  EXPECT_NE(dynamic_cast<InvertStack*>(p), nullptr);
  EXPECT_TRUE(invert->built());
  EXPECT_FALSE(factoryOf<AutoScaleStack>()->built());
  EXPECT_EQ(setup.getProcess("Stack/Filters/Trim high-low values")->parmNames(),
            QStringList({"Stack", "Store", "Low Threshold", "High Threshold"}));
}

// Every point operation reports a missing stack or store with the frame's texts and writes nothing.
TEST_F(PointOps, MissingStackOrStoreThrowsAndWritesNothing)
{
  fill({1, 2, 3});
  for(const char* path : {"Stack/Filters/Autoscale Stack", "Stack/Filters/Apply Transfer Function",
                          "Stack/Filters/Swap Bytes", "Stack/Filters/Binarize", "Stack/Filters/Brighten Darken",
                          "Stack/Filters/Trim high-low values", "Stack/Filters/Invert"}) {
    SCOPED_TRACE(path);
    Process* p = setup.getProcess(path);
    ASSERT_NE(p, nullptr);
    p->setParm("Stack", "nope");
    EXPECT_EQ(thrownText([&] { p->run(); }), std::string(path) + "::run No current stack or bad stack name: nope");
    p->setParm("Stack", "");
    p->setParm("Store", "Lost");
    EXPECT_EQ(thrownText([&] { p->run(); }), std::string(path) + "::run No current store or bad store name: Lost");
    p->setParm("Store", "");
    EXPECT_EQ(values(*stack->getStore("Main")), (Values{1, 2, 3}));
    EXPECT_FALSE(stack->getStore("Main")->wasChanged());
  }
}

// A typed run given a store shorter or longer than the stack refuses before writing.
TEST_F(PointOps, TypedRunsRefuseStoresOfAnotherSize)
{
  fill({7, 8, 9, 10});
  Store& in = *stack->getStore("Main");
  Store detached("Loose");
  detached.data().assign(size_t(3), ushort(5));
  AutoScaleStack autoscale(setup);
  ApplyTransferFunction transfer(setup);
  StackSwapBytes swap(setup);
  BinarizeStack binarize(setup);
  BrightenStack brighten(setup);
  FilterStack trim(setup);
  InvertStack invert(setup);
  const std::vector<std::pair<const Process*, std::function<void(Store&, Store&)>>> runs = {
    {&autoscale, [&](Store& a, Store& b) { autoscale.run(a, b); }},
    {&transfer, [&](Store& a, Store& b) { transfer.run(a, b, 0, 0, 0, 1); }},
    {&swap, [&](Store& a, Store& b) { swap.run(a, b); }},
    {&binarize, [&](Store& a, Store& b) { binarize.run(a, b, 8); }},
    {&brighten, [&](Store& a, Store& b) { brighten.run(a, b, 2.0); }},
    {&trim, [&](Store& a, Store& b) { trim.run(a, b, 8, 9); }},
    {&invert, [&](Store& a, Store& b) { invert.run(a, b); }},
  };
  for(const auto& r : runs) {
    SCOPED_TRACE(r.first->name().toStdString());
    const std::string text = r.first->name().toStdString() + "::run Input/output store size mismatch";
    EXPECT_EQ(thrownText([&] { r.second(in, detached); }), text);
    EXPECT_EQ(thrownText([&] { r.second(detached, in); }), text);
    EXPECT_EQ(values(detached), (Values{5, 5, 5}));
    EXPECT_EQ(values(in), (Values{7, 8, 9, 10}));
  }
}

// The point operations from the menu, in place, with their parameters as text.
TEST_F(PointOps, RewriteEachVoxel)
{
  const struct {
    const char* path;
    std::map<QString, QString> parms;
    Values in, out;
    bool changed;
    QString status;
  } cases[] = {
    {"Stack/Filters/Autoscale Stack", {}, {100, 600, 1100}, {0, 32767, 65535}, true, ""},
    {"Stack/Filters/Autoscale Stack", {}, {4, 4, 4}, {4, 4, 4}, false, ""},
    {"Stack/Filters/Autoscale Stack", {}, {0, 65535, 9}, {0, 65535, 9}, false, ""},
    {"Stack/Filters/Binarize", {{"Threshold", "5000"}}, {4999, 5000, 5001, 65535}, {0, 0, 65535, 65535}, true, ""},
    {"Stack/Filters/Brighten Darken", {{"Amount", "16"}}, {4095, 4096, 0}, {65520, 65535, 0}, true, ""},
    {"Stack/Filters/Brighten Darken", {{"Amount", "0.5"}}, {3, 65535}, {1, 32767}, true, ""},
    {"Stack/Filters/Brighten Darken", {{"Amount", "-2"}}, {3, 65535}, {0, 0}, true, ""},
    {"Stack/Filters/Trim high-low values",
     {{"Low Threshold", "1000"}, {"High Threshold", "0"}},
     {999, 1000, 65535, 0},
     {0, 1000, 65535, 0},
     true,
     "Filtered out 2 low pixels, and 0 high pixels"},
    {"Stack/Filters/Trim high-low values",
     {{"Low Threshold", "1000"}, {"High Threshold", "2000"}},
     {2500, 500, 1500, 2000},
     {2000, 0, 1500, 2000},
     true,
     "Filtered out 1 low pixels, and 1 high pixels"},
    {"Stack/Filters/Trim high-low values",
     {{"Low Threshold", "0"}, {"High Threshold", "0"}},
     {5, 0},
     {5, 0},
     true,
     "Filtered out 0 low pixels, and 0 high pixels"},
    {"Stack/Filters/Invert", {}, {0, 65535, 1000}, {65535, 0, 64535}, true, ""},
    {"Stack/Filters/Swap Bytes", {}, {0x00FF, 0x1234, 0}, {0xFF00, 0x3412, 0}, true, ""},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.in.size() << " voxels from " << c.in[0]);
    Store& store = fill(c.in);
    status.clear();
    Process* p = setup.getProcess(c.path);
    ASSERT_NE(p, nullptr);
    for(const auto& parm : c.parms)
      p->setParm(parm.first, parm.second);
    EXPECT_TRUE(p->run());
    EXPECT_EQ(values(store), c.out);
    EXPECT_EQ(store.wasChanged(), c.changed);
    EXPECT_EQ(status, c.status);
  }

  // A threshold that is no number is refused before any voxel changes.
  Store& refused = fill({0, 1, 300});
  Process* binarize = setup.getProcess("Stack/Filters/Binarize");
  ASSERT_NE(binarize, nullptr);
  binarize->setParm("Threshold", "high");
  EXPECT_EQ(thrownText([&] { binarize->run(); }), "Parameter 'Threshold' must be a number, got 'high'");
  EXPECT_EQ(values(refused), (Values{0, 1, 300}));
  EXPECT_FALSE(refused.wasChanged());

  // A second swap restores the voxels.
  Store& store = fill({0x00FF, 0xABCD});
  StackSwapBytes swap(setup);
  EXPECT_TRUE(swap.run(store, store));
  EXPECT_TRUE(swap.run(store, store));
  EXPECT_EQ(values(store), (Values{0x00FF, 0xABCD}));
}

// Autoscale into another store: a constant input is copied without its settings; an empty stack
// gets only the settings and the change notice.
TEST_F(PointOps, AutoscaleIntoAnotherStore)
{
  Store& in = fill({6, 6});
  in.setLabels(true);
  Store& out = *stack->getStore("Work");
  AutoScaleStack autoscale(setup);
  EXPECT_TRUE(autoscale.run(in, out));
  EXPECT_EQ(values(out), (Values{6, 6}));
  EXPECT_TRUE(out.wasChanged());
  EXPECT_FALSE(out.labels());

  stack->setSize(Vector<3, unsigned>(0u, 1u, 1u));
  out.clearChanged();
  EXPECT_TRUE(autoscale.run(in, out));
  EXPECT_TRUE(out.wasChanged());
  EXPECT_TRUE(out.labels());
}

// Cancel requested while Binarize runs: the poll at voxel 200 sees it; the voxels up to it are
// new, the later ones old.
TEST_F(PointOps, CancelledBinarizeLeavesLaterVoxelsOld)
{
  Store& store = fill(Values(1000, 7000));
  BinarizeStack binarize(setup);
  {
    CancelAt cancel(1);
    EXPECT_THROW(binarize.run(store, store, 5000), UserCancelException);
  }
  const Values v = values(store);
  EXPECT_TRUE(std::all_of(v.begin(), v.begin() + 201, [](ushort x) { return x == 65535; }));
  EXPECT_TRUE(std::all_of(v.begin() + 201, v.end(), [](ushort x) { return x == 7000; }));
  EXPECT_FALSE(store.wasChanged());
}

// The colour map baked into the voxels, and the ramp that replaces it.
TEST_F(PointOps, ApplyTransferFunction)
{
  ApplyTransferFunction apply(setup);
  const Color<float> clear(0, 0, 0, 0), white(1, 1, 1, 1);

  // The grey ramp's opacity, and the mean of its red, green and blue, give back the values.
  for(const auto& w : {Color<float>(0, 0, 0, 1), Color<float>(1, 1, 1, 0)}) {
    Store& store = fill({1000, 0, 65535, 30000});
    EXPECT_TRUE(apply.run(store, store, w.r(), w.g(), w.b(), w.a()));
    EXPECT_EQ(values(store), (Values{1000, 0, 65535, 30000}));
    const auto& points = store.transferFct().points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], TransferFunction::Point(0.0, clear));
    EXPECT_EQ(points[1], TransferFunction::Point(1.0, white));
  }

  // One colour everywhere: one value, and that colour at both ends. Into another store, which
  // takes the input's settings.
  TransferFunction flat;
  flat.add_rgba_point(0.5, Color<float>(0.25f, 0.5f, 1.0f, 0.5f));
  Store& in = fill({5, 60000, 123});
  in.setTransferFct(flat);
  in.setLabels(true);
  Store& out = *stack->getStore("Work");
  EXPECT_TRUE(apply.run(in, out, 1, 1, 0, 0));
  EXPECT_EQ(values(out), (Values{24576, 24576, 24576}));
  EXPECT_EQ(out.transferFct().points()[0].second, Color<float>(0.25f, 0.5f, 1.0f, 0.5f));
  EXPECT_EQ(out.transferFct().points()[1].second, Color<float>(0.25f, 0.5f, 1.0f, 0.5f));
  EXPECT_TRUE(out.labels());
  EXPECT_EQ(values(in), (Values{5, 60000, 123}));

  // A negative combination stores 0; weights summing to 0 are refused before anything changes.
  TransferFunction red;
  red.add_rgba_point(0.0, Color<float>(1, 0, 0, 0));
  in.setTransferFct(red);
  EXPECT_TRUE(apply.run(in, out, -1, 0, 0, 2));
  EXPECT_EQ(values(out), (Values{0, 0, 0}));
  out.clearChanged();
  apply.setParm("Red", "1");
  apply.setParm("Alpha", "-1");
  EXPECT_FALSE(apply.run());
  EXPECT_EQ(apply.errorMessage().toStdString(),
            "Stack/Filters/Apply Transfer Function::run The weights Red, Green, Blue and Alpha need a finite sum "
            "other than 0");
  EXPECT_EQ(values(in), (Values{5, 60000, 123}));
  EXPECT_EQ(in.transferFct(), red);
}

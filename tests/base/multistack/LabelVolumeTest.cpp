// The label-volume table: exact texts for small stores, numpy's bincount read back through pandas
// for a large one, and the failures that keep an old table.

#include "FileSizeLimit.h"
#include "MultiStackTestUtil.h"
#include "ThrownText.h"

#include "StackProcessAnalyses.hpp"

#include "base/Units.h"
#include "core/SetupProcess.h"
#include "data/Store.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlt;
using namespace vlt::test;

namespace {

class LabelVolumes : public OneStackTest {
protected:
  // Looks the store up by name on each call and dereferences the result unchecked, so no test may
  // call it once "Main" is deleted.
  Store& main() { return *stack->getStore("Main"); }

  // Bound to the base fixture's setup, which is constructed before this member; the runs without
  // arguments find their stack and store through it.
  ComputeVolume volumes{setup};
};

}

// Labels in ascending order with count times voxel volume, 0 left out, in UTF-8.
TEST_F(LabelVolumes, WritesOneRowPerLabel)
{
  struct Case {
    const char* name;
    Vector3u size;
    Vector3d step;
    std::vector<ushort> voxels;  // the first voxels; the rest stay 0
    const char* rows;
  };
  // Volume is count times the product of the steps: 1000 * 0.125 = 125; with steps 1, 2, 3 a voxel
  // is 6, so two voxels of label 3 give 12 and one of 65535 gives 6. The last row shows six
  // significant digits: 1234570 becomes 1.23457e+06.
  const Case cases[] = {
    {"1000 voxels of label 7", {10, 10, 10}, {0.5, 0.5, 0.5}, std::vector<ushort>(1000, 7), "7,125\n"},
    {"all zero", {4, 4, 4}, {1, 1, 1}, {}, ""},
    {"unordered, highest label", {2, 2, 1}, {1, 2, 3}, {65535, 3, 0, 3}, "3,12\n65535,6\n"},
    {"large volume", {100, 100, 100}, {1, 1, 1.23457}, std::vector<ushort>(1000000, 2), "2,1.23457e+06\n"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stack->setSize(c.size);
    stack->setStep(c.step);
    std::fill(main().data().begin(), main().data().end(), ushort(0));
    // The copy has no bounds check, so a case may list at most size[0] * size[1] * size[2] voxels.
    std::copy(c.voxels.begin(), c.voxels.end(), main().data().begin());
    // All cases write the same file, so a run must also replace the longer table of the case
    // before.
    volumes.setParm("File Name", path("volumes.csv"));
    ASSERT_TRUE(volumes.run()) << volumes.errorMessage().toStdString();
    EXPECT_EQ(QString::fromUtf8(fileBytes(path("volumes.csv"))), QString("Label,Volume (%1)\n%2").arg(UM3, c.rows));
  }
  // The comparison above works on decoded text; this one pins the header's raw bytes in the file
  // the last case left.
  EXPECT_TRUE(fileBytes(path("volumes.csv")).startsWith("Label,Volume (\xc2\xb5m\xc2\xb3)\n"));
}

TEST_F(LabelVolumes, MatchesNumpyBincount)
{
  stack->setSize({24, 20, 16});
  stack->setStep({0.3, 0.7, 1.1});
  fillRandom(main().data(), 5, 400);
  // Puts the highest ushort label in the table whatever the random fill gave.
  main().data()[17] = 65535;
  // The table has to exist before the oracle runs, which reads it back.
  ASSERT_TRUE(volumes.run(&main(), path("volumes.csv")));
  OracleJobs jobs(folder);
  jobs.add({{"op", "volumes"}, {"src", jobs.raw(main().data())}, {"step", json(stack->step())}, {"csv", path("volumes.csv")}});
  VLT_RUN_ORACLE(jobs);
  const QJsonObject r = jobs.result(0);
  EXPECT_EQ(r["header"].toArray(), QJsonArray({"Label", "Volume (" + UM3 + ")"}));
  EXPECT_EQ(r["labels"].toArray(), r["numpy_labels"].toArray());
  const QJsonArray got = r["volumes"].toArray(), want = r["numpy_volumes"].toArray();
  ASSERT_EQ(got.size(), want.size());
  // Keeps two empty or tiny tables from passing as equal.
  EXPECT_GT(got.size(), 300);
  // Six significant digits round by at most 5e-6 of the value, hence the relative tolerance of
  // 1e-5.
  for(int i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i].toDouble(), want[i].toDouble(), 1e-5 * want[i].toDouble()) << i;
}

// A table that cannot be written is an error and leaves the old file; without a stack or store
// the run says so.
TEST_F(LabelVolumes, FailuresKeepTheOldFile)
{
  stack->setSize({40, 40, 40});
  fillRandom(main().data(), 3, 2000);
  writeBytes(path("old.csv"), "old table\n");
  {
    // The limit lives only in this block, after the old table is written; the file opens but the
    // full table does not fit, so the error is about writing, not opening.
    const FileSizeLimit limit(256);
    ASSERT_TRUE(limit.active());
    EXPECT_FALSE(volumes.run(&main(), path("old.csv")));
  }
  EXPECT_TRUE(volumes.errorMessage().startsWith(QString("Error, cannot write file '%1'").arg(path("old.csv"))))
    << volumes.errorMessage().toStdString();
  EXPECT_EQ(fileBytes(path("old.csv")), QByteArray("old table\n"));

  for(const QString& name : {path("missing/volumes.csv"), QString()}) {
    EXPECT_FALSE(volumes.run(&main(), name));
    EXPECT_EQ(volumes.errorMessage(), QString("Error, cannot open file '%1' for writing").arg(name));
  }

  // Both stores go, so none is left to be current. The run without arguments reports this by
  // throwing, while the failures above return false and set errorMessage().
  ASSERT_TRUE(stack->deleteStore("Main"));
  ASSERT_TRUE(stack->deleteStore("Work"));
  EXPECT_EQ(thrownText([&] { volumes.run(); }), "Stack/Analyses/Compute Volumes::run No current store");
  // The fixture's setup still has its stack, so the missing-stack case needs a fresh one.
  SetupProcess empty;
  ComputeVolume alone(empty);
  EXPECT_EQ(thrownText([&] { alone.run(); }), "Stack/Analyses/Compute Volumes::run No current stack");
}

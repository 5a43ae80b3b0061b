/*
 * Pins down how loosely user text is turned into flags, dimensions and vectors, which code points
 * the unit texts hold, and how a cancel request reaches a running loop. The parsers report no
 * errors: unusable text becomes false, 0 or an empty list.
 */
#include "base/StringParsers.h"
#include "base/Units.h"
#include "base/UserCancel.h"
#include "base/Progress.h"

#include <gtest/gtest.h>

using namespace vlt;

TEST(StringParsers, BoolDimAndVectorTable)
{
  struct BoolCase { const char* text; bool value; };
  const BoolCase bools[] = {{"TRUE", true}, {"Yes", true}, {"y", true}, {"T", true}, {"On", true}, {"1", true},
                            {" yes", false}, {"2", false}, {"No", false}, {"false", false}, {"", false}};
  for(const auto& c : bools)
    EXPECT_EQ(stringToBool(c.text), c.value) << '"' << c.text << '"';

  struct DimCase { const char* text; int dim; };
  const DimCase dims[] = {{"Edges", 1}, {"VOLUMES", 3}, {"faces", 2}, {"All", 0}, {"", 0}};
  for(const auto& c : dims)
    EXPECT_EQ(stringToDim(c.text), c.dim) << c.text;

  struct DimVecCase { const char* text; bool withEdges; std::vector<int> dims; };
  // Leaving edges out affects just the word for all dimensions; edges asked for by name stay. The
  // text is not trimmed, so " all" matches nothing.
  const DimVecCase dimVecs[] = {{"All", true, {0, 1, 2, 3}},
                                {"all", false, {0, 2, 3}},
                                {"Faces and Vertices", true, {0, 2}},
                                {"Faces and Vertices", false, {0, 2}},
                                {"Volumes,Edges", false, {1, 3}},
                                {" all", true, {}}};
  for(const auto& c : dimVecs)
    EXPECT_EQ(stringToDimVec(c.text, c.withEdges), c.dims) << c.text;

  struct VecCase { const char* text; double x, y, z; };
  // Fields are split at blanks, and a run of blanks counts once. A field that is not a number
  // gives 0 but keeps its place. A tab does not split: "1.5\t2" is one bad field, so 3 becomes y.
  const VecCase vecs[] = {{"1 2 3", 1, 2, 3},      {"1  2", 1, 2, 0},   {"1 2 3 4", 1, 2, 3},
                          {"a 2 3", 0, 2, 3},      {"1,2,3", 0, 0, 0}, {"", 0, 0, 0},
                          {"1.5\t2 3", 0, 3, 0}};
  for(const auto& c : vecs) {
    const auto v = stringTo<Vector<3, double>>(c.text);
    EXPECT_EQ(v[0], c.x) << c.text;
    EXPECT_EQ(v[1], c.y) << c.text;
    EXPECT_EQ(v[2], c.z) << c.text;
  }
  const auto two = stringTo<Vector<2, double>>("4 5 6");
  EXPECT_EQ(two[0], 4.0);
  EXPECT_EQ(two[1], 5.0);
}

TEST(StringParsers, UnitTextsUseTheMicroSign)
{
  // Compares code points because the micro sign 0xB5 looks the same as the Greek letter mu.
  EXPECT_EQ(UM.toUcs4(), (QVector<uint>{0xB5, 'm'}));
  EXPECT_EQ(UM2.toUcs4(), (QVector<uint>{0xB5, 'm', 0xB2}));
  EXPECT_EQ(UM3.toUcs4(), (QVector<uint>{0xB5, 'm', 0xB3}));
  EXPECT_EQ(UM_1.toUcs4(), (QVector<uint>{0xB5, 'm', 0x207B, 0xB9}));
  EXPECT_EQ(UM_2.toUcs4(), (QVector<uint>{0xB5, 'm', 0x207B, 0xB2}));
}

TEST(Cancellation, EvalCheckProgressPollsEveryTenThousandAndFirstCall)
{
  progressClearCancel();
  // Bring this thread's counter to a known state: a poll happens once the counter passes 9999.
  progressCancel();
  int calls = 0;
  // The pending cancel is noticed at a poll, which returns false and resets the counter. The limit
  // stops the loop should no poll come.
  while(evalCheckProgress())
    ASSERT_LT(++calls, 20002);
  // Counter is now 0: the next 10000 calls do not poll, the 10001st does.
  for(int i = 0; i < 10000; ++i)
    ASSERT_TRUE(evalCheckProgress()) << i;
  EXPECT_FALSE(evalCheckProgress());
  progressClearCancel();
  EXPECT_THROW(userCancel(), UserCancelException);
  EXPECT_STREQ(UserCancelException().what(), "UserCancel");
}

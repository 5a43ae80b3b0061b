// The stored form of the element records: field order and size, round trip, short payloads, and
// no element left out as equal to the default.

#include "ElasticTetra4.h"
#include "ElasticTriangle3.h"
#include "ElasticWedge6.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>

namespace vlt::test {
namespace {

template <typename R> QByteArray storedBytes(const R& r)
{
  QByteArray bytes;
  fem::writeAttr(r, bytes);
  return bytes;
}

template <typename R> void expectRoundTrip(const R& r, int size)
{
  QByteArray bytes;
  ASSERT_TRUE(fem::writeAttr(r, bytes));
  ASSERT_EQ(bytes.size(), size);
  R back;
  std::size_t pos = 0;
  ASSERT_TRUE(fem::readAttr(back, bytes, pos));
  EXPECT_EQ(pos, std::size_t(size));
  EXPECT_EQ(storedBytes(back), bytes);
  for(std::size_t i = 0; i < R::nodeCount; ++i) {
    EXPECT_EQ(back.vertices[i], r.vertices[i]);
    EXPECT_EQ(back.vertexData[i], nullptr);
  }
  // A payload cut short throws and leaves the target as it was.
  R target;
  pos = 0;
  try {
    fem::readAttr(target, bytes.left(size - 1), pos);
    ADD_FAILURE() << "no exception";
  } catch(const QString& e) {
    EXPECT_EQ(e, "ReadPOD Error reading past end of attribute");
  }
  EXPECT_EQ(storedBytes(target), storedBytes(R()));
  // Every element entry is written, even one equal to the default.
  EXPECT_FALSE(fem::payloadEqual(R(), R()));
  EXPECT_FALSE(fem::payloadEqual(r, R()));
}

TEST(StoredForm, RecordsRoundTripAtTheirFixedSizes)
{
  fem::ElasticTriangle3 t;
  t.vertices[0] = CCIndex(11), t.vertices[1] = CCIndex(12), t.vertices[2] = CCIndex(1ul << 40);
  t.restLen = Point3d(1, 2, 3);
  t.thickness = 0.5;
  t.kParDirCurrent = Point3d(0, 0, 1);
  t.stress = SymmetricTensor(Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(4, 5, 6));
  expectRoundTrip(t, 304);
  // Field order: stress first, the thickness last.
  QByteArray bytes;
  fem::writeAttr(t, bytes);
  double first = 0, last = 0;
  std::memcpy(&first, bytes.constData(), 8);
  std::memcpy(&last, bytes.constData() + 296, 8);
  EXPECT_EQ(first, 1.0);
  EXPECT_EQ(last, 0.5);

  fem::ElasticWedge6 w;
  for(int i = 0; i < 6; ++i) {
    w.vertices[i] = CCIndex(100 + i);
    w.restPos[i] = Point3d(i, 0, 1);
  }
  w.origPos[5] = Point3d(9, 9, 9);
  w.e2Dir = Point2d(0.6, 0.8);
  expectRoundTrip(w, 560);

  fem::ElasticTetra4 th;
  for(int i = 0; i < 4; ++i)
    th.vertices[i] = CCIndex(200 + i);
  th.restLen[5] = 2;
  th.kPerDir = Point4d(1, 0, 0, 1);
  th.strain(2, 2) = -1;
  expectRoundTrip(th, 440);
}

} // namespace
} // namespace vlt::test

// Grab Labels and Grab Labels by Centers: labels of this mesh from the nearest cells of the other.

#include "LineageTestUtil.h"

#include "PythonOracle.h"
#include "ThreadCount.h"

#include "MeshProcessLineage.hpp"

#include "algo/UpdateGeometry.h"
#include "base/Information.h"
#include "cc/CCStructure.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>
#include <thread>

using namespace vlt;
using namespace lineagetest;

namespace {

QJsonArray faceRecords(Mesh& mesh, const QString& cc)
{
  QJsonArray out;
  for(CCIndex f : mesh.ccStructure(cc).cellsOfDimension(2)) {
    const CCIndexData& r = mesh.indexAttr()[f];
    out.append(QJsonArray{r.pos[0], r.pos[1], r.pos[2], r.measure, r.label});
  }
  return out;
}

class Grab : public TwoMeshes {
protected:
  // This mesh: 12 x 12 squares, a label per block of 2 x 2; the other mesh shifted by (0.37, 0.21),
  // a label per block of 3 x 3 numbered from 101.
  void tissues()
  {
    labelledGrid(*mesh, "Later", 12, 12, 1.0, [](const P3& c) { return 1 + int(c[0] / 2) + 6 * int(c[1] / 2); });
    labelledGrid(*other, "Earlier", 12, 12, 1.0,
                 [](const P3& c) { return 101 + int((c[0] - 0.37) / 3) + 4 * int((c[1] - 0.21) / 3); }, 0.37, 0.21);
  }
  template <typename P> std::string grab(const std::map<QString, QString>& parms)
  {
    P p(setup);
    for(const auto& e : parms)
      p.setParm(e.first, e.second);
    return thrownText([&] { p.run(); });
  }
  AttrMap<int, int>& parents() { return *mesh->labelMap("Parents"); }
};

} // namespace

TEST_F(Grab, ByCentersEqualsAKdTreeQueryOfTheCentroids)
{
  tissues();
  ASSERT_EQ(grab<GrabLabelsByCenter>({}), "");
  QJsonObject input{{"own", faceRecords(*mesh, "Later")}, {"other", faceRecords(*other, "Earlier")}};
  const test::OracleResult r = test::runPython("tests/base/lineage/lineage_oracle.py", {"centers"},
                                               QJsonDocument(input).toJson());
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject expected = r.json();
  ASSERT_EQ(expected.size(), 36);
  EXPECT_EQ(parents().size(), 36u);
  for(auto it = expected.begin(); it != expected.end(); ++it)
    EXPECT_EQ(parents()[it.key().toInt()], it.value().toInt()) << "label " << it.key().toStdString();
}

TEST_F(Grab, OneThreadAndAllThreadsGiveTheSameLabeling)
{
  tissues();
  for(const char* which : {"by faces", "by centers"}) {
    SCOPED_TRACE(which);
    std::string results[2];
    for(int k = 0; k < 2; ++k)
      test::withThreads(k == 0 ? 1 : std::max(2, int(std::thread::hardware_concurrency())), [&] {
        parents().clear();
        const std::string thrown = std::string(which) == "by faces" ? grab<GrabLabels>({{"Search Radius", "5"}})
                                                                       : grab<GrabLabelsByCenter>({});
        ASSERT_EQ(thrown, "");
        results[k] = entries(&parents());
      });
    EXPECT_EQ(results[0], results[1]);
    EXPECT_FALSE(results[0].empty());
  }
}

TEST_F(Grab, OnlyCellsWithTheirCentroidInRangeAreCandidates)
{
  // One square of label 1 about (0.5, 0.5). In the other mesh a long strip of label 8 starts right
  // beside it (centroid 30 away) and a square of label 7 lies 5 away.
  labelledGrid(*mesh, "Later", 1, 1, 1.0, [](const P3&) { return 1; });
  labelledSurface(*other, "Earlier", merged(test::plane(60, 1, 1.0, 0.0, 1.2), test::plane(1, 1, 1.0, 0.0, -5.0)),
                  [](const P3& c) { return c[0] > 0 ? 8 : 7; });
  other->setLabeling("Labels");
  const struct {
    const char* radius;
    std::string entries;
  } cases[] = {{"10", "1>7"}, {"40", "1>8"}, {"0.0001", ""}};
  for(const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    parents().clear();
    EXPECT_EQ(grab<GrabLabels>({{"Search Radius", c.radius}}), "");
    EXPECT_EQ(entries(&parents()), c.entries);
  }
  for(const char* bad : {"0", "-5"}) {
    setEntries(parents(), {{1, 3}});
    EXPECT_EQ(grab<GrabLabels>({{"Search Radius", bad}}),
              "Mesh/Lineage Tracking/Grab Labels::run Search radius must be > 0");
    EXPECT_EQ(entries(&parents()), "1>3");
  }
  // A face of the strip at NaN leaves the strip's centroid where its other faces put it, out of range.
  const CCStructure& cs = other->ccStructure("Earlier");
  const std::vector<CCIndex> vertices = cs.cellsOfDimension(0);
  const CCIndex far = *std::max_element(vertices.begin(), vertices.end(), [&](CCIndex a, CCIndex b) {
    return other->indexAttr()[a].pos[0] < other->indexAttr()[b].pos[0];
  });
  other->indexAttr()[far].pos = P3(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
  ASSERT_TRUE(updateFaceGeometry(cs, other->indexAttr()));
  parents().clear();
  EXPECT_EQ(grab<GrabLabels>({{"Search Radius", "10"}}), "");
  EXPECT_EQ(entries(&parents()), "1>7");
}

TEST_F(Grab, TheLargestAreaWinsAndLabelsWithoutAWinnerAreKeptOrCleared)
{
  // This mesh: squares 0-4 of label 1, square 5 of label 0, square 6 of label -3. The other mesh
  // lies on it: squares 0-2 of label 7 (area 3), 3-4 of label 8 (area 2), 5-6 of label 0.
  const Cells cells = labelledGrid(*mesh, "Later", 7, 1, 1.0, [](const P3& c) { return c[0] < 5 ? 1 : c[0] < 6 ? 0 : -3; });
  labelledGrid(*other, "Earlier", 7, 1, 1.0, [](const P3& c) { return c[0] < 3 ? 7 : c[0] < 5 ? 8 : 0; });
  setEntries(parents(), {{-3, 2}, {9, 9}});
  EXPECT_EQ(grab<GrabLabels>({}), "");
  EXPECT_EQ(entries(&parents()), "-3>2 1>7 9>9");

  EXPECT_EQ(grab<GrabLabels>({{"Labeling", "Labels"}}), "");
  for(CCIndex f : cells.faces)
    EXPECT_EQ(mesh->indexAttr()[f].label, mesh->indexAttr()[f].pos[0] < 5 ? 7 : 0);
}

// A vertex at NaN in either mesh (a mesh file keeps such positions) makes the centres of its
// faces NaN: those faces are left out of the search, which the run says, and the others are
// labelled as before.
TEST_F(Grab, FacesAtANonFinitePositionAreLeftOut)
{
  tissues();
  ASSERT_EQ(grab<GrabLabels>({{"Search Radius", "5"}}), "");
  const std::string clean = entries(&parents());
  QStringList statuses;
  Information::init([&](const QString& text, bool) { statuses << text; });
  // The first vertex of each grid, a corner of two triangles, and the face records as a reader
  // leaves them.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for(Mesh* m : {mesh, other}) {
    const CCStructure& cs = m->ccStructure(m == mesh ? "Later" : "Earlier");
    const CCIndex v = cs.cellsOfDimension(0).front();
    m->indexAttr()[v].pos = P3(nan, nan, nan);
    ASSERT_EQ(cs.incidentCells(v, 2).size(), 2u);
    ASSERT_TRUE(updateFaceGeometry(cs, m->indexAttr()));
  }
  parents().clear();
  const std::string thrown = grab<GrabLabels>({{"Search Radius", "5"}});
  QCoreApplication::processEvents();
  Information::init(nullptr);
  EXPECT_EQ(thrown, "");
  EXPECT_EQ(statuses, QStringList{"Grab Labels: 4 faces with a non-finite position left out"});
  EXPECT_EQ(entries(&parents()), clean);
}

TEST_F(Grab, RefusesAMeshWithoutACellComplex)
{
  labelledGrid(*mesh, "Later", 1, 1, 1.0, [](const P3&) { return 1; });
  EXPECT_EQ(grab<GrabLabels>({}), "Mesh/Lineage Tracking/Grab Labels::run No cell complex");
  EXPECT_EQ(grab<GrabLabelsByCenter>({}), "Mesh/Lineage Tracking/Grab Labels by Centers::run No cell complex");
}

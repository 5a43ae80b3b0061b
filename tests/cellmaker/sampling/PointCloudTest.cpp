// The point-cloud processes: CSV files read back by pandas, loading and its failures, the dart
// throwing processes, the stack cloud against scipy.ndimage, and the editing tables.

#include "CellMakerTestUtil.h"
#include "StackMesh.h"
#include "Surfaces.h"

#include "CellMakerMesh2D.hpp"
#include "CellMakerPointCloud.hpp"

#include "cc/CCStructure.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace vlt;
using namespace vlt::test;

namespace {

// Walks the vertices in the same order as positions(), so entry i of both belongs to the same
// point.
std::vector<int> labels(Mesh& mesh, const QString& cc)
{
  std::vector<int> l;
  for(CCIndex v : mesh.ccStructure(cc).cellsOfDimension(0))
    l.push_back(mesh.indexAttr()[v].label);
  return l;
}

// A point cloud `cc` of the mesh, made current.
void addCloud(Mesh& mesh, const QString& cc, const std::vector<P3>& points, const std::vector<int>& l = {})
{
  CCStructure& cs = mesh.ccStructure(cc);
  // Drops what the complex held, so a test can call this again with the same name and start
  // afresh.
  cs = CCStructure(0);
  for(std::size_t i = 0; i < points.size(); ++i) {
    const CCIndex v = CCIndexFactory.getIndex();
    mesh.indexAttr()[v].pos = points[i];
    // The label list may be shorter than the points or left out; the remaining points get label 0.
    mesh.indexAttr()[v].label = i < l.size() ? l[i] : 0;
    cs.addCell(v, {});
  }
  // The processes work on the current complex, so the order of these calls in a test decides which
  // cloud a later run() sees.
  mesh.setCCName(cc);
}

// A result counts as shown only if its complex is current and its vertices are drawn, because a
// cloud has no faces or edges to see.
bool shown(Mesh& mesh, const QString& cc)
{
  return mesh.ccName() == cc && mesh.drawParms(cc).isGroupVisible("Vertices");
}

} // namespace

TEST(CellMakerCsv, SavedCloudsReadBackByPandas)
{
  StackMesh world;
  // The values need more than six digits, or an exponent, so that the rounding and the number
  // format in the file both show up.
  const std::vector<P3> points = {P3(1.23456789, -2, 1e-7), P3(123456789, 0.5, -0.000123456), P3(3, 4, 5)};
  addCloud(world.mesh, "Cloud", points, {7, 0, -3});
  for(bool withLabels : {true, false}) {
    SCOPED_TRACE(withLabels);
    SavePointCloud save(world.setup);
    save.setParm("File Name", "cloud");
    // There is no parent window, so no dialog can ask for a file: initialize() has to do with the
    // parameter and appends the missing ".csv" to it.
    ASSERT_TRUE(save.initialize(nullptr));
    EXPECT_EQ(save.parm("File Name"), "cloud.csv");
    save.setParm("Save Labels", withLabels ? "Yes" : "No");
    ASSERT_TRUE(save.run());
    // The path is absolute so that the Python side finds the file whatever folder it runs in.
    const OracleResult r = cellMakerOracle("csv", {{"file", QDir::current().absoluteFilePath("cloud.csv")}});
    VLT_PYTHON_OR_SKIP(r);
    const QJsonObject j = r.json();
    const QString header = withLabels ? "X,Y,Z,Label" : "X,Y,Z";
    EXPECT_EQ(j["columns"].toArray(), QJsonArray::fromStringList(header.split(',')));
    const QJsonArray rows = j["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    // Six significant digits allow a relative error of 5e-6. 1.23456789 is stored as 1.23457, off
    // by about 2.1e-6 where about 6.2e-6 is allowed.
    for(int i = 0; i < 3; ++i)
      for(int a = 0; a < 3; ++a)
        EXPECT_NEAR(rows[i].toArray()[a].toDouble(), points[i][a], 5e-6 * std::abs(points[i][a]));
    if(withLabels) {
      // Column 3 exists only in the file with labels. A negative label has to survive the trip as
      // it is.
      EXPECT_EQ(rows[2].toArray()[3].toInt(), -3);
    }
    // The exact text is checked beside the parsed numbers, because other formats would read back
    // to the same values.
    const QString expectedFirst = withLabels ? "1.23457,-2,1e-07,7\n" : "1.23457,-2,1e-07\n";
    EXPECT_TRUE(j["text"].toString().startsWith(header + "\n" + expectedFirst)) << j["text"].toString().toStdString();
    EXPECT_TRUE(j["text"].toString().contains("\n1.23457e+08,0.5,-0.000123456"));
  }
  // Names already ending in ".csv" in any case stay; none and no dialog: no run.
  SavePointCloud save(world.setup);
  save.setParm("File Name", "UPPER.CSV");
  ASSERT_TRUE(save.initialize(nullptr));
  EXPECT_EQ(save.parm("File Name"), "UPPER.CSV");
  save.setParm("File Name", "");
  // An empty name without a window leaves nothing to write to, so initialize() returns false and
  // the run must not follow.
  EXPECT_FALSE(save.initialize(nullptr));
  LoadPointCloud load(world.setup);
  EXPECT_FALSE(load.initialize(nullptr));
}

TEST(CellMakerCsv, LoadingRoundTripAndFileRules)
{
  StackMesh world;
  // These coordinates all fit into six digits, so unlike in the test above the loaded points can
  // be compared exactly.
  const std::vector<P3> points = {P3(1, 2, 3), P3(-4.5, 0, 1e6), P3(0.25, 0.125, -8)};
  addCloud(world.mesh, "Cloud", points, {3, 5, 9});
  SavePointCloud save(world.setup);
  ASSERT_TRUE(save.run(world.mesh.ccStructure("Cloud"), world.mesh.indexAttr(), "round.csv", true));

  // Into a mesh without current complex: "Loaded Point Cloud", made current and shown.
  world.mesh.setCCName("");
  // With no current complex the process has to make one itself. The cases further down load into a
  // complex that exists already.
  LoadPointCloud load(world.setup);
  load.setParm("File Name", "round.csv");
  ASSERT_TRUE(load.run());
  EXPECT_TRUE(shown(world.mesh, "Loaded Point Cloud"));
  EXPECT_EQ(positions(world.mesh, "Loaded Point Cloud"), points);
  EXPECT_EQ(labels(world.mesh, "Loaded Point Cloud"), (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(world.mesh.labelCounter, 9) << "new labels go above the file's";

  // Keep Mesh adds to a surface; without it the complex holds only the points.
  addSurface(world.mesh, "Surface", plane(1, 1, 1.0, 0.0));
  load.setParm("Load Labels", "No");
  ASSERT_TRUE(load.run());
  // The plane of one square has 4 vertices and the file adds 3, while its 2 triangles stay.
  EXPECT_EQ(world.mesh.ccStructure("Surface").cellsOfDimension(0).size(), 7u);
  EXPECT_EQ(world.mesh.ccStructure("Surface").cellsOfDimension(2).size(), 2u);
  load.setParm("Keep Mesh", "No");
  ASSERT_TRUE(load.run());
  EXPECT_EQ(positions(world.mesh, "Surface"), points);
  // The file does hold labels 3, 5 and 9, but "Load Labels" is off, so the points keep 0.
  EXPECT_EQ(labels(world.mesh, "Surface"), (std::vector<int>{0, 0, 0}));

  // The first line is the header whatever it holds; a blank line ends the data; missing and
  // malformed numbers read as 0; three columns with Load Labels give no labels.
  struct Case {
    const char* text;
    std::vector<P3> points;
    std::vector<int> labels;
  };
  // The third row shows most of the rules. Blanks around numbers are dropped, " x " reads as 0, 4
  // becomes the label and the fifth column is ignored; in its second line "oops" gives label 0. In
  // the first row "1,2,3" is lost, being taken for the header. A file with only a header, or an
  // empty one, loads no points and still counts as success.
  const Case cases[] = {
    {"1,2,3\n4,5,6\n", {P3(4, 5, 6)}, {0}},
    {"X,Y,Z\n1,2,3\n\n7,8,9\n", {P3(1, 2, 3)}, {0}},
    {"X,Y,Z,Label\n 1 , x ,3, 4 ,9\n5,6,7,oops\n", {P3(1, 0, 3), P3(5, 6, 7)}, {4, 0}},
    {"X,Y,Z\n1,2\n", {P3(1, 2, 0)}, {0}},
    {"X,Y,Z\n", {}, {}},
    {"", {}, {}},
  };
  load.setParm("Load Labels", "Yes");
  for(const Case& c : cases) {
    SCOPED_TRACE(c.text);
    writeTextFile("case.csv", c.text);
    // The flags mean that the mesh is not kept and labels are loaded. Each case thereby replaces
    // the points of the one before and can be compared alone.
    ASSERT_TRUE(load.run(world.mesh.ccStructure("Surface"), world.mesh.indexAttr(), "case.csv", false, true));
    EXPECT_EQ(positions(world.mesh, "Surface"), c.points);
    EXPECT_EQ(labels(world.mesh, "Surface"), c.labels);
  }
}

TEST(CellMakerCsv, UnreadableAndUnwritableFilesChangeNothing)
{
  StackMesh world;
  addCloud(world.mesh, "Cloud", {P3(1, 1, 1), P3(2, 2, 2)});
  LoadPointCloud load(world.setup);
  load.setParm("File Name", "missing.csv");
  // With "Keep Mesh" off a successful load would replace the cloud, so this proves that nothing is
  // cleared before the file is open.
  load.setParm("Keep Mesh", "No");
  EXPECT_FALSE(load.run());
  EXPECT_EQ(load.errorMessage(), "File 'missing.csv' cannot be opened for reading");
  EXPECT_TRUE(world.mesh.exists("Cloud"));
  EXPECT_EQ(positions(world.mesh, "Cloud"), (std::vector<P3>{P3(1, 1, 1), P3(2, 2, 2)}));
  // A complex the run made is removed again.
  world.mesh.setCCName("");
  // The run makes "Loaded Point Cloud" itself when there is no current complex, so a failure has
  // to take it away again.
  EXPECT_FALSE(load.run());
  EXPECT_FALSE(world.mesh.exists("Loaded Point Cloud"));

  world.mesh.setCCName("Cloud");
  writeTextFile("old.csv", "kept\n");
  SavePointCloud save(world.setup);
  // A file that cannot be opened makes run() return false with an error message, whereas a missing
  // complex, tested below, throws.
  EXPECT_FALSE(save.run(world.mesh.ccStructure("Cloud"), world.mesh.indexAttr(), "no/such/folder/x.csv", true));
  EXPECT_EQ(save.errorMessage(), "File 'no/such/folder/x.csv' cannot be opened for writing");
  world.mesh.setCCName("");
  EXPECT_EQ(thrown([&] { save.run(); }), "Tools/Cell Maker/Point Cloud/Save Point Cloud::run No current cell complex");
  EXPECT_EQ(readTextFile("old.csv"), "kept\n");
}

TEST(CellMakerCloud, DartThrowOnMeshLayers)
{
  StackMesh world;
  // 10 by 10 squares in the plane z = 0 have 11 * 11 = 121 vertices, a count checked after the run
  // to show that the surface was only read.
  addSurface(world.mesh, "Surface", plane(10, 10, 2.0, 0.0));
  DartThrowOnMesh thrower(world.setup);
  thrower.setParm("Points", "40");
  thrower.setParm("Min Point Distance", "1.5");
  thrower.setParm("Layers", "3");
  thrower.setParm("Shift Layer 1", "5");
  std::srand(6);
  ASSERT_TRUE(thrower.run());
  EXPECT_TRUE(shown(world.mesh, "Point Cloud"));
  const std::vector<P3> points = positions(world.mesh, "Point Cloud");
  ASSERT_EQ(points.size(), 120u);
  for(std::size_t i = 0; i < points.size(); ++i) {
    // Points are stored layer by layer, so the whole-number division i / 40 is the layer: 0 for
    // the first 40, then 1 and 2. The first layer lies 5 below the plane and each next one 10
    // deeper, at -5, -15 and -25.
    EXPECT_DOUBLE_EQ(points[i].z(), -5.0 - 10.0 * double(i / 40));
    for(std::size_t j = 0; j < i; ++j)
      EXPECT_GT(norm(points[i] - points[j]), 1.5);
  }
  EXPECT_EQ(world.mesh.ccStructure("Surface").cellsOfDimension(0).size(), 121u);

  // Running it again on its own output would empty the surface it samples: refused.
  EXPECT_TRUE(thrown([&] { thrower.run(); }).contains("\"Point Cloud\""));
  EXPECT_EQ(positions(world.mesh, "Point Cloud"), points);

  world.mesh.setCCName("Surface");
  // Zero layers is a valid request: the run succeeds and the former 120 points are replaced by
  // none.
  thrower.setParm("Layers", "0");
  ASSERT_TRUE(thrower.run());
  EXPECT_TRUE(shown(world.mesh, "Point Cloud"));
  EXPECT_TRUE(positions(world.mesh, "Point Cloud").empty());

  world.mesh.setCCName("");
  EXPECT_TRUE(thrown([&] { thrower.run(); }).endsWith("::run No current cell complex"));
}

TEST(CellMakerCloud, DartThrowUnderMeshKeepsAndLabels)
{
  StackMesh world;
  addSurface(world.mesh, "Ball", sphere(10, 2));
  DartThrowUnderMesh thrower(world.setup);
  thrower.setParm("Points", "10");
  thrower.setParm("Min Point Distance", "2");
  thrower.setParm("Label Vertices", "No");
  std::srand(9);
  ASSERT_TRUE(thrower.run());
  EXPECT_TRUE(shown(world.mesh, "Point Cloud"));
  const std::vector<P3> first = positions(world.mesh, "Point Cloud");
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(labels(world.mesh, "Point Cloud"), std::vector<int>(10, 0));
  // The output is now current, so the run is refused as in the test before and the cloud stays as
  // it was.
  EXPECT_TRUE(thrown([&] { thrower.run(); }).contains("\"Point Cloud\""));
  EXPECT_EQ(positions(world.mesh, "Point Cloud"), first);

  // Keep Mesh: the old points stay and the new ones keep the distance from them; Label Vertices
  // numbers the new ones on from the largest label.
  CCStructure& out = world.mesh.ccStructure("Point Cloud");
  // Gives the fourth point label 4, the largest in the cloud, so that numbering has to go on with
  // 5 although the other old points still have 0.
  world.mesh.indexAttr()[out.cellsOfDimension(0)[3]].label = 4;
  ASSERT_TRUE(thrower.run(world.mesh.ccStructure("Ball"), out, world.mesh.indexAttr(), 5, 2, true, true, 0));
  const std::vector<P3> all = positions(world.mesh, "Point Cloud");
  ASSERT_EQ(all.size(), 15u);
  // The old points keep their place at the front, which lets the checks below treat index 10 and
  // up as the new ones.
  EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
  for(std::size_t i = 10; i < all.size(); ++i) {
    EXPECT_LT(norm(all[i]), 10);
    // Each new point is compared with everything before it, which covers both the old points and
    // the other new ones.
    for(std::size_t j = 0; j < i; ++j)
      EXPECT_GT(norm(all[i] - all[j]), 2);
  }
  const std::vector<int> l = labels(world.mesh, "Point Cloud");
  EXPECT_EQ(std::vector<int>(l.begin() + 10, l.end()), (std::vector<int>{5, 6, 7, 8, 9}));
  // The process leaves the counter above the labels it numbers.
  world.mesh.setCCName("Ball");
  thrower.setParm("Keep Mesh", "Yes");
  thrower.setParm("Label Vertices", "Yes");
  thrower.setParm("Points", "2");
  ASSERT_TRUE(thrower.run());
  // The largest label so far is 9, so the two new points get 10 and 11, and the counter ends at
  // 11.
  EXPECT_EQ(labels(world.mesh, "Point Cloud").back(), 11);
  EXPECT_EQ(world.mesh.labelCounter, 11);
  // Without Keep Mesh the cloud is replaced.
  ASSERT_TRUE(thrower.run(world.mesh.ccStructure("Ball"), out, world.mesh.indexAttr(), 3, 2, false, false, 0));
  EXPECT_EQ(positions(world.mesh, "Point Cloud").size(), 3u);
}

TEST(CellMakerCloud, StackCloudCentresMatchNdimage)
{
  StackMesh world;
  world.stack.setSize(Vector<3, unsigned>(4, 3, 2));
  // The steps differ on every axis, and so do the sizes, so a mix-up of axes changes the result.
  world.stack.setStep(P3(1, 0.5, 2));
  world.stack.setOrigin(P3(10, -3, 0));
  Store& store = *world.stack.getStore("Main", Stack::CreateStore);
  world.stack.setCurrentStoreName("Main");
  // 24 voxels with x running fastest, then y, then z: index 14 is x = 2, y = 0, z = 1. 0 is
  // background. 65535 is the largest value the type holds, and it has to arrive as a positive
  // label.
  const std::vector<ushort> voxels = {3, 3, 0, 7, 0, 3, 0, 7, 0, 0, 0, 0,
                                      0, 0, 65535, 0, 0, 3, 0, 0, 0, 0, 0, 0};
  std::copy(voxels.begin(), voxels.end(), store.data().begin());
  StackPointCloud cloud(world.setup);
  ASSERT_TRUE(cloud.run());
  EXPECT_TRUE(shown(world.mesh, "Point Cloud"));
  const std::vector<P3> centres = positions(world.mesh, "Point Cloud");
  ASSERT_EQ(centres.size(), 3u);
  // There is one point per label, in ascending label order. Label 7 fills the voxels (3, 0, 0) and
  // (3, 1, 0), which puts its centre at (13.5, -2.5, 1).
  EXPECT_EQ(labels(world.mesh, "Point Cloud"), (std::vector<int>{3, 7, 65535}));
  EXPECT_EQ(world.mesh.labelCounter, 65535) << "new labels go above the image's";
  QJsonArray v;
  for(ushort x : voxels)
    v.append(int(x));
  const OracleResult r = cellMakerOracle("centres", {{"size", QJsonArray{4, 3, 2}}, {"voxels", v},
                                                    {"origin", QJsonArray{10, -3, 0}}, {"step", QJsonArray{1, 0.5, 2}}});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray expected = r.json()["centres"].toArray();
  ASSERT_EQ(expected.size(), 3);
  for(int i = 0; i < 3; ++i)
    for(int a = 0; a < 3; ++a)
      EXPECT_NEAR(centres[std::size_t(i)][a], expected[i].toArray()[a].toDouble(), 1e-12);

  // One point per voxel, added to what the cloud holds.
  cloud.setParm("One Per Label", "No");
  ASSERT_TRUE(cloud.run());
  const std::vector<P3> all = positions(world.mesh, "Point Cloud");
  // The three centres stay and the seven voxels that are not 0 are added.
  ASSERT_EQ(all.size(), 10u);
  // A point lies in the middle of its voxel: for voxel (0, 0, 0) that is the origin plus half a
  // step, (10 + 0.5, -3 + 0.25, 0 + 1).
  EXPECT_EQ(all[3], P3(10.5, -2.75, 1));
  // The last filled voxel is index 17, which is (1, 1, 1): 10 + 1.5, -3 + 0.75 and 0 + 3.
  EXPECT_EQ(all[9], P3(11.5, -2.25, 3));
  EXPECT_EQ(labels(world.mesh, "Point Cloud")[9], 3);

  // A store made on its own belongs to no stack, so there is no origin or step to place its voxels
  // with.
  Store detached;
  EXPECT_EQ(thrown([&] { cloud.run(detached, world.mesh.ccStructure("X"), world.mesh.indexAttr(), true); }),
            "Tools/Cell Maker/Point Cloud/Stack Point Cloud::run() Store has no stack");
  world.stack.setCurrentStoreName("");
  EXPECT_EQ(thrown([&] { cloud.run(); }), "Tools/Cell Maker/Point Cloud/Stack Point Cloud::run() No current store");
}

TEST(CellMakerCloud, EditingTables)
{
  StackMesh world;
  Mesh& mesh = world.mesh;
  // Labels.
  for(bool keep : {true, false}) {
    addCloud(mesh, "Cloud", {P3(0, 0, 0), P3(1, 0, 0), P3(2, 0, 0), P3(3, 0, 0)}, {0, 5, 0, -2});
    LabelPointCloud label(world.setup);
    label.setParm("Keep Labels", keep ? "Yes" : "No");
    ASSERT_TRUE(label.run());
    // New labels start above the largest one, 5. With "Keep Labels" only the label 5 survives: 0
    // and -2 both count as unlabelled and are numbered with the rest, in vertex order.
    EXPECT_EQ(labels(mesh, "Cloud"), keep ? (std::vector<int>{6, 5, 7, 8}) : (std::vector<int>{6, 7, 8, 9}));
  }
  // Labels that would pass the largest one are refused with the cloud as it was.
  for(bool keep : {true, false}) {
    // 2147483647 is the largest int, so there is no number above it to start from. The refusal has
    // to come before the first label is written, as the check of the old labels shows.
    addCloud(mesh, "Cloud", {P3(0, 0, 0), P3(1, 0, 0), P3(2, 0, 0)}, {0, 2147483647, 4});
    LabelPointCloud label(world.setup);
    label.setParm("Keep Labels", keep ? "Yes" : "No");
    EXPECT_EQ(thrown([&] { label.run(); }), "No free label left: the mesh holds label 2147483647");
    EXPECT_EQ(labels(mesh, "Cloud"), (std::vector<int>{0, 2147483647, 4}));
  }
  addCloud(mesh, "Empty", {});
  LabelPointCloud label(world.setup);
  // An empty cloud is no error; there is just nothing to number.
  EXPECT_TRUE(label.run());

  // Rings: defaults 37 points, angle 0 on +y.
  PointCloudRadial2D radial(world.setup);
  ASSERT_TRUE(radial.run());
  EXPECT_TRUE(shown(mesh, "Point Cloud Radial"));
  std::vector<P3> ring = positions(mesh, "Point Cloud Radial");
  // One point in the centre and rings of 6, 12 and 18 make 37. The rings start at the indices 1, 7
  // and 19 and have the radii 10, 20 and 30.
  ASSERT_EQ(ring.size(), 37u);
  EXPECT_EQ(ring[0], P3(0, 0, 0));
  EXPECT_NEAR(ring[1].y(), 10, 1e-12);
  EXPECT_NEAR(ring[1].x(), 0, 1e-12);
  // Angles are measured from +y towards +x, so x goes with the sine and y with the cosine. The
  // second ring starts turned by 30 degrees, the third by 60.
  EXPECT_NEAR(ring[7].x(), 20 * std::sin(M_PI / 6), 1e-12);
  EXPECT_NEAR(ring[7].y(), 20 * std::cos(M_PI / 6), 1e-12);
  EXPECT_NEAR(ring[19].x(), 30 * std::sin(M_PI / 3), 1e-12);
  EXPECT_NEAR(norm(ring[36]), 30, 1e-12);
  // The middle ring has no points, but its distance still counts: the last ring lies at 1 + 1 + 1
  // = 3. With the centre this gives 1 + 4 + 0 + 4 = 9 points.
  radial.setParm("Nr of Points", "4 0 4");
  radial.setParm("Distance", "1 1 1");
  radial.setParm("Shift Angle", "0 0 0");
  ASSERT_TRUE(radial.run());
  ring = positions(mesh, "Point Cloud Radial");
  ASSERT_EQ(ring.size(), 9u);
  EXPECT_NEAR(norm(ring[1]), 1, 1e-12);
  EXPECT_NEAR(norm(ring[5]), 3, 1e-12);
  // The second of four points is a quarter turn from +y and so lies on +x.
  EXPECT_NEAR(ring[6].x(), 3, 1e-12);
  radial.setParm("Distance", "1 1");
  // Two distances cannot serve three rings. The run returns false, and the complex left by the
  // earlier run is gone as well.
  EXPECT_FALSE(radial.run());
  EXPECT_EQ(radial.errorMessage(), "Differently sized arrays!");
  EXPECT_FALSE(mesh.exists("Point Cloud Radial"));

  // Adding a cloud copies positions only, with new indices.
  addSurface(mesh, "Surface", plane(1, 1, 1.0, 0.0));
  addCloud(mesh, "Five", {P3(1, 1, 9), P3(2, 1, 9), P3(3, 1, 9), P3(4, 1, 9), P3(5, 1, 9)}, {1, 2, 3, 4, 5});
  mesh.setCCName("Surface");
  PointCloudAddToMesh add(world.setup);
  add.setParm("Point Cloud Mesh", "Five");
  ASSERT_TRUE(add.run());
  const std::vector<CCIndex>& sv = mesh.ccStructure("Surface").cellsOfDimension(0);
  ASSERT_EQ(sv.size(), 9u);
  EXPECT_EQ(positions(mesh, "Surface")[8], P3(5, 1, 9));
  // The source point has label 5, but the copy starts at 0 because only positions are taken over.
  EXPECT_EQ(labels(mesh, "Surface")[8], 0);
  // A square cut into two triangles has four sides and a diagonal; the added points bring no
  // edges.
  EXPECT_EQ(mesh.ccStructure("Surface").cellsOfDimension(1).size(), 5u);
  EXPECT_EQ(mesh.ccStructure("Five").cellsOfDimension(0).size(), 5u);
  // The copy has an index of its own. Attributes are stored per index, so a shared one would make
  // both clouds change together.
  EXPECT_EQ(std::count(mesh.ccStructure("Five").cellsOfDimension(0).begin(),
                       mesh.ccStructure("Five").cellsOfDimension(0).end(), sv[8]),
            0);
  // Into itself: refused, nothing added.
  mesh.setCCName("Five");
  // Source and target are the same complex here, and the run is refused before any point is added.
  EXPECT_TRUE(thrown([&] { add.run(); }).contains("is the current cell complex itself"));
  EXPECT_EQ(mesh.ccStructure("Five").cellsOfDimension(0).size(), 5u);
}

TEST(CellMakerCloud, RemovePointsOutsideMesh)
{
  StackMesh world;
  Mesh& mesh = world.mesh;
  addSurface(mesh, "Surface Mesh", sphere(10, 2));
  // Deep inside, outside, and inside but close to the surface.
  addCloud(mesh, "Cloud", {P3(0, 0, 1), P3(0, 0, 15), P3(2, 1, 0), P3(0, 0, 9.8), P3(-20, 0, 0)});
  RemovePointsOutsideMesh remove(world.setup);
  // The point at height 9.8 is inside the ball but less than 1.0 from its surface, so it goes
  // together with the two outside. That is 3 of 5.
  remove.setParm("Min Dis To Mesh", "1.0");
  // The number of removed points is reported on standard output only, so it is captured there.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(remove.run());
  EXPECT_TRUE(testing::internal::GetCapturedStdout().find("to del 3\n") != std::string::npos);
  EXPECT_EQ(positions(mesh, "Cloud"), (std::vector<P3>{P3(0, 0, 1), P3(2, 1, 0)}));
  EXPECT_TRUE(shown(mesh, "Cloud"));

  // Without a surface every point would go: refused.
  StackMesh bare;
  addCloud(bare.mesh, "Cloud", {P3(0, 0, 1)});
  RemovePointsOutsideMesh none(bare.setup);
  EXPECT_TRUE(thrown([&] { none.run(); }).contains("\"Surface Mesh\""));
  EXPECT_EQ(bare.mesh.ccStructure("Cloud").cellsOfDimension(0).size(), 1u);
}

TEST(CellMakerCloud, NoMeshIsRefused)
{
  // A setup with neither a mesh nor a stack, so each run must notice what is absent before it
  // reads any parameter-driven input.
  SetupProcess setup;
  DartThrowOnMesh on(setup);
  DartThrowUnderMesh under(setup);
  LoadPointCloud load(setup);
  LabelPointCloud label(setup);
  PointCloudRadial2D radial(setup);
  PointCloudAddToMesh add(setup);
  RemovePointsOutsideMesh remove(setup);
  // These seven are run through the base class and share one message, so the process name is added
  // to tell which one failed.
  for(Process* p : std::vector<Process*>{&on, &under, &load, &label, &radial, &add, &remove})
    EXPECT_EQ(thrown([&] { p->run(); }), "No mesh selected") << p->name().toStdString();
  // Saving and the stack cloud report the problem in their own words with their name in front, and
  // the stack cloud asks for a stack first. They are therefore checked apart from the list.
  SavePointCloud save(setup);
  EXPECT_EQ(thrown([&] { save.run(); }), "Tools/Cell Maker/Point Cloud/Save Point Cloud::run No current mesh");
  StackPointCloud cloud(setup);
  EXPECT_EQ(thrown([&] { cloud.run(); }), "Tools/Cell Maker/Point Cloud/Stack Point Cloud::run() No current stack");
}

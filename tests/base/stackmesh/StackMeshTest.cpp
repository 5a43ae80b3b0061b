// The processes of "Stack/Mesh Interaction": the voxels inside a surface against VTK, the keep,
// fill and clear modes, faces with a non-finite corner left out, 3D cells into a label store, the
// layer near a surface (and its distance against VTK), labels far from their cells, the depth
// normalisation, and the registry's order of every stack process.

#include "CancelAt.h"
#include "MeasuresTestUtil.h"
#include "Registrations.h"
#include "StatusTexts.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include "MeshProcessMeasures3D.hpp"
#include "StackProcessMeshInteraction.hpp"

#include "algo/NearMesh.h"
#include "base/Information.h"
#include "base/UserCancel.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

using namespace measuretest;

namespace {

using Voxels = std::vector<ushort>;

QJsonObject surfaceRequest(const test::Surface& s)
{
  QJsonArray points, polys;
  for(const Point& p : s.points)
    points.append(jsonPoint(p));
  for(const auto& t : s.triangles)
    polys.append(QJsonArray{int(t[0]), int(t[1]), int(t[2])});
  return QJsonObject{{"points", points}, {"polys", polys}};
}

test::OracleResult stackMeshOracle(const char* command, QJsonObject request, const std::vector<Point>& queries)
{
  QJsonArray q;
  for(const Point& p : queries)
    q.append(jsonPoint(p));
  request["queries"] = q;
  return oracle(command, request);
}

// A stack of n³ voxels of `step` centred at 0, its current store holding 1 + i % 1000 at voxel i.
struct StackMeshCase : MeasureMesh {
  explicit StackMeshCase(unsigned n, double step)
  {
    stack.setSize(Vector<3, unsigned>(n, n, n));
    stack.setStep(Vector<3, double>(step, step, step));
    stack.setOrigin(Vector<3, double>(-0.5 * n * step, -0.5 * n * step, -0.5 * n * step));
    for(std::size_t i = 0; i < store().data().size(); ++i)
      store().data()[i] = ushort(1 + i % 1000);
    original = values();
  }
  Store& store() { return *stack.currentStore(); }
  Voxels values() { return Voxels(store().data().begin(), store().data().end()); }
  Point centre(std::size_t i) const
  {
    const std::size_t n = stack.size()[0];
    return stack.imageToWorld(Vector<3, std::size_t>(i % n, (i / n) % n, i / (n * n)));
  }
  Voxels original;
};

const double Radius = 10.0;

} // namespace

// The inside of an icosphere of radius 10 on a 0.5 µm grid holds the sphere's volume in voxels
// within 1 % and agrees with VTK except within a voxel of the surface; the three modes, clamped
// fill values and a mesh beside the stack.
TEST(StackFromMesh, InsideOfASphereAndTheModes)
{
  StackMeshCase m(48, 0.5);
  const test::Surface sphere = test::sphere(Radius, 4);
  test::addSurface(m.mesh, "Mesh", sphere);

  TrimStackToMesh trim(m.setup);
  ASSERT_TRUE(trim.run());
  const Voxels kept = m.values();
  std::vector<bool> inside(kept.size());
  std::size_t count = 0;
  for(std::size_t i = 0; i < kept.size(); ++i) {
    inside[i] = kept[i] != 0;
    count += inside[i];
    if(inside[i]) {
      EXPECT_EQ(kept[i], m.original[i]) << i;
    }
  }
  const double expected = 4.0 / 3.0 * M_PI * std::pow(Radius, 3) / 0.125;
  EXPECT_NEAR(double(count), expected, 0.01 * expected);

  std::vector<Point> queries;
  std::vector<std::size_t> at;
  for(std::size_t i = 0; i < kept.size(); i += 3)
    if(std::abs(norm(m.centre(i)) - Radius) > 0.5) {
      queries.push_back(m.centre(i));
      at.push_back(i);
    }
  const test::OracleResult ref = stackMeshOracle("enclosed", surfaceRequest(sphere), queries);
  // A missing VTK skips only this comparison (the fill modes below need no oracle); any other
  // oracle failure fails the test.
  if(ref.code == 77) {
    std::cout << "VTK comparison skipped: " << ref.err.toStdString() << std::endl;
  } else {
    ASSERT_EQ(ref.code, 0) << ref.err.toStdString();
    const QJsonArray vtkInside = ref.json()["inside"].toArray();
    ASSERT_EQ(std::size_t(vtkInside.size()), at.size());
    for(std::size_t k = 0; k < at.size(); ++k)
      EXPECT_EQ(inside[at[k]], vtkInside[int(k)].toInt() != 0) << at[k];
  }

  struct Mode {
    const char* fillValue;
    std::function<ushort(bool in, ushort old)> expect;
  };
  const std::vector<Mode> modes = {
    {"32767", [](bool in, ushort) { return ushort(in ? 32767 : 0); }},
    {"0", [](bool in, ushort old) { return ushort(in ? 0 : old); }},
    {"70000", [](bool in, ushort) { return ushort(in ? 65535 : 0); }},
    {"65536", [](bool in, ushort) { return ushort(in ? 65535 : 0); }},
  };
  FillStackToMesh fill(m.setup);
  for(const Mode& mode : modes) {
    SCOPED_TRACE(mode.fillValue);
    m.store().data().assign(m.original.begin(), m.original.end());
    fill.setParm("Fill Value", mode.fillValue);
    ASSERT_TRUE(fill.run());
    const Voxels got = m.values();
    std::size_t wrong = 0;
    for(std::size_t i = 0; i < got.size(); ++i)
      wrong += got[i] != mode.expect(inside[i], m.original[i]);
    EXPECT_EQ(wrong, 0u);
  }
  // A value that is no number is refused before any voxel changes.
  m.store().data().assign(m.original.begin(), m.original.end());
  fill.setParm("Fill Value", "no number");
  EXPECT_EQ(test::thrownText([&] { fill.run(); }), "Parameter 'Fill Value' must be a number, got 'no number'");
  EXPECT_EQ(m.values(), m.original);

  // Only the faces of one label: none carries 3, so nothing is written.
  m.store().data().assign(m.original.begin(), m.original.end());
  fill.setParm("Fill Value", "32767");
  fill.setParm("Label", "3");
  EXPECT_FALSE(fill.run());
  EXPECT_EQ(m.values(), m.original);
}

TEST(StackFromMesh, AMeshBesideTheStackHasNoVoxelInside)
{
  StackMeshCase m(8, 1.0);
  test::addSurface(m.mesh, "Mesh", test::sphere(2, 1, Point(30, 0, 0)));
  FillStackToMesh clear(m.setup);
  clear.setParm("Fill Value", "0");
  ASSERT_TRUE(clear.run());
  EXPECT_EQ(m.values(), m.original);
  TrimStackToMesh trim(m.setup);
  ASSERT_TRUE(trim.run());
  EXPECT_EQ(m.values(), Voxels(m.original.size(), 0));
}

TEST(StackFromMesh, MissingMeshOrComplexIsRefused)
{
  StackMeshCase m(4, 1.0);
  TrimStackToMesh trim(m.setup);
  EXPECT_EQ(test::thrownText([&] { trim.run(); }), "Stack/Mesh Interaction/Trim Stack::run No current stack or mesh is empty");
  test::addSurface(m.mesh, "Mesh", test::sphere(1, 0));
  m.mesh.setCCName("");
  EXPECT_EQ(test::thrownText([&] { trim.run(); }), "Stack/Mesh Interaction/Trim Stack::run No current cell complex");
  EXPECT_EQ(m.values(), m.original);

  // A face that is no triangle is refused before any voxel is written, unless its label is left out.
  StackMeshCase q(4, 1.0);
  q.addFaces({Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0), Point(0, 0, 1)},
             {{0, 1, 2, 3}, {0, 1, 4}}, {1, 2});
  FillStackToMesh fill(q.setup);
  EXPECT_EQ(test::thrownText([&] { fill.run(); }), "Mesh has non-triangle face");
  EXPECT_EQ(q.values(), q.original);
  fill.setParm("Label", "2");
  EXPECT_TRUE(fill.run());
}

// Runs that end false say why: a store of no stack, no face of the label asked for, a store
// without its stack's voxels. The voxels stay as they were.
TEST(StackMeshInteraction, RunsThatEndFalseSayWhy)
{
  StackMeshCase m(8, 1.0);
  test::addSurface(m.mesh, "Mesh", test::sphere(2, 1));
  Store detached;
  Annihilate annihilate(m.setup);
  FillStackToMesh3D fill3D(m.setup);
  FillStackToMesh fill(m.setup);
  fill.setParm("Label", "3");
  TrimStackToMesh trim(m.setup);
  struct Case {
    const char* what;
    std::function<bool()> run;
    const Process& process;
    QString expected;
  };
  const std::vector<Case> cases = {
    {"Annihilate on a store of no stack",
     [&] { return annihilate.run(detached, detached, m.cs(), m.ia(), 1.0, 5.0, false, false, 0, false); }, annihilate,
     "Annihilate::run No stack attached to store"},
    {"Fill Stack from 3D Mesh on a store of no stack", [&] { return fill3D.run(detached, m.cs(), m.ia()); }, fill3D,
     "Fill Stack from 3D Mesh::run No stack attached to store"},
    {"Fill Stack from Mesh with a label no face carries", [&] { return fill.run(); }, fill,
     "Fill Stack from Mesh::run No active face has label 3"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(c.process.errorMessage(), "Stack/Mesh Interaction/" + c.expected);
    EXPECT_EQ(m.values(), m.original);
  }
  m.store().reset();
  EXPECT_FALSE(trim.run());
  EXPECT_EQ(trim.errorMessage(), "Stack/Mesh Interaction/Trim Stack::run Input/output store size mismatch");
}

// A closed box of 12 x 12 x 6 voxels whose top is cut into four triangles about a vertex of its
// own (listed between the box's two ends in x, which every row of voxels crosses), and that vertex
// at a position that is not finite (a mesh file keeps such positions): the four triangles are left
// out, so every process that works on the inside of the surface finds the 864 voxels of the box,
// and each says how many faces it left out.
TEST(StackFromMesh, FacesWithANonFinitePositionAreLeftOut)
{
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<const char*, Point>> positions = {
    {"NaN in x", Point(nan, 0, 0)}, {"infinite in x", Point(inf, 0, 0)}, {"far below", Point(0, 0, -inf)},
    {"NaN everywhere", Point(nan, nan, nan)}};
  for(const auto& position : positions) {
    SCOPED_TRACE(position.first);
    StackMeshCase m(14, 1.0);
    test::Surface s = box(Point(-6, -6, -3), Point(6, 6, 3));
    s.triangles.erase(s.triangles.begin() + 2, s.triangles.begin() + 4);
    s.points.push_back(Point(0, 0, 3));
    for(const auto& edge : std::vector<std::pair<unsigned, unsigned>>{{4, 5}, {5, 7}, {7, 6}, {6, 4}})
      s.triangles.insert(s.triangles.end() - 2, {edge.first, edge.second, 8});
    addSurfaceVolume(m, s, 5);
    for(CCIndex v : m.cs().cellsOfDimension(0))
      if(m.ia()[v].pos == s.points[8])
        m.ia()[v].pos = position.second;

    FillStackToMesh fill(m.setup);
    TrimStackToMesh trim(m.setup);
    FillStackToMesh3D fill3D(m.setup);
    fill3D.setParm("Store", "");
    MeasureDistanceToNucleus nucleus(m.setup);
    m.mesh.signalAttr<double>("S");  // the input map the measure reads, empty
    nucleus.setParm("Signal", "S");
    struct Caller {
      Process& process;
      ushort inside;  // the value of the voxels inside afterwards (each held 1 before); 0: writes none
    };
    for(const Caller& caller : std::vector<Caller>{{fill, 32767}, {trim, 1}, {fill3D, 5}, {nucleus, 0}}) {
      SCOPED_TRACE(caller.process.name().toStdString());
      m.store().data().assign(m.original.size(), 1);
      test::StatusTexts status;
      EXPECT_EQ(test::thrownText([&] { EXPECT_TRUE(caller.process.run()); }), "");
      EXPECT_EQ(status.texts, QStringList{caller.process.name().section('/', -1)
                                          + ": 4 faces with a non-finite position left out"});
      if(caller.inside != 0) {
        const Voxels got = m.values();
        EXPECT_EQ(std::count(got.begin(), got.end(), caller.inside), 864);
      }
    }
  }
}

// Each voxel of three labelled boxes takes the label VTK puts it in.
TEST(FillStackFromMesh3D, VoxelsTakeTheLabelOfTheirCell)
{
  StackMeshCase m(16, 1.0);
  const std::vector<test::Surface> boxes = {box(Point(-6.2, -6.2, -6.2), Point(-0.7, 5.3, 4.1)),
                                            box(Point(-0.7, -6.2, -6.2), Point(5.9, 0.4, 4.1)),
                                            box(Point(-0.7, 0.4, -3.3), Point(5.9, 5.3, 6.6))};
  addBoxes(m, boxes, {1, 2, 3});
  FillStackToMesh3D fill(m.setup);
  EXPECT_EQ(fill.parm("Store"), "Filled");
  fill.setParm("Store", "");
  test::StderrCapture err;
  ASSERT_TRUE(fill.run());
  EXPECT_EQ(err.text(), "");
  const Voxels got = m.values();

  std::vector<Point> queries;
  for(std::size_t i = 0; i < got.size(); ++i)
    queries.push_back(m.centre(i));
  std::vector<QJsonArray> inside;
  for(std::size_t b = 0; b < 3; ++b) {
    const test::OracleResult ref = stackMeshOracle("enclosed", surfaceRequest(boxes[b]), queries);
    VLT_PYTHON_OR_SKIP(ref);
    inside.push_back(ref.json()["inside"].toArray());
  }
  std::size_t labelled = 0;
  for(std::size_t i = 0; i < got.size(); ++i) {
    ushort expected = m.original[i];
    for(int b = 0; b < 3; ++b)
      if(inside[std::size_t(b)][int(i)].toInt() != 0)
        expected = ushort(b + 1);
    labelled += expected <= 3;
    EXPECT_EQ(got[i], expected) << i;
  }
  EXPECT_GT(labelled, 1000u);
}

// The store holds 16-bit labels: cells labelled beyond them refuse the fill before any voxel
// changes, the labels named, and a store made for the fill goes again.
TEST(FillStackFromMesh3D, CellsTheStoreCannotLabelAreRefused)
{
  for(const char* store : {"", "Filled"}) {
    SCOPED_TRACE(store);
    StackMeshCase m(16, 1.0);
    addBoxes(m,
             {box(Point(-6.2, -6.2, -6.2), Point(-0.7, 5.3, 4.1)), box(Point(-0.7, -6.2, -6.2), Point(5.9, 0.4, 4.1)),
              box(Point(-7, -7, 6.8), Point(-5, -5, 7.6))},
             {1, 70000, 65536});
    FillStackToMesh3D fill(m.setup);
    fill.setParm("Store", store);
    const std::size_t stores = m.stack.stores().size();
    EXPECT_EQ(test::thrownText([&] { fill.run(); }),
              "Stack/Mesh Interaction/Fill Stack from 3D Mesh::run 2 cell labels do not fit the store's labels 0 to "
              "65535: 65536, 70000");
    EXPECT_EQ(m.values(), m.original);
    EXPECT_EQ(m.stack.stores().size(), stores);
  }
}

// The layer 1 to 5 µm inside a sphere: nearMeshGPU agrees with VTK's signed distance, the layer
// with 1 <= R - |x| <= 5 within a voxel; the modes; By Label removes whole labels.
TEST(Annihilate, LayerInsideASphere)
{
  StackMeshCase m(48, 0.5);
  const test::Surface sphere = test::sphere(Radius, 4);
  test::addSurface(m.mesh, "Mesh", sphere);

  HostVector<Vector<3, float>> points, normals;
  getPointList(m.cs(), m.ia(), points, normals);
  ASSERT_EQ(points.size(), sphere.points.size());
  HostVector<std::uint16_t> mask;
  const Vector<3, int> base(0, 0, 0), size(48, 48, 48);
  const Vector<3, float> step(0.5f, 0.5f, 0.5f), origin(-12, -12, -12);
  ASSERT_EQ(nearMeshGPU(base, size, step, origin, points, normals, -100.0f, 1.5f, mask), 0);
  std::vector<Point> queries;
  std::vector<std::size_t> at;
  for(std::size_t i = 0; i < mask.size(); i += 7) {
    queries.push_back(m.centre(i));
    at.push_back(i);
  }
  const test::OracleResult ref = stackMeshOracle("distance", surfaceRequest(sphere), queries);
  if(ref.code == 0) {
    const QJsonArray d = ref.json()["distance"].toArray();
    for(std::size_t k = 0; k < at.size(); ++k) {
      const double signedDistance = -d[int(k)].toDouble();
      if(std::abs(signedDistance - 1.5) > 0.1) {
        EXPECT_EQ(mask[at[k]] != 0, signedDistance <= 1.5) << at[k] << " at " << signedDistance;
      }
    }
  }

  Annihilate annihilate(m.setup);
  ASSERT_TRUE(annihilate.run());
  const Voxels kept = m.values();
  std::size_t far = 0;
  for(std::size_t i = 0; i < kept.size(); ++i) {
    const double depth = Radius - norm(m.centre(i));
    if(kept[i] != 0) {
      EXPECT_EQ(kept[i], m.original[i]);
    }
    if(depth > 1.5 && depth < 4.5) {
      EXPECT_NE(kept[i], 0) << i;
    } else if(depth < 0.5 || depth > 5.5) {
      EXPECT_EQ(kept[i], 0) << i;
    } else {
      ++far;
    }
  }
  EXPECT_GT(far, 0u);

  // Fill and clear modes, a clamped fill value, an inverted keep.
  struct Mode {
    const char *fill, *value, *invert;
    std::function<ushort(bool layer, bool inBox, ushort old)> expect;
  };
  const std::vector<Mode> modes = {
    {"Yes", "30000", "No", [](bool layer, bool, ushort) { return ushort(layer ? 30000 : 0); }},
    {"Yes", "0", "No", [](bool layer, bool, ushort old) { return ushort(layer ? 0 : old); }},
    {"Yes", "70000", "No", [](bool layer, bool, ushort) { return ushort(layer ? 65535 : 0); }},
    {"No", "0", "Yes", [](bool layer, bool inBox, ushort old) { return ushort(!layer && inBox ? old : 0); }},
  };
  // The box runs from the voxel of the lowest vertex to that of the highest, the last excluded.
  Point lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
  for(const Point& p : sphere.points)
    for(std::size_t k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], double(float(p[k])));
      hi[k] = std::max(hi[k], double(float(p[k])));
    }
  const Vector<3, int> first = m.stack.worldToImage<int>(lo), last = m.stack.worldToImage<int>(hi);
  auto inBox = [&](std::size_t i) {
    const Vector<3, int> v(int(i % 48), int((i / 48) % 48), int(i / 2304));
    for(std::size_t k = 0; k < 3; ++k)
      if(v[k] < first[k] || v[k] >= last[k])
        return false;
    return true;
  };
  for(const Mode& mode : modes) {
    SCOPED_TRACE(std::string(mode.fill) + " " + mode.value + " " + mode.invert);
    m.store().data().assign(m.original.begin(), m.original.end());
    annihilate.setParm("Fill", mode.fill);
    annihilate.setParm("Fill Val", mode.value);
    annihilate.setParm("Invert", mode.invert);
    ASSERT_TRUE(annihilate.run());
    const Voxels got = m.values();
    std::size_t wrong = 0;
    for(std::size_t i = 0; i < got.size(); ++i)
      wrong += got[i] != mode.expect(kept[i] != 0, inBox(i), m.original[i]);
    EXPECT_EQ(wrong, 0u);
  }

  // By Label: octant labels 1..8 within 3 µm of the centre, 9 in a shell at 8 µm; the layer
  // touches only 9, which goes everywhere.
  annihilate.setParm("Fill", "No");
  annihilate.setParm("Invert", "No");
  annihilate.setParm("By Label", "Yes");
  EXPECT_EQ(test::thrownText([&] { annihilate.run(); }), "Stack/Mesh Interaction/Annihilate::run Store must be labeled");
  m.store().setLabels(true);
  Voxels labels(m.original.size(), 0);
  for(std::size_t i = 0; i < labels.size(); ++i) {
    const Point c = m.centre(i);
    const double r = norm(c);
    if(r < 3)
      labels[i] = ushort(1 + (c[0] > 0) + 2 * (c[1] > 0) + 4 * (c[2] > 0));
    else if(r > 7.5 && r < 8.5)
      labels[i] = 9;
  }
  m.store().data().assign(labels.begin(), labels.end());
  ASSERT_TRUE(annihilate.run());
  Voxels expected = labels;
  for(ushort& v : expected)
    if(v == 9)
      v = 0;
  EXPECT_EQ(m.values(), expected);
  m.store().data().assign(labels.begin(), labels.end());
  annihilate.setParm("Invert", "Yes");
  ASSERT_TRUE(annihilate.run());
  for(std::size_t i = 0; i < expected.size(); ++i)
    expected[i] = labels[i] == 9 ? 9 : 0;
  EXPECT_EQ(m.values(), expected);

  // A cancel before the voxel pass leaves the store as it was.
  m.store().data().assign(labels.begin(), labels.end());
  {
    test::CancelAt cancel(0);
    progressCancel();
    EXPECT_THROW(annihilate.run(), UserCancelException);
  }
  EXPECT_EQ(m.values(), labels);
}

// A label 0.8 µm from its cell's centroid stays at threshold 1, one 1.2 µm off goes, as do a
// label without a cell; the three refusals leave the store as it was.
// Vertices that are not finite (a mesh file keeps such positions) are nearest to no voxel: the
// layer is the one of the other vertices, and Annihilate says how many it left out.
TEST(Annihilate, NonFiniteVerticesAreLeftOut)
{
  StackMeshCase m(24, 1.0);
  test::addSurface(m.mesh, "Mesh", test::sphere(Radius, 2));
  HostVector<Vector<3, float>> points, normals;
  getPointList(m.cs(), m.ia(), points, normals);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::size_t bad[] = {3, 7, 8};
  HostVector<Vector<3, float>> rest(points.size() - 3), restNormals(points.size() - 3);
  for(std::size_t i = 0, j = 0; i < points.size(); ++i)
    if(std::find(std::begin(bad), std::end(bad), i) == std::end(bad)) {
      rest[j] = points[i];
      restNormals[j++] = normals[i];
    }
  points[3] = Vector<3, float>(nan, 0, 0);
  points[7] = Vector<3, float>(0, inf, 0);
  points[8] = Vector<3, float>(-inf, nan, inf);

  const Vector<3, int> base(0, 0, 0), size(24, 24, 24);
  const Vector<3, float> step(1, 1, 1), origin(-12, -12, -12);
  HostVector<std::uint16_t> mask, expected;
  std::size_t leftOut = 0;
  ASSERT_EQ(nearMeshGPU(base, size, step, origin, points, normals, -100.0f, 1.5f, mask, &leftOut), 0);
  EXPECT_EQ(leftOut, 3u);
  ASSERT_EQ(nearMeshGPU(base, size, step, origin, rest, restNormals, -100.0f, 1.5f, expected), 0);
  const std::vector<std::uint16_t> got(mask.begin(), mask.end()), want(expected.begin(), expected.end());
  EXPECT_EQ(got, want);
  EXPECT_GT(std::count(want.begin(), want.end(), 1), 1000);
  // Nothing but such points: no voxel is near.
  HostVector<Vector<3, float>> none(2, Vector<3, float>(nan, nan, nan)), noneNormals(2, Vector<3, float>(0, 0, 1));
  ASSERT_EQ(nearMeshGPU(base, size, step, origin, none, noneNormals, -100.0f, 100.0f, mask, &leftOut), 0);
  EXPECT_EQ(leftOut, 2u);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 0);

  // The process on the mesh with one vertex at NaN.
  QStringList statuses;
  Information::init([&](const QString& text, bool) { statuses << text; });
  m.ia()[m.cs().cellsOfDimension(0)[5]].pos = Point(nan, nan, nan);
  Annihilate annihilate(m.setup);
  const std::string thrown = test::thrownText([&] { annihilate.run(); });
  QCoreApplication::processEvents();
  Information::init(nullptr);
  EXPECT_EQ(thrown, "");
  EXPECT_EQ(statuses, QStringList{"Annihilate: 1 vertices with a non-finite position left out"});
  const Voxels kept = m.values();
  EXPECT_GT(std::count_if(kept.begin(), kept.end(), [](ushort v) { return v != 0; }), 1000);
}

TEST(DeleteOutsideMesh, LabelsFarFromTheirCellsGo)
{
  StackMeshCase m(20, 1.0);
  m.store().setLabels(true);
  // Two cubes of voxels 3 .. 6 and 12 .. 15 on x, centres at -4 and 4 µm; label 3 has no cell.
  Voxels labels(m.original.size(), 0);
  for(std::size_t i = 0; i < labels.size(); ++i) {
    const std::size_t x = i % 20, y = (i / 20) % 20, z = i / 400;
    const bool yz = y >= 8 && y < 12 && z >= 8 && z < 12;
    if(yz && x >= 4 && x < 8)
      labels[i] = 1;
    else if(yz && x >= 12 && x < 16)
      labels[i] = 2;
    else if(x == 0 && y == 0)
      labels[i] = 3;
  }
  m.store().data().assign(labels.begin(), labels.end());
  // Mesh cells about (-3.2, 0, 0) and (5.2, 0, 0): 0.8 and 1.2 µm off; vertices carry labels.
  const test::Surface a = box(Point(-5.2, -2, -2), Point(-1.2, 2, 2)), b = box(Point(3.2, -2, -2), Point(7.2, 2, 2));
  const std::vector<CCIndex> volumes = addBoxes(m, {a, b}, {1, 2});
  for(std::size_t v = 0; v < volumes.size(); ++v)
    for(CCIndex f : m.cs().bounds(volumes[v]))
      for(CCIndex p : m.cs().faceVertices(f))
        m.ia()[p].label = int(v) + 1;

  DeleteOutsideMesh del(m.setup);
  EXPECT_EQ(del.parm("Store"), "Filled");
  del.setParm("Store", "");
  ASSERT_TRUE(del.run());
  Voxels expected = labels;
  for(ushort& v : expected)
    if(v != 1)
      v = 0;
  EXPECT_EQ(m.values(), expected);

  // Refusals: an unlabelled vertex, a vertex of another label, a face that is no triangle.
  m.store().data().assign(labels.begin(), labels.end());
  const CCIndex face = *m.cs().bounds(volumes[0]).begin();
  const std::vector<CCIndex> corners = m.cs().faceVertices(face);
  const QString prefix = "Stack/Mesh Interaction/Delete Outside Mesh::run ";
  for(int k = 0; k < 3; ++k)
    m.ia()[corners[std::size_t(k)]].label = 0;
  EXPECT_EQ(test::thrownText([&] { del.run(); }), (prefix + "Unlabeled vertex").toStdString());
  m.ia()[corners[0]].label = 1;
  EXPECT_EQ(test::thrownText([&] { del.run(); }), (prefix + "Multiply labeled cell").toStdString());
  EXPECT_EQ(m.values(), labels);
  StackMeshCase q(4, 1.0);
  q.addFaces({Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0)}, {{0, 1, 2, 3}}, {1});
  DeleteOutsideMesh quad(q.setup);
  quad.setParm("Store", "");
  EXPECT_EQ(test::thrownText([&] { quad.run(); }), (prefix + "Only implemented for triangle meshes").toStdString());
}

// Four slices below a flat surface at z step 0.5 the signal is scaled by 1.028²; the surface
// slice and those above keep theirs; a z step of 0 is refused.
TEST(NormalizeBelowMesh, ScalesByDepthBelowTheSurface)
{
  StackMeshCase m(10, 1.0);
  m.stack.setStep(Vector<3, double>(1, 1, 0.5));
  m.stack.setOrigin(Vector<3, double>(0, 0, 0));
  // A flat surface over all columns at z = 4.25: k = trunc(4.25 / 0.5 - 0.5) = 8.
  test::addSurface(m.mesh, "Mesh", test::plane(2, 2, 6.0, 4.25, -1, -1));
  m.store().data().assign(m.original.size(), 1000);
  m.store().data()[5 * 100 + 55] = 65000;
  StackNormalizeBelowMesh normalize(m.setup);
  ASSERT_TRUE(normalize.run());
  const Voxels got = m.values();
  const double f = std::pow(1.028, 0.5);
  for(int z = 0; z < 10; ++z) {
    SCOPED_TRACE(z);
    const ushort expected = z >= 8 ? 1000 : ushort(std::trunc(1000 * std::pow(f, 8 - z)));
    EXPECT_EQ(got[std::size_t(z) * 100 + 33], expected);
  }
  EXPECT_EQ(got[4 * 100 + 33], ushort(std::trunc(1000 * std::pow(f, 4) + 1e-9)));
  EXPECT_NEAR(double(got[4 * 100 + 33]), 1000 * 1.028 * 1.028, 1.0);
  EXPECT_EQ(got[5 * 100 + 55], 65535);

  // Reversed, the slice after the surface's takes f and those before keep their values.
  m.store().data().assign(m.original.size(), 1000);
  normalize.setParm("Reverse", "Yes");
  ASSERT_TRUE(normalize.run());
  EXPECT_EQ(m.values()[9 * 100 + 33], ushort(std::trunc(1000 * f)));
  EXPECT_EQ(m.values()[8 * 100 + 33], 1000);
  EXPECT_EQ(m.values()[2 * 100 + 33], 1000);
  normalize.setParm("Reverse", "No");

  m.stack.setStep(Vector<3, double>(1, 1, 0));
  m.store().data().assign(m.original.begin(), m.original.end());
  EXPECT_EQ(test::thrownText([&] { normalize.run(); }),
            "Stack/Mesh Interaction/Normalize Below Mesh::run Invalid z step: 0");
  EXPECT_EQ(m.values(), m.original);
}

// An amount that is 0, negative or no finite number is refused with the voxels untouched; a
// factor grown past the largest double clamps the voxels below the surface to 65535 and keeps 0.
TEST(NormalizeBelowMesh, RefusesBadAmountsAndClampsHugeFactors)
{
  StackMeshCase m(10, 1.0);
  m.stack.setOrigin(Vector<3, double>(0, 0, 0));
  test::addSurface(m.mesh, "Mesh", test::plane(2, 2, 6.0, 8.5, -1, -1));
  StackNormalizeBelowMesh normalize(m.setup);
  const std::string prefix = "Stack/Mesh Interaction/Normalize Below Mesh::run Amount must be a finite number above 0, got ";
  const double inf = std::numeric_limits<double>::infinity();
  for(const auto& c : std::vector<std::pair<double, const char*>>{{0, "0"}, {-1.028, "-1.028"}, {inf, "inf"}, {std::nan(""), "nan"}}) {
    SCOPED_TRACE(c.second);
    EXPECT_EQ(test::thrownText([&] { normalize.run(m.store(), m.store(), m.cs(), m.ia(), c.first, false); }),
              prefix + c.second);
    EXPECT_EQ(m.values(), m.original);
  }
  normalize.setParm("Amount", "-1");
  EXPECT_EQ(test::thrownText([&] { normalize.run(); }), prefix + "-1");
  EXPECT_EQ(m.values(), m.original);
  m.store().data().assign(m.original.size(), 1000);
  m.store().data()[33] = 0;
  normalize.setParm("Amount", "1e300");
  ASSERT_TRUE(normalize.run());
  const Voxels got = m.values();
  EXPECT_EQ(got[33], 0);
  for(int z = 1; z < 8; ++z)
    EXPECT_EQ(got[std::size_t(z) * 100 + 33], 65535) << z;
  EXPECT_EQ(got[9 * 100 + 33], 1000);
}

TEST(StackMeshFree, PointInTriangleOnBothTurnsAndBorders)
{
  using P2 = Vector<2, double>;
  const P2 a(0, 0), b(2, 0), c(0, 2);
  struct Case {
    P2 p;
    bool inside;
  };
  for(const Case& t : {Case{P2(0.5, 0.5), true}, Case{P2(1, 1), true}, Case{P2(0, 0), true}, Case{P2(1.5, 1), false},
                       Case{P2(-0.1, 1), false}}) {
    EXPECT_EQ(pointInTriangle(t.p, a, b, c), t.inside) << t.p;
    EXPECT_EQ(pointInTriangle(t.p, a, c, b), t.inside) << t.p;
  }
}

// With this file every stack process exists: the whole index registers in the menu's order.
TEST(StackProcessRegistry, EveryStackProcessInOrder)
{
  const std::vector<std::pair<const char*, const char*>> index = {
    {"CImgGaussianBlurStack", "Stack/CImage/Gaussian Blur"},
    {"CImgMedianBlurStack", "Stack/CImage/Median Blur"},
    {"CImgLaplaceStack", "Stack/CImage/Laplace Transform"},
    {"AutoScaleStack", "Stack/Filters/Autoscale Stack"},
    {"ApplyTransferFunction", "Stack/Filters/Apply Transfer Function"},
    {"StackSwapBytes", "Stack/Filters/Swap Bytes"},
    {"AverageStack", "Stack/Filters/Average"},
    {"MedianStack", "Stack/Filters/Median"},
    {"MedianOfMediansStack", "Stack/Filters/Median-of-Medians"},
    {"BinarizeStack", "Stack/Filters/Binarize"},
    {"BrightenStack", "Stack/Filters/Brighten Darken"},
    {"ColorGradient", "Stack/Filters/Color Gradient"},
    {"FilterStack", "Stack/Filters/Trim high-low values"},
    {"InvertStack", "Stack/Filters/Invert"},
    {"GaussianBlurStack", "Stack/Filters/Gaussian Blur Stack"},
    {"DiffGaussians", "Stack/Filters/Diff Gaussians"},
    {"SharpenStack", "Stack/Filters/Sharpen Stack"},
    {"ApplyKernelStack", "Stack/Filters/Apply Separable Kernel"},
    {"NormalizeStack", "Stack/Filters/Normalize Stack"},
    {"TopHatStack", "Stack/Filters/Top-hat"},
    {"Annihilate", "Stack/Mesh Interaction/Annihilate"},
    {"FillStackToMesh", "Stack/Mesh Interaction/Fill Stack from Mesh"},
    {"TrimStackToMesh", "Stack/Mesh Interaction/Trim Stack"},
    {"FillStackToMesh3D", "Stack/Mesh Interaction/Fill Stack from 3D Mesh"},
    {"StackNormalizeBelowMesh", "Stack/Mesh Interaction/Normalize Below Mesh"},
    {"DeleteOutsideMesh", "Stack/Mesh Interaction/Delete Outside Mesh"},
    {"EdgeDetect", "Stack/Morphology/Edge Detect"},
    {"DilateStack", "Stack/Morphology/Dilate"},
    {"ErodeStack", "Stack/Morphology/Erode"},
    {"OpeningStack", "Stack/Morphology/Opening"},
    {"ClosingStack", "Stack/Morphology/Closing"},
    {"FillHolesProcess", "Stack/Morphology/Fill Holes"},
    {"OpenStackLabel", "Stack/Morphology/Open by Label"},
    {"ErodeStackLabel", "Stack/Morphology/Erode by Label"},
    {"CloseStackLabel", "Stack/Morphology/Close by Label"},
    {"ApplyMaskToStack", "Stack/Morphology/Apply Mask to Stack"},
    {"ApplyMaskLabels", "Stack/Morphology/Apply Mask to Labels"},
    {"BoundaryFromLabels", "Stack/Morphology/Boundary From Labels"},
    {"FixTopology", "Stack/Morphology/Fix Topology"},
    {"TrimStackToBezier", "Stack/Morphology/Trim Stack to Bezier"},
    {"WatershedStack", "Stack/Segmentation/Watershed3D"},
    {"ConsolidateRegions", "Stack/Segmentation/Consolidate Regions"},
    {"ConsolidateRegionsNormalized", "Stack/Segmentation/Consolidate Regions Normalized"},
    {"LocalMaximaStack", "Stack/Segmentation/Local Maxima"},
    {"ThresholdLabelDelete", "Stack/Segmentation/Delete Labels by Threshold"},
    {"FillLabelStack", "Stack/Segmentation/Fill Label"},
    {"EraseAtBorderStack", "Stack/Segmentation/Erase at Border"},
    {"StackRelabel", "Stack/Segmentation/Relabel"}};
  ASSERT_EQ(index.size(), 48u);
  MeasureMesh m;
  test::expectNamedInOrder(m.setup, index);
  // The mesh-interaction processes come one after the other.
  test::expectNamedInOrder(m.setup, {index.begin() + 20, index.begin() + 26}, true);
}

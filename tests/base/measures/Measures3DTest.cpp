// The 3D measures against VTK and numpy, the percentile and the labels on the sides of a face.

#include "MeasuresTestUtil.h"

#include "CCTestMeshes.h"
#include "FinishesWithin.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include "MeshProcessMeasures3D.hpp"
#include "MeshProcessPosition.hpp"
#include "MeshProcessSystemImport.hpp"

#include "base/Information.h"
#include "base/Units.h"
#include "data/Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <random>

using namespace measuretest;

namespace {

// Two cubes of side 2 and 3 (labels 1 and 2) apart, one box of 1 x 2 x 4 (label 3).
std::vector<test::Surface> boxes()
{
  return {box(Point(0, 0, 0), Point(2, 2, 2)), box(Point(5, 0, 0), Point(8, 3, 3)), box(Point(0, 5, 0), Point(1, 7, 4))};
}

// Two unit cubes sharing a wall: A (label 9) and B (label 4); face signals of A 1 .. 6 in face
// order, the wall 2 for B as well (one value per face). The faces: 0-3 of A, 4-7 of B, 8 of A,
// 9 of B, 10 the wall.
cctest::Soup twoLabelledCubes(MeasureMesh& m)
{
  const cctest::Soup s = cctest::twoCubes();
  EXPECT_TRUE(cctest::build(m.cs(), s));
  const std::vector<Point> corners = {Point(0, 0, 0), Point(1, 0, 0), Point(2, 0, 0), Point(0, 1, 0),
                                      Point(1, 1, 0), Point(2, 1, 0), Point(0, 0, 1), Point(1, 0, 1),
                                      Point(2, 0, 1), Point(0, 1, 1), Point(1, 1, 1), Point(2, 1, 1)};
  for(std::size_t i = 0; i < corners.size(); ++i)
    m.ia()[s.vertices[i]].pos = corners[i];
  m.ia()[s.volumes[0]].label = 9;
  m.ia()[s.volumes[1]].label = 4;
  EXPECT_TRUE(updateGeometry(m.cs(), m.ia()));
  m.mesh.setCCName("Mesh");
  m.mesh.setLabeling("Labels");
  AttrMap<CCIndex, double>& signal = m.mesh.signalAttr<double>("S");
  double k = 0;
  for(CCIndex f : m.cs().bounds(s.volumes[0]))
    signal[f] = ++k;
  for(CCIndex f : m.cs().bounds(s.volumes[1]))
    if(!signal.count(f))
      signal[f] = 2.0;
  return s;
}

} // namespace

TEST(Measures3D, VolumesAndSurfaceAreasEqualVtkMassProperties)
{
  MeasureMesh m;
  const std::vector<test::Surface> list = boxes();
  addBoxes(m, list, {1, 2, 3});
  MeasureVolume volume(m.setup);
  ASSERT_TRUE(volume.run());
  MeasureSurfaceArea surface(m.setup);
  ASSERT_TRUE(surface.run());
  const Values v = valuesOf(m.mesh, "Volume"), a = valuesOf(m.mesh, "Surface Area");
  ASSERT_EQ(v.size(), 3u);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(m.mesh.heatUnit("Volume", "Labels"), UM3);
  for(int label = 1; label <= 3; ++label) {
    QJsonArray points, polys;
    for(const Point& p : list[std::size_t(label - 1)].points)
      points.append(jsonPoint(p));
    for(const auto& t : list[std::size_t(label - 1)].triangles)
      polys.append(QJsonArray{int(t[0]), int(t[1]), int(t[2])});
    const test::OracleResult ref = oracle("mass", QJsonObject{{"points", points}, {"polys", polys}});
    VLT_PYTHON_OR_SKIP(ref);
    EXPECT_NEAR(v.at(label), ref.json()["volume"].toDouble(), 1e-9) << label;
    EXPECT_NEAR(a.at(label), ref.json()["area"].toDouble(), 1e-9) << label;
  }
  // A 2D complex is refused before any heat map is made.
  MeasureMesh flat;
  flat.addFaces({Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)}, {{0, 1, 2}}, {1});
  MeasureVolume flatVolume(flat.setup);
  EXPECT_EQ(test::thrownText([&] { flatVolume.run(); }),
            "Mesh/Heat Map/Measures 3D/Geometry/Volume::run This measure is for 3D cell complexes");
  EXPECT_TRUE(flat.mesh.heatAttrList("Labels").isEmpty());
}

TEST(Measures3D, SignalAverageAndTotalEqualBincountOnOneThreadAndOnAll)
{
  // Sixty boxes of random labels 1 to 6 and random face signals.
  MeasureMesh m;
  std::mt19937 random(11);
  std::vector<test::Surface> list;
  std::vector<int> labels;
  for(int i = 0; i < 60; ++i) {
    const Point lo(3 * (i % 8), 3 * (i / 8), 0);
    list.push_back(box(lo, lo + Point(1 + random() % 3 * 0.5, 1, 2)));
    labels.push_back(1 + int(random() % 6));
  }
  const std::vector<CCIndex> cells = addBoxes(m, list, labels);
  AttrMap<CCIndex, double>& signal = m.mesh.signalAttr<double>("Signal");
  QJsonArray jl, jw, jv;
  for(std::size_t i = 0; i < cells.size(); ++i)
    for(CCIndex f : m.cs().bounds(cells[i])) {
      signal[f] = double(random() % 1000) / 3.0;
      jl.append(labels[i]);
      jw.append(m.ia()[f].measure);
      jv.append(signal[f]);
    }
  const test::OracleResult ref = oracle("bincount", QJsonObject{{"labels", jl}, {"weights", jw}, {"values", jv}});
  VLT_PYTHON_OR_SKIP(ref);
  AttrMap<int, double> heat;
  for(int threads : {1, 0})
    testutil::withThreads(threads, [&] {
      for(const char* type : {"Total", "Average"}) {
        const QJsonArray expected = ref.json()[QString(type).toLower()].toArray();
        ASSERT_TRUE(measureSignal3D(m.mesh, m.cs(), m.ia(), signal, heat, type, 0.0));
        for(int label = 1; label <= 6; ++label)
          EXPECT_NEAR(heat[label], expected[label].toDouble(), 1e-12 * std::abs(expected[label].toDouble()))
            << type << " " << label << " threads " << threads;
      }
    });
}

TEST(Measures3D, PercentileAndTheLabelsOnTheSidesOfAFace)
{
  MeasureMesh m;
  const cctest::Soup s = twoLabelledCubes(m);
  ASSERT_FALSE(HasFailure());
  const AttrMap<CCIndex, double>& signal = m.mesh.signalAttr<double>("S");

  CCIndex wall = s.faces.back(), border = s.faces.front();
  EXPECT_EQ(getVolumeLabelsOfFace(m.cs(), m.ia(), wall), std::make_pair(4, 9));
  const int borderOwner = m.cs().incidentCells(border, 3).count(s.volumes[0]) ? 9 : 4;
  EXPECT_EQ(getVolumeLabelsOfFace(m.cs(), m.ia(), border), std::make_pair(0, borderOwner));

  // A: six unit faces of signals 1 .. 6. B: faces of 2 and 2 + 1e-8 ... and its wall.
  const std::vector<std::pair<double, double>> cases = {{0.0, 1.0}, {0.5, 4.0}, {0.95, 6.0}, {1.5, 6.0}, {-1.0, 0.0}};
  AttrMap<int, double> heat;
  for(const auto& c : cases) {
    ASSERT_TRUE(measureSignal3D(m.mesh, m.cs(), m.ia(), signal, heat, "Percentile", c.first));
    EXPECT_DOUBLE_EQ(heat[9], c.second) << c.first;
    EXPECT_EQ(heat.size(), 2u);
  }
}

TEST(Measures3D, PercentileCountsEachFaceOfANonFiniteSignalOnce)
{
  MeasureMesh m;
  const cctest::Soup s = twoLabelledCubes(m);
  ASSERT_FALSE(HasFailure());
  const AttrMap<CCIndex, double> finite = m.mesh.signalAttr<double>("S");
  const struct {
    const char* what;
    std::vector<std::size_t> faces;  // NaN
    const char* says;
  } cases[] = {
    {"the wall between the two", {10}, "Percentile: 1 faces with a non-finite signal left out"},
    {"the wall and six outer faces", {0, 1, 4, 5, 8, 9, 10}, "Percentile: 7 faces with a non-finite signal left out"},
    {"outer faces only", {2, 6}, "Percentile: 2 faces with a non-finite signal left out"},
  };
  QStringList statuses;
  Information::init([&](const QString& text, bool) { statuses << text; });
  AttrMap<int, double> heat;
  for(const auto& c : cases) {
    AttrMap<CCIndex, double> signal = finite;
    for(std::size_t f : c.faces)
      signal[s.faces[f]] = std::nan("");
    statuses.clear();
    ASSERT_TRUE(measureSignal3D(m.mesh, m.cs(), m.ia(), signal, heat, "Percentile", 0.5)) << c.what;
    QCoreApplication::processEvents();
    EXPECT_EQ(statuses.join(" | ").toStdString(), c.says) << c.what;
  }
  Information::init(nullptr);
}

TEST(Measures3D, PercentileOfEqualHugeOrNonFiniteSignalsEnds)
{
  // One cube of side 1: twelve triangles of equal area. Equal values past 1e8 and non-finite ones
  // once made the percentile loop for ever.
  MeasureMesh m;
  const CCIndex cube = addBoxes(m, {box(Point(0, 0, 0), Point(1, 1, 1))}, {1})[0];
  const auto bounds = m.cs().bounds(cube);
  const std::vector<CCIndex> faces(bounds.begin(), bounds.end());
  ASSERT_EQ(faces.size(), 12u);
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<double> signals; // the first faces; the others get `rest`
    double rest, p, expected;
    int statusLines;
  };
  const std::vector<Case> cases = {
    {"equal products of two 16-bit projections", {}, 4.3e9, 0.5, 4.3e9, 0},
    {"two equal values past 1.3e8", {2e8, 2e8}, 1.0, 0.95, 2e8, 0},
    {"a NaN face", {nan}, 3.0, 0.5, 3.0, 1},
    {"two +inf and a -inf", {inf, inf, -inf, 1, 2, 3}, 5.0, 0.0, 1.0, 1},
    {"no finite face", std::vector<double>(12, nan), 0.0, 0.5, 0.0, 1},
  };
  QStringList statuses;
  Information::init([&](const QString& text, bool) { statuses << text; });
  AttrMap<CCIndex, double> signal;
  AttrMap<int, double> heat;
  for(const Case& c : cases) {
    for(std::size_t i = 0; i < faces.size(); ++i)
      signal[faces[i]] = i < c.signals.size() ? c.signals[i] : c.rest;
    statuses.clear();
    test::finishesWithin(std::chrono::seconds(20), c.what, [&] {
      ASSERT_TRUE(measureSignal3D(m.mesh, m.cs(), m.ia(), signal, heat, "Percentile", c.p));
    });
    // A status from another thread arrives through the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(heat[1], c.expected) << c.what;
    EXPECT_EQ(statuses.size(), c.statusLines) << c.what << ": " << statuses.join(" | ").toStdString();
  }
  Information::init(nullptr);
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_TRUE(statuses.first().contains("12 faces")) << statuses.first().toStdString();
}

TEST(Measures3D, VolumeFollowsTheVerticesNotStaleFaceRecords)
{
  // Boxes of volumes 8, 27 and 8, scaled by 2 without a geometry update (the face centres are
  // stale), then with the face records as a reader leaves them (unset).
  MeasureMesh m;
  const std::vector<CCIndex> volumes = addBoxes(m, boxes(), {1, 2, 3});
  MeasureVolume volume(m.setup);
  struct Case {
    const char* what;
    std::function<void()> change;
    double scale;
  };
  const std::vector<Case> cases = {
    {"vertices scaled by 2", [&] { for(CCIndex v : m.cs().cellsOfDimension(0)) m.ia()[v].pos *= 2.0; }, 8.0},
    {"unset face records", [&] { for(CCIndex f : m.cs().cellsOfDimension(2)) m.ia()[f] = CCIndexData(); }, 8.0},
  };
  for(const Case& c : cases) {
    c.change();
    ASSERT_TRUE(volume.run()) << c.what;
    const Values v = valuesOf(m.mesh, "Volume");
    EXPECT_NEAR(v.at(1), 8.0 * c.scale, 1e-9) << c.what;
    EXPECT_NEAR(v.at(2), 27.0 * c.scale, 1e-9) << c.what;
    EXPECT_NEAR(v.at(3), 8.0 * c.scale, 1e-9) << c.what;
  }
  // The centroid of the scaled box [0, 4]^3.
  EXPECT_LT(norm(m.ia()[volumes[0]].pos - Point(2, 2, 2)), 1e-9);
}

// A reader and a move leave the face records as they were (unset after an import, at the old
// place after a scale): the measures that read face areas or centres take them from the vertices.
TEST(Measures3D, MeasuresOfFacesFollowTheVerticesAfterImportAndScale)
{
  // The unit cube as a PLY file of twelve outward triangles and one volume of label 1.
  const test::Surface cube = box(Point(0, 0, 0), Point(1, 1, 1));
  QByteArray ply = "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\nproperty float z\n"
                   "element face 12\nproperty list uchar int vertex_indices\nelement volume 1\n"
                   "property list uchar int face_index\nproperty int label\nend_header\n";
  for(const Point& p : cube.points)
    ply += QByteArray::number(p[0]) + " " + QByteArray::number(p[1]) + " " + QByteArray::number(p[2]) + "\n";
  for(const auto& t : cube.triangles)
    ply += "3 " + QByteArray::number(t[0]) + " " + QByteArray::number(t[1]) + " " + QByteArray::number(t[2]) + "\n";
  ply += "12 1 2 3 4 5 6 7 8 9 10 11 12 1\n";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("cube.ply");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(ply);
  file.close();

  // Each measure runs on the faces in file order; the first is (0, 0, 0), (0, 1, 0), (1, 1, 0).
  using Run = std::function<double(MeasureMesh&, const std::vector<CCIndex>& faces)>;
  struct Case {
    const char* measure;
    Run run;          // runs it, gives the value read back
    double unitCube;  // the value on the unit cube
    int power;        // the value grows by the scale to this power
  };
  const std::vector<Case> cases = {
    {"Surface Area",
     [](MeasureMesh& m, const std::vector<CCIndex>&) {
       MeasureSurfaceArea area(m.setup);
       EXPECT_TRUE(area.run());
       return valuesOf(m.mesh, "Surface Area")[1];
     },
     6.0, 2},
    {"Heat Sum Cell Walls, the area-weighted average over the wall of signals 1 .. 12",
     [](MeasureMesh& m, const std::vector<CCIndex>& faces) {
       MeasureCellWallSignal wall(m.setup);
       wall.setParm("Signal", "S");
       wall.setParm("Heat Name", "Wall");
       EXPECT_TRUE(wall.run());
       return m.mesh.signalAttr<double>("Wall")[faces[0]];
     },
     6.5, 0},
    {"Heat distance Nucleus, from the first face's centre to the cell's centroid",
     [](MeasureMesh& m, const std::vector<CCIndex>& faces) {
       MeasureDistanceToNucleus nucleus(m.setup);
       nucleus.setParm("Signal", "S");
       nucleus.setParm("Heat Name", "Nucleus");
       EXPECT_TRUE(nucleus.run());
       return m.mesh.signalAttr<double>("Distance Centroid")[faces[0]];
     },
     std::sqrt(11.0) / 6.0, 1},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.measure);
    MeasureMesh m;
    MeshImport import(m.setup);
    import.setParm("File Name", path);
    import.setParm("Cell Complex", "Mesh");
    ASSERT_TRUE(import.run());
    ASSERT_EQ(m.cs().cellCount(3), 1u);
    m.mesh.setLabeling("Labels");
    std::vector<CCIndex> faces = m.cs().cellsOfDimension(2);
    std::sort(faces.begin(), faces.end(), [](CCIndex a, CCIndex b) { return a.value < b.value; });
    AttrMap<CCIndex, double>& signal = m.mesh.signalAttr<double>("S");
    for(std::size_t i = 0; i < faces.size(); ++i)
      signal[faces[i]] = double(i + 1);
    // Bright voxels of 0.5 µm over [0, 2]³, for a nucleus inside the cube at either size.
    m.stack.setSize(Vector<3, unsigned>(4, 4, 4));
    m.stack.setStep(Vector<3, double>(0.5, 0.5, 0.5));
    m.stack.setOrigin(Vector<3, double>(0, 0, 0));
    for(ushort& v : m.stack.currentStore()->data())
      v = 1000;

    EXPECT_NEAR(c.run(m, faces), c.unitCube, 1e-6) << "after the import";
    ScaleMesh scale(m.setup);
    for(const char* axis : {"X Scale", "Y Scale", "Z Scale"})
      scale.setParm(axis, "2");
    ASSERT_TRUE(scale.run());
    EXPECT_NEAR(c.run(m, faces), c.unitCube * std::pow(2.0, c.power), 1e-6) << "after scaling by 2";
  }
}

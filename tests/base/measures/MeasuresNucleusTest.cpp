// The nucleus measure against scipy, the voxels inside a surface against VTK, and the triangle
// surface of a label on a tetrahedron of known winding.

#include "MeasuresTestUtil.h"

#include "CCTestMeshes.h"
#include "ThrownText.h"

#include "MeshProcessMeasures3D.hpp"
#include "StackProcessMeshInteraction.hpp"

#include "algo/InsideMesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QFile>
#include <QJsonArray>

#include <cmath>

using namespace measuretest;

TEST(MeasuresNucleus, NucleusOfABrightSphereIsItsCentreOfMass)
{
  MeasureMesh m;
  const CCIndex cell = addSurfaceVolume(m, box(Point(2, 2, 2), Point(18, 18, 18)), 5);
  m.stack.setSize(Vector<3, unsigned>(20, 20, 20));
  m.stack.setStep(Vector<3, double>(1, 1, 1));
  m.stack.setOrigin(Vector<3, double>(0, 0, 0));
  Store* store = m.stack.currentStore();
  ASSERT_NE(store, nullptr);
  // Background 5 everywhere; a sphere of radius 3.5 about (9.3, 10.6, 8.2) of 1000 to 1400.
  HostVector<ushort> sphere(20 * 20 * 20, 0);
  const Point centre(9.3, 10.6, 8.2);
  for(int z = 0; z < 20; ++z)
    for(int y = 0; y < 20; ++y)
      for(int x = 0; x < 20; ++x) {
        const std::size_t i = std::size_t((z * 20 + y) * 20 + x);
        const double r = norm(Point(x + 0.5, y + 0.5, z + 0.5) - centre);
        sphere[i] = r < 3.5 ? ushort(1000 + 100 * (x % 5)) : 0;
        store->data()[i] = ushort(sphere[i] + 5);
      }
  QFile raw("sphere.raw");
  ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  raw.write(reinterpret_cast<const char*>(sphere.data()), qint64(sphere.size() * sizeof(ushort)));
  raw.close();
  const test::OracleResult ref =
    oracle("com", QJsonObject{{"path", "sphere.raw"}, {"size", QJsonArray{20, 20, 20}},
                              {"step", QJsonArray{1, 1, 1}}, {"origin", QJsonArray{0, 0, 0}}});
  VLT_PYTHON_OR_SKIP(ref);
  const QJsonArray expected = ref.json()["centre"].toArray();

  MeasureDistanceToNucleus nucleus(m.setup);
  m.mesh.signalAttr<double>("S");  // the input map the measure reads, empty
  nucleus.setParm("Signal", "S");
  nucleus.setParm("Heat Name", "Distance Nucleus");
  ASSERT_TRUE(nucleus.run());
  const auto& positions = m.mesh.heatAttr<Vector<3, double>>("Nucleus Position", "Labels");
  ASSERT_EQ(positions.count(5), 1u);
  // scipy weighs the sphere's voxels by their values, the measure by the store's, 5 more: that
  // pulls the centre towards the voxels' plain mean by at most 5 / 1005 of the way, and both lie
  // in the ball of radius 3.5: under 0.04.
  for(int a = 0; a < 3; ++a)
    EXPECT_NEAR(positions[5][std::size_t(a)], expected[a].toDouble(), 0.04) << a;
  const auto& centroidPositions = m.mesh.heatAttr<Vector<3, double>>("Centroid Position", "Labels");
  EXPECT_LT(norm(centroidPositions[5] - Point(10, 10, 10)), 1e-9);
  // Every face gets its distance to the nucleus; the signal shown is the one named.
  const auto& distances = m.mesh.signalAttr<double>("Distance Nucleus");
  for(CCIndex f : m.cs().bounds(cell))
    EXPECT_NEAR(distances[f], norm(m.ia()[f].pos - positions[5]), 1e-12);
  EXPECT_EQ(m.mesh.signal(), "Distance Nucleus");

  // Without a store the run stops with a message.
  m.stack.setCurrentStoreName("none");
  EXPECT_EQ(test::thrownText([&] { nucleus.run(); }),
            "Mesh/Heat Map/Measures 3D/Test/Heat distance Nucleus::run No current stack with a store");
}

TEST(MeasuresNucleus, InsideMeshEqualsVtkSelectEnclosedPointsAwayFromTheSurface)
{
  const Point c(10.2, 9.7, 10.4);
  const double r = 7.3;
  const test::Surface s = test::sphere(r, 2, c);
  HostVector<Vector<3, float>> vertices, normals;
  HostVector<Vector<3, unsigned>> triangles;
  QJsonArray points, polys, queries;
  for(const Point& p : s.points) {
    vertices.push_back(Vector<3, float>(p));
    points.append(jsonPoint(p));
  }
  for(const auto& t : s.triangles) {
    triangles.push_back(Vector<3, unsigned>(t[0], t[1], t[2]));
    polys.append(QJsonArray{int(t[0]), int(t[1]), int(t[2])});
  }
  // The box of voxels 1 .. 20 in x and 2 .. 19 in y and z, of 1 x 1 x 1.5 voxels.
  const Vector<3, int> base(1, 2, 2), size(20, 18, 12);
  const Vector<3, float> step(1, 1, 1.5f), origin(0, 0, 0);
  HostVector<std::uint16_t> mask;
  ASSERT_EQ(insideMeshGPU(base, size, step, origin, vertices, triangles, normals, mask), 0);
  ASSERT_EQ(mask.size(), std::size_t(20 * 18 * 12));
  std::vector<Point> centres;
  for(int z = 0; z < size[2]; ++z)
    for(int y = 0; y < size[1]; ++y)
      for(int x = 0; x < size[0]; ++x) {
        centres.push_back(Point((base[0] + x + 0.5) * step[0], (base[1] + y + 0.5) * step[1],
                                (base[2] + z + 0.5) * step[2]));
        queries.append(jsonPoint(centres.back()));
      }
  const test::OracleResult ref =
    oracle("enclosed", QJsonObject{{"points", points}, {"polys", polys}, {"queries", queries}});
  VLT_PYTHON_OR_SKIP(ref);
  const QJsonArray inside = ref.json()["inside"].toArray();
  int compared = 0, in = 0;
  for(std::size_t i = 0; i < centres.size(); ++i) {
    if(std::abs(norm(centres[i] - c) - r) < 1.5)
      continue;
    ++compared;
    in += mask[i] != 0;
    EXPECT_EQ(mask[i] != 0, inside[int(i)].toInt() != 0) << i;
  }
  EXPECT_GT(compared, 2000);
  EXPECT_GT(in, 500);
  // A triangle naming a missing vertex is refused.
  triangles.push_back(Vector<3, unsigned>(0, 1, unsigned(vertices.size())));
  EXPECT_EQ(insideMeshGPU(base, size, step, origin, vertices, triangles, normals, mask), 1);
}

TEST(MeasuresNucleus, TriangleSurfaceOfALabelFollowsTheVolumesOrientation)
{
  // The faces of the tetrahedron turn outward as given and enter the volume as given (positive):
  // each triangle comes with its first two corners swapped and the face normal negated.
  MeasureMesh m;
  const cctest::Soup tet = cctest::tetrahedron();
  const std::vector<Point> corners = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1)};
  const CCIndex volume = m.addVolumes(corners, tet.faceVertices, {{1, 2, 3, 4}}, {3})[0];
  for(CCIndex f : m.cs().bounds(volume))
    EXPECT_EQ(m.cs().ro(volume, f), ccf::POS);

  HostVector<Vector<3, float>> vertices(2), normals;
  HostVector<Vector<3, unsigned>> triangles;
  getTriangleListVolume(m.cs(), m.ia(), 7, vertices, triangles, normals);
  EXPECT_TRUE(triangles.empty());
  EXPECT_EQ(vertices.size(), 2u);  // left as passed

  getTriangleListVolume(m.cs(), m.ia(), 3, vertices, triangles, normals);
  ASSERT_EQ(triangles.size(), 4u);
  ASSERT_EQ(normals.size(), 4u);
  ASSERT_EQ(vertices.size(), 4u);
  const CCIndex firstFace = *m.cs().bounds(volume).begin();
  const Vector<3, float> firstVertex(m.ia()[m.cs().faceVertices(firstFace)[0]].pos);
  EXPECT_EQ(vertices[0], firstVertex);
  double signedVolume = 0.0;
  for(std::size_t i = 0; i < 4; ++i) {
    const Point a(vertices[triangles[i][0]]), b(vertices[triangles[i][1]]), c(vertices[triangles[i][2]]);
    signedVolume += a * (b ^ c) / 6.0;
    EXPECT_GT(Point(normals[i]) * ((b - a) ^ (c - a)), 0.0) << i;  // the normal matches the winding
  }
  EXPECT_NEAR(signedVolume, -1.0 / 6.0, 1e-7);

  // A face that is no triangle is refused.
  MeasureMesh cubes;
  ASSERT_TRUE(cctest::build(cubes.cs(), cctest::twoCubes()));
  EXPECT_EQ(test::thrownText([&] { getTriangleListVolume(cubes.cs(), cubes.ia(), 0, vertices, triangles, normals); }),
            "Mesh has non-triangle face");
}

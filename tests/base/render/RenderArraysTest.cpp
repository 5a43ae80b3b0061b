// Position layout, element arrays and vertex arrays of the render process.

#include "RenderTestUtil.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace vlt;
using namespace vlt::test;

namespace {

using CCD = CCDrawParms;
using U = std::vector<unsigned>;
using Point3f = Vector<3, float>;

// Other parameters have to be set on the process before this call, since finalize runs here. A
// failed ASSERT leaves only this helper, so the calling test carries on with its own checks.
void fullRender(RenderWorld& w, Render& r)
{
  r.setParm("CC Name", "Mesh");
  w.dp().changed(CCD::ChangeTopology | CCD::ChangeDrawChoices);
  ASSERT_TRUE(r.finalize(&w.window));
}

// Half the length of the cross product, worked out in double. It has no sign, so a flipped
// triangle adds to a sum instead of cancelling.
double triangleArea(const Point3f& a, const Point3f& b, const Point3f& c)
{
  const Vector<3, double> u(b[0] - a[0], b[1] - a[1], b[2] - a[2]), v(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
  return (u ^ v).norm() / 2;
}

// Sum of the areas of the triangles an element array draws.
double drawnArea(CCDrawParms& dp, const QString& ea)
{
  const std::vector<Point3f>& va = dp.vertexVA("Vertex");
  const U& idx = dp.elementEA(ea);
  // The indices go straight into the vertex array, three per triangle. The bound k + 2 < size
  // skips an incomplete last triple and gives 0 for an empty array.
  double a = 0;
  for(std::size_t k = 0; k + 2 < idx.size(); k += 3)
    a += triangleArea(va[idx[k]], va[idx[k + 1]], va[idx[k + 2]]);
  return a;
}

} // namespace

TEST(RenderArrays, FanAndEarClippedSquare)
{
  // A unit square (vertices 0..3) beside a triangle (vertices 1, 4, 2).
  const std::vector<P3> pos = {P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0), P3(2, 0.5, 0)};
  // The faces share edge 1-2, so there are 4 + 3 - 1 = 6 edges. The square has area 1 and the
  // triangle 0.5, hence the 1.5 expected below.
  const std::vector<std::vector<unsigned>> faces = {{0, 1, 2, 3}, {1, 4, 2}};
  for(const bool fan : {true, false}) {
    RenderWorld w;
    const Cells c = buildSurface(w.mesh, "Mesh", pos, faces);
    Render r(w.setup);
    r.setParm("Triangle Fan", fan ? "Yes" : "No");
    fullRender(w, r);
    CCDrawParms& dp = w.dp();
    ASSERT_EQ(dp.vertexCount, 5u);
    ASSERT_EQ(dp.edgeCount, 6u);
    // Slots run vertices, edge ends, face corners: 5 + 2 * 6 = 17 is the first face corner.
    EXPECT_EQ(dp.faceBase, 17u);
    // A fan puts one triangle on each of the four sides, 12 corners; ear clipping gives 4 - 2 = 2
    // triangles, 6 corners.
    const unsigned square = fan ? 12 : 6;
    EXPECT_EQ(dp.positionMap.size(), 17u + square + 3);
    // Without volumes the volume block is empty, so its base is the end of the map: 32 slots with
    // the fan, 26 without.
    EXPECT_EQ(dp.volumeBase, dp.positionMap.size());
    EXPECT_EQ(dp.faceRecords[0], UIntTriple(17, 0, 0));
    EXPECT_EQ(dp.faceRecords[1], UIntTriple(17 + square, 0, 0));
    // Vertex arrays hold every slot but the edge ends; position vertexCount is the first corner.
    const std::size_t positions = dp.positionMap.size() - 12;
    EXPECT_EQ(dp.vertexVA("Vertex").size(), positions);
    EXPECT_EQ(dp.normalVA("Normal").size(), positions);
    EXPECT_EQ(dp.clipVA("Clip").size(), positions);
    EXPECT_EQ(dp.elementEA("Vertex"), U({0, 1, 2, 3, 4}));
    U face(square + 3);
    // Element arrays count positions without the 12 edge ends, so slot 17 + k is drawn as 5 + k.
    for(unsigned k = 0; k < face.size(); ++k)
      face[k] = 5 + k;
    EXPECT_EQ(dp.elementEA("Face"), face);
    const U& fv = dp.elementEA("FaceVertex");
    ASSERT_EQ(fv.size(), square + 3);
    // The triangle is one triangle either way.
    EXPECT_EQ(U(fv.end() - 3, fv.end()), U({1, 4, 2}));
    if(fan) {
      // Centroid corners point at the face's first corner, which sits at the face centre.
      EXPECT_EQ(U(fv.begin(), fv.begin() + 12), U({5, 0, 1, 5, 1, 2, 5, 2, 3, 5, 3, 0}));
      EXPECT_EQ(dp.vertexVA("Vertex")[5], Point3f(0.5f, 0.5f, 0.0f));
      // The middle entry is the corner's vertex number; 5 equals vertexCount, one past the last
      // vertex, and marks a corner at the face centre.
      EXPECT_EQ(dp.positionMap[17], UIntTriple(0, 5, 0));
    } else {
      // Which diagonal gets cut is left open; it is only required that the corners are the
      // square's own vertices, with no centre corner.
      for(unsigned k = 0; k < 6; ++k)
        EXPECT_LT(fv[k], 4u);
    }
    EXPECT_NEAR(drawnArea(dp, "Face"), 1.5, 1e-6);
    EXPECT_NEAR(drawnArea(dp, "FaceVertex"), 1.5, 1e-6);
    // Edge ends: the two vertex numbers of each edge, in edge order.
    const U& ev = dp.elementEA("EdgeVertex");
    ASSERT_EQ(ev.size(), 12u);
    for(unsigned e = 0; e < 6; ++e) {
      const auto ends = w.cs().edgeBounds(w.cs().cellsOfDimension(1)[e]);
      // Edge e owns slots 5 + 2e and 6 + 2e, and its first end must be the first cell edgeBounds
      // returns.
      EXPECT_EQ(ev[2 * e], w.cs().cellDimensionIndex(ends.first).second);
      EXPECT_EQ(dp.positionMap[5 + 2 * e], UIntTriple(e, ev[2 * e], e));
    }
    // Identity colours: face number + 1, opaque.
    EXPECT_EQ(dp.pickColors.front(), Colorb(0, 0, 1, 255));
    EXPECT_EQ(dp.pickColors.back(), Colorb(0, 0, 2, 255));
    // Clip positions: the face centres.
    EXPECT_EQ(dp.clipVA("Clip")[5 + square], Point3f(float(4.0 / 3), 0.5f, 0.0f));
    // One whole upload per vertex array, of 12 bytes per position.
    for(const char* name : {"Vertex"}) {
      const auto up = w.gl.uploads(dp.vertexVAid(name));
      ASSERT_EQ(up.size(), 1u);
      EXPECT_EQ(up[0].op, "data");
      EXPECT_EQ(up[0].size, long(12 * positions));
    }
    // Compares the bytes that reached the recorded buffer with the array kept in the draw
    // parameters, so a stale or partial upload would show.
    EXPECT_EQ(w.gl.contents<Point3f>(dp.normalVAid("Normal")), dp.normalVA("Normal"));
    EXPECT_EQ(w.gl.faults, 0);
    EXPECT_EQ(dp.vertexVAbuffer, dp.vertexVAid("Vertex"));
    EXPECT_EQ(dp.vertexVAdata, dp.vertexVA("Vertex").data());
  }
}

TEST(RenderArrays, NormalsAndHiddenSelection)
{
  // A bent pair of quads, so vertex and face normals differ.
  const std::vector<P3> pos = {P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0), P3(2, 0, 1), P3(2, 1, 1)};
  const std::vector<std::vector<unsigned>> faces = {{0, 1, 2, 3}, {1, 4, 5, 2}};
  struct Row {
    const char* faceNormals;
    const char* hide;
  };
  // The face is selected in both rows, so the first row also shows that selection alone hides
  // nothing.
  for(const Row& row : {Row{"Yes", "No"}, Row{"No", "Yes"}}) {
    RenderWorld w;
    const Cells c = buildSurface(w.mesh, "Mesh", pos, faces);
    w.mesh.indexAttr()[c.faces[1]].selected = true;
    Render r(w.setup);
    r.setParm("Face Normals", row.faceNormals);
    r.setParm("Hide Selection", row.hide);
    fullRender(w, r);
    CCDrawParms& dp = w.dp();
    const auto& ia = w.mesh.indexAttr();
    // Normals leave out the edge ends, so slot s is read at s - shift. With 6 vertices and 7
    // edges, the first corner is slot 20 and normal 6.
    const std::size_t shift = 2 * dp.edgeCount;
    for(std::size_t s = dp.faceBase; s < dp.volumeBase; ++s) {
      const UIntTriple e = dp.positionMap[s];
      const Point3f n = dp.normalVA("Normal")[s - shift];
      // Face and vertex numbers from the map index the built cells directly, which relies on the
      // complex numbering them in the order they were built.
      const CCIndexData& F = ia[c.faces[e[0]]];
      // A centre corner has no vertex of its own, so it is expected to carry the face normal even
      // when vertex normals are drawn.
      const CCIndexData& P = e[1] == dp.vertexCount ? F : ia[c.vertices[e[1]]];
      const Vector<3, double> want = row.faceNormals[0] == 'Y' ? F.nrml : P.nrml;
      EXPECT_EQ(n, Point3f(float(want[0]), float(want[1]), float(want[2]))) << "slot " << s;
      const bool hidden = row.hide[0] == 'Y' && e[0] == 1;
      // Pick colours start at the first face corner, so they are offset by faceBase, not by shift.
      // A hidden corner keeps its slot and gets alpha 0.
      EXPECT_EQ(dp.pickColors[s - dp.faceBase][3], hidden ? 0 : 255) << "slot " << s;
    }
  }
}

TEST(RenderArrays, TwoVolumesSharingAFace)
{
  RenderWorld w;
  const TwoCubes cubes;
  const Cells c = buildVolumes(w.mesh, "Mesh", cubes.pos, cubes.faces, cubes.volumes);
  Render r(w.setup);
  fullRender(w, r);
  CCDrawParms& dp = w.dp();
  ASSERT_EQ(dp.faceCount, 11u);
  ASSERT_EQ(dp.volumeCount, 2u);
  // Every quad is fanned into 12 corners; each cube repeats its six faces' corners.
  EXPECT_EQ(dp.volumeBase, dp.faceBase + 11 * 12);
  // The two cubes have 12 sides but 11 faces, as one is shared. The face block holds 11 * 12 = 132
  // corners, the volume block 2 * 6 * 12 = 144, or 72 per cube.
  EXPECT_EQ(dp.positionMap.size(), dp.volumeBase + 2 * 6 * 12);
  EXPECT_EQ(dp.volumeStarts, std::vector<std::int32_t>({std::int32_t(dp.volumeBase), std::int32_t(dp.volumeBase + 72)}));
  EXPECT_EQ(dp.elementEA("Volume").size(), 144u);
  EXPECT_EQ(dp.elementEA("Volume").front(), dp.volumeBase - 2 * dp.edgeCount);

  const auto& faces = w.cs().cellsOfDimension(2);
  const std::uint32_t shared = w.cs().cellDimensionIndex(c.faces[5]).second;
  for(std::uint32_t f = 0; f < 11; ++f) {
    // A record holds the start of the face's own corners, then the starts of its copies in up to
    // two volumes. An unused place holds 2, the volume count here, just as it is 0 in the surface
    // test without volumes; real starts are at least volumeBase.
    const UIntTriple rec = dp.faceRecords[f];
    // The volume slots are the starts of the face's copies in each volume.
    int copies = 0;
    // In a volume corner the third map entry is the face it lies on. Each slot that is both on
    // face f and named in its record counts once, so a wrong start lowers the count.
    for(std::size_t s = dp.volumeBase; s < dp.positionMap.size(); ++s)
      copies += dp.positionMap[s][2] == f && (s == rec[1] || s == rec[2]);
    EXPECT_EQ(copies, f == shared ? 2 : 1) << "face " << f;
    EXPECT_EQ(rec[1] != 2 && rec[2] != 2, f == shared) << "face " << f;
    // Corner for corner, a volume copy repeats the face's vertices.
    std::size_t corners = 0;
    // Corners are counted over both blocks: 12 of the face itself plus 12 per copy, so 36 for the
    // shared face and 24 for the others.
    for(std::size_t s = dp.faceBase; s < dp.volumeBase; ++s)
      corners += dp.positionMap[s][0] == f;
    for(std::size_t s = dp.volumeBase; s < dp.positionMap.size(); ++s)
      corners += dp.positionMap[s][2] == f;
    EXPECT_EQ(corners, 12u * (f == shared ? 3 : 2)) << "face " << f;
    for(const std::uint32_t start : {rec[1], rec[2]}) {
      if(start == 2)
        continue;
      for(std::uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(dp.positionMap[start + i][1], dp.positionMap[rec[0] + i][1]);
    }
  }
  (void)faces;
  // Volume corners clip at the volume's centre, and keep the identity of their face.
  const std::size_t shift = 2 * dp.edgeCount;
  EXPECT_EQ(dp.clipVA("Clip")[dp.volumeBase - shift], Point3f(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(dp.clipVA("Clip").back(), Point3f(1.5f, 0.5f, 0.5f));
  const UIntTriple last = dp.positionMap.back();
  // The identity sits in the blue byte as face number + 1, which fits because there are only 11
  // faces.
  EXPECT_EQ(dp.pickColors.back(), Colorb(0, 0, (unsigned char)(last[2] + 1), 255));
  EXPECT_EQ(w.gl.faults, 0);
}

TEST(RenderArrays, TriangleMeshAndEmptyComplex)
{
  RenderWorld w;
  const TriGrid grid(2);
  buildTriMesh(w.mesh, "Mesh", grid.pos, grid.tris);
  Render r(w.setup);
  fullRender(w, r);
  CCDrawParms& dp = w.dp();
  const auto* tm = w.cs().triMesh();
  ASSERT_NE(tm, nullptr);
  ASSERT_EQ(dp.faceCount, 8u);
  // Triangles need no centre corner, so each of the 8 faces takes exactly 3 slots, 24 in all, with
  // corner k of face f at faceBase + 3f + k.
  EXPECT_EQ(dp.faceBase, dp.vertexCount + 2 * dp.edgeCount);
  EXPECT_EQ(dp.positionMap.size(), dp.faceBase + 24);
  for(std::uint32_t f = 0; f < 8; ++f)
    for(std::uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(dp.elementEA("FaceVertex")[3 * f + k], tm->triangleTable()[f][k]);
      EXPECT_EQ(dp.elementEA("Face")[3 * f + k], dp.faceBase + 3 * f + k - 2 * dp.edgeCount);
      EXPECT_EQ(dp.positionMap[dp.faceBase + 3 * f + k], UIntTriple(f, tm->triangleTable()[f][k], f));
    }
  EXPECT_NEAR(drawnArea(dp, "Face"), 4.0, 1e-6);

  // An empty complex: empty arrays, still loaded (with no bytes).
  RenderWorld e;
  // The recorder made last is the current GL table, so from here on the calls land in e.gl and w
  // is not rendered again.
  e.cs("Mesh");
  Render r2(e.setup);
  fullRender(e, r2);
  EXPECT_TRUE(e.dp().positionMap.empty());
  EXPECT_TRUE(e.dp().vertexVA("Vertex").empty());
  const auto up = e.gl.uploads(e.dp().vertexVAid("Vertex"));
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].size, 0);
  // Even an array with no bytes gets a real buffer id, so later code can bind it.
  EXPECT_NE(e.dp().vertexVAid("Vertex"), 0u);
}

TEST(RenderArrays, FaceWithTooFewVertices)
{
  // A face whose boundary is a single loop edge has fewer than 3 vertices: no corners, and the
  // next face starts where it would have.
  RenderWorld w;
  const QuadStrip strip(1);
  const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  CCStructure& cs = w.cs();
  const CCIndex a = CCIndexFactory.getIndex(), b = CCIndexFactory.getIndex();
  const CCIndex e1 = CCIndexFactory.getIndex(), e2 = CCIndexFactory.getIndex(), f = CCIndexFactory.getIndex();
  ASSERT_TRUE(cs.addCell(a, ccf::OrientedSet()));
  ASSERT_TRUE(cs.addCell(b, ccf::OrientedSet()));
  ccf::OrientedSet be1, be2, bf;
  // NEG marks where an edge starts and POS where it ends: e1 runs from a to b and e2 back from b
  // to a, so taking both forwards closes the loop.
  be1.insert(ccf::OrientedObject<CCIndex>(a, ccf::NEG));
  be1.insert(ccf::OrientedObject<CCIndex>(b, ccf::POS));
  be2.insert(ccf::OrientedObject<CCIndex>(b, ccf::NEG));
  be2.insert(ccf::OrientedObject<CCIndex>(a, ccf::POS));
  ASSERT_TRUE(cs.addCell(e1, be1));
  ASSERT_TRUE(cs.addCell(e2, be2));
  bf.insert(ccf::OrientedObject<CCIndex>(e1, ccf::POS));
  bf.insert(ccf::OrientedObject<CCIndex>(e2, ccf::POS));
  if(!cs.addCell(f, bf))
    GTEST_SKIP() << "the complex refuses a two-sided face";
  Render r(w.setup);
  std::ostringstream err;
  // The message goes to std::cerr, which is pointed at err for the render only. The old buffer has
  // to be put back before err is destroyed.
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  fullRender(w, r);
  std::cerr.rdbuf(old);
  EXPECT_NE(err.str().find("Bad face " + std::to_string(f.value) + " with only 2 edges"), std::string::npos);
  CCDrawParms& dp = w.dp();
  const std::uint32_t fi = cs.cellDimensionIndex(f).second;
  EXPECT_EQ(dp.positionMap.size(), dp.faceBase + 12u);
  // The bad face may be numbered before or after the quad. Taking no slots, it starts at faceBase
  // if first, otherwise right behind the quad's 12 corners.
  EXPECT_EQ(dp.faceRecords[fi][0], fi == 0 ? dp.faceBase : dp.faceBase + 12);
  (void)c;
}

TEST(RenderArrays, DraggedVerticesMoveTheirPointsOnly)
{
  RenderWorld w;
  const QuadStrip strip(2);
  const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  Render r(w.setup);
  fullRender(w, r);
  CCDrawParms& dp = w.dp();
  auto& ia = w.mesh.indexAttr();
  // A copy, because the next render changes the array in place and the old heights are needed for
  // comparison.
  const std::vector<Point3f> before = dp.vertexVA("Vertex");
  for(const std::size_t v : {2u, 4u}) {
    ia[c.vertices[v]].selected = true;
    ia[c.vertices[v]].pos += Vector<3, double>(0, 0, 1);
  }
  // Drops the uploads of the full render, so that only those caused by the drag are counted.
  w.gl.clearLog();
  dp.changed(CCD::ChangeSelectPositions);
  ASSERT_TRUE(r.finalize(&w.window));
  const std::vector<Point3f>& va = dp.vertexVA("Vertex");
  for(std::size_t p = 0; p < va.size(); ++p) {
    // Positions 0 to 5 are the vertices and the rest are face corners. With ChangeSelectPositions
    // the corners must keep their old height, even those lying on a moved vertex.
    const bool moved = p == 2 || p == 4;
    EXPECT_EQ(va[p][2], moved ? 1.0f : before[p][2]) << "position " << p;
  }
  // One upload, of the points from the first to the last one moved.
  const auto up = w.gl.uploads(dp.vertexVAid("Vertex"));
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].op, "subdata");
  // Points 2 to 4 go up as one range: offset 2 * 12 = 24, size 3 * 12 = 36. Point 3 did not move
  // but lies between the two and is sent along.
  EXPECT_EQ(up[0].offset, 2 * 12);
  EXPECT_EQ(up[0].size, 3 * 12);
  EXPECT_EQ(w.gl.contents<Point3f>(dp.vertexVAid("Vertex")), va);
  // The corners follow with the next position update.
  dp.changed(CCD::ChangePositions);
  ASSERT_TRUE(r.finalize(&w.window));
  for(std::size_t s = dp.faceBase; s < dp.volumeBase; ++s) {
    const std::uint32_t v = dp.positionMap[s][1];
    // Centre corners hold vertexCount as their vertex number, so this check passes over them.
    if(v == 2 || v == 4) {
      EXPECT_EQ(dp.vertexVA("Vertex")[s - 2 * dp.edgeCount][2], 1.0f);
    }
  }
}

// PLY import: files written by outside tools, value rules, tetrahedra, 3-D files, bad files,
// and the import process around the reader.

#include "PlyTestUtil.h"

#include "ComplexWalk.h"
#include "DamagedFiles.h"

#include "MeshProcessSystemExport.hpp"
#include "MeshProcessSystemImport.hpp"

#include "base/Information.h"
#include "base/Progress.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QGLViewer/manipulatedFrame.h>

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>

using namespace vlt;
using namespace plytest;

using V3 = vlt::Vector<3, double>;
using V2 = vlt::Vector<2, double>;
using V3f = vlt::Vector<3, float>;

namespace {

// Cells of one dimension in the order they were made (the reader makes them in file order).
std::vector<CCIndex> madeOrder(const CCStructure& cs, unsigned short dim)
{
  // The order of cellsOfDimension is not relied on. Sorted by value, V[i] can be compared with
  // vertex i of the file and F[f] with face f.
  std::vector<CCIndex> cells = cs.cellsOfDimension(dim);
  std::sort(cells.begin(), cells.end(), [](CCIndex a, CCIndex b) { return a.value < b.value; });
  return cells;
}

// The same cycle, whatever corner it starts at.
bool sameCycle(std::vector<int> a, const std::vector<int>& b)
{
  // Rotation only, no reversal: 0 1 2 matches 1 2 0 but not 0 2 1, so a face with flipped
  // orientation is told apart. a is taken by value because it is rotated in place.
  if(a.size() != b.size())
    return false;
  for(std::size_t r = 0; r < a.size(); ++r) {
    if(a == b)
      return true;
    std::rotate(a.begin(), a.begin() + 1, a.end());
  }
  return false;
}

// On these vectors * is the dot product and ^ the cross product. The result is six times the
// signed volume of the tetrahedron the three points span with the origin.
double det(const V3& a, const V3& b, const V3& c) { return a * (b ^ c); }

// Volume by the divergence theorem, faces taken with their orientation in the volume.
double signedVolume(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& index, CCIndex w)
{
  // Each face is split into a fan of triangles from its first corner, and each triangle adds its
  // tetrahedron with the origin. For corners at the origin and the three unit points only the face
  // opposite the origin counts: 1 / 6. The sum is independent of where the origin lies only if the
  // faces close.
  double v = 0;
  for(CCIndex f : cs.bounds(w)) {
    const std::vector<CCIndex> c = cs.faceVertices(f);
    // The face's own corner order may run against the volume; the relative orientation turns its
    // share to the right sign.
    const double s = cs.ro(f, w) == ccf::POS ? 1.0 : -1.0;
    for(std::size_t k = 1; k + 1 < c.size(); ++k)
      v += s * det(index[c[0]].pos, index[c[k]].pos, index[c[k + 1]].pos) / 6.0;
  }
  return v;
}

// What a failed import must not change.
struct Snapshot {
  QStringList names;
  // Runs parallel to names: sizes[i] is the size of attribute names[i].
  std::vector<std::size_t> sizes;
  // Cell counts by complex name, one entry per dimension from 0 up. Even a complex without cells
  // gets an entry, so one left behind by a failed import shows.
  std::map<QString, std::vector<unsigned>> counts;
  int labelCounter;
  QString file;
  bool scaled, transformed;
  V2 bounds;
  // A field added to Snapshot must be added here too, or a change in it goes unnoticed.
  bool operator==(const Snapshot& o) const
  {
    return names == o.names && sizes == o.sizes && counts == o.counts && labelCounter == o.labelCounter
           && file == o.file && scaled == o.scaled && transformed == o.transformed && bounds == o.bounds;
  }
};

Snapshot snapshot(Mesh& mesh)
{
  Snapshot s;
  s.names = mesh.attributes.attrList();
  // Sorted, so that a different listing order alone does not count as a change.
  s.names.sort();
  for(const QString& n : s.names)
    s.sizes.push_back(mesh.attributes.size(n));
  for(const QString& n : mesh.ccNames()) {
    const CCStructure& cs = mesh.ccStructure(n);
    for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
      s.counts[n].push_back(cs.cellCount(d));
  }
  s.labelCounter = mesh.labelCounter;
  s.file = mesh.file();
  s.scaled = mesh.scaled;
  s.transformed = mesh.transformed;
  s.bounds = mesh.signalBounds("Signal");
  return s;
}

class PlyImport : public ::testing::Test {
protected:
  void SetUp() override
  {
    progressClearCancel();
    // The stack has to exist before getMesh can ask for the current one. A fatal failure in SetUp
    // keeps gtest from running the test body with a null mesh.
    ASSERT_NE(imp.getStack("Stack1", Process::CreateStack), nullptr);
    mesh = imp.getMesh("Stack1", Process::CurrentStack);
    // The callback holds this, so it must not outlive the fixture; TearDown puts an empty one in
    // its place.
    Information::init([this](const QString& text, bool) { status = text; });
  }
  void TearDown() override { Information::init(Information::StatusSetter()); }

  // The error text of an import, empty when it succeeded.
  QString import(const QString& file, bool add = false, bool tetra = false, const QString& cc = "Imported")
  {
    // Clears the text of the previous import, so a message reported below belongs to this run.
    imp.clearErrorMessage();
    try {
      // A run that returns false gives a text beginning with "false: ", a thrown QString is
      // returned as it is. The error strings in the tests lack that prefix, so they also check
      // that the failure came as an exception. The fixed false is the Transform argument.
      return imp.run(*mesh, cc, file, false, add, tetra) ? QString() : "false: " + imp.errorMessage();
    } catch(const QString& e) {
      return e;
    }
  }
  const CCStructure& imported() { return mesh->ccStructure("Imported"); }
  double signal(CCIndex c) { return mesh->signalAttr<double>("Signal")[c]; }

  // Must stay above imp: members are built in the order of declaration and imp takes setup in its
  // constructor.
  SetupProcess setup;
  MeshImport imp{setup};
  // Obtained through imp and never deleted here.
  Mesh* mesh = nullptr;
  QString status;
};

// A 4-vertex, 2-triangle patch.
const char* const twoTriangles = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                                 "property float z\nelement face 2\nproperty list uchar int vertex_indices\n"
                                 "end_header\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n3 0 1 2\n3 2 1 3\n";

// One tetrahedron with its edges and a labelled volume with a signal.
const char* const oneTetrahedron =
  "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
  "property float z\nelement face 4\nproperty list uint int vertex_index\nproperty int label\n"
  "element edge 6\nproperty int source\nproperty int target\nelement volume 1\n"
  "property list uint int face_index\nproperty int label\nproperty float signal\nend_header\n"
  "0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1 1\n3 0 1 3 1\n3 0 3 2 1\n3 1 2 3 1\n"
  "0 1\n0 2\n0 3\n1 2\n1 3\n2 3\n4 1 2 3 4 12 0.75\n";

} // namespace

TEST_F(PlyImport, FilesWrittenByMeshioImportWithLabelsAndSignal)
{
  for(const char* mode : {"ascii", "binary"}) {
    SCOPED_TRACE(mode);
    const QString file = QString("meshio_%1.ply").arg(mode);
    // The outside tool writes the file and reports as JSON what it put in, so the expected values
    // do not come from the code under test.
    const Oracle w = runOracle({"write-meshio", file, mode});
    ORACLE_OR_SKIP(w);
    // Reset for each mode, since the counter is expected to end at the largest label of the file
    // and would otherwise start from the last round's value.
    mesh->labelCounter = 0;
    ASSERT_EQ(import(file), "");
    const CCStructure& cs = imported();
    const QJsonArray points = w.json["points"].toArray(), faces = w.json["faces"].toArray();
    const QJsonArray labels = w.json["labels"].toArray(), values = w.json["signal"].toArray();
    ASSERT_EQ(cs.cellCount(0), unsigned(points.size()));
    ASSERT_EQ(cs.cellCount(2), unsigned(faces.size()));
    const std::vector<CCIndex> V = madeOrder(cs, 0), F = madeOrder(cs, 2);
    std::map<CCIndex, int> number;
    int maxLabel = 0;
    for(int i = 0; i < points.size(); ++i) {
      // Turns a vertex cell back into its position in the file, so that face corners can be
      // compared with the index lists.
      number[V[std::size_t(i)]] = i;
      const CCIndexData& d = mesh->indexAttr()[V[std::size_t(i)]];
      for(int k = 0; k < 3; ++k)
        EXPECT_EQ(d.pos[k], points[i].toArray()[k].toDouble());
      EXPECT_EQ(d.label, labels[i].toInt());
      EXPECT_EQ(signal(V[std::size_t(i)]), values[i].toDouble());
      maxLabel = std::max(maxLabel, labels[i].toInt());
    }
    for(int f = 0; f < faces.size(); ++f) {
      std::vector<int> got, want;
      for(CCIndex v : cs.faceVertices(F[std::size_t(f)]))
        got.push_back(number[v]);
      for(const QJsonValue& v : faces[f].toArray())
        want.push_back(v.toInt());
      // The first corner may differ from the file's, the direction around the face may not.
      EXPECT_TRUE(sameCycle(got, want)) << "face " << f;
    }
    EXPECT_EQ(mesh->labelCounter, maxLabel);
    EXPECT_EQ(mesh->file(), file);
  }
}

TEST_F(PlyImport, ColoursWrittenByVtkBecomeSignalValues)
{
  for(const char* mode : {"ascii", "le", "be"}) {
    SCOPED_TRACE(mode);
    const QString file = QString("vtk_%1.ply").arg(mode);
    const Oracle w = runOracle({"write-vtk", file, mode});
    ORACLE_OR_SKIP(w);
    ASSERT_EQ(import(file), "");
    const CCStructure& cs = imported();
    const QJsonArray points = w.json["points"].toArray(), vcol = w.json["vertex_colours"].toArray();
    const QJsonArray fcol = w.json["face_colours"].toArray();
    ASSERT_EQ(cs.cellCount(0), unsigned(points.size()));
    ASSERT_EQ(cs.cellCount(2), unsigned(fcol.size()));
    const std::vector<CCIndex> V = madeOrder(cs, 0), F = madeOrder(cs, 2);
    for(int i = 0; i < points.size(); ++i) {
      const QJsonArray c = vcol[i].toArray();
      // Vertex weights add up to 1 and are divided by 255, so white is exactly 1.
      EXPECT_DOUBLE_EQ(signal(V[std::size_t(i)]),
                       (0.21 * c[0].toInt() + 0.71 * c[1].toInt() + 0.08 * c[2].toInt()) / 255.0);
      EXPECT_EQ(mesh->indexAttr()[V[std::size_t(i)]].pos[1], points[i].toArray()[1].toDouble());
    }
    // The file's face colours stay: faces take their vertices' mean only when the file has none.
    for(int f = 0; f < fcol.size(); ++f) {
      const QJsonArray c = fcol[f].toArray();
      // Faces follow another rule than vertices: the blue weight is 0.07 and the factor is 1/256,
      // so white gives 0.99 * 255 / 256 = 0.986133.
      EXPECT_DOUBLE_EQ(signal(F[std::size_t(f)]),
                       (0.21 * c[0].toInt() + 0.71 * c[1].toInt() + 0.07 * c[2].toInt()) * 0.00390625);
    }
  }
}

TEST_F(PlyImport, ValueRules)
{
  // White colours, a signal beside colours, colours missing a channel, labels and both spellings
  // of the index list.
  writeFile("values.ply", "ply\nformat ascii 1.0\n"
                          "element vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                          "property int label\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                          "element face 2\nproperty list uchar int vertex_index\nproperty list uchar int vertex_indices\n"
                          "property int label\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                          "end_header\n"
                          "0 0 0 3 255 255 255\n1 0 0 7 0 0 0\n0 1 0 -2 255 0 0\n1 1 0 1 0 255 0\n"
                          "3 0 1 2 3 9 9 9 4 255 255 255\n3 2 1 3 3 9 9 9 -8 0 0 255\n");
  // Starts below the largest label of the file, 7 on a vertex, and must be raised to it. The face
  // labels 4 and -8 do not move it further.
  mesh->labelCounter = 5;
  // vertex_indices holds 9 9 9 in a file of 4 vertices, so an import that used that list could not
  // build these faces.
  ASSERT_EQ(import("values.ply"), "");
  const CCStructure& cs = imported();
  const std::vector<CCIndex> V = madeOrder(cs, 0), F = madeOrder(cs, 2);
  ASSERT_EQ(V.size(), 4u);
  ASSERT_EQ(F.size(), 2u);
  EXPECT_DOUBLE_EQ(signal(V[0]), 1.0);
  // Pure red gives its weight alone, 0.21.
  EXPECT_DOUBLE_EQ(signal(V[2]), 0.21);
  EXPECT_NEAR(signal(F[0]), 0.986133, 1e-6);
  EXPECT_DOUBLE_EQ(signal(F[1]), 0.07 * 255 / 256);
  EXPECT_EQ(mesh->indexAttr()[V[2]].label, -2);
  EXPECT_EQ(mesh->indexAttr()[F[1]].label, -8);
  EXPECT_EQ(mesh->labelCounter, 7);
  EXPECT_EQ(cs.faceVertices(F[0]).size(), 3u) << "vertex_index is used, not vertex_indices";
  // Black and white among the vertices give the ends 0 and 1.
  EXPECT_DOUBLE_EQ(mesh->signalBounds("Signal")[0], 0.0);
  EXPECT_DOUBLE_EQ(mesh->signalBounds("Signal")[1], 1.0);

  // A signal wins over colours; two colour channels are no colour; faces without values take the
  // mean of their vertices.
  writeFile("signal.ply", "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                          "property float z\nproperty float signal\nproperty uchar red\nproperty uchar green\n"
                          "property uchar blue\nelement face 1\nproperty list uchar int vertex_index\n"
                          "property uchar red\nproperty uchar green\nend_header\n"
                          "0 0 0 0.25 9 9 9\n1 0 0 0.5 9 9 9\n0 1 0 1.5 9 9 9\n1 1 0 2 9 9 9\n4 0 1 3 2 255 255\n");
  ASSERT_EQ(import("signal.ply"), "");
  // The local V2 hides the vector type of that name until the end of this test.
  const std::vector<CCIndex> V2 = madeOrder(imported(), 0), F2 = madeOrder(imported(), 2);
  // The colours 9 9 9 would have given about 0.035, so 2.0 can only come from the signal property.
  EXPECT_DOUBLE_EQ(signal(V2[3]), 2.0);
  // The face has red and green but no blue, so it counts as uncoloured and takes the mean, 4.25 /
  // 4 = 1.0625.
  EXPECT_DOUBLE_EQ(signal(F2[0]), (0.25 + 0.5 + 1.5 + 2.0) / 4);

  // Without any values every vertex is 0.5.
  writeFile("plain.ply", twoTriangles);
  ASSERT_EQ(import("plain.ply"), "");
  for(CCIndex v : imported().cellsOfDimension(0))
    EXPECT_EQ(signal(v), 0.5);
}

TEST_F(PlyImport, TetraFacesMakePositivelyOrientedTetrahedra)
{
  // The six tetrahedra of a cube around its diagonal, each with its corners in a shuffled order
  // (both handednesses occur), plus faces of 3 and 5 corners that are skipped.
  const V3 corner[8] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0},
                                       {0, 0, 2}, {2, 0, 2}, {0, 2, 2}, {2, 2, 2}};
  // Corner numbers are bit sums: 1 steps along x, 2 along y, 4 along z. Each row is an order of
  // the three steps from corner 0 to corner 7; 1, 2, 4 gives the tetrahedron 0, 1, 3, 7. The six
  // orders fill the cube without overlap.
  const int perms[6][3] = {{1, 2, 4}, {1, 4, 2}, {2, 1, 4}, {2, 4, 1}, {4, 1, 2}, {4, 2, 1}};
  // A fixed seed, so each run shuffles the same way.
  std::mt19937 rng(17);
  std::string body;
  int handed[2] = {0, 0};
  for(int t = 0; t < 6; ++t) {
    std::vector<int> tet = {0, perms[t][0], perms[t][0] + perms[t][1], 7};
    std::shuffle(tet.begin(), tet.end(), rng);
    const V3 a = corner[tet[1]] - corner[tet[2]], b = corner[tet[3]] - corner[tet[2]];
    const V3 c = (corner[tet[1]] + corner[tet[2]] + corner[tet[3]]) / 3.0;
    // Tells on which side of the triangle of the last three corners the first one lies. The counts
    // prove below that both handednesses were really fed in.
    ++handed[((a ^ b) * (corner[tet[0]] - c)) > 0 ? 0 : 1];
    body += "4";
    for(int v : tet)
      body += " " + std::to_string(v);
    // File labels are 10, 20, 0, 40, 50 and 60; the third is 0 to test the case of no label.
    body += " " + std::to_string(t == 2 ? 0 : 10 * (t + 1)) + "\n";
  }
  ASSERT_GT(handed[0], 0);
  ASSERT_GT(handed[1], 0);
  // Labels 99 and 98 are larger than the others, so they would show in the label counter or the
  // map if these faces were not skipped.
  body += "3 0 1 2 99\n5 0 1 2 3 4 98\n";
  std::string head = "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\n"
                     "property float z\nelement face 8\nproperty list uchar int vertex_index\nproperty int label\n"
                     "end_header\n";
  for(const auto& p : corner)
    head += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
  writeFile("tetras.ply", QByteArray::fromStdString(head + body));

  // In this mode cells get new labels counted on from here, 41 to 46, and the file's labels go
  // into a map from new to old.
  mesh->labelCounter = 40;
  ASSERT_EQ(import("tetras.ply", false, true), "");
  const CCStructure& cs = imported();
  ASSERT_EQ(cs.maxDimension(), 3);
  EXPECT_EQ(cs.cellCount(0), 8u);
  ASSERT_EQ(cs.cellCount(3), 6u);
  // Six tetrahedra have 24 sides. The 6 triangles inside the cube are shared by two each, which
  // leaves 18: 12 on the surface and 6 within.
  EXPECT_EQ(cs.cellCount(2), 18u) << "shared faces merge";
  // Without abs, so a negatively oriented tetrahedron fails. The cube's volume is 8 and each
  // tetrahedron has a sixth of it.
  for(CCIndex w : cs.cellsOfDimension(3))
    EXPECT_NEAR(signedVolume(cs, mesh->indexAttr(), w), 8.0 / 6.0, 1e-9);
  EXPECT_EQ(mesh->labelCounter, 46);
  const AttrMap<int, int>* ply = mesh->labelMap("PLY Label", false);
  ASSERT_NE(ply, nullptr);
  EXPECT_EQ(ply->size(), 5u) << "the file's label 0 is not mapped";
  EXPECT_EQ((*ply)[41], 10);
  // 43 is the new label of the third tetrahedron, the one with 0 in the file.
  EXPECT_EQ(ply->count(43), 0u);
  EXPECT_EQ((*ply)[46], 60);
}

TEST_F(PlyImport, VolumesAndEdgesMakeAThreeDimensionalComplex)
{
  const char* const tetra = oneTetrahedron;
  writeFile("tetra.ply", tetra);
  ASSERT_EQ(import("tetra.ply"), "");
  const CCStructure& cs = imported();
  ASSERT_EQ(cs.maxDimension(), 3);
  EXPECT_EQ(cs.cellCount(0), 4u);
  EXPECT_EQ(cs.cellCount(1), 6u);
  EXPECT_EQ(cs.cellCount(2), 4u);
  ASSERT_EQ(cs.cellCount(3), 1u);
  // The volume line "4 1 2 3 4" names the faces counted from 1, unlike vertex numbers, which start
  // at 0.
  const CCIndex w = cs.cellsOfDimension(3)[0];
  EXPECT_EQ(mesh->indexAttr()[w].label, 12);
  EXPECT_EQ(signal(w), 0.75);
  // The sign depends on how the file orients its faces, so only the size is checked here.
  EXPECT_NEAR(std::abs(signedVolume(cs, mesh->indexAttr(), w)), 1.0 / 6.0, 1e-12);
  EXPECT_EQ(status, QString("Loaded cell complex from file: tetra.ply, vertices 4, edges 6, faces 4, volumes 1"));

  // Colours of a volume without a signal weigh as a face's do.
  QByteArray coloured(tetra);
  // The pattern runs up to end_header so that it hits the volume's properties and not the face's
  // label. Header and data line must change together, or the columns no longer fit.
  coloured.replace("property int label\nproperty float signal\nend_header",
                   "property int label\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nend_header");
  coloured.replace("4 1 2 3 4 12 0.75\n", "4 1 2 3 4 12 255 255 255\n");
  writeFile("coloured.ply", coloured);
  ASSERT_EQ(import("coloured.ply"), "");
  EXPECT_NEAR(signal(imported().cellsOfDimension(3)[0]), 0.986133, 1e-6);

  // Adding volumes to a two-dimensional complex that holds cells is refused; to an empty one not.
  writeFile("flat.ply", twoTriangles);
  ASSERT_EQ(import("flat.ply", false, false, "Flat"), "");
  // This complex already holds two triangles. The check after it makes sure the refusal left them
  // there.
  EXPECT_EQ(import("tetra.ply", true, false, "Flat"), "loadPly: Trying to load a 3D ply file into a 2D cell complex");
  EXPECT_EQ(mesh->ccStructure("Flat").cellCount(2), 2u);
  // No complex of this name exists yet, so Add starts from nothing and can take volumes.
  ASSERT_EQ(import("tetra.ply", true, false, "Fresh"), "");
  EXPECT_EQ(mesh->ccStructure("Fresh").cellCount(3), 1u);
  // Adding to a three-dimensional complex keeps its cells.
  ASSERT_EQ(import("tetra.ply", true, false, "Fresh"), "");
  // The same file twice gives two volumes; cells at equal positions are not merged.
  EXPECT_EQ(mesh->ccStructure("Fresh").cellCount(3), 2u);
}

// With Transform the positions are read in the frame the stack is shown in, the inverse of an
// export with Transform; without, they stay as the file gives them. Both modes of the reader.
TEST_F(PlyImport, TransformReadsPositionsIntoTheShownFrame)
{
  Stack* stack = mesh->stack();
  ASSERT_NE(stack, nullptr);
  // Both a shift and a turn, so leaving out either one, or applying the inverse, gives other
  // positions.
  stack->frame().setPosition(qglviewer::Vec(10, -20, 5));
  stack->frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), 0.5));
  // coordinatesOf goes from world to frame coordinates, which is the direction the import with
  // Transform must take.
  auto placed = [&](const V3& p) {
    const qglviewer::Vec w = stack->activeFrame().coordinatesOf(qglviewer::Vec(p[0], p[1], p[2]));
    return V3(w.x, w.y, w.z);
  };
  writeFile("plain.ply", twoTriangles);
  for(bool transform : {false, true}) {
    SCOPED_TRACE(transform ? "transformed" : "as stored");
    ASSERT_TRUE(imp.run(*mesh, "Imported", "plain.ply", transform, false, false));
    const std::vector<CCIndex> V = madeOrder(imported(), 0);
    ASSERT_EQ(V.size(), 4u);
    // The last vertex is off both axes, so the turn changes its x and its y.
    const V3 expected = transform ? placed(V3(1, 1, 0)) : V3(1, 1, 0);
    for(int k = 0; k < 3; ++k)
      EXPECT_NEAR(mesh->indexAttr()[V[3]].pos[k], expected[k], 1e-9);
    EXPECT_EQ(mesh->transformed, transform);
  }

  writeFile("tetra.ply", "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                         "element face 1\nproperty list uchar int vertex_index\nend_header\n"
                         "0 0 0\n1 0 0\n0 1 0\n0 0 1\n4 0 1 2 3\n");
  // Tetra mode is checked separately, with a face of four corners.
  ASSERT_TRUE(imp.run(*mesh, "Imported", "tetra.ply", true, false, true));
  std::vector<V3> got, expected;
  for(CCIndex v : imported().cellsOfDimension(0))
    got.push_back(mesh->indexAttr()[v].pos);
  for(const V3& p : {V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1)})
    expected.push_back(placed(p));
  ASSERT_EQ(got.size(), 4u);
  // The vertices are matched by position, not by order. Four points were found and the four
  // expected ones are distinct, so each has its own partner.
  for(const V3& e : expected)
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const V3& g) { return norm(g - e) < 1e-9; }));
}

TEST_F(PlyImport, BadFilesFailClearlyAndLeaveTheMeshAsItWas)
{
  writeFile("good.ply", twoTriangles);
  ASSERT_EQ(import("good.ply"), "");
  // The name and the transformed flag are set to values an import of bad.ply without Transform
  // would not write, so a failed import that sets them too early shows in the snapshot.
  mesh->setFile("kept");
  mesh->scaled = false;
  mesh->transformed = true;

  const std::string xyz = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
  // Puts header lines and body into a whole ascii file; the caller's body must hold the items in
  // the order of the elements in the header.
  auto ascii = [&](const std::string& header, const std::string& body) {
    return QByteArray::fromStdString("ply\nformat ascii 1.0\n" + header + "end_header\n" + body);
  };
  // Writes the same three vertices as points, 36 bytes, whatever the header says. Callers append
  // the face data.
  auto binary = [&](const std::string& header) {
    Bytes b;
    b.text("ply\nformat binary_little_endian 1.0\n").text(header.c_str()).text("end_header\n");
    b.put(0.f).put(0.f).put(0.f).put(1.f).put(0.f).put(0.f).put(0.f).put(1.f).put(0.f);
    return b;
  };
  const std::string faces = "element face 1\nproperty list uchar int vertex_index\n";
  const std::string points = "0 0 0\n1 0 0\n0 1 0\n";
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* error;
  };
  std::vector<Case> cases;
  {
    Bytes b = binary(xyz + faces);
    // The file has vertices 0 to 2, so 3 is the first index out of range.
    b.put(std::uint8_t(3)).put(0).put(1).put(3);
    cases.push_back({"face index = vertex count", b.data, "loadPly Face 0 refers to vertex 3, but the file has 3 vertices"});
  }
  {
    Bytes b = binary(xyz + faces);
    b.put(std::uint8_t(3)).put(0).put(-1).put(2);
    cases.push_back({"negative face index", b.data, "loadPly Face 0 refers to vertex -1"});
  }
  {
    Bytes b = binary(xyz + faces);
    // 200 entries need 800 bytes and 12 follow. 200 does not fit a signed byte, so the message
    // also shows that the count was read as unsigned.
    b.put(std::uint8_t(200)).put(0).put(1).put(2);
    cases.push_back({"list count past the end", b.data,
                     "loadPly Unable to parse contents of PLY file: element 'face' item 0 of 1, property 'vertex_index': "
                     "a list of 200 entries runs past the end of the file"});
  }
  {
    Bytes b = binary(xyz + faces);
    b.put(std::uint8_t(3)).put(0).put(1);
    cases.push_back({"truncated binary body", b.data,
                     "loadPly Unable to parse contents of PLY file: element 'face' item 0 of 1, property 'vertex_index': "
                     "a list of 3 entries runs past the end of the file"});
  }
  {
    // The 36 bytes hold three items of 12 bytes each. The count is above the largest 32-bit signed
    // integer and must appear unchanged in the message.
    Bytes b = binary("element vertex 4000000000\nproperty float x\nproperty float y\nproperty float z\n" + faces);
    cases.push_back({"header lies about counts", b.data,
                     "loadPly Unable to parse contents of PLY file: element 'vertex' declares 4000000000 items, but the 36 "
                     "bytes left hold at most 3"});
  }
  cases.push_back({"unknown property type", ascii(xyz + "property float16 w\n" + faces, points + "3 0 1 2\n"),
                   "loadPly Cannot parse PLY file header: header line 7: unknown property type 'float16' of property 'w'"});
  cases.push_back({"not a PLY file", "solid nothing\nendsolid\n",
                   "loadPly Cannot parse PLY file header: the file does not begin with a \"ply\" line"});
  cases.push_back({"no vertices", ascii("element vertex 0\nproperty float x\nproperty float y\nproperty float z\n" + faces, "3 0 1 2\n"),
                   "loadPly The vertex element of the file has no items"});
  // 1e39 is a proper number as text but lies beyond the largest float, about 3.4e38, so it must be
  // refused like the infinities.
  for(const char* number : {"nan", "inf", "-inf", "1e39"})
    cases.push_back({"coordinate that is no number", ascii(xyz + faces, std::string("0 0 0\n1 ") + number + " 0\n0 1 0\n3 0 1 2\n"),
                     "loadPly Vertex 1 has a coordinate that is not a finite number"});
  {
    // Written out by hand because binary() always puts finite coordinates; here the z of the last
    // vertex is NaN.
    Bytes b;
    b.text("ply\nformat binary_little_endian 1.0\n").text((xyz + faces).c_str()).text("end_header\n");
    b.put(0.f).put(0.f).put(0.f).put(1.f).put(0.f).put(0.f).put(0.f).put(1.f).put(std::numeric_limits<float>::quiet_NaN());
    b.put(std::uint8_t(3)).put(0).put(1).put(2);
    cases.push_back({"binary coordinate that is no number", b.data, "loadPly Vertex 2 has a coordinate that is not a finite number"});
  }
  cases.push_back({"no vertex element", ascii(faces, "3 0 1 2\n"), "loadPly No vertex element in PLY file"});
  cases.push_back({"no z", ascii("element vertex 3\nproperty float x\nproperty float y\n" + faces, "0 0\n1 0\n0 1\n3 0 1 2\n"),
                   "loadPly x, y or z missing from vertex element in PLY file"});
  cases.push_back({"x as a list",
                   ascii("element vertex 1\nproperty list uchar float x\nproperty float y\nproperty float z\n" + faces,
                         "1 0 0 0\n3 0 0 0\n"),
                   "loadPly x, y and z must be scalar properties of the vertex element"});
  cases.push_back({"no index list", ascii(xyz + "element face 1\nproperty list uchar int corners\n", points + "3 0 1 2\n"),
                   "loadPly Neither vertex_index or vertex_indices are present in face element"});
  cases.push_back({"index list as a scalar", ascii(xyz + "element face 1\nproperty int vertex_index\n", points + "1\n"),
                   "loadPly vertex_index of the face element must be a list of integers"});
  cases.push_back({"face of two corners", ascii(xyz + faces, points + "2 0 1\n"),
                   "loadPly Face 0 has 2 vertices, a face needs at least 3"});
  // Three corners pass the check on the number of corners, so this one fails later, when the
  // complex is built.
  cases.push_back({"repeated corner", ascii(xyz + faces, points + "3 0 1 1\n"), "loadPly ccFromFaces returned an error"});
  cases.push_back({"edge without target", ascii(xyz + "element edge 1\nproperty int source\n" + faces, points + "0\n3 0 1 2\n"),
                   "loadPly Target property does not exist for edge element"});
  cases.push_back({"edge ends as floats",
                   ascii(xyz + "element edge 1\nproperty float source\nproperty float target\n" + faces,
                         points + "0 1\n3 0 1 2\n"),
                   "loadPly: Source or target edge pointer empty"});
  cases.push_back({"edge to a missing vertex",
                   ascii(xyz + "element edge 1\nproperty int source\nproperty int target\n" + faces, points + "0 5\n3 0 1 2\n"),
                   "loadPly Edge 0 joins vertices 0 and 5, but the file has 3 vertices"});
  // Edges 0-1 and 1-2 are given but the triangle also has the side 2-0. A file with an edge
  // element must list an edge for each side of its faces.
  cases.push_back({"side without an edge",
                   ascii(xyz + "element edge 2\nproperty int source\nproperty int target\n" + faces
                           + "element volume 1\nproperty list uchar int face_index\n",
                         points + "0 1\n1 2\n3 0 1 2\n1 1\n"),
                   "loadPly Face 0: no edge of the edge element joins vertices 2 and 0"});
  cases.push_back({"volume without face list",
                   ascii(xyz + faces + "element volume 1\nproperty int label\n", points + "3 0 1 2\n1\n"),
                   "loadPly Neither face_index or face_indices are present in volume element"});
  // Face references count from 1 and there is one face, so 0 and 2 are both just out of range, and
  // so is -2 with its sign taken off.
  for(const char* ref : {"0", "2", "-2"})
    cases.push_back({"volume face reference out of range",
                     ascii(xyz + faces + "element volume 1\nproperty list uchar int face_index\n",
                           points + "3 0 1 2\n1 " + ref + "\n"),
                     "loadPly Volume 0 refers to face"});
  // One triangle cannot enclose a volume, though the reference to it is valid.
  cases.push_back({"open volume", ascii(xyz + faces + "element volume 1\nproperty list uchar int face_index\n",
                                        points + "3 0 1 2\n1 1\n"),
                   "loadPly ccFromFacesAndVolumes returned an error"});

  // One snapshot serves all cases, as none of them may change the mesh; damage done by one would
  // show in each case after it.
  const Snapshot before = snapshot(*mesh);
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("bad.ply", c.bytes);
    PeakAllocation record;
    const QString error = import("bad.ply");
    // Compared by its beginning, since some entries above give just the first part of the message.
    EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    EXPECT_LT(record.peak(), std::size_t(64 * 1024));
    EXPECT_TRUE(snapshot(*mesh) == before);
    // Looks at the earlier complex directly: an import without Add replaces the complex it is
    // given, and here that must not happen before the file has proved good.
    EXPECT_EQ(imported().cellCount(2), 2u);
  }
  // The same in tetra mode, where only 4-corner faces are read.
  writeFile("bad.ply", ascii("element vertex 4\nproperty float x\nproperty float y\nproperty float z\n" + faces,
                             "0 0 0\n1 0 0\n0 1 0\n0 0 1\n4 0 1 2 4\n"));
  // In this mode too the index equal to the vertex count is refused.
  EXPECT_EQ(import("bad.ply", false, true), "loadPly Face 0 refers to vertex 4, but the file has 4 vertices");
  EXPECT_TRUE(snapshot(*mesh) == before);
}

// Point data: a file of vertices without a face element, or with one of no items, gives a complex
// of vertices with their labels and signal; added to a surface, the points join it. A file of no
// vertex stays an error.
TEST_F(PlyImport, VerticesWithoutFacesMakeAComplexOfVertices)
{
  const std::string xyz = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                          "property int label\nproperty float signal\n";
  const std::string points = "0 0 0 4 0.5\n1 0 0 5 1.5\n0 2 0 6 2.5\n";
  auto ascii = [&](const std::string& header, const std::string& body) {
    return QByteArray::fromStdString("ply\nformat ascii 1.0\n" + header + "end_header\n" + body);
  };
  // The two files differ only in whether the face element is declared; the result must be the
  // same.
  const std::pair<const char*, QByteArray> files[] = {
    {"no face element", ascii(xyz, points)},
    {"a face element of no items", ascii(xyz + "element face 0\nproperty list uchar int vertex_index\n", points)},
  };
  for(const auto& f : files) {
    SCOPED_TRACE(f.first);
    // Starts each round from an emptied mesh, so the second file cannot pass on what the first one
    // left.
    mesh->reset();
    mesh->setName("Stack1");
    writeFile("points.ply", f.second);
    ASSERT_EQ(import("points.ply"), "");
    const CCStructure& cs = imported();
    ASSERT_EQ(cs.cellCount(0), 3u);
    // Counts the cells of all dimensions, so 3 means there are no edges or faces beside the
    // vertices.
    EXPECT_EQ(cs.cellCount(), 3u);
    // Keyed by label, which is different for each point, so the order of the cells does not
    // matter. The values are exact in a float and can be compared directly.
    std::map<int, std::pair<V3, double>> byLabel;
    for(CCIndex v : cs.cellsOfDimension(0))
      byLabel[mesh->indexAttr()[v].label] = {mesh->indexAttr()[v].pos, signal(v)};
    EXPECT_EQ(byLabel, (std::map<int, std::pair<V3, double>>{{4, {V3(0, 0, 0), 0.5}}, {5, {V3(1, 0, 0), 1.5}},
                                                              {6, {V3(0, 2, 0), 2.5}}}));
  }
  writeFile("flat.ply", twoTriangles);
  ASSERT_EQ(import("flat.ply", false, false, "Both"), "");
  // Copied before the next import, which changes the complex.
  const unsigned surfaceVertices = mesh->ccStructure("Both").cellCount(0);
  // points.ply is now the second file of the loop, the one with a face element of no items.
  ASSERT_EQ(import("points.ply", true, false, "Both"), "");
  EXPECT_EQ(mesh->ccStructure("Both").cellCount(0), surfaceVertices + 3);
  EXPECT_EQ(mesh->ccStructure("Both").cellCount(2), 2u);

  const Snapshot before = snapshot(*mesh);
  writeFile("none.ply", ascii("element vertex 0\nproperty float x\nproperty float y\nproperty float z\n", ""));
  EXPECT_EQ(import("none.ply"), "loadPly The vertex element of the file has no items");
  EXPECT_TRUE(snapshot(*mesh) == before);
}

// Damaged copies of exported files (a surface in ascii, a tetrahedron with its edges in binary):
// cut, with header counts zeroed, negative, huge or text, or with bytes of the body flipped. Each
// is refused with a message and the mesh as it was, or imports a complex that every walk can use,
// at finite positions.
TEST_F(PlyImport, DamagedCopiesOfExportsAreRefusedOrImportSound)
{
  writeFile("flat.ply", twoTriangles);
  writeFile("solid.ply", oneTetrahedron);
  ASSERT_EQ(import("flat.ply", false, false, "Surface"), "");
  ASSERT_EQ(import("solid.ply", false, false, "Solid"), "");
  MeshExport exporter(setup);
  // The last argument chooses binary. The surface is saved as text, the solid in little endian,
  // which the byte order case below relies on.
  ASSERT_TRUE(exporter.savePLY(*mesh, mesh->ccStructure("Surface"), "surface.ply", false, false));
  ASSERT_TRUE(exporter.savePLY(*mesh, mesh->ccStructure("Solid"), "solid.ply", false, true));
  // The bytes are held in memory, so each damaged copy is made from an intact original.
  const QByteArray surface = readFile("surface.ply"), solid = readFile("solid.ply");

  std::vector<test::Damaged> cases = test::cutCopies(surface, 24);
  for(const test::Damaged& c : test::cutCopies(solid, 24))
    cases.push_back(c);
  for(const char* count : {"0", "-1", "99999999999", "x"}) {
    // chopped(1) drops the last digit of the count, which works because these counts have one
    // digit: "element vertex 4" becomes "element vertex -1".
    for(const char* element : {"element vertex 4", "element face 2"})
      cases.push_back({std::string(element) + " to " + count,
                       test::replaced(surface, element, QByteArray(element).chopped(1) + count)});
    for(const char* element : {"element edge 6", "element volume 1"})
      cases.push_back({std::string(element) + " to " + count,
                       test::replaced(solid, element, QByteArray(element).chopped(1) + count)});
  }
  cases.push_back({"unknown type", test::replaced(surface, "property float x", "property flaot x")});
  // Only the word in the header changes and the body stays as it was, so a 4-byte 4 now reads as
  // 67108864.
  cases.push_back({"other byte order", test::replaced(solid, "binary_little_endian", "binary_big_endian")});
  // Flips start after the 11 characters of "end_header\n", so the header stays intact and the
  // damage is to values, list counts and indices.
  const int body = solid.indexOf("end_header\n") + 11;
  // The lowest and the highest bit of a byte: one makes small changes, such as index 2 to 3, the
  // other large ones or a change of sign.
  for(unsigned char mask : {0x01, 0x80})
    for(const test::Damaged& c : test::flippedCopies(solid, body, solid.size(), mask))
      cases.push_back(c);

  int refused = 0;
  for(const test::Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("bad.ply", c.bytes);
    // Taken anew for each case, because a copy that imports well does change the mesh.
    const Snapshot before = snapshot(*mesh);
    // A damaged file may still be valid, for instance when a flipped bit only moves a vertex. So
    // success is allowed, but the complex must then pass expectUsable.
    if(!import("bad.ply", false, false, "Damaged").isEmpty()) {
      ++refused;
      EXPECT_TRUE(snapshot(*mesh) == before);
      continue;
    }
    test::expectUsable(mesh->ccStructure("Damaged"), mesh->indexAttr());
  }
  // Keeps the test from passing with a reader that accepts nearly anything: more than half of the
  // copies must be refused.
  EXPECT_GT(refused, int(cases.size()) / 2);
}

TEST_F(PlyImport, ImportProcessFindsTypesAndRecordsTheFile)
{
  // The upper case extension has to be recognised as well.
  writeFile("cells.PLY", twoTriangles);
  QDir().mkdir("a");
  writeFile("a/cells.ply", twoTriangles);
  struct Case {
    const char* file;
    const char* error;
  };
  // None of the shape files is written, so these errors show that the type is decided from the
  // name before the file is opened. missing.ply has a known type and gets as far as the open.
  const Case cases[] = {{"shape.jpeg", "Unknown file type 'Keyence'"},
                        {"shape.vtu", "Unknown file type 'VTK Mesh'"},
                        {"shape.txt", "Unknown file type 'Text'"},
                        {"", "Cannot find the type of the file ''"},
                        {"shape.stl", "Cannot find the type of the file 'shape.stl'"},
                        {"missing.ply",
                         "loadPly Cannot parse PLY file header: cannot open missing.ply: No such file or directory"}};
  mesh->setFile("before");
  for(const Case& c : cases) {
    EXPECT_EQ(import(c.file), c.error);
    EXPECT_EQ(mesh->file(), "before");
    EXPECT_FALSE(mesh->scaled);
    EXPECT_FALSE(mesh->exists("Imported")) << "a failed import makes no complex";
  }

  ASSERT_EQ(import("cells.PLY"), "");
  EXPECT_EQ(imported().cellCount(2), 2u);
  // The file lists no edges. They come from the faces: two triangles have six sides and share one,
  // which leaves 5.
  EXPECT_EQ(status, QString("Loaded cell complex from file: cells.PLY, vertices 4, edges 5, faces 2, volumes 0"));
  imp.clearErrorMessage();
  ASSERT_TRUE(imp.run(*mesh, "Imported", "a/cells.ply", true, false, false));
  // The name is recorded as it was given, folder included.
  EXPECT_EQ(mesh->file(), "a/cells.ply");
  EXPECT_TRUE(mesh->scaled);
  EXPECT_TRUE(mesh->transformed);
  EXPECT_EQ(imported().cellCount(2), 2u) << "without Add the complex holds only the last file";
  ASSERT_EQ(import("a/cells.ply", true), "");
  EXPECT_EQ(imported().cellCount(2), 4u) << "with Add the faces come beside the first ones";
  // The second copy brings its own four vertices; equal positions are not joined.
  EXPECT_EQ(imported().cellCount(0), 8u);
  EXPECT_TRUE(mesh->drawParms("Imported").isGroupVisible("Faces"));

  // The process reads its parameters: an empty stack name means the current stack.
  imp.setParm("File Name", "a/cells.ply");
  // A name not used before, so the faces found under it can only come from the run that read the
  // parameters.
  imp.setParm("Cell Complex", "ByParms");
  imp.setParm("Add", "No");
  ASSERT_TRUE(imp.run());
  EXPECT_EQ(mesh->ccStructure("ByParms").cellCount(2), 2u);
}

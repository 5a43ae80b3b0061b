// PLY export: files read back by outside readers and a struct parser, the record layout, number
// text, positions through the stack's frames, and the export process around the writer.

#include "ThrownText.h"
#include "PlyTestUtil.h"

#include "MeshBuilder.hpp"
#include "MeshProcessSystem.hpp"
#include "MeshProcessSystemExport.hpp"
#include "MeshProcessSystemImport.hpp"

#include "base/Progress.h"
#include "base/UserCancel.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QFileInfo>

#include <QGLViewer/manipulatedFrame.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace vlt;
using vlt::test::thrownText;
using namespace plytest;

using V3 = vlt::Vector<3, double>;
using V2 = vlt::Vector<2, double>;
using V3f = vlt::Vector<3, float>;

namespace {

// Builds known surfaces and volumes by hand, exports them, and checks the files against the
// complex they came from. makeGrid() and makeTetras() also set the mesh's current complex and
// signal, which is what the export writes, so they come before exportTo(). current() and number()
// then translate between cells and their places in the file.
class PlyExport : public ::testing::Test {
protected:
  void SetUp() override
  {
    progressClearCancel();
    stack = exp.getStack("Stack1", Process::CreateStack);
    ASSERT_NE(stack, nullptr);
    mesh = exp.getMesh("Stack1", Process::CurrentStack);
  }
  // Runs even when a test stops early between a cancel and its clearing, so the global state does
  // not reach the next test.
  void TearDown() override { progressClearCancel(); }

  // A 3 x 2 grid of squares, each cut into two triangles; labels and a double signal.
  void makeGrid()
  {
    std::vector<CCIndex> V, F;
    std::vector<std::vector<unsigned>> FV;
    for(int j = 0; j < 3; ++j)
      for(int i = 0; i < 4; ++i) {
        V.push_back(CCIndexFactory.getIndex());
        CCIndexData& d = mesh->indexAttr()[V.back()];
        // Steps of 1/4, 1/2 and 1/8 have exact float forms, as do the signal values. That lets
        // tests compare numbers from a float file with EXPECT_EQ.
        d.pos = V3(0.25 * i, 0.5 * j, 0.125 * ((i + j) % 3));
        d.label = i + 1;
        mesh->signalAttr<double>("Signal")[V.back()] = 0.5 * i - j;
      }
    for(int j = 0; j < 2; ++j)
      for(int i = 0; i < 3; ++i) {
        // The corner of square (i, j) with the lowest number, in rows of four vertices. Square (0,
        // 0) gives the triangles 0 1 5 and 0 5 4, which run the same way round and share the
        // diagonal 0 5.
        const unsigned a = unsigned(j * 4 + i);
        FV.push_back({a, a + 1, a + 5});
        FV.push_back({a, a + 5, a + 4});
      }
    for(std::size_t f = 0; f < FV.size(); ++f) {
      F.push_back(CCIndexFactory.getIndex());
      // Faces get the labels 7 to 9 and vertices 1 to 4, so mixing up the two cannot go unnoticed.
      mesh->indexAttr()[F.back()].label = int(f % 3) + 7;
      mesh->signalAttr<double>("Signal")[F.back()] = 0.25 * double(f);
    }
    CCStructure& cs = mesh->ccStructure("Grid");
    ASSERT_TRUE(ccFromFaces(cs, V, F, FV));
    mesh->setCCName("Grid");
    mesh->setSignal("Signal");
  }

  // Two tetrahedra sharing a wall, built with outward faces.
  void makeTetras()
  {
    MeshBuilder b(mesh->indexAttr(), 3, 1e-9);
    const V3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0), up(0, 0, 1), down(0.2, 0.2, -1);
    // The shared wall is given twice, here as p0 p2 p1 for label 3 and below as p0 p1 p2 for label
    // 4. The opposite turns make it face outward from both tetrahedra. Eight triangles thus give
    // seven walls.
    b.addTri(p0, p2, p1, 3);
    b.addTri(p0, p1, up, 3);
    b.addTri(p1, p2, up, 3);
    b.addTri(p2, p0, up, 3);
    b.addTri(p0, p1, p2, 4);
    b.addTri(p0, down, p1, 4);
    b.addTri(p1, down, p2, 4);
    b.addTri(p2, down, p0, 4);
    ASSERT_TRUE(b.createMesh(mesh->ccStructure("Tetras")));
    mesh->setCCName("Tetras");
    // No signal is chosen, so the records carry no signal property.
    mesh->setSignal("");
  }

  // Looks the complex up at each call, so it follows a change of the current name.
  const CCStructure& current() { return mesh->ccStructure(mesh->ccName()); }
  // The place of a cell in the list of its dimension, from 0. The tests expect a cell's record at
  // the same place in its PLY element.
  int number(CCIndex c) { return int(current().cellDimensionIndex(c).second); }

  QString exportTo(const QString& file, const QString& type, bool transform = false)
  {
    exp.clearErrorMessage();
    try {
      // Returns an empty string for success, the message after "false: " when run() fails, and the
      // bare text when it throws, so a test can tell which of the two happened.
      return exp.run(*mesh, file, type, transform) ? QString() : "false: " + exp.errorMessage();
    } catch(const QString& e) {
      return e;
    }
  }

  SetupProcess setup;
  MeshExport exp{setup};
  Stack* stack = nullptr;
  Mesh* mesh = nullptr;
};

// The 11 is the length of "end_header\n", which stays part of the result.
QString headerOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.left(bytes.indexOf("end_header\n") + 11)); }

} // namespace

TEST_F(PlyExport, SurfaceIsReadBackByVtkAndAStructParser)
{
  makeGrid();
  const CCStructure& cs = current();
  for(const char* type : {"PLY Binary", "PLY Ascii"}) {
    SCOPED_TRACE(type);
    // Each type has its own file name, because both files are read again after the loop.
    const QString file = QString(type).endsWith("Binary") ? "grid_bin.ply" : "grid_ascii.ply";
    ASSERT_EQ(exportTo(file, type), "");
    const Oracle s = runOracle({"read-struct", file});
    ORACLE_OR_SKIP(s);
    EXPECT_EQ(s.json["trailing"].toInt(), 0) << "the body is exactly the records the header names";
    EXPECT_EQ(s.json["order"].toArray(), QJsonArray({"vertex", "face"}));
    const QJsonObject vertex = s.json["elements"].toObject()["vertex"].toObject();
    const QJsonObject face = s.json["elements"].toObject()["face"].toObject();
    EXPECT_EQ(vertex["properties"].toArray(), QJsonArray({"x", "y", "z", "label", "signal"}));
    EXPECT_EQ(face["properties"].toArray(), QJsonArray({"vertex_index", "label", "signal"}));
    const QJsonObject vv = vertex["values"].toObject(), fv = face["values"].toObject();

    // VTK's reader. (meshio's takes only a face list named vertex_indices, and reads binary face
    // properties one after the other over all items, so it cannot read these files.)
    {
      const Oracle r = runOracle({"read-vtk", file});
      ORACLE_OR_SKIP(r);
      const QJsonArray points = r.json["points"].toArray(), faces = r.json["faces"].toArray();
      ASSERT_EQ(points.size(), int(cs.cellCount(0)));
      ASSERT_EQ(faces.size(), int(cs.cellCount(2)));
      for(CCIndex v : cs.cellsOfDimension(0))
        for(int k = 0; k < 3; ++k)
          EXPECT_EQ(points[number(v)].toArray()[k].toDouble(), mesh->indexAttr()[v].pos[k]);
      for(CCIndex f : cs.cellsOfDimension(2)) {
        // The order of the corners matters, including which one comes first, so the whole list is
        // compared and not just the set of vertices.
        QJsonArray want;
        for(CCIndex v : cs.faceVertices(f))
          want.append(number(v));
        EXPECT_EQ(faces[number(f)].toArray(), want);
      }
    }
    for(CCIndex v : cs.cellsOfDimension(0)) {
      EXPECT_EQ(vv["label"].toArray()[number(v)].toInt(), mesh->indexAttr()[v].label);
      EXPECT_EQ(vv["signal"].toArray()[number(v)].toDouble(), mesh->signalAttr<double>("Signal")[v]);
    }
    for(CCIndex f : cs.cellsOfDimension(2)) {
      EXPECT_EQ(fv["label"].toArray()[number(f)].toInt(), mesh->indexAttr()[f].label);
      EXPECT_EQ(fv["signal"].toArray()[number(f)].toDouble(), mesh->signalAttr<double>("Signal")[f]);
    }
  }
  // The double signal is declared as float, and the face list has a uint length. Without volumes
  // there is no edge element.
  EXPECT_EQ(headerOf(readFile("grid_ascii.ply")),
            "ply\nformat ascii 1.0\ncomment Exported from Vexolith 2.0 3-93\nelement vertex 12\n"
            "property float x\nproperty float y\nproperty float z\nproperty int label\nproperty float signal\n"
            "element face 12\nproperty list uint int vertex_index\nproperty int label\nproperty float signal\n"
            "end_header\n");
  EXPECT_TRUE(readFile("grid_bin.ply").startsWith("ply\nformat binary_little_endian 1.0\n"));

  // Our own reader takes the file back with the same positions, labels and values.
  MeshImport imp(setup);
  ASSERT_TRUE(imp.run(*mesh, "Back", "grid_bin.ply", false, false, false));
  const CCStructure& back = mesh->ccStructure("Back");
  EXPECT_EQ(back.cellCount(0), cs.cellCount(0));
  // The file names no edges, so an equal count shows that the reader worked them out from the
  // faces.
  EXPECT_EQ(back.cellCount(1), cs.cellCount(1));
  EXPECT_EQ(back.cellCount(2), cs.cellCount(2));
}

TEST_F(PlyExport, RecordLayoutAndNumberText)
{
  // One triangle whose vertices, in the face's order, are the list's 0, 2 and 1.
  std::vector<CCIndex> V = {CCIndexFactory.getIndex(), CCIndexFactory.getIndex(), CCIndexFactory.getIndex()};
  const CCIndex f = CCIndexFactory.getIndex();
  // Picked for the number text, which has six significant digits: 123.456789 becomes 123.457,
  // 1234567.8 becomes 1.23457e+06, and -2.5e-7 keeps its exponent.
  const V3 pos[3] = {{0.1, 123.456789, 1234567.8}, {1, 0, -2.5e-7}, {0, 1, 0}};
  for(int i = 0; i < 3; ++i)
    mesh->indexAttr()[V[std::size_t(i)]].pos = pos[i];
  mesh->indexAttr()[f].label = 5;
  ASSERT_TRUE(ccFromFaces(mesh->ccStructure("One"), V, {f}, {{0, 2, 1}}));
  mesh->setCCName("One");
  const CCStructure& cs = current();
  // Read from the complex instead of assumed, since the walk round the face need not start at
  // V[0].
  std::vector<int> order;
  for(CCIndex v : cs.faceVertices(f))
    order.push_back(number(v));
  ASSERT_EQ(order.size(), 3u);

  // An int signal is not exported.
  mesh->signalAttr<int>("Parity")[V[0]] = 1;
  mesh->setSignal("Parity");
  ASSERT_EQ(exportTo("one.ply", "PLY Ascii"), "");
  const QByteArray ascii = readFile("one.ply");
  EXPECT_FALSE(ascii.contains("signal"));
  const QList<QByteArray> lines = ascii.mid(ascii.indexOf("end_header\n") + 11).split('\n');
  // Three vertices, one face, and the empty piece that split() gives after the last newline.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[number(V[0])], "0.1 123.457 1.23457e+06 0");
  EXPECT_EQ(lines[number(V[1])], "1 0 -2.5e-07 0");
  EXPECT_EQ(lines[3], QByteArray("3 ") + QByteArray::number(order[0]) + " " + QByteArray::number(order[1]) + " "
                        + QByteArray::number(order[2]) + " 5");
  EXPECT_EQ(lines[4], "");

  ASSERT_EQ(exportTo("one_bin.ply", "PLY Binary"), "");
  QByteArray bin = readFile("one_bin.ply");
  bin = bin.mid(bin.indexOf("end_header\n") + 11);
  // A vertex is three floats and an int label, 12 + 4 bytes. The face is the list length, three
  // corners and the label, 4 + 12 + 4 bytes.
  ASSERT_EQ(bin.size(), 3 * 16 + 20) << "16-byte vertex records without a signal, then the 20-byte face";
  Bytes face;
  face.put(std::int32_t(3)).put(std::int32_t(order[0])).put(std::int32_t(order[1])).put(std::int32_t(order[2]));
  face.put(std::int32_t(5));
  EXPECT_EQ(bin.right(20), face.data);

  // With a double signal a vertex record is 20 bytes.
  mesh->signalAttr<double>("Value")[V[1]] = 2.5;
  mesh->setSignal("Value");
  ASSERT_EQ(exportTo("one_sig.ply", "PLY Binary"), "");
  bin = readFile("one_sig.ply");
  bin = bin.mid(bin.indexOf("end_header\n") + 11);
  // The signal adds one float to each record: 16 + 4 bytes for a vertex and 20 + 4 for the face.
  ASSERT_EQ(bin.size(), 3 * 20 + 24);
  Bytes second;
  second.put(1.f).put(0.f).put(-2.5e-7f).put(std::int32_t(0)).put(2.5f);
  // The record of V[1] is found through its number in the complex, as the file follows that order
  // and not the order of V.
  EXPECT_EQ(bin.mid(20 * number(V[1]), 20), second.data);
}

TEST_F(PlyExport, VolumesAreWrittenWithEdgesAndSignedFaceReferences)
{
  makeTetras();
  const CCStructure& cs = current();
  ASSERT_EQ(cs.cellCount(3), 2u);
  for(const char* type : {"PLY Binary", "PLY Ascii"}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(exportTo("tetras.ply", type), "");
    const Oracle s = runOracle({"read-struct", "tetras.ply"});
    ORACLE_OR_SKIP(s);
    EXPECT_EQ(s.json["trailing"].toInt(), 0);
    EXPECT_EQ(s.json["order"].toArray(), QJsonArray({"vertex", "face", "edge", "volume"}));
    const QJsonObject el = s.json["elements"].toObject();
    EXPECT_EQ(el["edge"].toObject()["properties"].toArray(), QJsonArray({"source", "target"}));
    EXPECT_EQ(el["volume"].toObject()["properties"].toArray(), QJsonArray({"face_index", "label"}));
    const QJsonObject ev = el["edge"].toObject()["values"].toObject();
    const QJsonObject wv = el["volume"].toObject()["values"].toObject();
    ASSERT_EQ(ev["source"].toArray().size(), int(cs.cellCount(1)));
    for(CCIndex e : cs.cellsOfDimension(1)) {
      // Edge ends are vertex numbers from 0 and keep the direction of the edge in the complex.
      EXPECT_EQ(ev["source"].toArray()[number(e)].toInt(), number(cs.edgeBounds(e).first));
      EXPECT_EQ(ev["target"].toArray()[number(e)].toInt(), number(cs.edgeBounds(e).second));
    }
    int negative = 0;
    for(CCIndex w : cs.cellsOfDimension(3)) {
      const QJsonArray refs = wv["face_index"].toArray()[number(w)].toArray();
      EXPECT_EQ(wv["label"].toArray()[number(w)].toInt(), mesh->indexAttr()[w].label);
      ASSERT_EQ(refs.size(), 4);
      std::vector<std::uint64_t> walls;
      for(const QJsonValue& r : refs) {
        const int ref = r.toInt();
        ASSERT_NE(ref, 0);
        // References count walls from 1 and carry the orientation as their sign: 3 is wall 2 seen
        // as POS, -3 the same wall reversed. 0 could not hold a sign, so it must not occur.
        const int k = ref > 0 ? ref - 1 : -ref - 1;
        const CCIndex face = cs.cellsOfDimension(2)[std::size_t(k)];
        EXPECT_EQ(ref > 0, cs.ro(face, w) == ccf::POS);
        walls.push_back(face.value);
        negative += ref < 0;
      }
      EXPECT_TRUE(std::is_sorted(walls.begin(), walls.end())) << "walls in ascending cell order";
    }
    EXPECT_GE(negative, 1) << "the shared wall is reversed in one of its volumes";
    const Oracle r = runOracle({"read-vtk", "tetras.ply"});
    ORACLE_OR_SKIP(r);
    EXPECT_EQ(r.json["points"].toArray().size(), int(cs.cellCount(0)));
    EXPECT_EQ(r.json["faces"].toArray().size(), int(cs.cellCount(2)));
  }

  // Read back by our reader: the same cells and the same orientation.
  MeshImport imp(setup);
  ASSERT_TRUE(imp.run(*mesh, "Back", "tetras.ply", false, false, false));
  const CCStructure& back = mesh->ccStructure("Back");
  for(unsigned short d = 0; d <= 3; ++d)
    EXPECT_EQ(back.cellCount(d), cs.cellCount(d));
  // Labels are compared by position, so the reader must also keep the two volumes in their order.
  for(std::size_t w = 0; w < 2; ++w)
    EXPECT_EQ(mesh->indexAttr()[back.cellsOfDimension(3)[w]].label, mesh->indexAttr()[cs.cellsOfDimension(3)[w]].label);
}

TEST_F(PlyExport, PositionsGoThroughTheShownFrame)
{
  makeGrid();
  // The two frames get different moves, so a position shows which one was used.
  stack->transFrame().setPosition(1, 2, 3);
  stack->transFrame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), M_PI / 2));
  stack->frame().setPosition(-5, 0, 0);
  const V3 p(0.25, 0.5, 0.125);
  // The quarter turn about z written out: (x, y, z) goes to (-y, x, z). The point p then lands at
  // (-0.5, 0.25, 0.125) + (1, 2, 3) = (0.5, 2.25, 3.125).
  auto rotated = [](const V3& q) { return V3(-q[1], q[0], q[2]); };
  // A quaternion made from M_PI / 2 leaves rounding errors, so turned positions are compared
  // within a distance.
  auto near = [](const V3& a, const V3& b) { return (a - b).norm() < 1e-12; };

  // Without the transform the position is returned as it is, whatever the frames hold.
  EXPECT_EQ(MeshExport::savedPos(p, false, *stack), p);
  stack->setShowTrans(true);
  EXPECT_TRUE(near(MeshExport::savedPos(p, true, *stack), rotated(p) + V3(1, 2, 3)));
  stack->setShowTrans(false);
  EXPECT_TRUE(near(MeshExport::savedPos(p, true, *stack), p + V3(-5, 0, 0)));

  // The reader's map: undoes the display scale unless scaled, and takes world positions into the
  // main frame.
  stack->setScale(V3(2, 4, 8));
  stack->scaleFactor = 3;
  EXPECT_EQ(realPos(p, true, false, *stack), p);
  // Multiplied by the factor 3 and divided by the scale of each axis: 0.25 * 3 / 2 = 0.375, 0.5 *
  // 3 / 4 = 0.375 and 0.125 * 3 / 8 = 0.046875.
  EXPECT_EQ(realPos(p, false, false, *stack), V3(0.375, 0.375, 0.046875));
  EXPECT_TRUE(near(realPos(p, true, true, *stack), p - V3(-5, 0, 0)));

  stack->setShowTrans(true);
  ASSERT_EQ(exportTo("moved.ply", "PLY Ascii", true), "");
  EXPECT_TRUE(mesh->transformed);
  const Oracle r = runOracle({"read-vtk", "moved.ply"});
  ORACLE_OR_SKIP(r);
  for(CCIndex v : current().cellsOfDimension(0)) {
    // The display scale set above is still in force but has no part in the expected position: the
    // export applies the frame and not the scale.
    const V3 want = rotated(mesh->indexAttr()[v].pos) + V3(1, 2, 3);
    const QJsonArray got = r.json["points"].toArray()[number(v)].toArray();
    for(int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k].toDouble(), want[k], 1e-5);
  }
}

TEST_F(PlyExport, DefaultTypeIsTakenFromTheFileNameSuffix)
{
  makeGrid();
  // Back to the defaults, because the cases depend on "Text" being the value that lets the suffix
  // decide.
  exp.setParms(exp.parmDefaults());
  ASSERT_EQ(exp.parm("File Type"), "Text");
  struct Case {
    const char* file;
    const char* type;  // as given; the default is "Text"
    const char* starts;  // the file's first bytes, or the error for a type without a writer
  };
  // "Text" gives way to a known suffix, in capitals too, and stays for an unknown one such as
  // .dat. Another type wins over the suffix: ascii.obj holds PLY text.
  const Case cases[] = {
    {"grid.ply", "Text", "ply\nformat binary_little_endian 1.0\n"},
    {"grid.OBJ", "Text", "# "},
    {"grid.stl", "Text", "Mesh/System/Export: writing STL files is not available"},
    {"grid.dat", "Text", "Mesh/System/Export: writing Text files is not available"},
    {"ascii.obj", "PLY Ascii", "ply\nformat ascii 1.0\n"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.file);
    exp.setParm("File Name", c.file);
    exp.setParm("File Type", c.type);
    exp.clearErrorMessage();
    const bool ok = exp.run();
    if(QString(c.starts).startsWith("Mesh/")) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(exp.errorMessage(), c.starts);
      EXPECT_FALSE(QFileInfo::exists(c.file));
      continue;
    }
    ASSERT_TRUE(ok) << exp.errorMessage().toStdString();
    EXPECT_TRUE(readFile(c.file).startsWith(c.starts)) << readFile(c.file).left(40).toStdString();
  }
}

TEST_F(PlyExport, ExportProcessChecksAndKeepsOldFiles)
{
  makeGrid();
  // Types without a writer fail and write nothing.
  mesh->transformed = false;
  for(const char* type : {"Text", "Cells", "VTK Mesh Binary", "VTK Mesh Ascii", "MeshEdit", "STL"}) {
    const QString error = exportTo("none.out", type, true);
    EXPECT_TRUE(error.contains("is not available")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists("none.out"));
    EXPECT_FALSE(mesh->transformed);
  }
  // Passed straight to run(), an unknown type returns false with no message. Taken from the
  // parameters, it is caught by the check of allowed values, which throws.
  EXPECT_EQ(exportTo("x.ply", "JPEG"), "false: ");
  exp.setParm("File Type", "JPEG");
  EXPECT_EQ(thrownText([&] { exp.run(); }), "Parameter 'File Type' must be one of 'PLY Binary', 'PLY Ascii', 'VTK Mesh "
                                            "Binary', 'VTK Mesh Ascii', 'Text', 'Cells', 'MeshEdit', 'STL', 'OBJ', got "
                                            "'JPEG'");
  exp.setParm("File Type", "PLY Binary");
  EXPECT_EQ(exportTo("", "PLY Binary"), "Mesh/System/Export Filename is empty");

  // A cancel leaves an existing file as it was.
  writeFile("kept.ply", "old bytes");
  // Set before the run, so the export meets it at its first check. It has to be cleared again
  // before the later exports in this test.
  progressCancel();
  EXPECT_THROW(exp.run(*mesh, "kept.ply", "PLY Binary", false), UserCancelException);
  progressClearCancel();
  EXPECT_EQ(readFile("kept.ply"), "old bytes");

  // Through the parameters, with the stack named; the mesh's file name does not change.
  mesh->setFile("unchanged");
  exp.setParm("Stack", "Stack1");
  exp.setParm("File Name", "byparms.ply");
  exp.setParm("File Type", "PLY Binary");
  exp.setParm("Transform", "No");
  ASSERT_TRUE(exp.run());
  EXPECT_TRUE(QFileInfo::exists("byparms.ply"));
  EXPECT_EQ(mesh->file(), "unchanged");

  mesh->setCCName("");
  EXPECT_EQ(exportTo("x.ply", "PLY Binary"), "Mesh/System/Export No current cell complex");
  // This mesh has a current complex and so gets past the previous check. Its name matches no
  // stack, and that is the failure tested here.
  Mesh loose("Nowhere");
  loose.ccStructure("Grid");
  loose.setCCName("Grid");
  EXPECT_THROW(
    {
      try {
        exp.run(loose, "x.ply", "PLY Binary", false);
      } catch(const QString& e) {
        EXPECT_EQ(e, "Mesh/System/Export::savePLY Unable to get stack for mesh: Nowhere");
        throw;
      }
    },
    QString);
}

#include "FixtureMesh.h"
#include "MeshTestUtil.h"

#include "ComplexWalk.h"
#include "DamagedFiles.h"
#include "SequentialDevice.h"

#include "data/AttributesImpl.h"
#include "data/Stack.h"

#include <QBuffer>

#include <QGLViewer/manipulatedFrame.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace meshtest;
using vlt::Mesh;

namespace {

// Every complex of a equals the one of the same name in b: cells in order, and the incidence
// each kind keeps (flips of a flip table, edge ends and face vertices of a triangle mesh).
void expectSameComplexes(Mesh& a, Mesh& b)
{
  ASSERT_EQ(a.ccNames(), b.ccNames());
  for(const QString& name : a.ccNames()) {
    const vlt::CCStructure& x = a.ccStructure(name);
    const vlt::CCStructure& y = b.ccStructure(name);
    ASSERT_EQ(x.csType(), y.csType()) << name.toStdString();
    ASSERT_EQ(x.maxDimension(), y.maxDimension());
    for(unsigned short d = 0; d <= x.maxDimension(); ++d)
      EXPECT_EQ(x.cellsOfDimension(d), y.cellsOfDimension(d)) << name.toStdString() << " dimension " << d;
    if(x.cellStructure()) {
      EXPECT_EQ(x.cellStructure()->flipTable().flipList(), y.cellStructure()->flipTable().flipList());
      for(CCIndex c : x.cellsOfDimension(x.maxDimension() - 1))
        EXPECT_EQ(x.onBorder(c), y.onBorder(c));
    } else {
      for(CCIndex e : x.cellsOfDimension(1))
        EXPECT_EQ(x.edgeBounds(e), y.edgeBounds(e));
      for(CCIndex f : x.cellsOfDimension(2))
        EXPECT_EQ(x.faceVertices(f), y.faceVertices(f));
    }
    EXPECT_EQ(a.drawParms(name).groupList(), b.drawParms(name).groupList());
    EXPECT_EQ(a.drawParms(name).visible, b.drawParms(name).visible);
  }
}

// Equal as maps with defaults: an entry equal to the default is not stored in a file.
template <typename K, typename V> void expectSameMap(const vlt::AttrMap<K, V>& x, const vlt::AttrMap<K, V>& y)
{
  EXPECT_TRUE(vlt::payloadEqual(x.defaultVal(), y.defaultVal()));
  for(const auto& entry : x)
    EXPECT_TRUE(vlt::payloadEqual(entry.second, y[entry.first]));
  for(const auto& entry : y)
    EXPECT_TRUE(vlt::payloadEqual(entry.second, x[entry.first]));
}

// Decodes every attribute of both meshes by its type and compares them.
void expectSameAttributes(Mesh& a, Mesh& b)
{
  QStringList names = a.attributes.attrList();
  QStringList other = b.attributes.attrList();
  names.sort();
  other.sort();
  ASSERT_EQ(names, other);
  expectSameMap(a.indexAttr(), b.indexAttr());
  expectSameMap(a.signalAttr<double>("Curvature"), b.signalAttr<double>("Curvature"));
  expectSameMap(a.signalAttr<int>("Count"), b.signalAttr<int>("Count"));
  expectSameMap(a.signalAttr<vlt::Vector<2, double>>("Flow"), b.signalAttr<vlt::Vector<2, double>>("Flow"));
  expectSameMap(a.signalAttr<vlt::Vector<3, double>>("Growth"), b.signalAttr<vlt::Vector<3, double>>("Growth"));
  expectSameMap(a.signalAttr<vlt::Color<unsigned char>>("Paint"), b.signalAttr<vlt::Color<unsigned char>>("Paint"));
  expectSameMap(a.heatAttr<double>("Area", "Labels"), b.heatAttr<double>("Area", "Labels"));
  expectSameMap(a.heatAttr<vlt::Vector<3, double>>("Centre", "Parents"),
                b.heatAttr<vlt::Vector<3, double>>("Centre", "Parents"));
  expectSameMap(*a.labelMap("Parents"), *b.labelMap("Parents"));
  expectSameMap(*a.labelName("Parents"), *b.labelName("Parents"));
  expectSameMap(a.axisAttr("Volumes", "Shape"), b.axisAttr("Volumes", "Shape"));
  expectSameMap(a.cellAxisAttr("Volumes", "PDG", "Labels"), b.cellAxisAttr("Volumes", "PDG", "Labels"));
  const auto& ca = a.attributes.attrMap<QString, vlt::ColorMap>("#ColorMaps#");
  const auto& cb = b.attributes.attrMap<QString, vlt::ColorMap>("#ColorMaps#");
  ASSERT_EQ(ca.size(), cb.size());
  for(const auto& entry : ca)
    EXPECT_TRUE(entry.second == cb[entry.first]) << entry.first.toStdString();
}

}

TEST(MeshFile, SaveOpenSaveIsByteIdenticalAndKeepsEveryMap)
{
  Mesh original("Stack1");
  fillMesh(original);
  const QByteArray first = saved(original);
  ASSERT_TRUE(first.startsWith("VLTM 2.2 "));

  Mesh reread("Stack1");
  ASSERT_TRUE(readBytes(reread, first)) << reread.lastError().toStdString();
  EXPECT_EQ(vlt::Attributes::majorVersion, 2);
  EXPECT_EQ(vlt::Attributes::minorVersion, 2);
  // Payloads wait undecoded and are written back as they came.
  EXPECT_EQ(reread.attributes.size("CCIndexData"), 0u);
  EXPECT_TRUE(saved(reread) == first);

  // Decoded and written anew, every attribute gives the same bytes again.
  expectSameComplexes(original, reread);
  expectSameAttributes(original, reread);
  const QByteArray second = saved(reread);
  EXPECT_TRUE(second == first);
  // A device that cannot seek (a pipe) gets the same bytes, the parts kept until their lengths are
  // known.
  {
    vlt::test::SequentialDevice pipe;
    pipe.open(QIODevice::WriteOnly);
    ASSERT_TRUE(reread.write(pipe, false)) << reread.lastError().toStdString();
    EXPECT_TRUE(pipe.bytes == first);
  }

  EXPECT_EQ(reread.labelCounter, 7);
  EXPECT_TRUE(reread.scaled);
  EXPECT_EQ(reread.ccName(), "Surface");
  EXPECT_EQ(reread.signal(), "Curvature");
  EXPECT_EQ(reread.heat(), "Area");
  EXPECT_EQ(reread.labeling(), "Parents");
  EXPECT_TRUE((reread.signalBounds("Curvature") == vlt::Vector<2, double>(0.25, 9.5)));
  EXPECT_EQ(reread.signalUnit("Curvature"), QString::fromUtf8("µm⁻¹"));
  EXPECT_EQ(reread.heatUnit("Area", "Labels"), "µm²");
  EXPECT_EQ(reread.ccAttr("Surface", "DeleteProcess"), "Mesh/System/Delete Selection");
  EXPECT_TRUE(reread.drawParms("Surface").isGroupVisible("Faces"));
  EXPECT_FALSE(reread.drawParms("Surface").isGroupVisible("Vertices"));

  // Later cells never reuse a loaded index.
  CCIndex highest;
  for(const auto& entry : reread.ccStructures())
    for(unsigned short d = 0; d <= entry.second->maxDimension(); ++d)
      for(CCIndex c : entry.second->cellsOfDimension(d))
        highest = std::max(highest, c);
  EXPECT_GT(vlt::CCIndexFactory.getIndex(), highest);
}

// The file an earlier build saved opens (from the file itself, which is read in place) with every
// complex and value where it was; once every attribute is decoded, saving writes its bytes again.
TEST(MeshFile, EarlierFileOpensAndSavesTheSameBytes)
{
  QFile file(VLT_FIXTURE_DIR "/meshes/kept.vltm");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray kept = file.readAll();
  ASSERT_TRUE(file.seek(0));
  Mesh mesh("Stack1");
  ASSERT_TRUE(mesh.read(file, false)) << mesh.lastError().toStdString();

  using namespace fixturemesh;
  const vlt::CCStructure& surface = mesh.ccStructure("Surface");
  ASSERT_NE(surface.triMesh(), nullptr);
  const std::vector<CCIndex>& vertices = surface.cellsOfDimension(0);
  const std::vector<CCIndex>& faces = surface.cellsOfDimension(2);
  ASSERT_EQ(vertices.size(), std::size_t((Nx + 1) * (Ny + 1)));
  ASSERT_EQ(faces.size(), std::size_t(2 * Nx * Ny));
  const vlt::CCStructure& sheet = mesh.ccStructure("Sheet");
  ASSERT_NE(sheet.cellStructure(), nullptr);
  ASSERT_EQ(sheet.cellCount(2), Qx * Qy);

  const auto& index = mesh.indexAttr();
  const auto& heights = mesh.signalAttr<double>("Height");
  const auto& parity = mesh.signalAttr<int>("Parity");
  const auto& colours = mesh.signalAttr<vlt::Color<unsigned char>>("Colours");
  int wrong = 0;
  for(std::size_t i = 0; i < vertices.size(); ++i)
    wrong += index[vertices[i]] != vertexRecord(i) || parity[vertices[i]] != int(i % 2);
  for(std::size_t f = 0; f < faces.size(); ++f) {
    const double h = heights[faces[f]];
    wrong += index[faces[f]] != faceRecord(f) || !(h == height(f) || (std::isnan(h) && std::isnan(height(f))));
  }
  for(std::size_t f = 0; f < sheet.cellCount(2); ++f)
    wrong += colours[sheet.cellsOfDimension(2)[f]] != colour(f);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(heights.count(faces[0]), 0u) << "a value equal to the default is not stored";
  const auto& area = mesh.attributes.attrMap<int, double>("LabelArea");
  EXPECT_EQ(area.size(), 5u);
  EXPECT_EQ(area.defaultVal(), -1.0);
  EXPECT_EQ(area[4], 6.0);
  const auto& tensors = mesh.attributes.attrMap<int, vlt::SymmetricTensor>("Axes");
  EXPECT_EQ(tensors[1].evals(), axes(1).evals());
  const auto& flags = mesh.attributes.attrMap<QString, bool>("Flags");
  EXPECT_TRUE(flags["shown"]);
  EXPECT_EQ(flags.count("hidden"), 0u);
  EXPECT_EQ(mesh.signal(), "Height");
  EXPECT_EQ(mesh.labelCounter, 5);

  askForEveryAttribute(mesh);
  EXPECT_TRUE(saved(mesh) == kept);
}

// A file whose counter lies below labels it holds (a volume's here): once the labels are decoded
// the counter stands at the largest, and the first new label, asked for before anyone decoded
// them, lies above it.
TEST(MeshFile, TheCounterOfAFileReadRisesAboveEveryLabelItHolds)
{
  Mesh mesh;
  fillMesh(mesh);
  const CCIndex volume = mesh.ccStructure("Volumes").cellsOfDimension(3)[1];
  mesh.indexAttr()[volume].label = 50;
  mesh.labelCounter = 3;
  const QByteArray bytes = saved(mesh);

  Mesh decoded;
  ASSERT_TRUE(readBytes(decoded, bytes)) << decoded.lastError().toStdString();
  EXPECT_EQ(decoded.indexAttr()[volume].label, 50);
  EXPECT_EQ(decoded.labelCounter, 50);
  Mesh fresh;
  ASSERT_TRUE(readBytes(fresh, bytes)) << fresh.lastError().toStdString();
  EXPECT_EQ(fresh.nextLabel(), 51);
}

// What each render group showed comes back with the file; a file without that record (an older
// writer's, or one of a later version's chunk renamed so that nothing knows it) opens all the same,
// its groups with no choice.
TEST(MeshFile, WhatTheGroupsShowedIsReopenedAndAReaderWithoutItOpensTheRest)
{
  Mesh original("Stack1");
  fillMesh(original);
  vlt::CCDrawParms& dp = original.drawParms("Surface");
  using Choice = std::pair<const char*, const char*>;
  for(const auto& [group, choice] : {Choice{"Faces", "Curvature"}, Choice{"Vertices", "Vertices"}}) {
    dp.renderChoice(group, choice);
    dp.setRenderChoice(group, choice);
  }
  QByteArray file = saved(original);
  ASSERT_GT(chunkBody(file, "SHOW"), 0);

  Mesh reread("Stack1");
  ASSERT_TRUE(readBytes(reread, file)) << reread.lastError().toStdString();
  EXPECT_EQ(reread.drawParms("Surface").currentRenderChoice("Faces"), "Curvature");
  EXPECT_EQ(reread.drawParms("Surface").currentRenderChoice("Vertices"), "Vertices");
  EXPECT_TRUE(reread.drawParms("Volumes").currentRenderChoice("Faces").isEmpty());
  EXPECT_TRUE(saved(reread) == file);

  file.replace(chunkBody(file, "SHOW") - 12, 4, "XXXX");
  Mesh older("Stack1");
  ASSERT_TRUE(readBytes(older, file)) << older.lastError().toStdString();
  expectSameComplexes(original, older);
  EXPECT_TRUE(older.drawParms("Surface").currentRenderChoice("Faces").isEmpty());
  EXPECT_EQ(older.signal(), "Curvature");
}

// The render-choice record names groups of the file's complexes only: a complex the file does not
// have, a group its complex does not have (however many) and all but the last entry of a group
// are passed over, and the save that follows holds what the ordinary file held.
TEST(MeshFile, WhatTheGroupsShowedTakesOnlyTheGroupsOfTheFilesComplexes)
{
  Mesh original("Stack1");
  fillMesh(original);
  vlt::CCDrawParms& dp = original.drawParms("Surface");
  dp.renderChoice("Faces", "Curvature");
  dp.setRenderChoice("Faces", "Curvature");
  const QByteArray file = saved(original);
  const int show = chunkBody(file, "SHOW");
  ASSERT_GT(show, 0);
  quint64 length = 0;
  std::memcpy(&length, file.constData() + show - 8, 8);

  QByteArray body;
  const auto u32 = [&](quint32 v) { body.append(reinterpret_cast<const char*>(&v), 4); };
  const auto text = [&](const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    u32(quint32(utf8.size()));
    body.append(utf8);
  };
  const quint32 madeUp = 200000;
  u32(3);
  text("Surface");
  u32(madeUp + 2);
  text("Faces");
  text("Count");
  for(quint32 k = 0; k < madeUp; ++k) {
    text(QString("Group %1").arg(k));
    text("Curvature");
  }
  text("Faces");
  text("Curvature");
  text("Volumes");  // a complex of the file without render groups
  u32(1);
  text("Faces");
  text("Labels");
  text("Nowhere");
  u32(1);
  text("Faces");
  text("Curvature");
  QByteArray crafted = file;
  crafted.replace(show, int(length), body);
  const quint64 craftedLength = quint64(body.size());
  std::memcpy(crafted.data() + show - 8, &craftedLength, 8);

  Mesh reread("Stack1");
  ASSERT_TRUE(readBytes(reread, crafted)) << reread.lastError().toStdString();
  EXPECT_EQ(reread.ccNames(), original.ccNames());
  vlt::CCDrawParms& surface = reread.drawParms("Surface");
  EXPECT_EQ(surface.groupList(), original.drawParms("Surface").groupList());
  EXPECT_EQ(surface.currentRenderChoice("Faces"), "Curvature");
  EXPECT_EQ(surface.renderGroup("Faces").renderChoices.size(), 1u);
  EXPECT_TRUE(reread.drawParms("Volumes").groupList().isEmpty());
  EXPECT_TRUE(saved(reread) == file);
}

TEST(MeshFile, TransformWritesWorldPositionsAndReadsThemBack)
{
  vlt::Stack stack("Stack1");
  stack.frame().setPosition(qglviewer::Vec(10, -20, 5));
  stack.frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), 0.5));
  Mesh mesh("Stack1");
  mesh.setStack(&stack);
  fillMesh(mesh);
  const CCIndex v = mesh.ccStructure("Surface").cellsOfDimension(0)[2];
  const vlt::Vector<3, double> p = mesh.indexAttr()[v].pos;
  const QByteArray file = saved(mesh, true);

  Mesh plain("Stack1");
  ASSERT_TRUE(readBytes(plain, file, false));
  const qglviewer::Vec w = stack.frame().inverseCoordinatesOf(qglviewer::Vec(p[0], p[1], p[2]));
  EXPECT_NEAR(plain.indexAttr()[v].pos[0], w.x, 1e-9);
  EXPECT_NEAR(plain.indexAttr()[v].pos[1], w.y, 1e-9);

  Mesh back("Stack1");
  back.setStack(&stack);
  ASSERT_TRUE(readBytes(back, file, true));
  for(int k = 0; k < 3; ++k)
    EXPECT_NEAR(back.indexAttr()[v].pos[k], p[k], 1e-9);
  EXPECT_NEAR(back.indexAttr()[v].nrml[2], 1.0, 1e-12);
  // The mesh in memory kept its own positions.
  EXPECT_EQ(mesh.indexAttr()[v].pos, p);
}

TEST(MeshFile, IndexBeyondThirtyTwoBitsRefusesTheSave)
{
  Mesh mesh("Stack1");
  std::vector<CCIndex> vertices;
  mesh.ccStructure("Surface") = triangleStrip(vertices);
  const CCIndex far(0x100000005UL);
  mesh.indexAttr()[far].label = 3;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_FALSE(mesh.write(buffer, false));
  EXPECT_TRUE(mesh.lastError().contains("does not fit the mesh file")) << mesh.lastError().toStdString();
  EXPECT_TRUE(mesh.lastError().contains("CCIndexData"));
}

// A damaged file is refused with a message and leaves the mesh it was read into as it was.
TEST(MeshFile, BadFilesLeaveTheMeshUnchanged)
{
  Mesh source("Stack1");
  fillMesh(source);
  const QByteArray good = saved(source);
  const int cc = chunkBody(good, "CCST");
  const int attr = chunkBody(good, "ATTR");
  ASSERT_GT(cc, 0);
  ASSERT_GT(attr, 0);

  auto patched = [&](int at, const void* value, int size) {
    QByteArray b = good;
    std::memcpy(b.data() + at, value, std::size_t(size));
    return b;
  };
  const quint64 huge = 0x7fffffffffffffffULL;
  const quint32 huge32 = 0xffffffffu;
  // Offsets inside the first complex ("Surface": its name, kind "TriMesh", dimension 2, then
  // the vertex list).
  const int firstName = cc + 4;
  const int kind = firstName + 4 + 7;
  const int dim = kind + 4 + 7;
  const int vertexCount = dim + 2;
  const int firstVertex = vertexCount + 8;
  const quint64 reserved = 3, bigDim = 9, wide = 0x100000005ULL;
  quint64 firstVertexValue;
  std::memcpy(&firstVertexValue, good.constData() + firstVertex, 8);

  struct Case {
    const char* what;
    QByteArray bytes;
  };
  std::vector<Case> cases = {
    {"wrong magic", QByteArray("VLTX").append(good.mid(4))},
    {"lower-case magic", QByteArray("vltm").append(good.mid(4))},
    {"older version", QByteArray("VLTM 2.1 ").append(good.mid(9))},
    {"no chunks", good.left(9)},
    {"chunk length past the end", patched(9 + 4, &huge, 8)},
    {"complex count past the end", patched(cc, &huge32, 4)},
    {"cell count past the end", patched(vertexCount, &huge, 8)},
    {"reserved index as a cell", patched(firstVertex, &reserved, 8)},
    {"index beyond 32 bits", patched(firstVertex, &wide, 8)},
    {"cell listed twice", patched(firstVertex + 8, &firstVertexValue, 8)},
    {"bad dimension", patched(dim, &bigDim, 2)},
    {"attribute count past the end", patched(attr, &huge, 8)},
  };
  {
    quint32 nameLength;
    std::memcpy(&nameLength, good.constData() + attr + 8, 4);
    cases.push_back({"attribute payload past the end", patched(attr + 12 + int(nameLength), &huge, 8)});
  }
  // The face table of the triangle mesh (three u32 vertex numbers per face), and the edges
  // (two per edge) just before it.
  {
    const vlt::TriMeshStructure& tm = *source.ccStructure("Surface").triMesh();
    const QByteArray faceTable(reinterpret_cast<const char*>(tm.triangleTable().data()),
                               int(12 * tm.triangleTable().size()));
    const int facesAt = good.indexOf(faceTable);
    ASSERT_GT(facesAt, 0);
    const int edgesAt = facesAt - 8 * int(tm.edgeVertexTable().size());
    const quint32 far = 99;
    cases.push_back({"edge vertex out of range", patched(edgesAt, &far, 4)});
    cases.push_back({"face vertex out of range", patched(facesAt + 4, &far, 4)});
  }
  // The flips of the flip-table complex, with their count before them.
  {
    const auto& flips = source.ccStructure("Volumes").cellStructure()->flipTable().flipList();
    const int flipsAt = good.indexOf(QByteArray(reinterpret_cast<const char*>(flips.data()), int(32 * flips.size())));
    ASSERT_GT(flipsAt, 0);
    const quint64 stranger = 0xfffffff0ULL;
    cases.push_back({"flip naming an unknown cell", patched(flipsAt + 8, &stranger, 8)});
    const quint64 volume = source.ccStructure("Volumes").cellsOfDimension(3)[0].value;
    cases.push_back({"flip of mixed dimensions", patched(flipsAt + 8, &volume, 8)});
    cases.push_back({"flip count past the end", patched(flipsAt - 8, &huge, 8)});
  }
  // Cut anywhere.
  for(int n = 0; n < good.size(); n += std::max(1, good.size() / 400))
    cases.push_back({"truncated", good.left(n)});

  Mesh target("Stack1");
  std::vector<CCIndex> vertices;
  target.ccStructure("Keep") = triangleStrip(vertices);
  target.signalAttr<double>("Kept")[vertices[0]] = 4.0;
  target.setFile("kept.vltm");
  const QByteArray before = saved(target);
  for(const Case& c : cases) {
    EXPECT_FALSE(readBytes(target, c.bytes)) << c.what;
    EXPECT_FALSE(target.lastError().isEmpty()) << c.what;
    EXPECT_TRUE(saved(target) == before) << c.what;
  }
  EXPECT_EQ(target.file(), "kept.vltm");
}

// A byte flipped anywhere in the cell structure either gets the file refused, with the mesh in
// memory as it was, or opens complexes that every later walk can use.
TEST(MeshFile, FlippedStructureBytesAreRefusedOrOpenSound)
{
  Mesh source("Stack1");
  fillMesh(source);
  const QByteArray good = saved(source);
  const int cc = chunkBody(good, "CCST");
  ASSERT_GT(cc, 0);
  quint64 length;
  std::memcpy(&length, good.constData() + cc - 8, 8);

  Mesh target("Stack1");
  std::vector<CCIndex> vertices;
  target.ccStructure("Keep") = triangleStrip(vertices);
  const QByteArray before = saved(target);
  int refused = 0, opened = 0;
  for(unsigned char mask : {0x01, 0x02, 0x80}) {
    for(const vlt::test::Damaged& c : vlt::test::flippedCopies(good, cc, cc + int(length), mask)) {
      if(!readBytes(target, c.bytes)) {
        ++refused;
        EXPECT_FALSE(target.lastError().isEmpty()) << c.what;
        EXPECT_TRUE(saved(target) == before) << c.what;
        continue;
      }
      ++opened;
      for(const auto& entry : target.ccStructures())
        EXPECT_NO_THROW(vlt::test::walkEveryCell(*entry.second)) << c.what << " in " << entry.first.toStdString();
      ASSERT_TRUE(readBytes(target, before));
    }
  }
  // Names, texts and draw settings may change and still open.
  EXPECT_GT(refused, 0);
  EXPECT_GT(opened, 0);
}

TEST(MeshFile, ComplexBlockReadsFromADeviceAndStopsAfterIt)
{
  Mesh source("Stack1");
  fillMesh(source);
  const QByteArray file = saved(source);
  const int cc = chunkBody(file, "CCST");
  quint64 length;
  std::memcpy(&length, file.constData() + cc - 8, 8);
  QByteArray block = file.mid(cc, int(length));
  block.append("TAIL");

  QBuffer buffer(&block);
  buffer.open(QIODevice::ReadOnly);
  Mesh mesh("Stack1");
  EXPECT_TRUE(mesh.readCCStructures(buffer));
  EXPECT_EQ(buffer.read(4), QByteArray("TAIL"));
  expectSameComplexes(source, mesh);

  QByteArray none(4, '\0');
  QBuffer empty(&none);
  empty.open(QIODevice::ReadOnly);
  EXPECT_FALSE(mesh.readCCStructures(empty));

  QByteArray cut = file.mid(cc, int(length) / 2);
  QBuffer shortBlock(&cut);
  shortBlock.open(QIODevice::ReadOnly);
  EXPECT_THROW(mesh.readCCStructures(shortBlock), QString);
}

// A triangle mesh whose edges were made in another order and direction than a fresh build would
// make them comes back with the same edges in the same order.
TEST(MeshFile, TriangleMeshKeepsEdgeOrderAndDirection)
{
  vlt::TriMeshStructure tm;
  std::vector<CCIndex> v;
  for(int i = 0; i < 4; ++i) {
    v.push_back(vlt::CCIndexFactory.getIndex());
    ASSERT_TRUE(tm.addCell(v.back(), OrientedSet()));
  }
  // Edges listed backwards, each pointing against the first face that uses it.
  const std::pair<int, int> ends[] = {{3, 1}, {3, 2}, {2, 1}, {0, 2}, {1, 0}};
  std::vector<CCIndex> e;
  for(const auto& p : ends) {
    e.push_back(vlt::CCIndexFactory.getIndex());
    ASSERT_TRUE(tm.addCell(e.back(), OrientedSet{-v[p.first], +v[p.second]}));
  }
  const CCIndex f0 = vlt::CCIndexFactory.getIndex(), f1 = vlt::CCIndexFactory.getIndex();
  // (0,1,2): sides 0->1 (edge 4 reversed), 1->2 (edge 2 reversed), 2->0 (edge 3 reversed).
  ASSERT_TRUE(tm.addCell(f0, OrientedSet{-e[4], -e[2], -e[3]}));
  // (2,1,3): sides 2->1 (edge 2), 1->3 (edge 0 reversed), 3->2 (edge 1).
  ASSERT_TRUE(tm.addCell(f1, OrientedSet{+e[2], -e[0], +e[1]}));

  Mesh mesh("Stack1");
  mesh.ccStructure("Surface") = vlt::CCStructure(std::move(tm));
  const QByteArray first = saved(mesh);
  Mesh back("Stack1");
  ASSERT_TRUE(readBytes(back, first)) << back.lastError().toStdString();
  expectSameComplexes(mesh, back);
  EXPECT_TRUE(saved(back) == first);
}

TEST(MeshFile, PolaritySignalsAndDrawSizesAreReopenedWithTheirKeys)
{
  using Key = vlt::ccf::OrientedObject<CCIndex>;
  Mesh original("Stack1");
  std::vector<CCIndex> v;
  original.ccStructure("Surface") = triangleStrip(v);
  const std::vector<CCIndex>& edges = original.ccStructure("Surface").cellsOfDimension(1);
  ASSERT_GE(edges.size(), 2u);
  // Both sides of one wall, and one side of another.
  auto& pin = original.polaritySignalAttr<double>("PIN");
  pin[Key(edges[0], vlt::ccf::POS)] = 0.25;
  pin[Key(edges[0], vlt::ccf::NEG)] = 0.75;
  pin[Key(edges[1], vlt::ccf::NEG)] = 2.0;
  original.polaritySignalAttr<vlt::Color<unsigned char>>("Paint")[Key(edges[1], vlt::ccf::POS)] =
    vlt::Color<unsigned char>(1, 2, 3, 4);
  original.customVertexAttr<int>("Surface", "Sources")[v[0]] = 3;
  original.customVertexSetPointSize("Surface", "Sources", 6.5);

  Mesh reread("Stack1");
  ASSERT_TRUE(readBytes(reread, saved(original))) << reread.lastError().toStdString();
  EXPECT_EQ(reread.polaritySignalAttrList(), QStringList({"PIN", "Paint"}));
  const auto& back = reread.polaritySignalAttr<double>("PIN");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[Key(edges[0], vlt::ccf::POS)], 0.25);
  EXPECT_EQ(back[Key(edges[0], vlt::ccf::NEG)], 0.75);
  EXPECT_EQ(back[Key(edges[1], vlt::ccf::NEG)], 2.0);
  EXPECT_EQ(back.count(Key(edges[1], vlt::ccf::POS)), 0u);
  EXPECT_EQ((reread.polaritySignalAttr<vlt::Color<unsigned char>>("Paint")[Key(edges[1], vlt::ccf::POS)]),
            vlt::Color<unsigned char>(1, 2, 3, 4));
  EXPECT_EQ(reread.customVertexAttr<int>("Surface", "Sources")[v[0]], 3);
  EXPECT_EQ(reread.customVertexPointSize("Surface", "Sources"), 6.5);
}

/*
 * Builds two small cell complexes, puts both into one mesh with known attribute values, and moves
 * meshes to and from byte arrays in memory. The builders hand back their vertex handles through
 * the vector argument, and fillMesh uses those as attribute keys. saved and readBytes make a round
 * trip without a disk file, while chunkBody finds one chunk within saved bytes.
 */
#pragma once

// Meshes for the mesh and mesh-file tests: a 3-D flip-table complex of two tetrahedra sharing a
// face, a triangle-mesh complex, and attributes of every kind a mesh holds.

#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace meshtest {

using vlt::CCIndex;
using vlt::ccf::OrientedObject;
using vlt::ccf::OrientedSet;

// Two tetrahedra (0,1,2,3) and (1,2,3,4) sharing the face (1,2,3), built cell by cell.
inline vlt::CCStructure twoTetrahedra(std::vector<CCIndex>& vertices)
{
  vlt::ccf::CellStructure cs(3);
  vertices.clear();
  for(int i = 0; i < 5; ++i) {
    vertices.push_back(vlt::CCIndexFactory.getIndex());
    EXPECT_TRUE(cs.addCell(vertices.back(), OrientedSet()));
  }
  std::map<std::pair<int, int>, CCIndex> edges;
  // Looks the edge up by its sorted vertex pair and adds it on first use, so faces that share an
  // edge refer to one cell. edge(2, 0) finds key (0, 2) and returns it as NEG.
  auto edge = [&](int a, int b) {
    const auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = edges.find(key);
    if(it == edges.end()) {
      const CCIndex e = vlt::CCIndexFactory.getIndex();
      EXPECT_TRUE(cs.addCell(e, OrientedSet{-vertices[key.first], +vertices[key.second]}));
      it = edges.emplace(key, e).first;
    }
    // The edge runs from the lower to the higher vertex.
    return OrientedObject<CCIndex>(it->second, a < b ? vlt::ccf::POS : vlt::ccf::NEG);
  };
  std::map<std::array<int, 3>, CCIndex> faces;
  // The face of the three vertices, oriented as (a, b, c).
  auto face = [&](int a, int b, int c) {
    std::array<int, 3> key{a, b, c};
    std::sort(key.begin(), key.end());
    auto it = faces.find(key);
    if(it == faces.end()) {
      const CCIndex f = vlt::CCIndexFactory.getIndex();
      // For key 1, 2, 3 the loop is +(1,2), +(2,3), -(1,3): the last edge is taken backwards to
      // close it.
      OrientedSet b2{edge(key[0], key[1]), edge(key[1], key[2]), edge(key[2], key[0])};
      EXPECT_TRUE(cs.addCell(f, b2));
      it = faces.emplace(key, f).first;
    }
    // Stored as the sorted triple; an odd permutation of it is the reverse.
    const std::array<int, 3> given{a, b, c};
    // Counts pairs out of order: (1, 3, 2) has one and gives NEG, (2, 3, 1) has two and gives POS.
    int inversions = 0;
    for(int i = 0; i < 3; ++i)
      for(int j = i + 1; j < 3; ++j)
        inversions += given[i] > given[j];
    return OrientedObject<CCIndex>(it->second, inversions % 2 == 0 ? vlt::ccf::POS : vlt::ccf::NEG);
  };
  auto tetra = [&](int a, int b, int c, int d) {
    const CCIndex t = vlt::CCIndexFactory.getIndex();
    OrientedSet b3{face(b, c, d), face(a, d, c), face(a, b, d), face(a, c, b)};
    EXPECT_TRUE(cs.addCell(t, b3));
  };
  tetra(0, 1, 2, 3);
  // The vertex order matters: it takes the shared face as (1, 3, 2), hence NEG, while the first
  // tetrahedron took it as (1, 2, 3), POS.
  tetra(4, 1, 3, 2);
  EXPECT_TRUE(cs.createBorderFlips());
  return vlt::CCStructure(std::move(cs));
}

// A strip of four triangles over six vertices.
inline vlt::CCStructure triangleStrip(std::vector<CCIndex>& vertices)
{
  vertices.clear();
  std::vector<CCIndex> faces;
  for(int i = 0; i < 6; ++i)
    vertices.push_back(vlt::CCIndexFactory.getIndex());
  // Neighbours run along their shared edge in opposite directions, 1 to 2 and then 2 to 1, so the
  // winding agrees along the strip.
  std::vector<vlt::TriMeshStructure::Triple> tris = {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}};
  for(std::size_t i = 0; i < tris.size(); ++i)
    faces.push_back(vlt::CCIndexFactory.getIndex());
  vlt::TriMeshStructure tm;
  std::string why;
  EXPECT_TRUE(tm.build(vertices, faces, tris, why)) << why;
  return vlt::CCStructure(std::move(tm));
}

// Fills a mesh with both complexes and an attribute of every kind.
inline void fillMesh(vlt::Mesh& mesh)
{
  std::vector<CCIndex> v3, v2;
  mesh.ccStructure("Volumes") = twoTetrahedra(v3);
  mesh.ccStructure("Surface") = triangleStrip(v2);
  mesh.setCCName("Surface");
  auto& index = mesh.indexAttr();
  // Runs on across both complexes. For n = 4 the position is (2, -1, 0.5 + 1/3), the measure 6 and
  // the label 0; the third has no exact binary form, so lost precision shows.
  int n = 0;
  for(const auto& entry : mesh.ccStructures())
    for(unsigned short d = 0; d <= entry.second->maxDimension(); ++d)
      for(CCIndex c : entry.second->cellsOfDimension(d)) {
        vlt::CCIndexData& data = index[c];
        data.pos = vlt::Vector<3, double>(n * 0.5, -n * 0.25, n * 0.125 + 1.0 / 3.0);
        data.nrml = vlt::Vector<3, double>(0.0, 0.0, 1.0);
        data.measure = 1.5 * n;
        data.label = n % 4;
        data.selected = n % 3 == 0;
        ++n;
      }
  mesh.labelCounter = 7;
  // Values come from the number in each vertex handle, not from its place in the strip, so they
  // are not fixed constants.
  for(CCIndex c : v2) {
    mesh.signalAttr<double>("Curvature")[c] = double(c.value) / 7.0;
    mesh.signalAttr<int>("Count")[c] = int(c.value % 5);
    mesh.signalAttr<vlt::Vector<2, double>>("Flow")[c] = vlt::Vector<2, double>(1.0 * c.value, -2.0);
    mesh.signalAttr<vlt::Vector<3, double>>("Growth")[c] = vlt::Vector<3, double>(0.1, 0.2, 1.0 * c.value);
    mesh.signalAttr<vlt::Color<unsigned char>>("Paint")[c] = vlt::Color<unsigned char>(1, 2, 3, 255);
  }
  mesh.setSignal("Curvature");
  mesh.setSignalBounds(vlt::Vector<2, double>(0.25, 9.5), "Curvature");
  mesh.setSignalUnit(QString::fromUtf8("µm⁻¹"), "Curvature");
  // Label 2 gets area 5, parent 12 and, keyed by that parent, the name "cell 2". Areas run from
  // 2.5 to 7.5.
  for(int label = 1; label < 4; ++label) {
    mesh.heatAttr<double>("Area", "Labels")[label] = label * 2.5;
    mesh.heatAttr<vlt::Vector<3, double>>("Centre", "Parents")[label] = vlt::Vector<3, double>(label, 0, -label);
    (*mesh.labelMap("Parents"))[label] = 10 + label;
    (*mesh.labelName("Parents"))[10 + label] = QString("cell %1").arg(label);
  }
  mesh.setHeat("Area");
  mesh.setLabeling("Parents");
  // Labels is named because the areas were stored under it, while the labeling just set is
  // Parents.
  mesh.setHeatBounds(vlt::Vector<2, double>(2.5, 7.5), "Area", "Labels");
  mesh.setHeatUnit("µm²", "Area", "Labels");
  mesh.signalColorMap("Curvature").type = vlt::ColorMap::RANGE;
  mesh.signalColorMap("Curvature").colors.push_back(vlt::Color<unsigned char>(9, 8, 7, 6));
  mesh.heatColorMap("Area", "Labels").channels[0].bounds = vlt::Vector<2, double>(2.5, 7.5);
  const vlt::SymmetricTensor t(vlt::Vector<3, double>(1, 0, 0), vlt::Vector<3, double>(0, 1, 0),
                               vlt::Vector<3, double>(3, 2, 1));
  mesh.axisAttr("Volumes", "Shape")[v3[0]] = t;
  mesh.cellAxisAttr("Volumes", "PDG", "Labels")[2] = t;
  mesh.ccAttr("Surface", "DeleteProcess") = "Mesh/System/Delete Selection";
  mesh.drawParms("Surface").setGroupVisible("Faces", true);
  mesh.drawParms("Surface").setGroupVisible("Vertices", false);
  mesh.drawParms("Volumes").visible = false;
  mesh.scaled = true;
}

inline QByteArray saved(vlt::Mesh& mesh, bool transform = false)
{
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(mesh.write(buffer, transform)) << mesh.lastError().toStdString();
  return buffer.data();
}

inline bool readBytes(vlt::Mesh& mesh, const QByteArray& bytes, bool transform = false)
{
  QBuffer buffer;
  // Must come before open: QBuffer ignores setData while it is open.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return mesh.read(buffer, transform);
}

// Offset of the body of the chunk with that tag, or -1.
inline int chunkBody(const QByteArray& file, const char* tag)
{
  // Chunks begin after the first space at or beyond offset 5. Each is a 4-byte tag, an 8-byte
  // length and the body: with length 8 at position 20, the body is at 32 and the next chunk at 40.
  int pos = file.indexOf(' ', 5) + 1;
  while(pos + 12 <= file.size()) {
    quint64 length;
    // Copied because the position may not be aligned for a 64-bit read.
    std::memcpy(&length, file.constData() + pos + 4, 8);
    if(file.mid(pos, 4) == tag)
      return pos + 12;
    pos += 12 + int(length);
  }
  return -1;
}

}

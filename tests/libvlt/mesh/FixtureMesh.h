#pragma once

// The content of tests/fixtures/meshes/kept.vltm: a triangle mesh, a flip-table sheet of quads and
// attributes of most key and value types, each value a function of its cell's place in the
// complex's lists. The fixture was written by an earlier build of the mesh writer; files of today
// must read the same and write the same bytes.

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace fixturemesh {

using vlt::CCIndex;
using vlt::CCIndexData;

// "Surface": a grid of Nx by Ny squares, two triangles each; "Sheet": Qx by Qy quads.
constexpr unsigned Nx = 5, Ny = 4, Qx = 3, Qy = 2;

inline CCIndexData vertexRecord(std::size_t i)
{
  CCIndexData d;
  d.pos = vlt::Vector<3, double>(double(i % (Nx + 1)), double(i / (Nx + 1)), 0.25 * double(i));
  d.nrml = vlt::Vector<3, double>(0.0, 0.0, 1.0);
  d.label = int(i % 3) + 1;
  return d;
}

inline CCIndexData faceRecord(std::size_t f)
{
  CCIndexData d;
  d.label = int(f % 5) + 1;
  d.measure = 0.5 * double(f);
  d.selected = f % 2 == 1;
  return d;
}

// Face 0 holds the default (left out of the payload), face 1 a NaN.
inline double height(std::size_t f)
{
  return f == 1 ? std::numeric_limits<double>::quiet_NaN() : 0.125 * double(f);
}

inline vlt::Color<unsigned char> colour(std::size_t f)
{
  return vlt::Color<unsigned char>((unsigned char)(10 * f), 20, 30, 255);
}

inline vlt::SymmetricTensor axes(int label)
{
  return vlt::SymmetricTensor(vlt::Vector<3, double>(1.0, 0.0, 0.0), vlt::Vector<3, double>(0.0, 1.0, 0.0),
                              vlt::Vector<3, double>(double(label), 0.5, 0.25));
}

// Every attribute, asked for with its types (which decodes a pending one).
inline void askForEveryAttribute(vlt::Mesh& mesh)
{
  mesh.indexAttr();
  mesh.signalAttr<double>("Height");
  mesh.signalAttr<int>("Parity");
  mesh.signalAttr<vlt::Color<unsigned char>>("Colours");
  mesh.attributes.attrMap<int, double>("LabelArea");
  mesh.attributes.attrMap<int, vlt::SymmetricTensor>("Axes");
  mesh.attributes.attrMap<QString, bool>("Flags");
}

inline bool fill(vlt::Mesh& mesh)
{
  const unsigned side = Nx + 1;
  std::vector<CCIndex> vertices((Nx + 1) * (Ny + 1)), faces;
  std::vector<vlt::TriMeshStructure::Triple> tris;
  for(CCIndex& v : vertices)
    v = vlt::CCIndexFactory.getIndex();
  for(unsigned y = 0; y < Ny; ++y)
    for(unsigned x = 0; x < Nx; ++x) {
      const unsigned a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      tris.push_back({a, b, d});
      tris.push_back({a, d, c});
      faces.push_back(vlt::CCIndexFactory.getIndex());
      faces.push_back(vlt::CCIndexFactory.getIndex());
    }
  vlt::TriMeshStructure tm;
  std::string why;
  if(!tm.build(vertices, faces, tris, why))
    return false;
  mesh.ccStructure("Surface") = vlt::CCStructure(std::move(tm));

  std::vector<CCIndex> sheetVertices((Qx + 1) * (Qy + 1)), sheetFaces(Qx * Qy);
  std::vector<std::vector<unsigned>> quads;
  for(CCIndex& v : sheetVertices)
    v = vlt::CCIndexFactory.getIndex();
  for(CCIndex& f : sheetFaces)
    f = vlt::CCIndexFactory.getIndex();
  for(unsigned y = 0; y < Qy; ++y)
    for(unsigned x = 0; x < Qx; ++x) {
      const unsigned a = y * (Qx + 1) + x;
      quads.push_back({a, a + 1, a + Qx + 2, a + Qx + 1});
    }
  if(!vlt::ccFromFaces(mesh.ccStructure("Sheet"), sheetVertices, sheetFaces, quads))
    return false;

  auto& index = mesh.indexAttr();
  auto& heights = mesh.signalAttr<double>("Height");
  auto& parity = mesh.signalAttr<int>("Parity");
  for(std::size_t i = 0; i < vertices.size(); ++i) {
    index[vertices[i]] = vertexRecord(i);
    parity[vertices[i]] = int(i % 2);
  }
  for(std::size_t f = 0; f < faces.size(); ++f) {
    index[faces[f]] = faceRecord(f);
    heights[faces[f]] = height(f);
  }
  auto& colours = mesh.signalAttr<vlt::Color<unsigned char>>("Colours");
  for(std::size_t f = 0; f < sheetFaces.size(); ++f)
    colours[sheetFaces[f]] = colour(f);
  auto& area = mesh.attributes.attrMap<int, double>("LabelArea");
  area.defaultVal() = -1.0;
  for(int label = 1; label <= 5; ++label)
    area[label] = 1.5 * label;
  mesh.attributes.attrMap<int, vlt::SymmetricTensor>("Axes")[1] = axes(1);
  auto& flags = mesh.attributes.attrMap<QString, bool>("Flags");
  flags["shown"] = true;
  flags["hidden"] = false;
  mesh.setSignal("Height");
  mesh.labelCounter = 5;
  return true;
}

} // namespace fixturemesh

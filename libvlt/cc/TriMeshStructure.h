#pragma once

// The triangle-mesh cell complex ("TriMesh"): vertices, edges and triangular faces kept in plain
// tables of positions. It answers every query of the interface like a flip-table complex with
// border flips would (its flips are made up on demand from the tables). Edges run from their first
// to their second vertex; faces are oriented by the order of their three vertices.
//
// Const queries may run on many threads at once while nobody edits; edits are for one thread.

#include "cc/CCStructureInterface.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vlt {

class TriMeshStructure : public CCStructureInterface
{
public:
  using Triple = std::array<std::uint32_t, 3>;
  using PositionLists = std::vector<std::vector<std::uint32_t>>;

  static const QString csTypeName;

  TriMeshStructure() : cells(3), dimIndex(1) { dimIndex.max_load_factor(1.0f); }
  TriMeshStructure(const TriMeshStructure&) = default;
  TriMeshStructure(TriMeshStructure&& o) noexcept
    : CCStructureInterface(),
      cells(std::move(o.cells)),
      dimIndex(std::move(o.dimIndex)),
      vertexEdges(std::move(o.vertexEdges)),
      triangles(std::move(o.triangles)),
      edgeTriangles(std::move(o.edgeTriangles)),
      edgeVertices(std::move(o.edgeVertices))
  {
    o.cells.assign(3, std::vector<CCIndex>());
    o.dimIndex = std::unordered_map<CCIndex, DimIndex>(1);
    o.vertexEdges.clear();
    o.triangles.clear();
    o.edgeTriangles.clear();
    o.edgeVertices.clear();
  }
  TriMeshStructure& operator=(const TriMeshStructure&) = default;
  TriMeshStructure& operator=(TriMeshStructure&& o) noexcept
  {
    if(this != &o) {
      TriMeshStructure tmp(std::move(o));
      swapContent(tmp);
    }
    return *this;
  }
  ~TriMeshStructure();

  QString csType() const override;
  unsigned short maxDimension() const override;
  bool hasCell(CCIndex c) const override;
  unsigned short dimensionOf(CCIndex c) const override;
  const std::vector<CCIndex>& cellsOfDimension(unsigned short d) const override;
  unsigned int cellCount() const override;
  unsigned int cellCount(unsigned short d) const override;
  std::vector<Flip> matchV(const Flip& pattern) const override;
  Flip matchFirst(const Flip& pattern) const override;
  bool incident(CCIndex a, CCIndex b) const override;
  bool onBorder(CCIndex c) const override;
  RO ro(CCIndex a, CCIndex b) const override;
  CellSet bounds(CCIndex c) const override;
  CellSet cobounds(CCIndex c) const override;
  CellSet neighbors(CCIndex c) const override;
  CellSet incidentCells(CCIndex c, unsigned short d) const override;
  std::pair<CCIndex, CCIndex> edgeBounds(CCIndex e) const override;
  OrientedSet boundary(OrientedObject oc) const override;
  OrientedSet coboundary(OrientedObject oc) const override;
  CCIndex meet(CCIndex a, CCIndex b) const override;
  CCIndex join(CCIndex a, CCIndex b) const override;
  OrientedObject orientedEdge(CCIndex a, CCIndex b) const override;
  // The three vertices in the order the face was given.
  std::vector<CCIndex> faceVertices(CCIndex face) const override;
  CCIndex edgeBetween(CCIndex a, CCIndex b) const override;
  const DimIndex& cellDimensionIndex(CCIndex c) const override;
  void clear() override;
  // Reverses a face; edges and vertices keep their orientation.
  void reverseOrientation(CCIndex c) override;
  // Vertices, edges and triangles (three edges that close).
  bool addCell(CCIndex c, OrientedSet boundary, RO orientation = ccf::POS) override;
  bool deleteCell(CCIndex c) override;
  // Splitting or merging cells would make faces that are no triangles: refused (false).
  bool splitCell(const SplitStruct& ss, OrientedSet membraneBoundary) override;
  bool mergeCells(SplitStruct& ss) override;

  // Tables, by vertex, edge and face number (positions in cellsOfDimension).
  const PositionLists& vertexEdgeTable() const noexcept { return vertexEdges; }
  // Per face, the numbers of its three vertices in the face's order.
  const std::vector<Triple>& triangleTable() const noexcept { return triangles; }
  // Per edge, the numbers of the faces on it.
  const PositionLists& edgeTriangleTable() const noexcept { return edgeTriangles; }
  // Per edge, the numbers of its first and second vertex.
  const std::vector<std::array<std::uint32_t, 2>>& edgeVertexTable() const noexcept { return edgeVertices; }

  // An edge to reuse when building: its index and its first vertex.
  struct EdgeHint
  {
    CCIndex edge;
    CCIndex tail;
  };
  // Keyed by pairKey of the two vertex numbers.
  using EdgeHints = std::unordered_map<std::uint64_t, EdgeHint>;

  // Replaces the content. Vertices and faces take the given indices (tris holds vertex numbers);
  // an edge takes the index and direction of its hint when there is one, else a new index and the
  // direction of its first face. False with a reason (and nothing changed) on a bad or repeated
  // index, a degenerate triangle or an edge with more than two faces.
  bool build(const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& faces,
             const std::vector<Triple>& tris, std::string& why, const EdgeHints* hints = nullptr);
  // Replaces the content by stored tables, each list kept in its order: edges run from their first
  // to their second vertex number, faces by their three vertex numbers. False with a reason (and
  // nothing changed) on a bad or repeated index, a bad vertex number, two edges on one vertex pair,
  // a face side without edge or an edge with more than two faces.
  bool assign(const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& edges,
              const std::vector<std::array<std::uint32_t, 2>>& edgeEnds, const std::vector<CCIndex>& faces,
              const std::vector<Triple>& tris, std::string& why);
  // Removes the listed faces, then the edges that are listed or lost their last face, then the
  // listed vertices; keeps the order of the rest. False when a listed cell is missing or a listed
  // vertex still has edges (that vertex stays).
  bool deleteCells(const std::set<CCIndex>& cells);
  // Key of an unordered pair of vertex numbers.
  static std::uint64_t pairKey(std::uint32_t a, std::uint32_t b)
  {
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
  }

private:
  int dimOrPseudo(CCIndex c) const;
  std::uint32_t numberOf(CCIndex c) const { return dimIndex.at(c).second; }
  CCIndex vertexAt(std::uint32_t v) const { return cells[0][v]; }
  CCIndex edgeAt(std::uint32_t e) const { return cells[1][e]; }
  CCIndex faceAt(std::uint32_t f) const { return cells[2][f]; }
  // Edge number between two vertex numbers, or UINT32_MAX.
  std::uint32_t edgeOf(std::uint32_t a, std::uint32_t b) const;
  // ro of edge e in face t (e must be a side of t).
  RO roEdgeFace(std::uint32_t e, std::uint32_t t) const;
  bool borderEdge(std::uint32_t e) const { return edgeTriangles[e].size() == 1; }
  bool hasBorderEdge() const;
  void flipsAround(CCIndex c, std::vector<Flip>& out) const;
  void allFlips(std::vector<Flip>& out) const;
  void edgeFlips(std::uint32_t e, std::vector<Flip>& out) const;
  void faceFlips(std::uint32_t t, std::vector<Flip>& out) const;
  void topFlip(std::uint32_t e, std::vector<Flip>& out) const;
  void inftyFlips(std::uint32_t v, std::vector<Flip>& out) const;
  void swapContent(TriMeshStructure& o) noexcept;
  // Remakes vertexEdges and edgeTriangles from edgeVertices and triangles; false when an edge
  // side of a face is missing or an edge gets more than two faces.
  bool rebuildTables(std::string& why);
  bool removeCells(const std::set<CCIndex>& faces, const std::set<CCIndex>& edges,
                   const std::set<CCIndex>& vertices);

  std::vector<std::vector<CCIndex>> cells;
  std::unordered_map<CCIndex, DimIndex> dimIndex;
  PositionLists vertexEdges;
  std::vector<Triple> triangles;
  PositionLists edgeTriangles;
  std::vector<std::array<std::uint32_t, 2>> edgeVertices;
};

} // namespace vlt

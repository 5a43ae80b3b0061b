/*
 * Holds a two-dimensional complex of triangles in tables of numbers, where a cell's number is its
 * position in the list of its dimension. Queries turn a cell into its dimension and number through
 * dimIndex, walk the tables and turn the numbers back into cells. Edge direction (tail, head) and
 * the vertex order of each triangle are the source of the signs; flips are not stored but made
 * from the tables on request and then filtered by the pattern. Adding a cell appends to the
 * tables, removal renumbers them and rebuilds the reverse lists, and bulk loading fills a separate
 * structure that is swapped in on success.
 */
#include "cc/TriMeshStructure.h"

#include "base/Environment.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace vlt {

using ccf::NEG;
using ccf::POS;

const QString TriMeshStructure::csTypeName = QStringLiteral("TriMesh");

namespace {

// Marks a missing edge in a search and a removed cell in a renumbering, so no cell may have this
// number.
constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();

const CCStructureInterface::DimIndex& notFoundRecord()
{
  // No cell has dimension 3, so callers can tell this record from a real one. It is static because
  // it is handed out by reference.
  static const CCStructureInterface::DimIndex record(3, 0);
  return record;
}

const std::vector<CCIndex>& emptyVector()
{
  static const std::vector<CCIndex> EmptyVector;
  return EmptyVector;
}

inline ccf::RO sign(bool negative) { return negative ? NEG : POS; }

// Enters a cell in a dimension index; false with a reason for a reserved or repeated index.
bool addIndex(std::unordered_map<CCIndex, CCStructureInterface::DimIndex>& index, CCIndex c,
              const CCStructureInterface::DimIndex& entry, std::string& why)
{
  if(!c.isCell()) {
    why = "cell index " + to_string(c) + " is reserved";
    return false;
  }
  if(!index.emplace(c, entry).second) {
    why = "cell index " + to_string(c) + " is given twice";
    return false;
  }
  return true;
}

} // namespace

// The tables refer to each other by number, so they have to change hands together. A new table
// must be added here too, or assign and build would leave the old one behind.
void TriMeshStructure::swapContent(TriMeshStructure& o) noexcept
{
  cells.swap(o.cells);
  dimIndex.swap(o.dimIndex);
  vertexEdges.swap(o.vertexEdges);
  triangles.swap(o.triangles);
  edgeTriangles.swap(o.edgeTriangles);
  edgeVertices.swap(o.edgeVertices);
}

// ---------------------------------------------------------------------------------------------
// Cells

QString TriMeshStructure::csType() const { return csTypeName; }

unsigned short TriMeshStructure::maxDimension() const { return 2; }

bool TriMeshStructure::hasBorderEdge() const
{
  // An edge without faces is not a border edge. The scan can run over all edges, which makes this
  // and the queries that rely on it linear in the mesh size.
  for(const auto& t : edgeTriangles)
    if(t.size() == 1)
      return true;
  return false;
}

bool TriMeshStructure::hasCell(CCIndex c) const
{
  // Real cells have indices above INFTY and are looked up. A pseudocell exists when something
  // touches it: BOTTOM needs an edge, TOP needs an edge and a face, and INFTY needs an edge with
  // exactly one face. A complex of lone vertices therefore has none of them.
  if(c > CCIndex::INFTY)
    return dimIndex.find(c) != dimIndex.end();
  if(c == CCIndex::BOTTOM)
    return !cells[1].empty();
  if(c == CCIndex::TOP)
    return !cells[1].empty() && (!cells[2].empty());
  if(c == CCIndex::INFTY)
    return hasBorderEdge();
  return false;
}

unsigned short TriMeshStructure::dimensionOf(CCIndex c) const
{
  // INFTY counts as a face, since border edges lie between a face and it. The answer comes without
  // asking whether the complex has a border.
  if(c == CCIndex::INFTY)
    return 2;
  if(c < CCIndex::INFTY)
    throw std::domain_error("Called dimensionOf on pseudocell " + to_string(c));
  auto it = dimIndex.find(c);
  if(it == dimIndex.end())
    throw std::domain_error("Called dimensionOf on nonexistent cell " + to_string(c));
  return it->second.first;
}

// Extends the dimensions by -1 for BOTTOM and 3 for TOP, so that cells which can bound one another
// differ by exactly one even at the ends of the scale. Other pseudocells still throw in
// dimensionOf.
int TriMeshStructure::dimOrPseudo(CCIndex c) const
{
  if(c == CCIndex::BOTTOM)
    return -1;
  if(c == CCIndex::TOP)
    return 3;
  return dimensionOf(c);
}

const std::vector<CCIndex>& TriMeshStructure::cellsOfDimension(unsigned short d) const
{
  return d < cells.size() ? cells[d] : emptyVector();
}

unsigned int TriMeshStructure::cellCount() const { return (unsigned int)dimIndex.size(); }

unsigned int TriMeshStructure::cellCount(unsigned short d) const
{
  return d < cells.size() ? (unsigned int)cells[d].size() : 0;
}

const TriMeshStructure::DimIndex& TriMeshStructure::cellDimensionIndex(CCIndex c) const
{
  // The result refers into the map, so it must not be kept across a removal, clear or a bulk load.
  auto it = dimIndex.find(c);
  return it == dimIndex.end() ? notFoundRecord() : it->second;
}

// Finds the edge joining two vertex numbers in either direction, or None. It reads vertexEdges
// without a range check, so both numbers must be valid and that table must already be filled.
std::uint32_t TriMeshStructure::edgeOf(std::uint32_t a, std::uint32_t b) const
{
  // The vertex with fewer edges is searched: a fan's centre may have very many.
  if(vertexEdges[b].size() < vertexEdges[a].size())
    std::swap(a, b);
  for(std::uint32_t e : vertexEdges[a]) {
    const auto& ev = edgeVertices[e];
    if((ev[0] == a && ev[1] == b) || (ev[0] == b && ev[1] == a))
      return e;
  }
  return None;
}

// The sign is POS when the triangle walks the edge from tail to head. For the triangle {4, 7, 9},
// edge {7, 9} matches at k = 1 and {9, 4} at k = 2 through the wrap, while {9, 7} gives NEG. An
// edge that is no side of the triangle also ends in NEG, so the caller must know that it is one.
ccf::RO TriMeshStructure::roEdgeFace(std::uint32_t e, std::uint32_t t) const
{
  const Triple& tri = triangles[t];
  const auto& ev = edgeVertices[e];
  for(int k = 0; k < 3; ++k)
    if(tri[k] == ev[0] && tri[(k + 1) % 3] == ev[1])
      return POS;
  return NEG;
}

// ---------------------------------------------------------------------------------------------
// Flips made up from the tables

void TriMeshStructure::edgeFlips(std::uint32_t e, std::vector<Flip>& out) const
{
  // The tail comes first. The flips made here share one rule: multiply the sign of the joint in a
  // facet by the sign of that facet in the interior; the facet with NEG goes first and the one
  // with POS second.
  out.emplace_back(CCIndex::BOTTOM, vertexAt(edgeVertices[e][0]), vertexAt(edgeVertices[e][1]), edgeAt(e));
}

// Makes one flip per corner, between the side leaving the corner and the side entering it. The
// leaving side has the product NEG whichever way the edge itself points: as {v, next} it gives NEG
// times POS, as {next, v} it gives POS times NEG.
void TriMeshStructure::faceFlips(std::uint32_t t, std::vector<Flip>& out) const
{
  const Triple& tri = triangles[t];
  for(int k = 0; k < 3; ++k) {
    const std::uint32_t v = tri[k], next = tri[(k + 1) % 3], prev = tri[(k + 2) % 3];
    const std::uint32_t eOut = edgeOf(v, next), eIn = edgeOf(prev, v);
    if(eOut != None && eIn != None)
      out.emplace_back(vertexAt(v), edgeAt(eOut), edgeAt(eIn), faceAt(t));
  }
}

void TriMeshStructure::topFlip(std::uint32_t e, std::vector<Flip>& out) const
{
  const auto& ts = edgeTriangles[e];
  if(ts.size() == 2) {
    // The face that has the edge positively goes first. When both faces have the same sign, as
    // with inconsistently oriented neighbours, the first alternative holds either way and list
    // order decides.
    const bool firstPos = roEdgeFace(e, ts[0]) == POS || roEdgeFace(e, ts[1]) != POS;
    out.emplace_back(edgeAt(e), faceAt(firstPos ? ts[0] : ts[1]), faceAt(firstPos ? ts[1] : ts[0]), CCIndex::TOP);
  } else if(ts.size() == 1) {
    // INFTY takes the place of the absent second face, hence the position opposite to the one
    // face. An edge without faces gets no flip.
    if(roEdgeFace(e, ts[0]) == POS)
      out.emplace_back(edgeAt(e), faceAt(ts[0]), CCIndex::INFTY, CCIndex::TOP);
    else
      out.emplace_back(edgeAt(e), CCIndex::INFTY, faceAt(ts[0]), CCIndex::TOP);
  }
}

// Joins the border edges at a vertex in pairs as facets of INFTY. A vertex where separate fans of
// faces meet can have more than two border edges and so gives more than one flip.
void TriMeshStructure::inftyFlips(std::uint32_t v, std::vector<Flip>& out) const
{
  std::vector<std::uint32_t> neg, pos;
  for(std::uint32_t e : vertexEdges[v]) {
    if(!borderEdge(e))
      continue;
    const ccf::RO rv = edgeVertices[e][0] == v ? NEG : POS;
    // Product of the vertex's sign in the edge and the edge's sign in INFTY, which is the reverse
    // of its sign in the face. If v is the tail (NEG) and the edge is POS in its face, this is NEG
    // times NEG, so the edge goes to pos.
    const ccf::RO s = rv * -roEdgeFace(e, edgeTriangles[e][0]);
    (s == NEG ? neg : pos).push_back(e);
  }
  // Edges of opposite sign are paired first, in list order. With neg {3, 8} and pos {5}, 3 pairs
  // with 5 and 8 is left over.
  std::size_t i = 0;
  for(; i < neg.size() && i < pos.size(); ++i)
    out.emplace_back(vertexAt(v), edgeAt(neg[i]), edgeAt(pos[i]), CCIndex::INFTY);
  std::vector<std::uint32_t> rest(neg.begin() + i, neg.end());
  rest.insert(rest.end(), pos.begin() + i, pos.end());
  // Leftovers all have one sign, which happens where faces are not oriented alike. They are paired
  // with each other, and an odd last one yields no flip.
  for(std::size_t k = 0; k + 1 < rest.size(); k += 2)
    out.emplace_back(vertexAt(v), edgeAt(rest[k]), edgeAt(rest[k + 1]), CCIndex::INFTY);
}

void TriMeshStructure::flipsAround(CCIndex c, std::vector<Flip>& out) const
{
  // Collects candidates near the cell, including flips that do not contain it, such as the other
  // corners of a face; matchV filters them. The lookup throws for an unknown cell, so matchV rules
  // that out beforehand.
  const DimIndex& di = dimIndex.at(c);
  const std::uint32_t n = di.second;
  if(di.first == 0) {
    std::vector<std::uint32_t> faces;
    for(std::uint32_t e : vertexEdges[n]) {
      edgeFlips(e, out);
      for(std::uint32_t t : edgeTriangles[e])
        if(std::find(faces.begin(), faces.end(), t) == faces.end())
          faces.push_back(t);
    }
    for(std::uint32_t t : faces)
      faceFlips(t, out);
    inftyFlips(n, out);
  } else if(di.first == 1) {
    edgeFlips(n, out);
    for(std::uint32_t t : edgeTriangles[n])
      faceFlips(t, out);
    topFlip(n, out);
    // A border edge is also a facet of INFTY, in the flips at its two ends.
    if(borderEdge(n)) {
      inftyFlips(edgeVertices[n][0], out);
      inftyFlips(edgeVertices[n][1], out);
    }
  } else {
    faceFlips(n, out);
    const Triple& tri = triangles[n];
    for(int k = 0; k < 3; ++k) {
      const std::uint32_t e = edgeOf(tri[k], tri[(k + 1) % 3]);
      if(e != None)
        topFlip(e, out);
    }
  }
}

void TriMeshStructure::allFlips(std::vector<Flip>& out) const
{
  // The order is fixed by kind and then by number, and it decides which match comes first for
  // patterns without a real cell.
  for(std::uint32_t e = 0; e < cells[1].size(); ++e)
    edgeFlips(e, out);
  for(std::uint32_t t = 0; t < cells[2].size(); ++t)
    faceFlips(t, out);
  for(std::uint32_t e = 0; e < cells[1].size(); ++e)
    topFlip(e, out);
  for(std::uint32_t v = 0; v < cells[0].size(); ++v)
    inftyFlips(v, out);
}

// Finds the flips that fit a pattern in which Q leaves a position open. One real cell in the
// pattern is enough to limit the search to its surroundings; a pattern of only Q and pseudocells
// goes through the whole mesh.
std::vector<TriMeshStructure::Flip> TriMeshStructure::matchV(const Flip& pattern) const
{
  std::vector<Flip> candidates;
  CCIndex pick = CCIndex::UNDEF;
  for(CCIndex c : {pattern.facet[0], pattern.facet[1], pattern.joint, pattern.interior}) {
    if(c == CCIndex::Q)
      continue;
    // UNDEF or a cell outside the complex cannot be part of a flip, so the answer is empty rather
    // than an exception.
    if(c == CCIndex::UNDEF || (c.isCell() && dimIndex.find(c) == dimIndex.end()))
      return {};
    // Facets are listed first and so are preferred as the starting cell, ahead of the joint and
    // the interior.
    if(c.isCell() && pick == CCIndex::UNDEF)
      pick = c;
  }
  if(pick != CCIndex::UNDEF)
    flipsAround(pick, candidates);
  else
    allFlips(candidates);
  std::vector<Flip> result;
  for(const Flip& f : candidates)
    if(f.matches(pattern) && std::find(result.begin(), result.end(), f) == result.end())
      result.push_back(f);
  return result;
}

TriMeshStructure::Flip TriMeshStructure::matchFirst(const Flip& pattern) const
{
  // The full match list is built even though one entry is wanted, so a pattern without a real cell
  // is costly here as well.
  const std::vector<Flip> all = matchV(pattern);
  return all.empty() ? Flip() : all.front();
}

// ---------------------------------------------------------------------------------------------
// Queries

TriMeshStructure::CellSet TriMeshStructure::bounds(CCIndex c) const
{
  if(!hasCell(c))
    throw std::domain_error("Called bounds on nonexistent cell " + to_string(c));
  CellSet result;
  // The boundary of INFTY is the set of border edges, found by a scan over all edges.
  if(c == CCIndex::INFTY) {
    for(std::uint32_t e = 0; e < cells[1].size(); ++e)
      if(borderEdge(e))
        result.insert(edgeAt(e));
    return result;
  }
  if(c == CCIndex::TOP) {
    result.insert(cells[2].begin(), cells[2].end());
    if(hasBorderEdge())
      result.insert(CCIndex::INFTY);
    return result;
  }
  if(c == CCIndex::BOTTOM)
    return result;
  // The pseudocells have been dealt with and hasCell has passed, so the lookup succeeds. A vertex
  // matches neither branch and returns an empty set, without BOTTOM.
  const DimIndex& di = dimIndex.at(c);
  if(di.first == 1) {
    result.insert(vertexAt(edgeVertices[di.second][0]));
    result.insert(vertexAt(edgeVertices[di.second][1]));
  } else if(di.first == 2) {
    const Triple& tri = triangles[di.second];
    for(int k = 0; k < 3; ++k) {
      const std::uint32_t e = edgeOf(tri[k], tri[(k + 1) % 3]);
      if(e != None)
        result.insert(edgeAt(e));
    }
  }
  return result;
}

TriMeshStructure::CellSet TriMeshStructure::cobounds(CCIndex c) const
{
  if(!hasCell(c))
    throw std::domain_error("Called cobounds on nonexistent cell " + to_string(c));
  CellSet result;
  // Pseudocells report nothing above them. A face also ends with an empty set, since TOP is not
  // listed as its cobound.
  if(!c.isCell())
    return result;
  const DimIndex& di = dimIndex.at(c);
  if(di.first == 0) {
    for(std::uint32_t e : vertexEdges[di.second])
      result.insert(edgeAt(e));
  } else if(di.first == 1) {
    for(std::uint32_t t : edgeTriangles[di.second])
      result.insert(faceAt(t));
    // INFTY stands in for the missing second face; callers that want real cells have to filter it,
    // as FlipTowerG does.
    if(borderEdge(di.second))
      result.insert(CCIndex::INFTY);
  }
  return result;
}

TriMeshStructure::CellSet TriMeshStructure::neighbors(CCIndex c) const
{
  if(!hasCell(c))
    throw std::domain_error("Called neighbors on nonexistent cell " + to_string(c));
  CellSet result;
  if(!c.isCell())
    return result;
  const DimIndex& di = dimIndex.at(c);
  const std::uint32_t n = di.second;
  if(di.first == 0) {
    // The neighbour is whichever end of the edge is not this vertex.
    for(std::uint32_t e : vertexEdges[n])
      result.insert(vertexAt(edgeVertices[e][0] == n ? edgeVertices[e][1] : edgeVertices[e][0]));
  } else if(di.first == 2) {
    const Triple& tri = triangles[n];
    for(int k = 0; k < 3; ++k) {
      const std::uint32_t e = edgeOf(tri[k], tri[(k + 1) % 3]);
      if(e == None)
        continue;
      for(std::uint32_t t : edgeTriangles[e])
        if(t != n)
          result.insert(faceAt(t));
    }
  } else {
    // An edge's neighbours are its partners in flips: the other sides of its faces and, on the
    // border, the border edges paired with it in inftyFlips. Edges that merely share a vertex with
    // it are not included.
    std::vector<Flip> fl;
    flipsAround(c, fl);
    for(const Flip& f : fl) {
      if(f.facet[0] == c && f.facet[1].isCell())
        result.insert(f.facet[1]);
      else if(f.facet[1] == c && f.facet[0].isCell())
        result.insert(f.facet[0]);
    }
  }
  return result;
}

TriMeshStructure::CellSet TriMeshStructure::incidentCells(CCIndex c, unsigned short d) const
{
  CellSet result;
  if(d > 2)
    return result;
  // INFTY can be asked for border edges and their end vertices; dimension 2 gives an empty set.
  if(c == CCIndex::INFTY) {
    for(std::uint32_t e = 0; e < cells[1].size(); ++e)
      if(borderEdge(e)) {
        if(d == 1)
          result.insert(edgeAt(e));
        else if(d == 0) {
          result.insert(vertexAt(edgeVertices[e][0]));
          result.insert(vertexAt(edgeVertices[e][1]));
        }
      }
    return result;
  }
  // Unlike bounds and cobounds, an unknown cell or other pseudocell yields an empty set here
  // instead of an exception.
  if(!c.isCell() || dimIndex.find(c) == dimIndex.end())
    return result;
  const DimIndex& di = dimIndex.at(c);
  const std::uint32_t n = di.second;
  // A cell counts as incident to itself in its own dimension and to no other cell there.
  if(di.first == d) {
    result.insert(c);
    return result;
  }
  if(di.first == 0) {
    for(std::uint32_t e : vertexEdges[n]) {
      if(d == 1)
        result.insert(edgeAt(e));
      else
        for(std::uint32_t t : edgeTriangles[e])
          result.insert(faceAt(t));
    }
  } else if(di.first == 1) {
    if(d == 0) {
      result.insert(vertexAt(edgeVertices[n][0]));
      result.insert(vertexAt(edgeVertices[n][1]));
    } else {
      for(std::uint32_t t : edgeTriangles[n])
        result.insert(faceAt(t));
    }
  } else {
    const Triple& tri = triangles[n];
    for(int k = 0; k < 3; ++k) {
      if(d == 0)
        result.insert(vertexAt(tri[k]));
      else {
        const std::uint32_t e = edgeOf(tri[k], tri[(k + 1) % 3]);
        if(e != None)
          result.insert(edgeAt(e));
      }
    }
  }
  return result;
}

bool TriMeshStructure::incident(CCIndex a, CCIndex b) const
{
  if(!hasCell(a))
    throw std::domain_error("Called incident on nonexistent cell " + to_string(a));
  if(!hasCell(b))
    throw std::domain_error("Called incident on nonexistent cell " + to_string(b));
  // BOTTOM and TOP are incident to every existing cell.
  if(a == b || a == CCIndex::TOP)
    return true;
  if(a == CCIndex::BOTTOM || b == CCIndex::TOP || b == CCIndex::BOTTOM)
    return true;
  const unsigned short da = dimensionOf(a), db = dimensionOf(b);
  // INFTY has dimension 2, so it is not incident to a face, even one with a border edge.
  if(da == db)
    return false;
  const CCIndex lower = da < db ? a : b, upper = da < db ? b : a;
  // Asking from the upper cell keeps the set small: a face has three vertices and three edges,
  // while a vertex may have very many edges. INFTY as the upper cell costs a scan of all edges.
  return incidentCells(upper, std::min(da, db)).count(lower) > 0;
}

bool TriMeshStructure::onBorder(CCIndex c) const
{
  if(!hasCell(c))
    throw std::domain_error("Called onBorder for nonexistent cell " + to_string(c));
  // For a pseudocell the answer says whether the mesh has any border at all.
  if(!c.isCell())
    return hasBorderEdge();
  const DimIndex& di = dimIndex.at(c);
  const std::uint32_t n = di.second;
  if(di.first == 0) {
    for(std::uint32_t e : vertexEdges[n])
      if(borderEdge(e))
        return true;
    return false;
  }
  if(di.first == 1)
    return borderEdge(n);
  // A face counts when one of its sides is a border edge; touching the border with just a corner
  // is not enough.
  const Triple& tri = triangles[n];
  for(int k = 0; k < 3; ++k) {
    const std::uint32_t e = edgeOf(tri[k], tri[(k + 1) % 3]);
    if(e != None && borderEdge(e))
      return true;
  }
  return false;
}

ccf::RO TriMeshStructure::ro(CCIndex a, CCIndex b) const
{
  if(!hasCell(a))
    throw std::domain_error("Called ro on nonexistent cell " + to_string(a));
  if(!hasCell(b))
    throw std::domain_error("Called ro on nonexistent cell " + to_string(b));
  // The arguments may come in either order. After the swap a is the lower cell, and the lambda
  // below captures by reference, so its message names the cells in that order.
  int da = dimOrPseudo(a), db = dimOrPseudo(b);
  if(da > db) {
    std::swap(a, b);
    std::swap(da, db);
  }
  auto notIn = [&]() {
    return std::domain_error("ro: cell " + to_string(a) + " is not in the boundary of " + to_string(b));
  };
  // A face and INFTY both have dimension 2 and end here, as does a vertex with a face.
  if(da + 1 != db)
    throw std::domain_error("ro: cells " + to_string(a) + " and " + to_string(b) +
                            " are not of consecutive dimensions");
  if(a == CCIndex::BOTTOM)
    return POS;
  // Faces and INFTY all have the sign NEG in TOP; topFlip's order of facets relies on this being
  // the same for both sides.
  if(b == CCIndex::TOP)
    return NEG;
  const std::uint32_t na = dimIndex.at(a).second;
  if(b == CCIndex::INFTY) {
    if(!borderEdge(na))
      throw notIn();
    // INFTY lies across the edge from its only face and therefore sees it with the reverse sign:
    // POS in the face gives NEG here.
    return -roEdgeFace(na, edgeTriangles[na][0]);
  }
  const std::uint32_t nb = dimIndex.at(b).second;
  if(da == 0) {
    // The tail of an edge is negative and the head positive, the same convention by which addCell
    // reads a boundary.
    if(edgeVertices[nb][0] == na)
      return NEG;
    if(edgeVertices[nb][1] == na)
      return POS;
    throw notIn();
  }
  const auto& ts = edgeTriangles[na];
  // Membership is tested first because roEdgeFace would answer NEG for an edge that is no side of
  // the face.
  if(std::find(ts.begin(), ts.end(), nb) == ts.end())
    throw notIn();
  return roEdgeFace(na, nb);
}

std::pair<CCIndex, CCIndex> TriMeshStructure::edgeBounds(CCIndex e) const
{
  if(!hasCell(e))
    throw std::domain_error("In TriMeshStructure::edgeBounds: cell " + to_string(e) + " is not in complex");
  if(dimensionOf(e) != 1)
    throw std::domain_error("In TriMeshStructure::edgeBounds: cell " + to_string(e) + " is not an edge");
  // The order is tail, then head; orientedEdge depends on the tail being first.
  const auto& ev = edgeVertices[dimIndex.at(e).second];
  return std::make_pair(vertexAt(ev[0]), vertexAt(ev[1]));
}

TriMeshStructure::OrientedSet TriMeshStructure::boundary(OrientedObject oc) const
{
  OrientedSet result;
  // Comparing for inequality is the product of the two signs: NEG in a cell taken as NEG gives
  // equal values and hence POS. Reversing the cell thus reverses its whole boundary.
  for(CCIndex b : bounds(oc.cell))
    result.insert(OrientedObject(b, sign(ro(b, oc.cell) != oc.orientation)));
  return result;
}

TriMeshStructure::OrientedSet TriMeshStructure::coboundary(OrientedObject oc) const
{
  OrientedSet result;
  // A border edge includes INFTY here with its own sign, because cobounds lists it.
  for(CCIndex k : cobounds(oc.cell))
    result.insert(OrientedObject(k, sign(ro(oc.cell, k) != oc.orientation)));
  return result;
}

CCIndex TriMeshStructure::meet(CCIndex a, CCIndex b) const
{
  if(a == b)
    return a;
  const int top = std::min(dimOrPseudo(a), dimOrPseudo(b));
  // The search goes downwards, so a shared edge is found before its end vertices. With several
  // common cells in one dimension the lowest index wins. BOTTOM as an argument starts at -1, skips
  // the loop and returns BOTTOM.
  for(int d = top; d >= 0; --d) {
    const CellSet common = coincidentCells(a, b, (unsigned short)d);
    if(!common.empty())
      return *common.begin();
  }
  return CCIndex::BOTTOM;
}

CCIndex TriMeshStructure::join(CCIndex a, CCIndex b) const
{
  if(a == b)
    return a;
  // The start is at least 0, since a and b differ and only BOTTOM has -1. TOP starts at 3, which
  // skips the loop and returns TOP.
  for(int d = std::max(dimOrPseudo(a), dimOrPseudo(b)); d <= 2; ++d) {
    const CellSet common = coincidentCells(a, b, (unsigned short)d);
    if(!common.empty())
      return *common.begin();
  }
  return CCIndex::TOP;
}

TriMeshStructure::OrientedObject TriMeshStructure::orientedEdge(CCIndex a, CCIndex b) const
{
  const CCIndex e = edgeBetween(a, b);
  if(e == CCIndex::UNDEF)
    return OrientedObject(CCIndex::UNDEF, POS);
  // The result is signed so that it runs from a to b: for an edge {a, b} it is POS, and asked as
  // (b, a) it is NEG.
  return OrientedObject(e, edgeBounds(e).first == a ? POS : NEG);
}

std::vector<CCIndex> TriMeshStructure::faceVertices(CCIndex face) const
{
  std::vector<CCIndex> result;
  auto it = dimIndex.find(face);
  if(it == dimIndex.end() || it->second.first != 2)
    return result;
  // The vertices come in the order of the face's orientation, so reverseOrientation changes the
  // order seen here.
  for(std::uint32_t v : triangles[it->second.second])
    result.push_back(vertexAt(v));
  return result;
}

CCIndex TriMeshStructure::edgeBetween(CCIndex a, CCIndex b) const
{
  auto ia = dimIndex.find(a), ib = dimIndex.find(b);
  // Anything that is not a vertex of the complex gives UNDEF without an exception. Equal vertices
  // give it too, since no edge has the same vertex at both ends.
  if(ia == dimIndex.end() || ib == dimIndex.end() || ia->second.first != 0 || ib->second.first != 0)
    return CCIndex::UNDEF;
  const std::uint32_t e = edgeOf(ia->second.second, ib->second.second);
  return e == None ? CCIndex::UNDEF : edgeAt(e);
}

// ---------------------------------------------------------------------------------------------
// Edits

void TriMeshStructure::clear()
{
  // The inner lists are emptied but the three of them stay, because other methods index cells[0]
  // to cells[2] without a check.
  for(auto& l : cells)
    l.clear();
  dimIndex.clear();
  vertexEdges.clear();
  triangles.clear();
  edgeTriangles.clear();
  edgeVertices.clear();
}

void TriMeshStructure::reverseOrientation(CCIndex c)
{
  auto it = dimIndex.find(c);
  if(it == dimIndex.end() || it->second.first != 2)
    return;
  Triple& tri = triangles[it->second.second];
  // Swapping two entries reverses the cycle: {4, 7, 9} becomes {4, 9, 7}, and each side changes
  // its sign in the face. The sides remain the same vertex pairs, so the edge tables need no
  // update.
  std::swap(tri[1], tri[2]);
}

// Adds a vertex, edge or face, the dimension following from the boundary: empty for a vertex,
// otherwise one above the boundary cells. All tests come before the first write, so a refused cell
// leaves the tables as they were.
bool TriMeshStructure::addCell(CCIndex c, OrientedSet bd, RO orientation)
{
  auto refuse = [&](const std::string& why) {
    std::cerr << "TriMeshStructure::addCell Cannot add cell " << to_string(c) << ": " << why << std::endl;
    return false;
  };
  if(!c.isCell())
    return refuse("not a cell index");
  if(hasCell(c))
    return refuse("already in the complex");
  // A NEG orientation is folded into the boundary signs, so nothing further has to be stored for
  // it.
  bd = bd * orientation;
  if(bd.empty()) {
    dimIndex[c] = DimIndex(0, (unsigned int)cells[0].size());
    cells[0].push_back(c);
    // Each vertex needs its own edge list, even an empty one, since the vertex number indexes this
    // table.
    vertexEdges.emplace_back();
    return true;
  }
  for(const auto& o : bd)
    if(!o.cell.isCell() || !hasCell(o.cell))
      return refuse("boundary cell " + to_string(o.cell) + " is not in the complex");
  const unsigned short d = dimensionOf(bd.begin()->cell) + 1;
  for(const auto& o : bd)
    if(dimensionOf(o.cell) + 1 != d)
      return refuse("boundary cells of different dimensions");
  if(d == 1) {
    if(bd.size() != 2 || bd.begin()->orientation == std::next(bd.begin())->orientation)
      return refuse("an edge needs one negative and one positive vertex");
    const auto first = bd.begin(), second = std::next(first);
    const std::uint32_t tail = numberOf(first->orientation == NEG ? first->cell : second->cell);
    const std::uint32_t head = numberOf(first->orientation == NEG ? second->cell : first->cell);
    // Edges are looked up by their vertex pair, so a second edge on the same pair could not be
    // told from the first.
    if(edgeOf(tail, head) != None)
      return refuse("the two vertices are joined already");
    // The size before the push is the new edge's number. The cell list, the vertex pairs and the
    // face lists must grow together to keep that number valid in all of them.
    const std::uint32_t e = std::uint32_t(cells[1].size());
    dimIndex[c] = DimIndex(1, e);
    cells[1].push_back(c);
    edgeVertices.push_back({tail, head});
    edgeTriangles.emplace_back();
    vertexEdges[tail].push_back(e);
    vertexEdges[head].push_back(e);
    return true;
  }
  if(d != 2)
    return refuse("a triangle mesh has no cells above dimension 2");
  if(bd.size() != 3)
    return refuse("a face of a triangle mesh has three edges");
  // Follow the oriented edges around the face.
  std::map<std::uint32_t, std::uint32_t> next;
  std::vector<std::uint32_t> edges;
  for(const auto& o : bd) {
    const std::uint32_t e = numberOf(o.cell);
    // A third face would leave the flip across the edge undefined, as it has room for two facets.
    if(edgeTriangles[e].size() >= 2)
      return refuse("edge " + to_string(o.cell) + " already lies between two faces");
    std::uint32_t a = edgeVertices[e][0], b = edgeVertices[e][1];
    if(o.orientation == NEG)
      std::swap(a, b);
    // Each vertex may start one side only. Taking an edge as NEG walks it from head to tail.
    if(!next.emplace(a, b).second)
      return refuse("the boundary is not a cycle");
    edges.push_back(e);
  }
  // The map is sorted, so the triple starts at the lowest vertex number. Sides 7 to 9, 4 to 7 and
  // 9 to 4 give v0 = 4, v1 = 7 and v2 = 9.
  const std::uint32_t v0 = next.begin()->first;
  auto i1 = next.find(v0);
  const std::uint32_t v1 = i1->second;
  auto i2 = next.find(v1);
  if(i2 == next.end())
    return refuse("the boundary is not a cycle");
  const std::uint32_t v2 = i2->second;
  auto i3 = next.find(v2);
  // The third step has to lead back to the start; otherwise the three sides form an open path.
  if(i3 == next.end() || i3->second != v0)
    return refuse("the boundary is not a cycle");
  const std::uint32_t t = std::uint32_t(cells[2].size());
  dimIndex[c] = DimIndex(2, t);
  cells[2].push_back(c);
  triangles.push_back({v0, v1, v2});
  for(std::uint32_t e : edges)
    edgeTriangles[e].push_back(t);
  return true;
}

// Removes a single cell that bounds nothing. A removed face leaves its edges in place even when
// they have no face left, in contrast to deleteCells.
bool TriMeshStructure::deleteCell(CCIndex c)
{
  auto it = dimIndex.find(c);
  if(!c.isCell() || it == dimIndex.end()) {
    std::cerr << "TriMeshStructure::deleteCell Cell " << to_string(c) << " is not in the complex" << std::endl;
    return false;
  }
  const DimIndex di = it->second;
  const bool held = di.first == 0 ? !vertexEdges[di.second].empty()
                                  : (di.first == 1 ? !edgeTriangles[di.second].empty() : false);
  if(held) {
    std::cerr << "TriMeshStructure::deleteCell Cell " << to_string(c) << " still bounds other cells" << std::endl;
    return false;
  }
  std::set<CCIndex> one{c}, none;
  return removeCells(di.first == 2 ? one : none, di.first == 1 ? one : none, di.first == 0 ? one : none);
}

// Removes a group of cells in one renumbering. A cell that is unknown or still needed is reported
// and left out while the rest go, and the result is then false. Vertices go only when listed, even
// if all their edges disappear.
bool TriMeshStructure::deleteCells(const std::set<CCIndex>& gone)
{
  bool ok = true;
  std::set<CCIndex> faces, edges, vertices;
  for(CCIndex c : gone) {
    if(!c.isCell())
      continue;
    auto it = dimIndex.find(c);
    if(it == dimIndex.end()) {
      std::cerr << "deleteCells Cell " << to_string(c) << " is not in the complex" << std::endl;
      ok = false;
      continue;
    }
    (it->second.first == 0 ? vertices : it->second.first == 1 ? edges : faces).insert(c);
  }
  // Edges exist as sides of faces: those that lose their last face go with it.
  for(CCIndex f : faces) {
    const Triple& tri = triangles[numberOf(f)];
    for(int k = 0; k < 3; ++k) {
      const std::uint32_t e = edgeOf(tri[k], tri[(k + 1) % 3]);
      if(e == None)
        continue;
      bool keep = false;
      // The edge stays if one of its faces is outside the group being removed.
      for(std::uint32_t t : edgeTriangles[e])
        if(!faces.count(faceAt(t)))
          keep = true;
      if(!keep)
        edges.insert(edgeAt(e));
    }
  }
  // Edges are settled before vertices, because a vertex may go only if its edges really go, and an
  // edge refused here still holds its ends.
  for(auto it = edges.begin(); it != edges.end();) {
    bool held = false;
    for(std::uint32_t t : edgeTriangles[numberOf(*it)])
      if(!faces.count(faceAt(t)))
        held = true;
    if(held) {
      std::cerr << "deleteCells Cell " << to_string(*it) << " still bounds other cells" << std::endl;
      ok = false;
      it = edges.erase(it);
    } else
      ++it;
  }
  for(auto it = vertices.begin(); it != vertices.end();) {
    bool held = false;
    for(std::uint32_t e : vertexEdges[numberOf(*it)])
      if(!edges.count(edgeAt(e)))
        held = true;
    if(held) {
      std::cerr << "deleteCells Cell " << to_string(*it) << " still bounds other cells" << std::endl;
      ok = false;
      it = vertices.erase(it);
    } else
      ++it;
  }
  // The removal is the left operand so that it runs even when some cells were refused.
  return removeCells(faces, edges, vertices) && ok;
}

// Drops the given cells and closes the gaps in the numbering. No remaining cell may use a removed
// one: its entry would become None and then be used as a position in rebuildTables. Both callers
// check this beforehand.
bool TriMeshStructure::removeCells(const std::set<CCIndex>& faces, const std::set<CCIndex>& edges,
                                   const std::set<CCIndex>& vertices)
{
  if(faces.empty() && edges.empty() && vertices.empty())
    return true;
  // The position in this array is the dimension, matching cells.
  const std::set<CCIndex>* gone[3] = {&vertices, &edges, &faces};
  std::vector<std::vector<std::uint32_t>> renumber(3);
  std::vector<std::vector<CCIndex>> kept(3);
  for(int d = 0; d < 3; ++d) {
    renumber[d].assign(cells[d].size(), None);
    for(std::uint32_t i = 0; i < cells[d].size(); ++i)
      if(!gone[d]->count(cells[d][i])) {
        // Removing B from {A, B, C} gives the new numbers 0, None and 1, and keeps the order of
        // the rest.
        renumber[d][i] = std::uint32_t(kept[d].size());
        kept[d].push_back(cells[d][i]);
      }
  }
  std::vector<std::array<std::uint32_t, 2>> ev;
  for(std::uint32_t e = 0; e < edgeVertices.size(); ++e)
    if(renumber[1][e] != None)
      ev.push_back({renumber[0][edgeVertices[e][0]], renumber[0][edgeVertices[e][1]]});
  std::vector<Triple> tris;
  for(std::uint32_t t = 0; t < triangles.size(); ++t)
    if(renumber[2][t] != None)
      tris.push_back({renumber[0][triangles[t][0]], renumber[0][triangles[t][1]], renumber[0][triangles[t][2]]});
  // The old lists are needed up to this point, since the numbers in both tables are translated
  // through them.
  cells.swap(kept);
  edgeVertices.swap(ev);
  triangles.swap(tris);
  // Numbers have shifted for cells behind a gap, so the whole index is made anew.
  dimIndex.clear();
  for(unsigned short d = 0; d < 3; ++d)
    for(std::uint32_t i = 0; i < cells[d].size(); ++i)
      dimIndex[cells[d][i]] = DimIndex(d, i);
  std::string why;
  return rebuildTables(why);
}

// Derives vertexEdges and edgeTriangles from the cell lists, edgeVertices and triangles. The
// vertex numbers in those must be in range, as they are used as positions unchecked. On failure
// why is set and edgeTriangles is not renewed.
bool TriMeshStructure::rebuildTables(std::string& why)
{
  // Every list is sized from its count first.
  std::vector<std::uint32_t> count(cells[0].size(), 0);
  for(const auto& ev : edgeVertices) {
    ++count[ev[0]];
    ++count[ev[1]];
  }
  vertexEdges.assign(cells[0].size(), {});
  for(std::size_t v = 0; v < count.size(); ++v)
    vertexEdges[v].reserve(count[v]);
  // This table has to be complete before the triangles are handled, because edgeOf searches it.
  for(std::uint32_t e = 0; e < edgeVertices.size(); ++e) {
    vertexEdges[edgeVertices[e][0]].push_back(e);
    vertexEdges[edgeVertices[e][1]].push_back(e);
  }
  // Remembers the edge of each side at 3 * t + k, so that the search is done once; side 1 of face
  // 2 is at 7.
  std::vector<std::uint32_t> sideEdge(3 * triangles.size());
  count.assign(cells[1].size(), 0);
  for(std::uint32_t t = 0; t < triangles.size(); ++t)
    for(int k = 0; k < 3; ++k) {
      const std::uint32_t e = edgeOf(triangles[t][k], triangles[t][(k + 1) % 3]);
      if(e == None) {
        why = "face " + to_string(faceAt(t)) + " has a side without edge";
        return false;
      }
      // The test runs while counting, before any face list is written.
      if(++count[e] > 2) {
        why = "edge " + to_string(edgeAt(e)) + " has more than two faces";
        return false;
      }
      sideEdge[3 * t + std::uint32_t(k)] = e;
    }
  edgeTriangles.assign(cells[1].size(), {});
  for(std::size_t e = 0; e < count.size(); ++e)
    edgeTriangles[e].reserve(count[e]);
  for(std::uint32_t t = 0; t < triangles.size(); ++t)
    for(int k = 0; k < 3; ++k)
      edgeTriangles[sideEdge[3 * t + std::uint32_t(k)]].push_back(t);
  return true;
}

TriMeshStructure::~TriMeshStructure()
{
  // The index and the per-cell lists free their nodes and arrays one by one: a large structure
  // frees them side by side.
  constexpr std::size_t Large = std::size_t(1) << 16;
  if(dimIndex.size() < Large)
    return;
  // The three tasks touch different members. Swapping with an empty temporary frees the storage
  // within the task, leaving little for the member destructors.
  runSideBySide({[this] { std::unordered_map<CCIndex, DimIndex>().swap(dimIndex); },
                 [this] { PositionLists().swap(vertexEdges); }, [this] { PositionLists().swap(edgeTriangles); }});
}

// Loads a mesh whose edges are given with their numbers and directions. The new content is made in
// a separate structure, so a failure leaves this one unchanged and gives the reason in why.
bool TriMeshStructure::assign(const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& edges,
                              const std::vector<std::array<std::uint32_t, 2>>& edgeEnds,
                              const std::vector<CCIndex>& faces, const std::vector<Triple>& tris, std::string& why)
{
  if(edges.size() != edgeEnds.size() || faces.size() != tris.size()) {
    why = "the tables do not match the cell lists in length";
    return false;
  }
  TriMeshStructure tm;
  // The dimension index and the tables do not depend on each other: they are made side by side.
  // A fault of the index is reported before one of the tables, as when made one after the other.
  std::string indexWhy, tableWhy;
  // This task writes tm.dimIndex and indexWhy and nothing else that is shared, while fillTables
  // must keep away from both. A lookup by cell in either rebuildTables or fillTables would break
  // that separation.
  auto fillIndex = [&] {
    tm.dimIndex.reserve(vertices.size() + edges.size() + faces.size());
    const std::vector<CCIndex>* lists[3] = {&vertices, &edges, &faces};
    for(unsigned short d = 0; d < 3; ++d)
      for(std::uint32_t i = 0; i < lists[d]->size(); ++i)
        if(!addIndex(tm.dimIndex, (*lists[d])[i], DimIndex(d, i), indexWhy))
          return;
  };
  auto fillTables = [&] {
    const std::size_t nv = vertices.size();
    // The numbers are checked before rebuildTables uses them as positions. An edge from a vertex
    // to itself is refused as well.
    for(std::size_t e = 0; e < edgeEnds.size(); ++e)
      if(edgeEnds[e][0] >= nv || edgeEnds[e][1] >= nv || edgeEnds[e][0] == edgeEnds[e][1]) {
        tableWhy = "edge " + to_string(edges[e]) + " has bad vertex numbers";
        return;
      }
    for(std::size_t t = 0; t < tris.size(); ++t) {
      const Triple& tri = tris[t];
      if(tri[0] >= nv || tri[1] >= nv || tri[2] >= nv || tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) {
        tableWhy = "face " + to_string(faces[t]) + " has bad vertex numbers";
        return;
      }
    }
    tm.cells[0] = vertices;
    tm.cells[1] = edges;
    tm.cells[2] = faces;
    tm.edgeVertices = edgeEnds;
    tm.triangles = tris;
    if(!tm.rebuildTables(tableWhy))
      return;
    // Two edges on one vertex pair: each vertex's other ends, sorted, must differ.
    std::vector<std::uint32_t> others;
    for(std::uint32_t v = 0; v < nv; ++v) {
      others.clear();
      for(std::uint32_t e : tm.vertexEdges[v])
        others.push_back(tm.edgeVertices[e][0] == v ? tm.edgeVertices[e][1] : tm.edgeVertices[e][0]);
      // Sorting brings repeats together: edges {2, 5} and {5, 2} give vertex 2 the list {5, 5},
      // which is refused.
      std::sort(others.begin(), others.end());
      if(std::adjacent_find(others.begin(), others.end()) != others.end()) {
        tableWhy = "two edges join the same vertices at vertex " + to_string(vertices[v]);
        return;
      }
    }
  };
  runSideBySide({fillIndex, fillTables});
  if(!indexWhy.empty() || !tableWhy.empty()) {
    why = indexWhy.empty() ? tableWhy : indexWhy;
    return false;
  }
  // The old content moves into tm and is freed when that goes out of scope.
  swapContent(tm);
  return true;
}

// Loads a mesh from vertices and triangles alone and makes the edges itself. A hint for a vertex
// pair supplies the edge's index and direction, so that known edges can keep theirs. As in assign,
// a failure leaves this structure unchanged.
bool TriMeshStructure::build(const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& faces,
                             const std::vector<Triple>& tris, std::string& why, const EdgeHints* hints)
{
  if(faces.size() != tris.size()) {
    why = "there are " + std::to_string(faces.size()) + " faces but " + std::to_string(tris.size()) + " triangles";
    return false;
  }
  TriMeshStructure tm;
  // A large closed triangle mesh has about three edges per vertex, so four entries per vertex
  // cover vertices and edges.
  tm.dimIndex.reserve(vertices.size() * 4 + faces.size());
  for(std::uint32_t i = 0; i < vertices.size(); ++i)
    if(!addIndex(tm.dimIndex, vertices[i], DimIndex(0, i), why))
      return false;
  tm.cells[0] = vertices;
  tm.vertexEdges.assign(vertices.size(), {});
  const std::uint32_t nv = std::uint32_t(vertices.size());
  for(std::uint32_t t = 0; t < tris.size(); ++t) {
    const Triple& tri = tris[t];
    for(std::uint32_t v : tri)
      if(v >= nv) {
        why = "triangle " + std::to_string(t) + " names vertex " + std::to_string(v) + " of " + std::to_string(nv);
        return false;
      }
    if(tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) {
      why = "triangle " + std::to_string(t) + " repeats a vertex";
      return false;
    }
    // Vertices and faces are indexed before the edges, so an edge index from a hint that clashes
    // with one of them is refused later.
    if(!addIndex(tm.dimIndex, faces[t], DimIndex(2, t), why))
      return false;
  }
  tm.cells[2] = faces;
  tm.triangles = tris;
  // One edge per vertex pair.
  std::unordered_map<std::uint64_t, std::uint32_t> edgeOfPair;
  edgeOfPair.reserve(tris.size() * 2);
  for(const Triple& tri : tris)
    for(int k = 0; k < 3; ++k) {
      const std::uint32_t a = tri[k], b = tri[(k + 1) % 3];
      const std::uint64_t key = pairKey(a, b);
      // The second face on a side finds the edge already made. Triangles {0, 1, 2} and {2, 1, 3}
      // share the pair 1 and 2 and give five edges in all.
      if(edgeOfPair.count(key))
        continue;
      const std::uint32_t e = std::uint32_t(tm.cells[1].size());
      CCIndex idx;
      // Without a hint the edge runs the way its first face walks it, so it is POS in that face
      // and NEG in a neighbour oriented alike.
      std::array<std::uint32_t, 2> ends{a, b};
      const EdgeHint* hint = nullptr;
      if(hints) {
        auto h = hints->find(key);
        if(h != hints->end())
          hint = &h->second;
      }
      if(hint) {
        idx = hint->edge;
        // Only a hint whose tail is b turns the edge round; any other tail leaves it running from
        // a to b.
        if(hint->tail == vertices[b])
          ends = {b, a};
      } else
        idx = CCIndexFactory.getIndex();
      if(!addIndex(tm.dimIndex, idx, DimIndex(1, e), why))
        return false;
      edgeOfPair.emplace(key, e);
      tm.cells[1].push_back(idx);
      tm.edgeVertices.push_back(ends);
      tm.vertexEdges[a].push_back(e);
      tm.vertexEdges[b].push_back(e);
    }
  tm.edgeTriangles.assign(tm.cells[1].size(), {});
  for(std::uint32_t t = 0; t < tris.size(); ++t)
    for(int k = 0; k < 3; ++k) {
      const std::uint32_t e = edgeOfPair.at(pairKey(tris[t][k], tris[t][(k + 1) % 3]));
      tm.edgeTriangles[e].push_back(t);
      // The count is tested after each entry, so the third face on an edge stops the build.
      if(tm.edgeTriangles[e].size() > 2) {
        why = "the edge between vertices " + to_string(vertices[tris[t][k]]) + " and " +
              to_string(vertices[tris[t][(k + 1) % 3]]) + " has more than two faces";
        return false;
      }
    }
  swapContent(tm);
  return true;
}

// Refuses every split and changes nothing. Splitting an edge, for example, would give its faces a
// fourth side, which a triple cannot hold.
bool TriMeshStructure::splitCell(const SplitStruct& ss, OrientedSet)
{
  std::cerr << "TriMeshStructure::splitCell Cannot split cell " << to_string(ss.parent)
            << " in a triangle mesh; use the flip-table form" << std::endl;
  return false;
}

// Refuses every merge and leaves both the tables and ss as they are.
bool TriMeshStructure::mergeCells(SplitStruct& ss)
{
  std::cerr << "TriMeshStructure::mergeCells Cannot merge cells " << to_string(ss.childP) << " and "
            << to_string(ss.childN) << " in a triangle mesh; use the flip-table form" << std::endl;
  return false;
}

} // namespace vlt

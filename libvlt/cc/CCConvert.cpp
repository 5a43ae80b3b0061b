/*
 * Turns a complex from either representation into the other. Both directions build the complete
 * result apart from the destination and assign it last, which lets source and destination be the
 * same object and leaves the destination alone on failure. The ensure functions convert in place
 * on top of them and turn a failed conversion into an exception.
 */
#include "cc/CCConvert.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"

#include <iostream>
#include <stdexcept>
#include <string>

namespace vlt {

namespace {

// The flip-table form of a triangle mesh, with its edges as they are.
bool triMeshToCCF(const TriMeshStructure& tm, CCStructure& out)
{
  const auto& ev = tm.edgeVertexTable();
  const auto& ve = tm.vertexEdgeTable();
  std::vector<std::pair<unsigned, unsigned>> pairs(ev.size());
  for(std::size_t e = 0; e < ev.size(); ++e)
    pairs[e] = std::make_pair(ev[e][0], ev[e][1]);
  const auto& tris = tm.triangleTable();
  std::vector<std::vector<unsigned>> fv(tris.size()), fe(tris.size());
  for(std::size_t f = 0; f < tris.size(); ++f) {
    fv[f].assign(tris[f].begin(), tris[f].end());
    for(int k = 0; k < 3; ++k) {
      // Edge k of a triangle joins corners k and (k + 1) % 3, so for corners 4, 7, 9 the last
      // search looks among the edges at 9 for one that ends at 4.
      const std::uint32_t a = tris[f][k], b = tris[f][(k + 1) % 3];
      for(std::uint32_t e : ve[a])
        if(ev[e][0] == b || ev[e][1] == b) {
          fe[f].push_back(e);
          break;
        }
    }
  }
  CCStructure result(2);
  if(!ccFromFacesAndEdges(result, tm.cellsOfDimension(0), tm.cellsOfDimension(1), pairs, tm.cellsOfDimension(2), fv,
                          fe))
    return false;
  out = std::move(result);
  return true;
}

} // namespace

bool confirmCCF(const CCStructure& cs) { return cs.cellStructure() != nullptr; }

bool ccToCCF(const CCStructure& src, CCStructure& dst, bool, double)
{
  if(const ccf::CellStructure* c = src.cellStructure()) {
    // Copying is skipped when both are one object, which is then already in the wanted form.
    if(&src != &dst)
      dst = CCStructure(*c);
    return true;
  }
  if(!triMeshToCCF(*src.triMesh(), dst)) {
    std::cerr << "ccToCCF The triangle mesh could not be converted" << std::endl;
    return false;
  }
  return true;
}

bool ccToTriMesh(const CCStructure& src, CCStructure& dst)
{
  if(const TriMeshStructure* t = src.triMesh()) {
    if(&src != &dst)
      dst = CCStructure(*t);
    return true;
  }
  if(src.maxDimension() != 2) {
    std::cerr << "ccToTriMesh Only a complex of maximum dimension 2 can be a triangle mesh" << std::endl;
    return false;
  }
  const auto& V = src.cellsOfDimension(0);
  const auto& F = src.cellsOfDimension(2);
  std::unordered_map<CCIndex, std::uint32_t> number;
  number.reserve(V.size());
  for(std::uint32_t i = 0; i < V.size(); ++i)
    number[V[i]] = i;
  std::vector<TriMeshStructure::Triple> tris(F.size());
  for(std::size_t f = 0; f < F.size(); ++f) {
    const std::vector<CCIndex> fv = src.faceVertices(F[f]);
    if(fv.size() != 3) {
      std::cerr << "ccToTriMesh Face " << to_string(F[f]) << " has " << fv.size() << " vertices" << std::endl;
      return false;
    }
    tris[f] = {number.at(fv[0]), number.at(fv[1]), number.at(fv[2])};
  }
  TriMeshStructure::EdgeHints hints;
  const auto& E = src.cellsOfDimension(1);
  hints.reserve(E.size());
  std::vector<CCIndex> loose;
  for(CCIndex e : E) {
    const auto ab = src.edgeBounds(e);
    // Keyed by the vertex pair, the hint hands build the edge's own index and its first vertex,
    // which gives the direction.
    hints[TriMeshStructure::pairKey(number.at(ab.first), number.at(ab.second))] = TriMeshStructure::EdgeHint{e, ab.first};
    // The cobounds can name the outside cell too, so only real cells count as faces here. Edges
    // without any face are not covered by the triangle list and are added after build.
    bool inFace = false;
    for(CCIndex u : src.cobounds(e))
      if(u.isCell())
        inFace = true;
    if(!inFace)
      loose.push_back(e);
  }
  TriMeshStructure tm;
  std::string why;
  if(!tm.build(V, F, tris, why, &hints)) {
    std::cerr << "ccToTriMesh " << why << std::endl;
    return false;
  }
  for(CCIndex e : loose) {
    const auto ab = src.edgeBounds(e);
    tm.addCell(e, ccf::OrientedSet{ccf::OrientedObject<CCIndex>(ab.first, ccf::NEG),
                                   ccf::OrientedObject<CCIndex>(ab.second, ccf::POS)});
  }
  dst = CCStructure(std::move(tm));
  return true;
}

ccf::CellStructure& ensureCCF(CCStructure& cs)
{
  if(!cs.cellStructure())
    ccToCCF(cs, cs);
  // The outcome is read from the held representation itself: a null pointer here means that the
  // conversion failed.
  ccf::CellStructure* c = cs.cellStructure();
  if(!c)
    throw std::domain_error("ensureCCF: the triangle mesh could not be converted");
  return *c;
}

TriMeshStructure& ensureTriMesh(CCStructure& cs)
{
  if(!cs.triMesh() && !ccToTriMesh(cs, cs))
    throw std::domain_error("ensureTriMesh: the complex cannot be a triangle mesh");
  return *cs.triMesh();
}

} // namespace vlt

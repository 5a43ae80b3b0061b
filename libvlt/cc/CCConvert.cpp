#include "cc/CCConvert.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"

#include <iostream>
#include <stdexcept>
#include <string>

namespace vlt {

namespace {

// The flip-table form of a triangle mesh, with its edges as they are.
bool triMeshToCCF(const TriMeshStructure& tm, ccf::CellStructure& out, std::string& why)
{
  const auto& V = tm.cellsOfDimension(0);
  const auto& E = tm.cellsOfDimension(1);
  const auto& F = tm.cellsOfDimension(2);
  // Build through the flip-table operations: vertices, edges and faces in their order.
  ccf::CellStructure cs(2);
  ccf::DimensionMapG& dm = cs.dimensionMap();
  for(CCIndex v : V)
    dm.insert(v, 0);
  for(std::size_t e = 0; e < E.size(); ++e) {
    const auto ab = tm.edgeBounds(E[e]);
    dm.insert(E[e], 1);
    cs.flipTable().append(ccf::Flip(CCIndex::BOTTOM, ab.first, ab.second, E[e]));
  }
  for(CCIndex f : F) {
    if(!cs.addCell(f, tm.boundary(ccf::OrientedObject<CCIndex>(f, ccf::POS)))) {
      why = "face " + to_string(f) + " could not be added";
      return false;
    }
  }
  out = std::move(cs);
  return true;
}

} // namespace

bool confirmCCF(const CCStructure& cs) { return cs.cellStructure() != nullptr; }

bool ccToCCF(const CCStructure& src, CCStructure& dst, bool, double)
{
  if(const ccf::CellStructure* c = src.cellStructure()) {
    if(&src != &dst)
      dst = CCStructure(*c);
    return true;
  }
  ccf::CellStructure out(2);
  std::string why;
  if(!triMeshToCCF(*src.triMesh(), out, why)) {
    std::cerr << "ccToCCF " << why << std::endl;
    return false;
  }
  dst = CCStructure(std::move(out));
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
    hints[TriMeshStructure::pairKey(number.at(ab.first), number.at(ab.second))] = TriMeshStructure::EdgeHint{e, ab.first};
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

/*
 * Walks the outer border of a 3D cell complex from one triangular face and copies the connected
 * patch of triangles into a new 2D complex. Faces, their corner flips and vertices are copied when
 * a triangle is visited; an edge follows once the face across it has been reached, either as an
 * inner edge or as one against the outside. A second pass closes the rim by joining the two border
 * edges at each of its vertices. Failures go to stderr and return false.
 */
#include "DistanceField.h"

#include "cc/CCConvert.h"
#include "cc/CCStructure.h"
#include "cc/CellStructure.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

using vlt::CCIndex;
using vlt::ccf::Flip;

namespace {

bool report(const std::string& text)
{
  std::cerr << "ExtractTriangularSurface: " << text << std::endl;
  return false;
}

}

bool ExtractTriangularSurface(const vlt::CCStructure& cs, CCIndex startFace, vlt::CCStructure& surface)
{
  using vlt::ccf::to_string;
  if(cs.maxDimension() != 3)
    return report("Can only extract surface from a 3D cell complex.");
  if(!cs.hasCell(startFace))
    return report("provided cell " + to_string(startFace) + " is not in cell complex.");
  if(cs.dimensionOf(startFace) != 2)
    return report("provided cell " + to_string(startFace) + " is not a face.");
  if(cs.bounds(startFace).size() != 3)
    return report("provided face " + to_string(startFace) + " is not triangular!");

  // The checks above leave surface as it was; from here on a failure leaves it partly built.
  surface = vlt::CCStructure(2);
  vlt::ccf::CellStructure& out = vlt::ensureCCF(surface);
  vlt::ccf::FlipTable& flips = out.flipTable();
  vlt::ccf::DimensionMapG& cells = out.dimensionMap();

  // Adds a border edge of the volume complex with the flip of its two vertices.
  const auto addEdge = [&](CCIndex edge) {
    cells.insert(edge, 1);
    const Flip ends = cs.matchFirst(Flip(CCIndex::BOTTOM, CCIndex::Q, CCIndex::Q, edge));
    if(!ends.isDefined())
      return report("Bad edge flip " + to_string(ends));
    flips.insert(ends);
    return true;
  };

  // A walk over the border faces: triangles are copied, every other face is outside.
  std::vector<CCIndex> stack{startFace};
  bool hasBorder = false;
  while(!stack.empty()) {
    const CCIndex e = stack.back();
    stack.pop_back();
    // A triangle can be pushed by several neighbours before its turn comes; only the first visit
    // copies it.
    if(out.hasCell(e))
      continue;
    const std::vector<Flip> corners = cs.matchV(Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, e));
    const bool triangle = corners.size() == 3;
    if(triangle) {
      cells.insert(e, 2);
      for(const Flip& f : corners)
        flips.insert(f);
      for(const Flip& f : corners)
        if(!out.hasCell(f.joint))
          cells.insert(f.joint, 0);
    }
    for(const Flip& border : cs.matchV(Flip(CCIndex::Q, e, CCIndex::Q, CCIndex::INFTY))) {
      const CCIndex other = border.otherFacet(e);
      const CCIndex edge = border.joint;
      if(triangle) {
        // The edge waits until both its faces are known: the second triangle to be visited adds
        // it, or the non-triangular face does in the branch below.
        if(!out.hasCell(other))
          stack.push_back(other);
        else if(!out.hasCell(edge)) {
          if(!addEdge(edge))
            return false;
          // Both faces lie on the volume's outside, so the same flip, orientation kept, becomes an
          // inner edge of the 2D complex.
          flips.insert(border.replaceIndex(CCIndex::INFTY, CCIndex::TOP));
        }
      } else if(out.hasCell(other) && !out.hasCell(edge)) {
        if(!addEdge(edge))
          return false;
        // The outside lies against the triangle's own orientation at the edge, as in every
        // border flip of a surface: (edge, face | INFTY) when the edge runs positively in it.
        const Flip outside(edge, other, CCIndex::INFTY, CCIndex::TOP);
        flips.insert(cs.ro(edge, other) * outside);
        hasBorder = true;
      }
    }
  }
  // A closed surface, such as the four triangles of a lone tetrahedron, has no rim to join.
  if(!hasBorder)
    return true;

  // Around the new border: each border vertex gets the flip of its two border edges.
  std::map<CCIndex, Flip> borderVertices;
  for(const Flip& f : out.matchV(Flip(CCIndex::Q, CCIndex::INFTY, CCIndex::Q, CCIndex::Q))) {
    const CCIndex edge = f.joint;
    const bool s = f.facet[0] != CCIndex::INFTY;
    const auto ends = cs.edgeBounds(edge);
    const std::pair<CCIndex, vlt::ccf::RO> sides[2] = {{ends.first, s ? vlt::ccf::NEG : vlt::ccf::POS},
                                                        {ends.second, s ? vlt::ccf::POS : vlt::ccf::NEG}};
    for(const auto& side : sides) {
      const auto it = borderVertices.find(side.first);
      if(it == borderVertices.end()) {
        // The sign decides which facet slot the edge takes; UNDEF holds the other for the second
        // edge.
        borderVertices.emplace(side.first,
                               side.second * Flip(side.first, edge, CCIndex::UNDEF, CCIndex::INFTY));
        continue;
      }
      const Flip product = side.second * it->second;
      // The second edge must have the opposite sign to fill the free slot. A third border edge
      // finds no UNDEF left and also fails here, so two rims may not touch at a vertex.
      if(product.facet[0] != CCIndex::UNDEF)
        return report("Found inconsistent edge orientations for " + to_string(product));
      it->second = it->second.replaceIndex(CCIndex::UNDEF, edge);
    }
  }
  for(const auto& entry : borderVertices) {
    if(entry.second.facet[0] == CCIndex::UNDEF || entry.second.facet[1] == CCIndex::UNDEF)
      return report("Incomplete INFTY border with flip " + to_string(entry.second));
    flips.insert(entry.second);
  }
  return true;
}

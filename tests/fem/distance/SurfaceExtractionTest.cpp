// The triangular border surface of a volume complex: the top of a one-layer slab of wedges, a
// closed surface, and the refused inputs.

#include "CCTestMeshes.h"
#include "DistanceTestUtil.h"
#include "StderrCapture.h"

#include "cc/CCConvert.h"
#include "cc/CellStructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace vlt::test {
namespace {

using ccf::Flip;

// Extracts triangulated surfaces from volume complexes, starting at a given face, and checks the
// cells, the border and the flips of the result. On a slab the quadrilateral sides separate top
// from bottom, so the start face decides which of the two comes out; a tetrahedron has no such
// limit and gives its whole border. Refused inputs are told apart by the line on the error stream,
// with false as result and the output complex untouched.
class SurfaceExtraction : public WithMesh {};

TEST_F(SurfaceExtraction, SlabGivesItsTopTrianglesWithOneBorderFlipPerRimVertex)
{
  const unsigned nx = 3, ny = 2;
  const Slab slab = addSlab(*mesh, "Slab", plane(nx, ny, 1.0, 0), 0.5);
  const CCStructure& cs = mesh->ccStructure("Slab");
  CCStructure surface;
  StderrCapture err;
  ASSERT_TRUE(ExtractTriangularSurface(cs, slab.topFaces[3], surface)) << err.text();
  EXPECT_EQ(err.text(), "");

  const std::set<CCIndex> faces(surface.cellsOfDimension(2).begin(), surface.cellsOfDimension(2).end());
  EXPECT_EQ(faces, std::set<CCIndex>(slab.topFaces.begin(), slab.topFaces.end()));
  const std::set<CCIndex> vertices(surface.cellsOfDimension(0).begin(), surface.cellsOfDimension(0).end());
  EXPECT_EQ(vertices, std::set<CCIndex>(slab.top.begin(), slab.top.end()));
  // A flat disc: 12 vertices - 23 edges + 12 triangles = 1, with 2 * (3 + 2) = 10 edges on its
  // border.
  EXPECT_EQ(cctest::eulerCharacteristic(surface), 1);
  EXPECT_EQ(cctest::borderCount(surface), int(2 * (nx + ny)));
  cctest::checkInvariants(surface, "top surface");

  // Every rim vertex has exactly one flip naming its two rim edges, inner vertices none.
  std::map<CCIndex, int> borderFlips;
  // Q matches any cell, so this asks for the vertex flips whose last entry is the outside, INFTY:
  // the places where the surface ends.
  for(const Flip& f : surface.matchV(Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::INFTY))) {
    EXPECT_TRUE(surface.onBorder(f.facet[0]) && surface.onBorder(f.facet[1]));
    ++borderFlips[f.joint];
  }
  for(unsigned j = 0; j <= ny; ++j)
    for(unsigned i = 0; i <= nx; ++i) {
      const bool rim = i == 0 || j == 0 || i == nx || j == ny;
      // Missing keys read as 0 through operator[], which is what the two inner vertices need; the
      // vertex at column i of row j has number 4j + i.
      EXPECT_EQ(borderFlips[slab.top[j * (nx + 1) + i]], rim ? 1 : 0) << i << " " << j;
    }

  // A second call replaces the first result; the bottom is another surface.
  ASSERT_TRUE(ExtractTriangularSurface(cs, slab.bottomFaces[0], surface));
  // The surface still holds the top at the call, so a union of both would show here.
  const std::set<CCIndex> bottom(surface.cellsOfDimension(2).begin(), surface.cellsOfDimension(2).end());
  EXPECT_EQ(bottom, std::set<CCIndex>(slab.bottomFaces.begin(), slab.bottomFaces.end()));
  cctest::checkInvariants(surface, "bottom surface");
}

TEST_F(SurfaceExtraction, ClosedTriangulatedBorderIsCopiedWhole)
{
  // A tetrahedron: its four faces make the whole border.
  cctest::Soup soup = cctest::tetrahedron();
  soup.volumes = cctest::newIndices(1);
  soup.volumeFaces = {{1, 2, 3, 4}};
  CCStructure cs;
  ASSERT_TRUE(cctest::build(cs, soup));
  CCStructure surface;
  ASSERT_TRUE(ExtractTriangularSurface(cs, soup.faces[2], surface));
  // 4 - 6 + 4 = 2, the count of a closed sphere; each edge has two triangles, hence no border
  // flips below.
  EXPECT_EQ(surface.cellCount(2), 4u);
  EXPECT_EQ(surface.cellCount(1), 6u);
  EXPECT_EQ(surface.cellCount(0), 4u);
  EXPECT_TRUE(surface.matchV(Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::INFTY)).empty());
  EXPECT_EQ(cctest::borderCount(surface), 0);
  cctest::checkInvariants(surface, "tetrahedron surface");
}

TEST_F(SurfaceExtraction, RefusedInputsLeaveTheOutputAlone)
{
  addSlab(*mesh, "Slab", plane(1, 1, 1.0, 0), 0.5);
  const CCStructure& cs = mesh->ccStructure("Slab");
  addSurface(*mesh, "Flat", plane(1, 1, 1.0, 0));
  const CCStructure& flat = mesh->ccStructure("Flat");
  CCIndex quad = CCIndex::UNDEF, edge = cs.cellsOfDimension(1)[0];
  for(CCIndex f : cs.cellsOfDimension(2))
    if(cs.bounds(f).size() == 4)
      quad = f;
  // An index that is made but never put into a complex.
  const CCIndex stranger = CCIndexFactory.getIndex();
  const auto text = [](CCIndex c) { return ccf::to_string(c); };
  const struct {
    const CCStructure* complex;
    CCIndex face;
    std::string message;
  } cases[] = {
      {&flat, flat.cellsOfDimension(2)[0], "ExtractTriangularSurface: Can only extract surface from a 3D cell complex.\n"},
      {&cs, stranger, "ExtractTriangularSurface: provided cell " + text(stranger) + " is not in cell complex.\n"},
      {&cs, edge, "ExtractTriangularSurface: provided cell " + text(edge) + " is not a face.\n"},
      {&cs, quad, "ExtractTriangularSurface: provided face " + text(quad) + " is not triangular!\n"},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.message);
    CCStructure surface;
    // The output starts as a single triangle. A slab of one square has two triangles on top, so
    // both clearing it and writing a surface would change the count of 1.
    ASSERT_TRUE(ccFromTriangles(surface, cctest::newIndices(3), {{0, 1, 2}}));
    StderrCapture err;
    EXPECT_FALSE(ExtractTriangularSurface(*c.complex, c.face, surface));
    EXPECT_EQ(err.text(), c.message);
    EXPECT_EQ(surface.cellCount(2), 1u);
  }
}

}
}

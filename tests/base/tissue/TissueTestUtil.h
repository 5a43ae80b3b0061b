#pragma once

// Small tissues for the tissue tests: polygons given by their corner positions (vertices shared by
// position), volumes, a mesh record, and the dual graph read back as cell pairs with measures.

#include "StackMesh.h"
#include "ThrownText.h"

#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "cc/Subdivide.h"
#include "core/SetupProcess.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"
#include "geom/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tissuetest {

using P3 = vlt::Vector<3, double>;
using vlt::CCIndex;
using vlt::test::thrownText;
using IndexAttr = vlt::AttrMap<CCIndex, vlt::CCIndexData>;
using Polygon = std::vector<P3>;

// The cells of a built complex, in the order of the lists given.
struct Built {
  std::vector<CCIndex> vertices, faces, volumes;
};

// Vertex numbers by position, so that polygons sharing a corner share the vertex.
struct PointIndex {
  std::vector<P3> points;
  unsigned at(const P3& p)
  {
    for(unsigned i = 0; i < points.size(); ++i)
      if((points[i] - p).norm() < 1e-12)
        return i;
    points.push_back(p);
    return unsigned(points.size() - 1);
  }
};

inline std::vector<CCIndex> newIndices(std::size_t n)
{
  std::vector<CCIndex> v(n);
  for(CCIndex& c : v)
    c = vlt::CCIndexFactory.getIndex();
  return v;
}

// A 2-D complex of counter-clockwise polygons, with positions and the geometry of its faces.
// The polygons' corners as vertex numbers.
inline std::vector<std::vector<unsigned>> cornerNumbers(PointIndex& pi, const std::vector<Polygon>& polygons)
{
  std::vector<std::vector<unsigned>> fv;
  for(const Polygon& poly : polygons) {
    fv.emplace_back();
    for(const P3& p : poly)
      fv.back().push_back(pi.at(p));
  }
  return fv;
}

inline void setPositions(IndexAttr& ia, const Built& b, const PointIndex& pi)
{
  for(std::size_t i = 0; i < pi.points.size(); ++i)
    ia[b.vertices[i]].pos = pi.points[i];
}

inline Built buildFaces(vlt::CCStructure& cs, IndexAttr& ia, const std::vector<Polygon>& polygons)
{
  PointIndex pi;
  const std::vector<std::vector<unsigned>> fv = cornerNumbers(pi, polygons);
  Built b;
  b.vertices = newIndices(pi.points.size());
  b.faces = newIndices(polygons.size());
  EXPECT_TRUE(vlt::ccFromFaces(cs, b.vertices, b.faces, fv));
  setPositions(ia, b, pi);
  vlt::updateGeometry(cs, ia);
  return b;
}

// Volumes given by signed references to the polygons (+(f+1) as listed, -(f+1) reversed); the
// polygons of each volume turn outward.
inline Built buildVolumes(vlt::CCStructure& cs, IndexAttr& ia, const std::vector<Polygon>& faces,
                          const std::vector<std::vector<int>>& volumeFaces)
{
  PointIndex pi;
  const std::vector<std::vector<unsigned>> fv = cornerNumbers(pi, faces);
  Built b;
  b.vertices = newIndices(pi.points.size());
  b.faces = newIndices(faces.size());
  b.volumes = newIndices(volumeFaces.size());
  EXPECT_TRUE(vlt::ccFromFacesAndVolumes(cs, b.vertices, b.faces, fv, b.volumes, volumeFaces));
  setPositions(ia, b, pi);
  vlt::updateGeometry(cs, ia);
  return b;
}

// One volume bounded by polygons listed with outward normals.
inline Built buildVolume(vlt::CCStructure& cs, IndexAttr& ia, const std::vector<Polygon>& faces)
{
  std::vector<int> refs;
  for(std::size_t i = 0; i < faces.size(); ++i)
    refs.push_back(int(i + 1));
  return buildVolumes(cs, ia, faces, {refs});
}

// The prism of height h over a counter-clockwise polygon in the plane z = 0, faces outward.
inline std::vector<Polygon> prism(const Polygon& base, double h)
{
  std::vector<Polygon> faces;
  const P3 up(0, 0, h);
  faces.push_back(Polygon(base.rbegin(), base.rend()));
  Polygon top;
  for(const P3& p : base)
    top.push_back(p + up);
  faces.push_back(top);
  for(std::size_t i = 0; i < base.size(); ++i) {
    const P3& a = base[i];
    const P3& b = base[(i + 1) % base.size()];
    faces.push_back({a, b, b + up, a + up});
  }
  return faces;
}

inline Polygon rectangle(double x0, double y0, double x1, double y1)
{
  return {P3(x0, y0, 0), P3(x1, y0, 0), P3(x1, y1, 0), P3(x0, y1, 0)};
}

// nx by ny squares of side h.
inline std::vector<Polygon> grid(unsigned nx, unsigned ny, double h = 1.0)
{
  std::vector<Polygon> cells;
  for(unsigned j = 0; j < ny; ++j)
    for(unsigned i = 0; i < nx; ++i)
      cells.push_back(rectangle(i * h, j * h, (i + 1) * h, (j + 1) * h));
  return cells;
}

inline Polygon regularPolygon(unsigned n, double r)
{
  const double pi = std::acos(-1.0);
  Polygon p;
  for(unsigned i = 0; i < n; ++i)
    p.push_back(P3(r * std::cos(2 * pi * i / n), r * std::sin(2 * pi * i / n), 0));
  return p;
}

// The dual graph as unordered cell pairs with the edges' measures.
using DualEdges = std::map<std::pair<CCIndex, CCIndex>, double>;

inline DualEdges dualEdges(const vlt::CCStructure& dual, const IndexAttr& ia)
{
  DualEdges out;
  for(CCIndex e : dual.cellsOfDimension(1)) {
    auto ends = dual.edgeBounds(e);
    if(ends.second < ends.first)
      std::swap(ends.first, ends.second);
    EXPECT_EQ(out.count(ends), 0u) << "two dual edges between one pair";
    out[ends] = ia[e].measure;
  }
  return out;
}

inline int eulerCharacteristic(const vlt::CCStructure& cs)
{
  int chi = 0;
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
    chi += (d % 2 ? -1 : 1) * int(cs.cellCount(d));
  return chi;
}

// A hook that keeps the calls it gets.
struct RecordingHook : vlt::Subdivide {
  struct Call {
    unsigned short dim;
    vlt::ccf::SplitStructG<CCIndex> ss;
    CCIndex a, b;
    double s;
  };
  void splitCellUpdate(unsigned short dim, const vlt::CCStructure&, const vlt::ccf::SplitStructG<CCIndex>& ss,
                       CCIndex a, CCIndex b, double s) override
  {
    calls.push_back(Call{dim, ss, a, b, s});
  }
  std::vector<Call> calls;
};

// A record whose current stack "Stack1" holds a mesh.
class WithMesh : public ::testing::Test {
protected:
  vlt::test::StackMesh record;
  vlt::SetupProcess& setup = record.setup;
  vlt::Mesh* mesh = &record.mesh;
};

} // namespace tissuetest

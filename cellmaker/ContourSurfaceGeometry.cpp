/*
 * Meshes a contour surface as rings of vertices at equal steps of u, joined by bands of faces, and
 * later moves those vertices without changing the faces. build computes points and faces and saves
 * the (u, v) of the vertices; move reads them back, so build has to run first. With a time step k
 * of 0 or more both evaluate the blend at k / _steps, otherwise the first contour pair alone. The
 * growth set-ups store starting areas and distances that move compares with the new ones.
 */
#include "ContourSurfaceGeometry.hpp"

#include "CellMakerFrame.hpp"

#include "base/MeshBuilder.hpp"

#include "algo/Contour.h"
#include "algo/UpdateGeometry.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttributesImpl.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

namespace vlt {

// Payloads of the two attributes of this complex: a (ring, sample) key as two int32, and a pair
// of vertices as two cell numbers.
inline bool readAttr(Vector<2, int>& value, const QByteArray& bytes, std::size_t& pos)
{
  return readPODVector(value[0], 2, bytes, pos);
}
inline bool writeAttr(const Vector<2, int>& value, QByteArray& bytes) { return writePODVector(value[0], 2, bytes); }
inline bool readAttr(VertexPair& value, const QByteArray& bytes, std::size_t& pos)
{
  // The order, first and then second, must match the order in which writeAttr stores the pair.
  readAttr(value.first, bytes, pos);
  return readAttr(value.second, bytes, pos);
}
inline bool writeAttr(const VertexPair& value, QByteArray& bytes)
{
  return writeAttr(value.first, bytes) && writeAttr(value.second, bytes);
}

// Explicit instantiations for the two key and value combinations used by the bands map and the
// longitudinal vertices.
template class Attributes::Attribute<Vector<2, int>, CCIndex>;
template class Attributes::Attribute<CCIndex, VertexPair>;

namespace {

// The prefix plus the complex's name forms the attribute's name. With another prefix, data stored
// under the present one would no longer be found.
const QString CoordinatesPrefix = "Surface Coordinates of ";
const QString BandsPrefix = "Bands Map of ";

} // namespace

// Keyed by the complex's name, so several surfaces in one mesh keep separate coordinates.
AttrMap<CCIndex, ContourSurfaceGeometry::UV>& ContourSurfaceGeometry::surfaceCoordinates(Mesh& mesh,
                                                                                         const QString& name)
{
  return mesh.attributes.attrMap<CCIndex, UV>(CoordinatesPrefix + name);
}

AttrMap<ContourSurfaceGeometry::Ring, CCIndex>& ContourSurfaceGeometry::bandsMap(Mesh& mesh, const QString& name)
{
  return mesh.attributes.attrMap<Ring, CCIndex>(BandsPrefix + name);
}

AttrMap<CCIndex, VertexPair>& ContourSurfaceGeometry::longitudinalVertices(Mesh& mesh,
                                                                                                  const QString& name)
{
  return mesh.attributes.attrMap<CCIndex, VertexPair>("Longitudinal vertices of " + name);
}

// resolution is cut to a whole number of profile intervals, which has to be at least 1 because u
// is i / _n; steps likewise divides k. An empty name takes the mesh's current complex, any other
// name becomes the current one. The surface keeps pointers to both contours, so they must outlive
// this object. The second pair and the growth function are not set here.
ContourSurfaceGeometry::ContourSurfaceGeometry(Mesh* mesh, const Contour& xy, const Contour& yz, double scale,
                                               QString name, double resolution, bool top, bool bottom, int steps)
  : _mesh(mesh), _n(int(resolution)), _steps(steps), _top(top), _bottom(bottom)
{
  if(name.isEmpty())
    name = mesh->ccName();
  else
    mesh->setCCName(name);
  _name = name;
  _cs = &mesh->ccStructure(name);
  _surface.xy = &xy;
  _surface.yz = &yz;
  _surface.scale = scale;
  _indexAttr = &mesh->indexAttr();
  _coords = &surfaceCoordinates(*mesh, name);
  _bands = &bandsMap(*mesh, name);
  CCDrawParms& dp = mesh->drawParms(name);
  dp.setGroupVisible("Faces", true);
  dp.setGroupVisible("Edges", true);
  dp.setGroupVisible("Vertices", false);
}

// Number of distinct samples on ring i, chosen so that their spacing is close to that along the
// profile. With _n = 20, a length ratio of 0.5 and a scaled radius of 0.75, 7.5 is cut to 7 and
// the ring gets 8 samples. On the axis m is 0 and the ring is a single vertex. Only the first
// contour pair counts, so a blend does not change the numbers.
int ContourSurfaceGeometry::resAt(int i) const
{
  const Point p = ContourSurface::uniformPoint(*_surface.xy, double(i) / _n);
  const double r = std::sqrt(p.y() * p.y() + p.z() * p.z()) / _surface.scale;
  const double ratio = ContourSurface::totalLength(*_surface.yz) / ContourSurface::totalLength(*_surface.xy);
  const int m = int(std::trunc(_n * ratio * r));
  // A ring of two samples would be one edge that the bands on both sides share: four faces at an
  // edge, which no surface has. It gets three.
  return (m == 1 ? 2 : m) + 1;
}

ContourSurfaceGeometry::Point ContourSurfaceGeometry::getPoint(int i, int j) const
{
  // j = resAt(i) gives v = 1, which wraps to the ring's first sample.
  return _surface.getPoint(double(i) / _n, double(j) / resAt(i));
}

ContourSurfaceGeometry::Point ContourSurfaceGeometry::getPoint(int i, int j, int k) const
{
  return _surface.getPoint(double(i) / _n, double(j) / resAt(i), double(k) / _steps);
}

bool ContourSurfaceGeometry::initSurface() { return build(-1); }
bool ContourSurfaceGeometry::initSurface(int k) { return build(k); }

// A negative k stands for no time step. The blend at k = 0 has weight 0 on the second pair and so
// gives the points of the first.
bool ContourSurfaceGeometry::build(int k)
{
  MeshBuilder builder(*_indexAttr, 2, 1e-10);
  // Written into the saved attributes only once the complex is built.
  std::vector<std::pair<CCIndex, UV>> coords;
  std::vector<std::pair<Ring, CCIndex>> bands;

  // Ring i has samples 0 .. M_i + 1; the last repeats the first (v = 1) and so is the same vertex.
  std::vector<std::vector<Point>> rings(std::size_t(_n) + 1);
  for(int i = 0; i <= _n; ++i) {
    const int m = resAt(i) - 1;
    const double u = double(i) / _n;
    for(int j = 0; j <= m + 1; ++j) {
      // getPoint(i, j) with the ring's size taken once.
      const UV uv(u, double(j) / (m + 1));
      const Point p = k < 0 ? _surface.getPoint(uv.x(), uv.y()) : _surface.getPoint(uv.x(), uv.y(), double(k) / _steps);
      const CCIndex v = builder.vertices[std::size_t(builder.addVertex(p))];
      // The seam vertex is listed twice, with v = 0 and then v = 1, and the later entry is the one
      // that stays in the map. getPoint wraps 1 to 0, so it still yields the same position. The
      // bands keep both keys, (i, 0) and (i, m + 1), for that vertex.
      coords.emplace_back(v, uv);
      bands.emplace_back(Ring(i, j), v);
      rings[std::size_t(i)].push_back(p);
    }
  }
  const auto at = [&](int i, int j) { return rings[std::size_t(i)][std::size_t(j)]; };
  // A corner repeated next to itself (the seam of a ring of one vertex) is dropped; what is left
  // of fewer than three corners is no face.
  const auto addPolygon = [&](const std::vector<Point>& corners) {
    std::vector<Point> kept;
    std::vector<int> ids;
    for(const Point& p : corners) {
      const int id = builder.addVertex(p);
      if(ids.empty() || ids.back() != id) {
        ids.push_back(id);
        kept.push_back(p);
      }
    }
    // The polygon is closed, so its last corner is also a neighbour of its first. Corners with ids
    // 7, 7, 9 become 7, 9 and make no face.
    while(ids.size() > 1 && ids.back() == ids.front()) {
      ids.pop_back();
      kept.pop_back();
    }
    if(kept.size() >= 3)
      builder.addFace(kept, 0, 0);
  };

  // Bands run along ring i with rising sample numbers and along ring i + 1 with falling ones. An
  // edge shared by two faces is thus passed in opposite directions, which keeps the orientation
  // consistent; a new case must keep this order.
  for(int i = 0; i < _n; ++i) {
    // Indices of the last distinct samples: a ring's list holds one more entry, the repeated seam
    // point. Two neighbouring rings of one vertex each reach the last branch, where addPolygon
    // discards their polygon.
    const int a = int(rings[std::size_t(i)].size()) - 2, b = int(rings[std::size_t(i) + 1].size()) - 2;
    // Next to a ring of one vertex the band is a fan of triangles: the one polygon of the band
    // would pass through the seam twice.
    if(b == 0 && a > 0) {
      for(int s = 0; s <= a; ++s)
        addPolygon({at(i + 1, 0), at(i, s), at(i, s + 1)});
    } else if(a == 0 && b > 0) {
      // The tip is on ring i here, so the samples of ring i + 1 are taken in falling order.
      for(int s = b; s >= 0; --s)
        addPolygon({at(i, 0), at(i + 1, s + 1), at(i + 1, s)});
    } else if(b < a) {
      // The ring with fewer samples sets the number of faces, and the samples of the other are
      // shared out by rounding. For b = 2 and a = 4, c is 3 and d is 5: the faces take samples 0
      // to 2, 2 to 3 and 3 to 5 of ring i. One face's end is the next one's start by the same
      // formula, so no gap opens.
      const int c = b + 1, d = a + 1;
      for(int k2 = 0; k2 < c; ++k2) {
        const int start = int(std::round(double(k2) / c * d)), end = int(std::round(double(k2 + 1) / c * d));
        std::vector<Point> poly = {at(i + 1, k2 + 1), at(i + 1, k2)};
        for(int s = start; s <= end; ++s)
          poly.push_back(at(i, s));
        addPolygon(poly);
      }
    } else {
      // The mirrored case, with ring i setting the number of faces. Rings of equal size also come
      // here and give quadrilaterals.
      const int c = a + 1, d = b + 1;
      for(int k2 = 0; k2 <= a; ++k2) {
        const int start = int(std::round(double(k2) / c * d)), end = int(std::round(double(k2 + 1) / c * d));
        std::vector<Point> poly = {at(i, k2), at(i, k2 + 1)};
        for(int s = end; s >= start; --s)
          poly.push_back(at(i + 1, s));
        addPolygon(poly);
      }
    }
  }
  if(_top) {
    std::vector<Point> cap;
    // Rising order, against the falling order in which the last band passes this ring; the bottom
    // cap falls for the same reason. The repeated seam point is left out.
    for(int j = 0; j <= int(rings.back().size()) - 2; ++j)
      cap.push_back(at(_n, j));
    addPolygon(cap);
  }
  if(_bottom) {
    std::vector<Point> cap;
    for(int j = int(rings.front().size()) - 2; j >= 0; --j)
      cap.push_back(at(0, j));
    addPolygon(cap);
  }
  // On failure the return comes before the maps are cleared, so their former entries remain.
  if(!buildAside(builder, *_cs))
    return false;
  _coords->clear();
  _bands->clear();
  for(const auto& [v, uv] : coords)
    (*_coords)[v] = uv;
  for(const auto& [ring, v] : bands)
    (*_bands)[ring] = v;
  _mesh->updateAll(_name, true);
  _mesh->setCCName(_name);
  updateFaceGeometry(*_cs, *_indexAttr);
  return true;
}

bool ContourSurfaceGeometry::updateSurface() { return move(-1); }
bool ContourSurfaceGeometry::updateSurface(int k) { return move(k); }

// Recomputes positions from the stored (u, v), so edits of the contours show without a rebuild.
// Ring sizes are not recomputed; a changed resolution of the rings needs build.
bool ContourSurfaceGeometry::move(int k)
{
  const double t = k < 0 ? 0.0 : double(k) / _steps;
  for(CCIndex v : _cs->cellsOfDimension(0)) {
    const UV& uv = (*static_cast<const AttrMap<CCIndex, UV>*>(_coords))[v];
    (*_indexAttr)[v].pos = k < 0 ? _surface.getPoint(uv.x(), uv.y()) : _surface.getPoint(uv.x(), uv.y(), t);
  }
  // Face measures are refreshed here when a growth set-up has run; otherwise they are left as they
  // were.
  if(k >= 0 && (_faceArea || _longVertices)) {
    updateFaceGeometry(*_cs, *_indexAttr);
    // The rates divide by t, so the starting step gives none.
    if(t > 0) {
      int noArea = 0;
      for(CCIndex f : _cs->cellsOfDimension(2)) {
        const double area = (*_indexAttr)[f].measure;
        if(_faceArea && (_absGrowth || _relGrowth)) {
          // A face without area at the set-up has no growth rate: 0, reported once below.
          const double before = (*_faceArea)[f];
          if(before == 0)
            ++noArea;
          if(_absGrowth)
            (*_absGrowth)[f] = before == 0 ? 0.0 : (area - before) / t;
          if(_relGrowth)
            (*_relGrowth)[f] = before == 0 ? 0.0 : std::log(area / before) / t;
        }
        if(_longGrowth && _longVertices) {
          const CCIndex topV = (*_longVertices)[f].first;
          const UV& uv = (*static_cast<const AttrMap<CCIndex, UV>*>(_coords))[topV];
          const double d = longitudinalDistance(uv, true);
          (*_longGrowth)[f] = (d / (*_longDistance)[f]) / t;
          (*_longDistance)[f] = d;
        }
      }
      if(noArea > 0)
        std::cerr << "ContourSurfaceGeometry::updateSurface " << noArea
                  << " faces had no area at the set-up: their growth is set to 0" << std::endl;
    }
  }
  _mesh->updateAll(_name, true);
  return true;
}

// Length between two surface points 2e-5 apart in u at the same v, with y and z weighted by the y
// of the profile's point. It is not divided by the step, so it serves for comparison with another
// value from here. second may be true only once xy2 is set.
double ContourSurfaceGeometry::longitudinalDistance(const UV& uv, bool second) const
{
  const double u = uv.x(), v = uv.y();
  const Contour& xy = second ? *_surface.xy2 : *_surface.xy;
  const Point a = second ? _surface.getPoint2(u - 1e-5, v) : _surface.getPoint(u - 1e-5, v);
  const Point b = second ? _surface.getPoint2(u + 1e-5, v) : _surface.getPoint(u + 1e-5, v);
  const Point qa = xy.point(u - 1e-5), qb = xy.point(u + 1e-5);
  return norm(Point(b.x() - a.x(), b.y() * qb.y() - a.y() * qa.y(), b.z() * qb.y() - a.z() * qa.y()));
}

void ContourSurfaceGeometry::setAbsGrowth(const QString& signal) { setAreaGrowth(signal, _absGrowth); }
void ContourSurfaceGeometry::setRelativeGrowth(const QString& signal) { setAreaGrowth(signal, _relGrowth); }

// growth is a reference to the member pointer, so one body serves both kinds. Both share
// _faceArea: setting up the second kind also restarts the first from the present areas. The loop
// covers the present faces, so the surface must be built before.
void ContourSurfaceGeometry::setAreaGrowth(const QString& signal, AttrMap<CCIndex, double>*& growth)
{
  // move can leave old measures behind, so they are renewed before being taken as starting areas.
  updateFaceGeometry(*_cs, *_indexAttr);
  _faceArea = &_mesh->attributes.attrMap<CCIndex, double>("Current face area of " + _name);
  _faceArea->clear();
  growth = &_mesh->signalAttr<double>(signal);
  growth->clear();
  for(CCIndex f : _cs->cellsOfDimension(2)) {
    (*_faceArea)[f] = (*_indexAttr)[f].measure;
    (*growth)[f] = 0;
  }
}

// Starts from the distances on the first contour pair, taken at the vertex with the largest x of
// each face. It reads that vertex's stored (u, v), so it too needs a built surface.
void ContourSurfaceGeometry::setLongitudindalGrowth(const QString& signal)
{
  updateFaceGeometry(*_cs, *_indexAttr);
  _longVertices = &longitudinalVertices(*_mesh, _name);
  _longVertices->clear();
  _longDistance = &_mesh->attributes.attrMap<CCIndex, double>("Current Longitudinal distance of " + _name);
  _longDistance->clear();
  _longGrowth = &_mesh->signalAttr<double>(signal);
  _longGrowth->clear();
  for(CCIndex f : _cs->cellsOfDimension(2)) {
    const VertexPair tb = topVrtxOf(f);
    (*_longVertices)[f] = tb;
    const UV& uv = (*static_cast<const AttrMap<CCIndex, UV>*>(_coords))[tb.first];
    (*_longDistance)[f] = longitudinalDistance(uv, false);
    (*_longGrowth)[f] = 0;
  }
}

// Returns the vertex with the largest x first and the one with the smallest x second. Among equal
// x the last one visited wins, for both.
VertexPair ContourSurfaceGeometry::topVrtxOf(CCIndex cell) const
{
  VertexPair tb;
  double top = 0, bottom = 0;
  for(CCIndex v : _cs->incidentCells(cell, 0)) {
    const double x = (*_indexAttr)[v].pos.x();
    // The UNDEF test takes the first vertex whatever its x; compared with the starting 0 alone, a
    // cell lying wholly at negative x would find no top.
    if(tb.first == CCIndex::UNDEF || x >= top) {
      top = x;
      tb.first = v;
    }
    if(tb.second == CCIndex::UNDEF || x <= bottom) {
      bottom = x;
      tb.second = v;
    }
  }
  return tb;
}

}

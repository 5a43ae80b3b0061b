#include "MeshBuilder.hpp"

#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <set>
#include <utility>

namespace vlt {

namespace {

constexpr std::uint64_t mix(std::uint64_t h)
{
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}

constexpr std::uint32_t fold(std::uint64_t h) { return std::uint32_t(h >> 32) ^ std::uint32_t(h); }

// A grid cell is this many tolerances wide, and the cells beside it are searched too where a
// position lies within kMargin of its border (four tolerances, room for the rounding of p / cell).
constexpr double kCellTolerances = 32;
constexpr double kMargin = 4 / kCellTolerances;
// From this many cells out (and for a position that is not finite) the positions along an axis
// lie more than four tolerances apart, so only equal ones can merge: the axis is keyed by value.
constexpr double kGridLimit = double(std::int64_t(1) << 50);

// One axis of a position: its cell, or a key of its value, and whether the cells below and above
// must be searched as well.
struct AxisKey {
  std::uint64_t key = 0;
  int low = 0, high = 0;
};

AxisKey axisKey(double x, double inverseCell)
{
  AxisKey k;
  const double u = x * inverseCell;
  if(!(inverseCell > 0) || !(std::abs(u) < kGridLimit)) {
    const double y = x == 0 ? 0.0 : x; // -0 and +0 are one position
    std::memcpy(&k.key, &y, sizeof y);
    k.key = mix(k.key);
    return k;
  }
  const double f = std::floor(u);
  k.key = std::uint64_t(std::int64_t(f));
  const double frac = u - f;
  k.low = frac < kMargin ? -1 : 0;
  k.high = frac > 1 - kMargin ? 1 : 0;
  return k;
}

std::uint32_t cellHash(std::uint64_t x, std::uint64_t y, std::uint64_t z) { return fold(mix(mix(mix(x) ^ y) ^ z)); }

// The slot of `hash` in a table of a power-of-two size: the one holding it, or the free one where
// its probe ends. Slots whose chain has emptied stay taken, so that the probes of the hashes
// placed beyond them still reach those.
template <typename Table> std::size_t slotOf(const Table& table, std::uint32_t hash)
{
  const std::size_t mask = table.size() - 1;
  for(std::size_t i = hash & mask;; i = (i + 1) & mask)
    if(!table[i].taken || table[i].hash == hash)
      return i;
}

// The slot where `hash` goes: its own, else the first emptied one on its probe, else the free one.
template <typename Table> std::size_t slotFor(const Table& table, std::uint32_t hash)
{
  const std::size_t mask = table.size() - 1;
  std::size_t emptied = table.size();
  for(std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const auto& s = table[i];
    if(s.taken && s.hash == hash)
      return i;
    if(!s.taken)
      return emptied < table.size() ? emptied : i;
    if(s.entry == 0 && emptied == table.size())
      emptied = i;
  }
}

// Puts entry e (a number + 1) at the head of the chain of `hash`, the table at most half taken.
// A rebuild drops the emptied slots and leaves it at most a quarter taken, so that emptied slots
// cannot fill it.
template <typename Table>
void chainIn(Table& table, std::size_t& used, std::vector<std::uint32_t>& next, std::uint32_t hash, std::uint32_t e)
{
  if(2 * (used + 1) > table.size()) {
    const std::size_t live =
      std::size_t(std::count_if(table.begin(), table.end(), [](const auto& s) { return s.entry != 0; }));
    std::size_t size = std::max<std::size_t>(64, table.size());
    while(4 * live > size)
      size *= 2;
    Table rebuilt(size);
    std::swap(table, rebuilt);
    for(const auto& s : rebuilt)
      if(s.entry != 0)
        table[slotOf(table, s.hash)] = s;
    used = live;
  }
  auto& s = table[slotFor(table, hash)];
  if(!s.taken) {
    s.taken = true;
    ++used;
  }
  s.hash = hash;
  next[e - 1] = s.entry;
  s.entry = e;
}

// Takes entry e out of the chain that starts at head and runs through next.
void unlink(std::uint32_t& head, std::vector<std::uint32_t>& next, std::uint32_t e)
{
  for(std::uint32_t* link = &head; *link != 0; link = &next[*link - 1])
    if(*link == e) {
      *link = next[e - 1];
      next[e - 1] = 0;
      return;
    }
}

// The corner set of a face: its vertex numbers sorted, each once, and its hash.
std::uint32_t cornerSet(const std::vector<unsigned>& corners, std::vector<unsigned>& set)
{
  set.assign(corners.begin(), corners.end());
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  std::uint64_t h = mix(set.size());
  for(unsigned v : set)
    h = mix(h ^ v);
  return fold(h);
}

} // namespace

MeshBuilder::MeshBuilder(AttrMap<CCIndex, CCIndexData>& attr, int dim, double tol)
  : indexAttr(&attr), dimension(dim), tolerance(tol)
{
  if(dimension != 2 && dimension != 3)
    throw QString("MeshBuilder::MeshBuilder Invalid dimension: %1").arg(dimension);
  // Without a positive tolerance only equal positions merge (every axis keyed by value).
  if(tolerance > 0)
    _inverseCell = 1.0 / (kCellTolerances * tolerance);
}

MeshBuilder::~MeshBuilder() = default;

std::uint32_t MeshBuilder::vertexHash(const Point& p) const
{
  return cellHash(axisKey(p[0], _inverseCell).key, axisKey(p[1], _inverseCell).key, axisKey(p[2], _inverseCell).key);
}

int MeshBuilder::findVertex(const Point& p, bool exactOnly) const
{
  if(_cells.empty())
    return -1;
  const AxisKey k[3] = {axisKey(p[0], _inverseCell), axisKey(p[1], _inverseCell), axisKey(p[2], _inverseCell)};
  const bool near = _inverseCell > 0 && !exactOnly;
  int best = -1;
  const auto closer = [&](std::uint32_t e) {
    const Point& q = _positions[e - 1];
    if((q - p).norm() < tolerance && (best < 0 || q < _positions[std::size_t(best)]))
      best = int(e - 1);
  };
  // A vertex at p itself comes first; it can only lie in p's own cell.
  for(std::uint32_t e = _cells[slotOf(_cells, cellHash(k[0].key, k[1].key, k[2].key))].entry; e != 0;
      e = _nextInCell[e - 1]) {
    if(_positions[e - 1] == p)
      return int(e - 1);
    if(near)
      closer(e);
  }
  if(!near)
    return -1;
  for(int dx = k[0].low; dx <= k[0].high; ++dx)
    for(int dy = k[1].low; dy <= k[1].high; ++dy)
      for(int dz = k[2].low; dz <= k[2].high; ++dz) {
        if(dx == 0 && dy == 0 && dz == 0)
          continue;
        const std::uint32_t hash = cellHash(k[0].key + std::uint64_t(std::int64_t(dx)),
                                            k[1].key + std::uint64_t(std::int64_t(dy)),
                                            k[2].key + std::uint64_t(std::int64_t(dz)));
        for(std::uint32_t e = _cells[slotOf(_cells, hash)].entry; e != 0; e = _nextInCell[e - 1])
          closer(e);
      }
  return best;
}

int MeshBuilder::vertexAt(const Point& p) const { return findVertex(p, true); }

int MeshBuilder::addVertex(Point p)
{
  const int found = findVertex(p, false);
  if(found >= 0)
    return found;
  const int n = int(vertices.size());
  const CCIndex v = CCIndexFactory.getIndex();
  vertices.push_back(v);
  _positions.push_back(p);
  _nextInCell.push_back(0);
  (*indexAttr)[v].pos = p;
  chainIn(_cells, _usedCells, _nextInCell, vertexHash(p), std::uint32_t(n) + 1);
  return n;
}

void MeshBuilder::forgetVertex(int v)
{
  if(_cells.empty() || v < 0 || std::size_t(v) >= _positions.size())
    return;
  auto& s = _cells[slotOf(_cells, vertexHash(_positions[std::size_t(v)]))];
  if(s.entry != 0)
    unlink(s.entry, _nextInCell, std::uint32_t(v) + 1);
}

int MeshBuilder::findFace(std::uint32_t hash)
{
  if(_faceSlots.empty())
    return -1;
  for(std::uint32_t e = _faceSlots[slotOf(_faceSlots, hash)].entry; e != 0; e = _nextFace[e - 1]) {
    cornerSet(faceVertices[e - 1], _otherKey);
    if(_otherKey == _key)
      return int(e - 1);
  }
  return -1;
}

void MeshBuilder::forgetFace(const std::vector<unsigned>& corners)
{
  const std::uint32_t hash = cornerSet(corners, _key);
  const int f = findFace(hash);
  if(f >= 0)
    unlink(_faceSlots[slotOf(_faceSlots, hash)].entry, _nextFace, std::uint32_t(f) + 1);
}

int MeshBuilder::volumeOf(int label)
{
  auto it = _volumeOfLabel.find(label);
  if(it != _volumeOfLabel.end())
    return it->second;
  const int n = int(volumes.size());
  const CCIndex w = CCIndexFactory.getIndex();
  volumes.push_back(w);
  volumeFaces.resize(volumes.size());
  _volumeOfLabel.emplace(label, n);
  (*indexAttr)[w].label = label;
  return n;
}

int MeshBuilder::addFace(const std::vector<Point>& positions, int label, int neighbourLabel)
{
  std::vector<unsigned> corners;
  corners.reserve(positions.size());
  for(const Point& p : positions)
    corners.push_back(unsigned(addVertex(p)));
  return addFace(std::move(corners), label, neighbourLabel, Identity::Merge);
}

int MeshBuilder::addFace(std::vector<unsigned> corners, int label, int neighbourLabel, Identity identity)
{
  if(dimension == 2) {
    if(neighbourLabel > 0)
      std::cerr << "MeshBuilder::addFace Warning, neighbor label provided for 2D mesh";
    const CCIndex f = CCIndexFactory.getIndex();
    (*indexAttr)[f].label = label;
    faces.push_back(f);
    faceVertices.push_back(std::move(corners));
    return int(faces.size()) - 1;
  }
  if(dimension != 3)
    throw QString("MeshBuilder::addFace Bad dimension %1").arg(dimension);
  if(label <= 0)
    throw QString("MeshBuilder::addFace 3D cells must have labels");

  std::uint32_t hash = 0;
  if(identity == Identity::Merge) {
    hash = cornerSet(corners, _key);
    const int found = findFace(hash);
    if(found >= 0) {
      // The first volume that brought the face owns it as given; every later use is reversed.
      addWall(found, label);
      if(neighbourLabel > 0)
        std::cerr << "MeshBuilder::addFace Warning, two labels provided for existing face in 3D mesh";
      return found;
    }
  }
  const int f = int(faces.size());
  faces.push_back(CCIndexFactory.getIndex());
  faceVertices.push_back(std::move(corners));
  if(identity == Identity::Merge) {
    _nextFace.resize(faces.size(), 0);
    chainIn(_faceSlots, _usedFaceSlots, _nextFace, hash, std::uint32_t(f) + 1);
  }
  volumeFaces[std::size_t(volumeOf(label))].push_back(f + 1);
  if(neighbourLabel > 0)
    addWall(f, neighbourLabel);
  return f;
}

void MeshBuilder::addWall(int f, int label) { volumeFaces[std::size_t(volumeOf(label))].push_back(-(f + 1)); }

int MeshBuilder::addTri(const Point& a, const Point& b, const Point& c, int label)
{
  return addFace({a, b, c}, label, 0);
}

std::vector<MeshBuilder::Point> facePositions(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& attr,
                                              CCIndex f)
{
  std::vector<MeshBuilder::Point> pos;
  for(CCIndex v : cs.faceVertices(f))
    pos.push_back(attr[v].pos);
  return pos;
}

bool MeshBuilder::addCC(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>* attr)
{
  if(int(cs.maxDimension()) < dimension)
    throw QString("MeshBuilder::addMesh Mesh to add (%1) must be >= to MeshBuilder dimension (%2)")
      .arg(cs.maxDimension())
      .arg(dimension);
  const AttrMap<CCIndex, CCIndexData>& source = attr ? *attr : *indexAttr;
  if(dimension == 2) {
    for(CCIndex f : cs.cellsOfDimension(2)) {
      const int label = source[f].label;
      if(label <= 0)
        throw QString("MeshBuilder::addMesh Faces must be labeled");
      addFace(facePositions(cs, source, f), label, 0);
    }
    return true;
  }
  if(dimension != 3)
    throw QString("MeshBuilder::addMesh Bad dimension %1").arg(dimension);
  std::set<int> used;
  for(CCIndex w : volumes)
    used.insert(source[w].label);
  for(CCIndex w : cs.cellsOfDimension(3)) {
    const int label = source[w].label;
    if(label <= 0)
      throw QString("MeshBuilder::addMesh Volumes must be labeled");
    if(!used.insert(label).second)
      throw QString("MeshBuilder::addMesh Volumes must be uniquely labeled");
    addVolumeWalls(cs, source, w, label);
  }
  return true;
}

void MeshBuilder::addVolumeWalls(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& source, CCIndex w,
                                 int label)
{
  for(CCIndex f : cs.bounds(w)) {
    std::vector<Point> pos = facePositions(cs, source, f);
    if(cs.ro(w, f) != ccf::POS)
      std::reverse(pos.begin(), pos.end());
    addFace(pos, label, 0);
  }
}

bool MeshBuilder::clearMergeCache()
{
  _cells.clear();
  _usedCells = 0;
  _faceSlots.clear();
  _usedFaceSlots = 0;
  _volumeOfLabel.clear();
  return true;
}

bool MeshBuilder::createMesh(CCStructure& cs)
{
  if(dimension == 2) {
    cs = CCStructure(2);
    return ccFromFaces(cs, vertices, faces, faceVertices);
  }
  if(dimension == 3) {
    cs = CCStructure(3);
    return ccFromFacesAndVolumes(cs, vertices, faces, faceVertices, volumes, volumeFaces);
  }
  throw QString("MeshBuilder::createMesh Bad dimension %1").arg(dimension);
}

} // namespace vlt

#pragma once

// Turns polygon soup into an oriented cell complex: vertices closer than a tolerance merge, faces
// of 3-D cells with the same vertices merge, faces are grouped into one volume per label, and the
// index attribute gets the position of every new vertex and the label of every new face (2-D) or
// volume (3-D).

#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

class MeshBuilder
{
public:
  using Point = Vector<3, double>;

  // How a 3-D face given by vertex numbers is told apart from the faces before it: by its corner
  // set (Merge, as for faces given by positions), or not at all (New: the caller knows that no
  // other face with these corners is added; it saves the look-up and the stored corner set, and
  // later faces with these corners do not find it).
  enum class Identity { Merge, New };

  // dimension 2 builds faces, 3 volumes; anything else throws a QString.
  MeshBuilder(AttrMap<CCIndex, CCIndexData>& indexAttr, int dimension, double tolerance);
  ~MeshBuilder();
  MeshBuilder(const MeshBuilder&) = delete;
  MeshBuilder& operator=(const MeshBuilder&) = delete;

  // The number of the vertex at p, made when there is none: a vertex at p itself, else the first
  // (in x, then y, then z) of those closer than the tolerance.
  int addVertex(Point p);
  // Adds the face with these corners and returns its number. In 3-D the face is a wall of the
  // volume of `label` and, when neighbourLabel > 0, of that volume too (reversed).
  int addFace(const std::vector<Point>& positions, int label, int neighbourLabel);
  // The same with corners by vertex number (from addVertex).
  int addFace(std::vector<unsigned> corners, int label, int neighbourLabel, Identity identity);
  int addTri(const Point& a, const Point& b, const Point& c, int label);
  // Face f (a 3-D face added before) is also a wall of the volume of `label`, reversed: a wall
  // shared by two labels given once by its corners.
  void addWall(int f, int label);
  // Adds every face (2-D) or volume (3-D) of cs, with positions and labels from `attr` (the
  // builder's own index attribute when null).
  bool addCC(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>* attr);
  // Adds the walls of volume w of cs as faces of `label`, each turned the way w holds it, with
  // positions from `source`.
  void addVolumeWalls(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& source, CCIndex w, int label);
  // Later positions, faces and labels no longer merge with earlier ones.
  bool clearMergeCache();
  // The vertex at exactly p, or -1.
  int vertexAt(const Point& p) const;
  // Later positions no longer merge with vertex v, later faces no longer with the face of these
  // corners.
  void forgetVertex(int v);
  void forgetFace(const std::vector<unsigned>& corners);
  // Replaces cs by a new flip-table complex built from everything collected so far.
  bool createMesh(CCStructure& cs);

  // The position of vertex v as it was first given.
  const Point& position(int v) const { return _positions[std::size_t(v)]; }

  AttrMap<CCIndex, CCIndexData>* indexAttr;
  int dimension;
  double tolerance;
  std::vector<CCIndex> vertices;
  std::vector<CCIndex> faces;
  std::vector<std::vector<unsigned>> faceVertices;
  std::vector<CCIndex> volumes;
  // Per volume, +(f + 1) for face f as given and -(f + 1) for face f reversed.
  std::vector<std::vector<int>> volumeFaces;

private:
  // Open-addressing tables: a taken slot holds a 32-bit hash and the first entry of its chain (+1,
  // 0 once the chain is empty). Hashes that meet share a chain, which only lists candidates.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;
    bool taken = false;
  };

  int volumeOf(int label);
  std::uint32_t vertexHash(const Point& p) const;
  int findVertex(const Point& p, bool exactOnly) const;
  // The face with the corner set in _key (of that hash), or -1.
  int findFace(std::uint32_t hash);

  // Vertex merging: a hash grid of cells a few tolerances wide.
  double _inverseCell = 0;
  std::vector<Point> _positions;
  std::vector<std::uint32_t> _nextInCell;
  std::vector<Slot> _cells;
  std::size_t _usedCells = 0;
  // 3-D faces by the hash of their sorted corner set.
  std::vector<Slot> _faceSlots;
  std::vector<std::uint32_t> _nextFace;
  std::size_t _usedFaceSlots = 0;
  std::vector<unsigned> _key, _otherKey;
  std::unordered_map<int, int> _volumeOfLabel;
};

// The corner positions of face f of cs, in its vertex order.
std::vector<MeshBuilder::Point> facePositions(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& attr,
                                              CCIndex f);

} // namespace vlt

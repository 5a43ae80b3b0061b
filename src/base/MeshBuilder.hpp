#pragma once

// Turns polygon soup into an oriented cell complex: vertices closer than a tolerance merge, faces
// of 3-D cells with the same vertices merge, faces are grouped into one volume per label, and the
// index attribute gets the position of every new vertex and the label of every new face (2-D) or
// volume (3-D).

#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <map>
#include <set>
#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

class MeshBuilder
{
public:
  using Point = Vector<3, double>;

  // dimension 2 builds faces, 3 volumes; anything else throws a QString.
  MeshBuilder(AttrMap<CCIndex, CCIndexData>& indexAttr, int dimension, double tolerance);
  ~MeshBuilder();
  MeshBuilder(const MeshBuilder&) = delete;
  MeshBuilder& operator=(const MeshBuilder&) = delete;

  // The number of the vertex at p (within the tolerance), made when there is none.
  int addVertex(Point p);
  // Adds the face with these corners and returns its number. In 3-D the face is a wall of the
  // volume of `label` and, when neighbourLabel > 0, of that volume too (reversed).
  int addFace(const std::vector<Point>& positions, int label, int neighbourLabel);
  int addTri(const Point& a, const Point& b, const Point& c, int label);
  // Adds every face (2-D) or volume (3-D) of cs, with positions and labels from `attr` (the
  // builder's own index attribute when null).
  bool addCC(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>* attr);
  // Adds the walls of volume w of cs as faces of `label`, each turned the way w holds it, with
  // positions from `source`.
  void addVolumeWalls(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& source, CCIndex w, int label);
  // Later positions, faces and labels no longer merge with earlier ones.
  bool clearMergeCache();
  // Replaces cs by a new flip-table complex built from everything collected so far.
  bool createMesh(CCStructure& cs);

  AttrMap<CCIndex, CCIndexData>* indexAttr;
  int dimension;
  double tolerance;
  std::map<Point, int> vertexMap;
  std::map<std::set<int>, int> faceMap;
  std::map<int, int> volumeMap;
  std::vector<CCIndex> vertices;
  std::vector<CCIndex> faces;
  std::vector<std::vector<unsigned>> faceVertices;
  std::vector<CCIndex> volumes;
  // Per volume, +(f + 1) for face f as given and -(f + 1) for face f reversed.
  std::vector<std::vector<int>> volumeFaces;

private:
  int volumeOf(int label);
};

// The corner positions of face f of cs, in its vertex order.
std::vector<MeshBuilder::Point> facePositions(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& attr,
                                              CCIndex f);

} // namespace vlt

#pragma once

// Division of cells for growth models: a 2-D cell (a polygon in space) by a straight wall through
// its centroid, a quadrilateral into two triangles, a 3-D cell by a plane. Every split calls the
// subdivision hook, so that attributes follow; for an edge split the hook gets the edge's ends in
// the order of its bounds and the new vertex's place from the first of them.

#include "cc/CCIndex.h"
#include "cc/SplitStructG.h"
#include "core/ProcessParms.h"
#include "geom/Vector.h"

#include <vector>

namespace vlt {

class CCStructure;
class Subdivide;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The parameters of 2-D division, read by name at every call (so a change counts at the next):
// "Center Noise", "Cell Wall Min", "Cell Wall Sample", "Wall Noise", "Junction Distance Noise",
// "Max Dis Centroid", "Cell Pinch" and "Cell Max Pinch". The deriving model declares all eight.
class Cell2dDivideParms : public virtual ProcessParms {
public:
  enum DivAlg { SHORTEST_WALL = 0, ASSIGNED_DIRECTION = 1 };
};

// A division wall from end A to end B; each end lies on the cell edge from v*0 to v*1 at the
// fraction s* from v*0. After the pinch the positions lie inside the cell while the fractions keep
// the places on the edges.
struct DivWall2d {
  Vector<3, double> posA;
  CCIndex vA0, vA1;
  double sA = 0.0;
  Vector<3, double> posB;
  CCIndex vB0, vB1;
  double sB = 0.0;

  bool valid() const { return vA0.isCell() && vA1.isCell() && vB0.isCell() && vB1.isCell(); }
};

// Area, centroid and unit normal of a polygon.
struct CentroidData {
  double measure = 0.0;
  Vector<3, double> centroid;
  Vector<3, double> normal;
};

// An empty list gives measure 0 and NaN centroid and normal.
CentroidData polygonCentroidData(std::vector<Vector<3, double>> points);

// Moves p along the edge from a to b to at least minDist from both ends (to the midpoint when the
// edge is too short); returns how far it moved.
double pushToWallMin(Vector<3, double>& p, const Vector<3, double>& a, const Vector<3, double>& b, double minDist);

// Moves p along the edge by a random amount, uniform of width w for w > 0, Gaussian with spread -w
// for w < 0, keeping it within 5 % and 95 % of the edge.
void addWallNoise(Vector<3, double>& p, const Vector<3, double>& a, const Vector<3, double>& b, double w);

// Appends the candidate walls of a 2-D cell: from samples along each edge through the (noisy)
// centroid to a later edge. False, with nothing appended, when "Cell Wall Sample" is not positive.
bool findCellDivWalls2d(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, CCIndex cell,
                        const Cell2dDivideParms& parms, std::vector<DivWall2d>& walls);

// The candidates that no other candidate within `radius` places (cyclically) beats in length.
bool findCellDivWalls2dLocalMinima(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                                   CCIndex cell, const Cell2dDivideParms& parms, double radius,
                                   std::vector<DivWall2d>& walls);

// Chooses the wall of a 2-D cell (the shortest candidate, or the shortest relative to the length
// of the direction among walls perpendicular to the given directions) and pinches its ends toward
// the centroid. False, reported on standard error, when there is none.
bool findCellDiv2d(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, CCIndex cell,
                   const Cell2dDivideParms& parms, Cell2dDivideParms::DivAlg alg,
                   const std::vector<Vector<3, double>>& directions, DivWall2d& wall);

// Divides split.parent along the chosen wall: the cut edges get new vertices, the cell a new edge
// and two daughters; every UNDEF field of split gets a new index. The hook (may be null) is called
// after each split; for the cell with the share of childN, so that a hook dividing the parent's
// measure leaves each daughter its own area. False, with nothing changed, when no wall is found.
bool divideCell2d(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, ccf::SplitStructG<CCIndex>& split,
                  const Cell2dDivideParms& parms, Subdivide* subdivide, Cell2dDivideParms::DivAlg alg,
                  const std::vector<Vector<3, double>>& directions);

// Splits a quadrilateral face along its shorter diagonal (the second one on a tie); other faces
// are left alone.
void quadSplit(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, CCIndex face, Subdivide* subdivide);

// A plane by a point and a normal of any length; x is on the negative side when
// (x - point) . normal < 0.
struct SplittingPlane {
  Vector<3, double> normal;
  Vector<3, double> point;

  // Turns the normal about the axis by the angle in degrees, clockwise seen from the axis's tip
  // (about (0, 0, 1) by 90 degrees (1, 0, 0) becomes (0, -1, 0)); the point stays.
  void rotate(const Vector<3, double>& axis, double angle);
};

// Splits a volume by the plane: crossed edges get new vertices, crossed faces new edges, the
// volume a new wall face; split is overwritten, childP on the non-negative side. With quadSplitFaces
// the faces' halves are cut into triangles. False, with nothing changed, when the plane misses the
// volume; a QString is thrown for a face crossed more than twice (before any change) and for a
// wall boundary that does not close.
bool splitVolume(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, CCIndex cell, const SplittingPlane& plane,
                 ccf::SplitStructG<CCIndex>& split, bool quadSplitFaces, Subdivide* subdivide);

} // namespace vlt

#pragma once

// Random sampling and distances shared by the cell makers: dart throwing (candidates drawn at
// random, kept when far enough from the points kept before) in a box, an ellipsoid or an elliptic
// cylinder, in a thresholded stack, on a surface and under it; distances of a point to a point list
// and of a segment to segments; two plane-geometry helpers.
//
// Every random number is rand() reduced modulo a resolution and divided by it, so coordinates lie
// on a fixed grid; the order in which a function draws its numbers is fixed and stated with it.
// Nothing here seeds rand(). The functions append to the lists they are given and never clear
// them; a thrower that cannot place every point says so on standard error and keeps what it placed.
// An absent distance is 1e20.

#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <utility>
#include <vector>

namespace vlt {

class CCStructure;
class Stack;
class Store;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

using CellMakerPoint = Vector<3, double>;
using CellMakerSegment = std::pair<Vector<3, double>, Vector<3, double>>;

// Smallest distance from p to a point of the list, 1e20 for an empty list. With findNearest the
// list is scanned in order and nearest receives the first of the closest points; otherwise
// nearest is not written.
double minDistanceFromPoints(const std::vector<Vector<3, double>>& points, const Vector<3, double>& p,
                             Vector<3, double>& nearest, bool findNearest);
// The same number, scanned in parallel (vltOmpNumThreads contiguous blocks).
double minDistanceFromPoints(const std::vector<Vector<3, double>>& points, const Vector<3, double>& p);

// p strictly inside the axis-aligned ellipse of semi-axes a (x) and b (y) about the origin.
bool pointInEllipse(const Vector<2, float>& p, double a, double b);
// Counter-clockwise rotation by angle (radians) about the origin.
Vector<2, float> rotatePoint2D(const Vector<2, float>& p, double angle);
// Counter-clockwise rotation in the xy plane about centre; z of the result is 0.
Vector<3, double> rotatePoint2D(const Vector<3, double>& p, const Vector<3, double>& centre, double angle);

// Normal random number (Box-Muller of two draws); second receives the other one.
double randNorm(double mean, double sigma, double& second, double resolution);
// Each coordinate uniform in [centre - size/2, centre + size/2); draws z, then y, then x.
Vector<3, double> randP3d(double centre, double size, double resolution);
// Three normal coordinates from two randNorm calls (four draws).
Vector<3, double> randNormP3d(double mean, double sigma, double resolution);

// Up to n points in the box [0, x) x [0, y) x [0, z): shape 0 the box, 1 the inscribed ellipsoid
// (the elliptic cylinder when z is 0), 2 the inscribed elliptic cylinder. Each point is farther
// than minDist from every point of the list. Another shape, a size of 0 or less in x or y for
// shapes 1 and 2, or a negative z for shape 1 can hold no point: refused on standard error.
void generateRandPoints(int n, int xSize, int ySize, int zSize, double minDist, std::vector<Vector<3, double>>& points,
                        int shape);
// Appends the inner samples (i a + (k - i) b) / k, i = 1 .. k - 1, k = trunc(|a - b| / spacing + 2).
void discretizeSegment(const Vector<3, double>& a, const Vector<3, double>& b, double spacing,
                       std::vector<Vector<3, double>>& out);
// Smallest distance from a sample of s (spacing 3) to a listed segment, 1e20 when none.
double minDistanceFromSegments(const std::vector<CellMakerSegment>& segments, const CellMakerSegment& s);
// The points without those closer than threshold to a point kept before them.
std::vector<Vector<3, double>> uniquePointsOfVec(const std::vector<Vector<3, double>>& points, double threshold);
// Up to n random segments in one z plane, of a length in [length/2, length), farther than minDist
// from the listed segments, their second point in the closed box.
void generateRandPointPairs(int n, int xSize, int ySize, int zSize, double minDist, double length,
                            std::vector<CellMakerSegment>& pairs);
// Up to n points on voxels whose value is above the threshold (or, with above false, not above),
// as world positions truncated to whole numbers.
void generateRandPointsInStore(const Stack& stack, const Store& store, int threshold, int n, double minDist,
                               std::vector<Vector<3, double>>& points, bool above);

// Bounding box of the vertices and its extent trunc(max - min + 1) per axis.
void findMinMaxInMesh(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Vector<3, double>& min,
                      Vector<3, double>& max, Vector<3, int>& size);
// p on the back side of the face's plane (through the mean of its vertices, along its normal).
bool pointUnderFace(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, CCIndex face,
                    const Vector<3, double>& p);
// p under every face around the nearest vertex and not closer to the mesh than dist holds on entry;
// dist receives the distance found, signedDist the offset along the nearest vertex's normal.
bool pointUnderMesh(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, const Vector<3, double>& p,
                    double& dist, double& signedDist);
// Up to n points under the mesh, in its bounding box enlarged by margin. Polls the progress before
// each point and throws UserCancelException on a cancel. A mesh without vertices is refused on
// standard error.
void dartThrowUnderMesh(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, int n, double minDist,
                        std::vector<Vector<3, double>>& points, const Vector<3, int>& margin, int maxAttempts);
// A uniform point of the face (three draws, four on a face of more than three vertices). On a
// triangle the face's measure is set to the triangle's area.
Vector<3, double> randomPointInFace(CCIndex face, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);
// An area-weighted random point of the surface moved by offset against its face's normal.
Vector<3, double> randomPointInMesh(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double offset);
// Up to n points on the surface (moved by offset against the normals), farther than minDist from
// the listed points and, when minBorderDist > 0, farther than that from the border edges. Refreshes
// the faces' geometry first. `unused` is left as it is. Returns true.
bool dartThrowOnMesh(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int n, double minDist,
                     std::vector<Vector<3, double>>& points, double offset, double minBorderDist,
                     std::vector<Vector<3, double>>& unused);

}

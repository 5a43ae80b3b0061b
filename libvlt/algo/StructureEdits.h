#pragma once

// Edits of the structure of a complex: edge, face and quad splits, triangle subdivision and
// bisection, face triangulation, face merges and edge flips. Each edit calls the subdivision hook
// (may be null) after every split it makes, so that per-cell data follows, and leaves a valid
// complex; an edit that is refused changes nothing. A triangle-mesh complex is first converted to
// the flip-table form, which keeps its cell indices. New vertices get their positions (and the mean
// of their ends' normals); new faces get their centre, normal and area in the index attribute.

#include "cc/CCIndex.h"
#include "cc/SplitStructG.h"

#include <set>
#include <vector>

namespace vlt {

class CCStructure;
class Subdivide;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// Distance between the edge's ends.
double edgeLength(const CCStructure& cs, const CCIndexDataAttr& ia, CCIndex edge);

// The cells in both sets.
std::set<CCIndex> intersect(const std::set<CCIndex>& a, const std::set<CCIndex>& b);

// Puts a new vertex in the middle of the edge (hook: dimension 1, the edge's ends in the order of
// its bounds, s = 0.5). False, with nothing changed, for a cell that is no edge of the complex.
bool splitEdge(CCStructure& cs, CCIndexDataAttr& ia, CCIndex edge, Subdivide* hook);

// Splits each listed edge once, as splitEdge does, and returns how many were split. Many edges of
// a surface are split in one rebuild of the complex (the same cells and hook calls).
int splitEdges(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& edges, Subdivide* hook);

// Cuts the face split.parent in two by a new edge from a to b; the other UNDEF fields of the record
// get new indices (childP is the piece in which the new edge runs from a to b). The hook gets
// dimension 2 and s = 0.5. False, with nothing changed, when a or b is not a vertex of the face,
// they are the same or an edge already joins them.
bool splitFace(CCStructure& cs, ccf::SplitStructG<CCIndex>& split, CCIndex a, CCIndex b, Subdivide* hook);

// Cuts a face of four vertices into two triangles along its shorter diagonal (the one from the
// second vertex on a tie). False for other faces.
bool splitQuad(CCStructure& cs, CCIndexDataAttr& ia, CCIndex face, Subdivide* hook);

// Cuts each listed triangle into four at its edge midpoints. A neighbouring triangle with two or
// three halved edges is cut into four too (repeated until none is left), one with a single halved
// edge into two from the midpoint to its opposite corner, so the triangles stay conforming; other
// faces next to a halved edge keep the new vertex on their boundary. Faces that are no triangles
// are not listed. True when something was split.
bool subdivideTriangles(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces, Subdivide* hook);

// Longest-edge propagating bisection: each listed triangle is halved across its longest edge, after
// the triangles along its path of longest edges were, so that the mesh stays conforming (ties of
// length go to the lower edge index). newCells, if given, receives every cell made. True when
// something was split.
bool subdivideBisectTriangle(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces,
                             Subdivide* hook, std::set<CCIndex>* newCells = nullptr);

// The same for wedges (volumes of two triangles and three quadrilaterals, as in one layer of an
// extruded surface): each listed wedge is halved through the middle of the side whose two
// triangle edges are longest together, after the wedges along its path of longest sides were;
// the side's triangle edges are halved, the side cut between their midpoints, both triangles cut
// to their opposite corners and the volume by a new wall. True when something was split.
bool subdivideBisectWedge(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& volumes, Subdivide* hook);

// Replaces a polygonal face by triangles (ear clipping in the face's plane). With insertPoints and
// maxArea > 0, triangles larger than maxArea are halved across their longest inner edge (a new
// vertex inside the face) until none is. With maxAspect > 0 the face is refused when a triangle
// of the ear clipping has an aspect ratio (longest edge over shortest height) above it. The pieces
// take the face's label and selection; newCells receives every cell made. False, with nothing
// changed, for a triangle, a face that does not clip or one refused by the aspect ratio.
bool triangulateFace(CCStructure& cs, CCIndexDataAttr& ia, CCIndex face, std::set<CCIndex>& newCells,
                     bool insertPoints, double maxArea, double maxAspect);

// Joins the faces into one, across one shared edge at a time (a face joins the merged one when it
// shares exactly one edge with it and no other vertex, so the result stays a disc). The new face
// takes the first face's label and selection and the summed area. False, with nothing changed,
// for fewer than two faces or faces that cannot be joined that way. The hook is not called: it
// knows splits only.
bool mergeFaces(CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces, Subdivide* hook);

// Flips each inner edge of a surface between two triangles to the other diagonal of their
// quadrilateral when that diagonal is strictly shorter, unless an edge joins its ends already or,
// with areaTolerance > 0, the two triangles' total area changes by more than areaTolerance times
// itself (a folded or non-convex quadrilateral). Each edge of the complex at the start is looked
// at once. Returns the number of flips.
int flipEdges(CCStructure& cs, CCIndexDataAttr& ia, Subdivide* hook, double areaTolerance);

} // namespace vlt

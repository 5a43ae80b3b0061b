#pragma once

// Labels of cells through a labeling, and the graph of neighbouring labels.

#include "cc/CCIndex.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// The label a cell's own label has in a labeling's map: the map's entry, or the map's default for a
// label it does not hold (the map is not changed); the label itself without a map (the labeling
// "Labels").
int getLabel(int label, const AttrMap<int, int>* map);

// The pairs of labels whose faces share an edge, each pair in both orders, (a, b) and (b, a), with
// the full length of their shared wall (the summed lengths of the edges between them). Labels are
// the faces' own labels through the mesh's current labeling; only labels above 0 and pairs of two
// different labels count. An edge on three or more faces counts once for every pair of distinct
// labels on it. The map is emptied first; it stays empty unless the complex is two-dimensional.
void neighborhood2D(Mesh& mesh, const CCStructure& cs, const CCIndexDataAttr& ia,
                    std::map<std::pair<int, int>, double>& pairs);

// The same for a three-dimensional complex: the pairs of labels whose volumes share a face, with the
// summed area (stored face measure) of the faces between them. Empty unless the complex is
// three-dimensional.
void neighborhood3D(Mesh& mesh, const CCStructure& cs, const CCIndexDataAttr& ia,
                    std::map<std::pair<int, int>, double>& pairs);

// The cells' own labels (not mapped through a labeling) of the faces (volumes) of the complex, of
// the selected ones only with selectedOnly; with positiveOnly only the labels above 0.
std::set<int> faceLabels(const CCStructure& cs, const CCIndexDataAttr& ia, bool selectedOnly, bool positiveOnly);
std::set<int> volumeLabels(const CCStructure& cs, const CCIndexDataAttr& ia, bool selectedOnly, bool positiveOnly);

// The highest own label of any cell of the complex, of every dimension; 0 for a complex without a
// cell above label 0.
int calcMaxLabel(const CCStructure& cs, const CCIndexDataAttr& ia);
// Raises the mesh's label counter to the complex's highest own label: for runs that number cells
// themselves (from 1, or by a file's or a store's labels), so that later new labels never take one.
void raiseLabelCounterPast(Mesh& mesh, const CCStructure& cs);

// The border of the faces whose own label is `label`: their vertices in order along the border, a
// closed loop (the last entry is followed by the first) that runs the way the faces turn and starts
// at its lowest vertex index. Where the region's border has several loops, the one through the
// lowest border vertex. Empty when no face carries the label.
std::vector<CCIndex> cellBoundary(const CCStructure& cs, const CCIndexDataAttr& ia, int label);

} // namespace vlt

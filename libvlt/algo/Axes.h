#pragma once

// Axes of cells (a tensor per cell index) and cell axes (a tensor per label): their names, their
// display settings, where cell axes are drawn, and the tensors derived from two shapes of a cell.

#include "cc/CCIndex.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <QString>

#include <vector>

namespace vlt {

class CCStructure;
class Mesh;
class SymmetricTensor;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The axis to use: name itself, or for an empty name the complex's current axis, the one shown
// (the current render choice of its "Axis" group, when that is an axis of the complex); "" when
// none is shown.
QString getAxis(Mesh& mesh, const QString& cc, const QString& name);
// The same for the cell axes of the mesh's current labeling ("Cell Axis" group).
QString getCellAxis(Mesh& mesh, const QString& cc, const QString& name);

// Display settings, kept in the axis's colour map (see Mesh): direction j is drawn when shown[j],
// with length scale `scale`; a scale that is not a positive number keeps the scale in place, or
// sets 1 where there is none. With reset the length limit of every direction is cleared too (0:
// no limit); without it the limits stay. An empty labeling is the mesh's current one.
void setAxis(Mesh& mesh, const QString& cc, const QString& axis, double scale, bool reset,
             const Vector<3, bool>& shown);
void setCellAxis(Mesh& mesh, const QString& cc, const QString& axis, const QString& labeling, double scale, bool reset,
                 const Vector<3, bool>& shown);

// For every label (through labelMap; null: the faces' own labels) of a face with positive area,
// row 0: the area-weighted mean of its faces' centres, row 1: the unit area-weighted mean of their
// normals (zero when they cancel). The map is emptied first.
void centersNormalsFaces(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                         const AttrMap<int, int>* labelMap, AttrMap<int, Matrix<2, 3, double>>& out);

// Principal directions of growth of one polygon from `points` (earlier) to `otherPoints` (later,
// the same corners in the same order). Each shape is centred on its mean and laid into its own
// plane (normal from the polygon's vector area); the linear map F taking the earlier corners to
// the later ones in the least-squares sense is split as F = U diag(s1, s2) V^T (s1 >= s2 >= 0).
// `tensor` gets the directions V (in the earlier shape) and `otherTensor` U (their images in the
// later one), both with the values (s1, s2, 0): the stretches along them, 1 for no change; the
// normal is not measured. Fewer than three points, lists of different length or a shape without
// area give zero tensors.
void computePDGs(const std::vector<Vector<3, double>>& points, const std::vector<Vector<3, double>>& otherPoints,
                 SymmetricTensor& tensor, SymmetricTensor& otherTensor);

// One value per label of the cell axis from its values (l1, l2, l3), into heat (emptied first):
//   "Ratio", "Ratio_Stretch": max(|l1|, |l2|) / min(|l1|, |l2|), the anisotropy (no entry when
//     the smaller is 0);
//   "Max": max(l1, l2); "Min": min(l1, l2);
//   "P1xP2": l1 l2 (for growth: the change of area); "P1xP2xP3": l1 l2 l3.
// False, and heat untouched, for any other type.
bool heatFromCellAxis(const QString& type, const AttrMap<int, SymmetricTensor>& cellAxis, AttrMap<int, double>& heat);

} // namespace vlt

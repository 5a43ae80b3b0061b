#pragma once

// The correspondence check between two meshes of one tissue, usually two time points: do the
// cells of the same label have the same neighbours, in the same cyclic order, in both?

#include "cc/CCIndex.h"
#include "core/Process.h"
#include "geom/Vector.h"

#include <QString>

#include <set>
#include <vector>

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

using NeighborLabels = AttrMap<int, std::vector<int>>;
using JunctionPositions = AttrMap<int, std::vector<Vector<3, double>>>;

// The labels of the neighbours around a polygonal face, one per stretch of its boundary shared
// with one neighbour, in the boundary's cyclic order from the smallest non-zero label (0: the
// mesh border or an edge that cannot be read), and the position of the vertex where each stretch
// begins. A face without any known neighbour gets empty lists. False (with a message on standard
// error) for a face that cannot be read or an edge of unexpected neighbourhood.
bool getFaceLabels(const CCStructure& cs, CCIndexDataAttr& indexAttr, CCIndex face, std::vector<int>& labels,
                   std::vector<Vector<3, double>>& positions);

// Whether two cyclic neighbour lists agree, up to rotation, 0 matching any run of labels. The
// first list's wildcards are trusted more: without a common label the lists match only when the
// first holds a 0.
bool checkCorr(const std::vector<int>& list1, std::vector<int> list2);

// The next pair of positions i' >= i, j' >= j with list1[i'] == list2[j'] != 0.
bool findNextMatch(std::vector<int> list1, std::vector<int> list2, unsigned& i, unsigned& j);

// Writes the message and both lists to standard error when print is set.
template <typename T>
void printVecs(const QString& message, const std::vector<T>& list1, const std::vector<T>& list2, bool print);

// "Mesh/Cell Axis/PDG/Check Correspondence".
class CheckCorrespondence : public Process {
  Q_OBJECT
public:
  CheckCorrespondence(const Process& parent);
  ~CheckCorrespondence() override;

  bool run() override;
  // Polygonizes both complexes by the labelings and compares them; an empty heat name writes no
  // heat map for that mesh. True when every label matched.
  bool run(Mesh& mesh1, const QString& cc1, const QString& labeling1, const QString& heat1, Mesh& mesh2,
           const QString& cc2, const QString& labeling2, const QString& heat2);
  // On two polygon complexes: fills both meshes' neighbour and junction maps, and writes heat 0
  // (match), 1 (mismatch) or 0.1 (label in one mesh only) per label; mismatched labels go into the
  // set. Heat maps and the set may be null.
  bool run(const CCStructure& cs1, CCIndexDataAttr& indexAttr1, AttrMap<int, double>* heat1,
           JunctionPositions& positions1, NeighborLabels& neighbors1, const CCStructure& cs2,
           CCIndexDataAttr& indexAttr2, AttrMap<int, double>* heat2, JunctionPositions& positions2,
           NeighborLabels& neighbors2, std::set<int>* bad);
};

// "Mesh/Cell Axis/PDG/Compute PDGs": for every cell whose neighbours follow each other alike in
// both meshes, the principal directions of growth from its junctions in the first mesh to those in
// the second, as the cell axis of each mesh.
class ComputePDGs : public Process {
  Q_OBJECT
public:
  ComputePDGs(const Process& parent);
  ~ComputePDGs() override;

  bool run() override;
  // Replaces both cell axes; the heat type is this process's "Compute Heat" parameter.
  bool run(Mesh& mesh1, const QString& cc1, const QString& labeling1, const QString& axis1, bool show1, Mesh& mesh2,
           const QString& cc2, const QString& labeling2, const QString& axis2, bool show2);
};

} // namespace vlt

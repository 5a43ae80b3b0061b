#pragma once

// Face labels from the structure of the complex rather than from a signal: the walls between
// labelled volumes, the faces between 3D cells, and one label for the border of a mesh. Register
// in MeshProcessSegmentation.cpp.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"

#include <cstdint>
#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The pairing of two labels that does not depend on their order: with a = min(x, y) and
// b = max(x, y), (a + b)(a + b + 1) / 2 + a. Exact in 64 bits for non-negative labels.
std::int64_t cantorPair(int x, int y);

// "Mesh/Segmentation/Label Volume Interfaces": each face between two labelled volumes takes the
// pairing of their labels, and the listed labelings map that wall label to the pairing of the two
// volumes' values in them.
class MeshLabelVolumeInterfaces : public SignalProcess {
  Q_OBJECT
public:
  MeshLabelVolumeInterfaces(const Process& parent);
  ~MeshLabelVolumeInterfaces() override;

  // "Labelings" is split at ",", ";" and ":", blanks trimmed, empty parts dropped; a name that is
  // no labeling is reported on standard error and skipped.
  bool run() override;
  // Per face, with V its volumes: none gives 0; one gives that volume's label; two with labels h
  // (lower index) and u give u when h <= 0 (0 unless u > 0), h when only u <= 0, and
  // cantorPair(h, u) when both are positive; three or more give 0 and a line on standard error.
  // For a pair of positive labels a labeling holding both maps the wall label to the pairing of
  // their values; one that lacks either, or holds a negative value (a line on standard error),
  // is left alone for that pair. Throws, changing nothing, when a pairing passes the largest int.
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const std::vector<CCIndex>& faces,
           const std::vector<AttrMap<int, int>*>& labelings);
};

// "Mesh/Segmentation/Label 3D Cell Faces": one new label per pair of volume labels for the faces
// between two volumes.
class MeshLabel3DCellFaces : public SignalProcess {
  Q_OBJECT
public:
  MeshLabel3DCellFaces(const Process& parent);
  ~MeshLabel3DCellFaces() override;

  bool run() override;
  // Faces in the complex's order: one with two volumes takes the label made for the pair (lower,
  // higher) of their labels, new from the counter the first time the pair is met. Any other face
  // takes the label of its lowest-index volume with labelOutside (0 without a volume), else 0.
  bool run(Mesh& mesh, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, bool labelOutside);
};

// "Mesh/Segmentation/Merge Border Labels": every face whose label occurs on the border of the
// mesh takes one common label.
class MeshMergeBorderLabels : public SignalProcess {
  Q_OBJECT
public:
  MeshMergeBorderLabels(const Process& parent);
  ~MeshMergeBorderLabels() override;

  bool run() override;
  // The labels of the faces with a vertex on the border form a set; the merged label is the first
  // in a label table's order (0 first when present, then ascending by the label's bits read from
  // the lowest up: among 3, 5 and 6, 6), a new one from the counter in place of 0. Every face with
  // a label of the set takes it, inner faces too. False, changing nothing, without a border face.
  bool run(Mesh& mesh, const QString& ccName);
};

} // namespace vlt

#pragma once

// Labels carried between the cells of a complex: the label field of the cells' index records,
// 0 for unlabelled, positive for a cell's label, negative for a border (the vertex watershed's -1).
//
// Each function gives every listed cell a label chosen among the positive labels of the cells
// around it, by one rule: the cell keeps its own label when one of them carries it (so the faces
// around a seed keep the seed's label, and a second run changes nothing), else it takes the label
// most of them carry, the lowest of those on a tie. A cell none of whose cells around carries a
// positive label keeps its label. Listed cells of another dimension, or not in cs, are skipped;
// the result is then false.

#include "cc/CCIndex.h"

#include <memory>
#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// Faces from the labels of their vertices and vertices from the faces they lie on, through one
// binding of the faces' corners made at construction, for callers that carry labels both ways many
// times while the complex keeps its cells. Long lists of the free functions below use one too.
class FaceVertexLabels {
public:
  explicit FaceVertexLabels(const CCStructure& cs);
  ~FaceVertexLabels();
  bool faceLabelsFromVertices(CCIndexDataAttr& ia, const std::vector<CCIndex>& faces) const;
  bool vertexLabelsFromFaces(CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices) const;

private:
  struct Bound;
  bool labels(CCIndexDataAttr& ia, const std::vector<CCIndex>& cells, unsigned short to) const;

  std::unique_ptr<const Bound> _bound;
};

// Faces from the labels of their vertices.
bool faceLabelsFromVertices(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces);

// Vertices from the labels of the faces they lie on.
bool vertexLabelsFromFaces(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices);

// Vertices from the labels of the volumes they lie on.
bool vertexLabelsFromVolumes(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices);

// Faces from the labels of the one or two volumes they bound.
bool faceLabelsFromVolumes(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces);

} // namespace vlt

#pragma once

// Processes that edit the labels of a segmented mesh: set or clear them, renumber faces, cells or
// volumes, label connected regions, copy labels between labelings, and carry them from faces or
// volumes to vertices or faces. They register in MeshProcessSegmentation.cpp.
//
// A label lives in the cell's index record; 0 is unlabelled and labels below 1 count as none where
// a process says so. A labeling other than "Labels" maps a cell's own (base) label to a label of
// that labeling. New labels come from the mesh's label counter, on the calling thread only.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"

#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Mesh/Segmentation/Set Label": one label on the selected cells, or in a labeling on their base
// labels.
class MeshSetLabel : public SignalProcess {
  Q_OBJECT
public:
  MeshSetLabel(const Process& parent);
  ~MeshSetLabel() override;

  bool run() override;
  // The selected cells of the listed dimensions (edges never) take the label; with a labeling map
  // its entry for each such cell's base label does instead, so every cell sharing that base label
  // follows. With nothing selected nothing changes.
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, int>* labelMap, int label,
           const std::vector<int>& dims);
};

// "Mesh/Segmentation/Clear Segmentation": label 0 on the active faces and the active vertices.
class MeshSegmentClear : public SignalProcess {
  Q_OBJECT
public:
  MeshSegmentClear(const Process& parent);
  ~MeshSegmentClear() override;

  bool run() override;
  // Volumes, edges, labelings and the label counter stay; no notice, no progress; always true.
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

// "Mesh/Segmentation/Relabel Faces": every face its own number, in the complex's order.
class MeshRelabelFaces : public SignalProcess {
  Q_OBJECT
public:
  MeshRelabelFaces(const Process& parent);
  ~MeshRelabelFaces() override;

  bool run() override;
  // The first face gets max(labelStart, 1), each next one max(labelStep, 1) more; selected or not.
  // Throws, changing nothing, when the last number would pass the largest int.
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int labelStart, int labelStep);
};

// "Mesh/Segmentation/Relabel Cells": consecutive numbers for the labels of a segmentation.
class MeshRelabelCells : public SignalProcess {
  Q_OBJECT
public:
  MeshRelabelCells(const Process& parent);
  ~MeshRelabelCells() override;

  bool run() override;
  // Each positive face label, in the order it is first met in the complex's face list, becomes
  // labelStart, labelStart + step, ... (step = max(labelStep, 1)); labels below 1 stay, and so do
  // vertex and volume labels. Throws, changing nothing, when a number would pass the largest int.
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int labelStart, int labelStep);
};

// "Mesh/Segmentation/Relabel Volumes": every volume its own number, as Relabel Faces numbers faces.
class MeshRelabelVolumes : public SignalProcess {
  Q_OBJECT
public:
  MeshRelabelVolumes(const Process& parent);
  ~MeshRelabelVolumes() override;

  bool run() override;
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int labelStart, int labelStep);
};

// "Mesh/Segmentation/Label Connected Cells": a new label for each region of faces joined through
// edges.
class MeshRelabelConnected : public SignalProcess {
  Q_OBJECT
public:
  MeshRelabelConnected(const Process& parent);
  ~MeshRelabelConnected() override;

  bool run() override;
  // Regions in the order of their first face in the complex's list take counter + 1, counter + 2,
  // ...; the current labels play no part. Refused, changing nothing, when the last would pass the
  // largest label. Only dim 2 is supported.
  bool run(Mesh& mesh, const QString& ccName, int dim);
};

// "Mesh/Segmentation/Copy Labeling": the labels of the active faces, through one labeling, into
// another.
class MeshCopyLabeling : public SignalProcess {
  Q_OBJECT
public:
  MeshCopyLabeling(const Process& parent);
  ~MeshCopyLabeling() override;

  // For each distinct label of the active faces the destination maps it to the source's value
  // (the label itself for "Labels", 0 where the source has none; the source is only read). False
  // when there is no active face.
  bool run() override;
};

// "Mesh/Segmentation/Vertex Labels From Faces": the active vertices take labels from their faces.
class MeshVertexLabelsFromFaces : public SignalProcess {
  Q_OBJECT
public:
  MeshVertexLabelsFromFaces(const Process& parent);
  ~MeshVertexLabelsFromFaces() override;

  bool run() override;
};

// "Mesh/Segmentation/Vertex Labels From Volumes": the active vertices take labels from their
// volumes.
class MeshVertexLabelsFromVolumes : public SignalProcess {
  Q_OBJECT
public:
  MeshVertexLabelsFromVolumes(const Process& parent);
  ~MeshVertexLabelsFromVolumes() override;

  bool run() override;
};

// "Mesh/Segmentation/Face Labels From Volumes": the active faces take labels from their volumes.
class MeshFaceLabelsFromVolumes : public SignalProcess {
  Q_OBJECT
public:
  MeshFaceLabelsFromVolumes(const Process& parent);
  ~MeshFaceLabelsFromVolumes() override;

  bool run() override;
};

} // namespace vlt

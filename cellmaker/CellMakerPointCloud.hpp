#pragma once

// Point clouds: complexes of vertices only, whose positions and labels live in the mesh's index
// attribute. Read from and written to CSV files, thrown under a mesh, taken from a segmented stack,
// trimmed, labelled, laid out in rings and copied into other complexes. Dart Throw On Mesh, which
// this unit registers with them, is declared in CellMakerMesh2D.hpp.

#include "cc/CCIndex.h"
#include "core/Process.h"

#include <QString>

class QWidget;

namespace vlt {

class CCStructure;
class Store;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Tools/Cell Maker/Point Cloud/Load Point Cloud".
class LoadPointCloud : public Process {
public:
  LoadPointCloud(const Process& parent);
  ~LoadPointCloud() override;

  // Asks for the file while "File Name" is empty; adds ".csv" when missing.
  bool initialize(QWidget* parent) override;
  bool run() override;
  // Appends the file's points (after its header line) to `cs` as new vertices, with the labels of
  // a fourth column when loadLabels; without keepMesh `cs` holds only them afterwards. All points
  // are read before the complex changes. False, changing nothing, when the file cannot be opened.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName, bool keepMesh,
           bool loadLabels);
};

// "Tools/Cell Maker/Point Cloud/Save Point Cloud".
class SavePointCloud : public Process {
public:
  SavePointCloud(const Process& parent);
  ~SavePointCloud() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // Writes "X,Y,Z[,Label]" and one line per vertex of `cs` in its order, six significant digits.
  // False when the file cannot be written; an existing file is then left as it was.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
           bool saveLabels);
};

// "Tools/Cell Maker/Point Cloud/Dart Throw Under Mesh": random points under the current complex,
// as the vertices of "Point Cloud".
class DartThrowUnderMesh : public Process {
public:
  DartThrowUnderMesh(const Process& parent);
  ~DartThrowUnderMesh() override;

  bool run() override;
  // Adds up to `points` vertices to `out` under `cs`, each farther than minDist from the others and
  // from the mesh. Without keepMesh `out` is emptied first; with it its vertices stay and the new
  // points keep minDist from them too. With labelVertices the new vertices are numbered on from the
  // largest label of `out` (from 1). `weight` sets nothing. Returns true; a cancel throws.
  bool run(CCStructure& cs, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, int points, double minDist,
           bool keepMesh, bool labelVertices, int weight);
};

// "Tools/Cell Maker/Point Cloud/Remove Points Outside Mesh".
class RemovePointsOutsideMesh : public Process {
public:
  RemovePointsOutsideMesh(const Process& parent);
  ~RemovePointsOutsideMesh() override;

  bool run() override;
  // Deletes the vertices of `cloud` that pointUnderMesh does not find under `surface` at least
  // minDist deep, in ascending index order. Returns true.
  bool run(CCStructure& surface, CCStructure& cloud, AttrMap<CCIndex, CCIndexData>& indexAttr, double minDist);
};

// "Tools/Cell Maker/Point Cloud/Label Point Cloud".
class LabelPointCloud : public Process {
public:
  LabelPointCloud(const Process& parent);
  ~LabelPointCloud() override;

  bool run() override;
  // Numbers the vertices (with keepLabels only those labelled below 1) on from the largest label.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, bool keepLabels);
};

// "Tools/Cell Maker/Point Cloud/Point Cloud Radial 2D": the origin and concentric rings.
class PointCloudRadial2D : public Process {
public:
  PointCloudRadial2D(const Process& parent);
  ~PointCloudRadial2D() override;

  bool run() override;
  // Ring k has counts[k] points, its radius and start angle the sums of the distances and shifts
  // (degrees) up to k; angle 0 on +y, 90 degrees on +x. False ("Differently sized arrays!") when
  // the shifts or distances are fewer than the counts.
  bool run(CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& counts, const QString& shifts,
           const QString& distances);
};

// "Tools/Cell Maker/Point Cloud/Point Cloud Add".
class PointCloudAddToMesh : public Process {
public:
  PointCloudAddToMesh(const Process& parent);
  ~PointCloudAddToMesh() override;

  bool run() override;
  // Adds a vertex to `target` at each vertex position of `source` (another complex). Returns true.
  bool run(CCStructure& target, CCStructure& source, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

// "Tools/Cell Maker/Point Cloud/Stack Point Cloud": a point per labelled voxel, or per label at the
// centre of its voxels.
class StackPointCloud : public Process {
public:
  StackPointCloud(const Process& parent);
  ~StackPointCloud() override;

  bool run() override;
  // Adds the points to `out` with their labels at world positions. Throws when the store belongs
  // to no stack.
  bool run(Store& store, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, bool onePerLabel);
};

}

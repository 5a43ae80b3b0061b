#pragma once

// Processes of "Stack/Mesh Interaction", where a cell complex meets the voxels of a stack: keep,
// fill or clear the voxels inside a closed triangle surface, write 3D cells into a label store,
// keep a layer near the surface, erase labels far from their cells and make up for signal lost
// with depth below the surface. They follow the frame of StackProcessFrame.hpp; run() works in
// place on the "Store" store. Voxel values are 16 bits: fill values and labels above 65535 are
// clamped or skipped, never written by their low bits.

#include "base/HostVector.h"
#include "cc/CCIndex.h"
#include "core/Process.h"
#include "geom/Vector.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace vlt {

class CCStructure;
struct CCIndexData;
class Stack;
class Store;
template <typename K, typename V> class AttrMap;

// The triangle surface of the active volumes (the selected ones, or all) whose own label is
// `label`: each boundary face of such a volume, in ascending index order, gives one triangle wound
// the way the volume sees it, and the face normal to match; vertices are numbered in order of first
// use and their positions fill `vertices`. A face shared by two such volumes comes once per volume.
// Triangles and normals are emptied first; the vertex list is left as it was when no triangle is
// found. Throws "Mesh has non-triangle face" for a face without exactly three vertices.
void getTriangleListVolume(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, int label,
                           HostVector<Vector<3, float>>& vertices, HostVector<Vector<3, unsigned>>& triangles,
                           HostVector<Vector<3, float>>& normals);

// Rewrites `output` from `input` (the same stack's voxel count; they may be one store) by the
// closed surface of the active faces (those whose label is in `labels`, or all when it is empty):
// keep mode (fill false) keeps the inside and clears the rest; fill mode fills the inside with
// fillValue (clamped to 65535) and clears the rest; fillValue 0 clears the inside and keeps the
// rest. A surface beside the stack has no voxel inside. Ends with copyMetaData and changed() on
// the output. False, with the output untouched and `reason` (when given) telling why, when the
// input has no stack, no face is gathered, the inside test fails or the input does not hold its
// stack's voxels. Throws "Mesh has non-triangle face" before anything is written, and the
// process's refusal where a store of mapped values has no level left for the value 0 it clears
// voxels to (see ClearedLevel). Faces with a corner that is not finite are left out of the
// surface; their number goes to *leftOut when given.
bool stackFromMesh(const Process& process, const Store& input, Store& output, const CCStructure& cs,
                   const AttrMap<CCIndex, CCIndexData>& indexAttr, const std::set<int>& labels, bool fill,
                   unsigned fillValue, QString* reason = nullptr, std::size_t* leftOut = nullptr);

// The voxels of the stack inside the closed triangle surface, over the box of voxels from `base` to
// `end` (end exclusive) that holds the surface's vertices, clamped to the stack: the mask of
// insideMeshGPU over that box, x fastest. leftOut receives the number of triangles left out for a
// corner that is not finite. False when the inside test fails.
bool insideMeshOfStack(const Stack& stack, const HostVector<Vector<3, float>>& vertices,
                       const HostVector<Vector<3, unsigned>>& triangles, const HostVector<Vector<3, float>>& normals,
                       Vector<3, int>& base, Vector<3, int>& end, HostVector<std::uint16_t>& mask,
                       std::size_t& leftOut);
// Says in the status of the process how many faces with a non-finite position the inside test
// left out; nothing when there were none.
void reportNonFiniteFaces(const Process& process, std::size_t leftOut);

// Positions and normals of the active vertices, in their order, in single precision.
void getPointList(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                  HostVector<Vector<3, float>>& points, HostVector<Vector<3, float>>& normals);

// True when p lies inside triangle a, b, c or on its border, whatever its orientation.
bool pointInTriangle(const Vector<2, double>& p, const Vector<2, double>& a, const Vector<2, double>& b,
                     const Vector<2, double>& c);

// Keeps (or fills, or clears) the layer of voxels between two signed distances from the mesh.
class Annihilate : public Process {
public:
  Annihilate(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
           double minDist, double maxDist, bool invert, bool fill, unsigned fillValue, bool byLabel);
};

// Fills the inside of a closed mesh (or of its faces of one label) and clears the rest.
class FillStackToMesh : public Process {
public:
  FillStackToMesh(const Process& parent);

  bool run() override;
};

// Keeps the inside of a closed mesh and clears the rest.
class TrimStackToMesh : public Process {
public:
  TrimStackToMesh(const Process& parent);

  bool run() override;
};

// Writes the label of every 3D cell into the voxels inside it.
class FillStackToMesh3D : public Process {
public:
  FillStackToMesh3D(const Process& parent);

  bool run() override;
  bool run(Store& store, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr);
};

// Scales every voxel below the surface by a factor per micrometre of depth.
class StackNormalizeBelowMesh : public Process {
public:
  StackNormalizeBelowMesh(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
           double amount, bool reverse);
};

// Erases the labels whose voxels lie farther than a threshold from their mesh cell.
class DeleteOutsideMesh : public Process {
public:
  DeleteOutsideMesh(const Process& parent);

  bool run() override;
  bool run(Stack& stack, const Store& input, Store& output, const CCStructure& cs,
           const AttrMap<CCIndex, CCIndexData>& indexAttr, double threshold);
};

} // namespace vlt

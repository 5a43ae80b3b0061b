#pragma once

// Stacks and meshes together: the triangle surface of the volumes of one label.

#include "base/HostVector.h"
#include "cc/CCIndex.h"
#include "geom/Vector.h"

namespace vlt {

class CCStructure;
struct CCIndexData;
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

} // namespace vlt

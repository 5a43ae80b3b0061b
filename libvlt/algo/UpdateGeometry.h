#pragma once

// The geometry of a complex's cells in its index attribute: vertex normals, face centres, normals
// and areas, volume centroids and volumes. Positions of the vertices are the input. Degenerate cells
// get a zero normal and a zero measure, never NaN.

#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// Every cell of the complex; false when a face has fewer than three vertices.
bool updateGeometry(const CCStructure& cs, CCIndexDataAttr& ia);

bool updateFaceGeometry(const CCStructure& cs, CCIndexDataAttr& ia);
bool updateFaceGeometry(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces);
bool updateFaceGeometry(const CCStructure& cs, CCIndexDataAttr& ia, CCIndex face);
// What updateFaceGeometry stores for a face whose vertices, in the order faceVertices gives them,
// lie at these points (for builders that know them before the complex does). False, with zeros
// stored, for fewer than three points.
bool storeFaceGeometry(CCIndexData& face, const std::vector<Vector<3, double>>& points);
// From the vertex positions alone; the faces' records are not read.
void updateVolumeGeometry(const CCStructure& cs, CCIndexDataAttr& ia);
// Area-weighted mean of the incident faces' normals; needs the faces' geometry.
void updateVertexNormals(const CCStructure& cs, CCIndexDataAttr& ia);

// Centroid (pos) and measure of one cell: a vertex's position, an edge's midpoint and length, a
// face's centre and area, a volume's centroid and volume. Label and selection are left at zero.
CCIndexData cellCentroidData(CCIndex cell, const CCStructure& cs, const CCIndexDataAttr& ia);

}

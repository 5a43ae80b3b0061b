// The "Mesh/Segmentation/" processes of this library register here, in the order of the process
// menus; their classes live in the MeshProcessSegmentation*.hpp headers.

#include "MeshProcessSegmentationLabels.hpp"
#include "MeshProcessSegmentationProject.hpp"
#include "MeshProcessSegmentationStructure.hpp"
#include "MeshProcessSegmentationWatershed.hpp"

#include "core/Registration.h"

namespace vlt {

VLT_REGISTER_PROCESS(MeshRelabelFaces);
VLT_REGISTER_PROCESS(MeshMergeBorderLabels);
VLT_REGISTER_PROCESS(MeshRelabelCells);
VLT_REGISTER_PROCESS(MeshRelabelConnected);
VLT_REGISTER_PROCESS(MeshLabel3DCellFaces);
VLT_REGISTER_PROCESS(MeshRelabelVolumes);
VLT_REGISTER_PROCESS(MeshSegmentClear);
VLT_REGISTER_PROCESS(MeshSetLabel);
VLT_REGISTER_PROCESS(MeshCopyLabeling);
VLT_REGISTER_PROCESS(MeshVertexLabelsFromFaces);
VLT_REGISTER_PROCESS(MeshVertexLabelsFromVolumes);
VLT_REGISTER_PROCESS(MeshFaceLabelsFromVolumes);
VLT_REGISTER_PROCESS(MeshLabelVolumeInterfaces);
VLT_REGISTER_PROCESS(SegmentMesh);
VLT_REGISTER_PROCESS(SegmentMeshFaces);
VLT_REGISTER_PROCESS(MeshCombineRegions);
VLT_REGISTER_PROCESS(MeshAutoSegment);
VLT_REGISTER_PROCESS(MeshProjectLabels);

} // namespace vlt

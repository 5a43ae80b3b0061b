#pragma once

#include <QString>

#include <vector>

namespace vlt {

// What the generated colouring code needs to know of one store of a stack (stores are numbered
// from 1 in the samplers "tex%1", "colormap%1", "labelCenters%1").
struct VolumeStoreCode {
  bool labels = false;      // label store: colours from the label table, nearest sampling
  bool visible = true;      // hidden stores add nothing
  bool clipVoxels = true;   // the store's voxels are cut by the enabled clip planes
  bool operator==(const VolumeStoreCode& o) const
  {
    return labels == o.labels && visible == o.visible && clipVoxels == o.clipVoxels;
  }
};

enum class VolumeProgram { RayCasting, VolumeSurface };

// The code piece of a stack program. For ray casting it defines `vec4 color(vec3)` (premultiplied,
// one voxel thick, transparency in the fourth channel) and `void rayClip(inout vec3, inout vec3)`;
// for volume surfaces `vec4 volSurfColor(vec3)` (straight alpha). Per store it declares the
// samplers and the uniforms "storeOpacity%1" and "storeBrightness%1".
QString volumeShaderCode(const std::vector<VolumeStoreCode>& stores, VolumeProgram kind, bool anyClip);

}

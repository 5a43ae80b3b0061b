/*
 * Generates the GLSL that colours a stack of stores: one `storeColorN` function per visible store,
 * then an entry function that blends their results in list order. `kind` selects the entry
 * function and `anyClip` whether clipping calls are written.
 */
#include "draw/VolumeShaderCode.h"

namespace vlt {

QString volumeShaderCode(const std::vector<VolumeStoreCode>& stores, VolumeProgram kind, bool anyClip)
{
  QString code;
  // Each piece is compiled as its own shader object, so functions defined in other pieces need
  // prototypes here.
  code += "vec4 premulColor(vec4 col);\n"
          "vec4 normalColor(vec4 col);\n"
          "vec4 mixColors(vec4 c0, vec4 c1);\n"
          "vec4 baseIndexColor(float value);\n"
          "bool isClipped(vec3 pos);\n"
          "vec3 texToRealPos(vec3 texCoord);\n"
          "void doRayClip(inout vec3 start, inout vec3 end);\n";

  bool clipping = false;
  QString mix;
  for(size_t k = 0; k < stores.size(); ++k) {
    // Numbers follow the position in `stores`, hidden ones included, so hiding a store does not
    // renumber the rest.
    const QString n = QString::number(k + 1);
    code += QString("uniform sampler3D tex%1;\n"
                    "uniform sampler1D colormap%1;\n"
                    "uniform vec2 colormapSpan%1;\n"
                    "uniform sampler1D labelCenters%1;\n"
                    "uniform float storeOpacity%1;\n"
                    "uniform float storeBrightness%1;\n").arg(n);
    const VolumeStoreCode& s = stores[k];
    if(!s.visible)
      continue;
    code += QString("vec4 storeColor%1(vec3 texCoord)\n{\n"
                    "  float v = texture3D(tex%1, texCoord).r;\n").arg(n);
    if(s.labels)
      code += "  vec4 c = baseIndexColor(v);\n";
    else
      code += QString("  vec4 c = texture1D(colormap%1, colormapSpan%1.x + colormapSpan%1.y * v);\n").arg(n);
    code += QString("  c.rgb *= storeBrightness%1;\n"
                    "  c.a *= storeOpacity%1;\n").arg(n);
    // On a surface the clip planes cut the geometry itself; in a volume only the ray is cut.
    if(anyClip && s.clipVoxels && kind == VolumeProgram::VolumeSurface)
      code += "  if(isClipped(texToRealPos(texCoord)))\n    c = vec4(0.0);\n";
    code += "  return c;\n}\n";
    // One visible store with `clipVoxels` is enough to have the ray cut for the whole stack.
    clipping = clipping || s.clipVoxels;
    const QString term = QString("premulColor(storeColor%1(texCoord))").arg(n);
    // With stores 1 and 3 visible, c starts as the premultiplied colour of store 1 and is then
    // mixed with that of store 3.
    mix += mix.isEmpty() ? QString("  vec4 c = %1;\n").arg(term) : QString("  c = mixColors(c, %1);\n").arg(term);
  }
  // The fourth channel holds transparency here, so this is a fully transparent colour, not opaque
  // black.
  if(mix.isEmpty())
    mix = "  vec4 c = vec4(0.0, 0.0, 0.0, 1.0);\n";

  if(kind == VolumeProgram::RayCasting) {
    code += "vec4 color(vec3 texCoord)\n{\n" + mix + "  return c;\n}\n";
    // `rayClip` is defined in either case, with an empty body when nothing is clipped.
    code += "void rayClip(inout vec3 start, inout vec3 end)\n{\n";
    if(anyClip && clipping)
      code += "  doRayClip(start, end);\n";
    code += "}\n";
  } else
    code += "vec4 volSurfColor(vec3 texCoord)\n{\n" + mix + "  return normalColor(c);\n}\n";
  return code;
}

}

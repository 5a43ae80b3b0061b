/*
 * Keeps the shader source lists of the viewer's programs in one table, built on first use and
 * searched by name, and writes the one GLSL piece whose text depends on the number of volumes.
 * assembleProgram feeds a program's entries to a shader in list order and adds an empty code piece
 * wherever a fragment entry is empty; combineShaderCode makes the text for the combine program's
 * piece. The last two functions work out the reduced texture size for fast drawing.
 */
#include "ViewerPrograms.h"

#include "draw/Shader.h"

#include <cmath>

namespace {

// An empty name stays an empty string instead of becoming a bare path, because assembleProgram
// recognises a code piece by isEmpty().
QStringList res(std::initializer_list<const char*> names)
{
  QStringList l;
  for(const char* n : names)
    l << (*n ? QString(":/shaders/%1").arg(n) : QString());
  return l;
}

ViewerProgram surface(const char* name, const char* kind)
{
  const QString k = QString::fromLatin1(kind);
  return {name,
          {":/shaders/Light.vert", ":/shaders/" + k + ".vert", ":/shaders/PeelingSurf.vert"},
          {":/shaders/Light.frag", ":/shaders/" + k + ".frag", ":/shaders/PeelingSurf.frag"}};
}

}

const std::vector<ViewerProgram>& viewerPrograms()
{
  // Built once and never changed, so references handed out by viewerProgram stay valid.
  static const std::vector<ViewerProgram> programs = {
    {"finalCombine", res({"Combine.vert"}), res({"Utils.frag", "FinalCombine.frag"})},
    {"combine", res({"Combine.vert"}), res({"Utils.frag", "", "Combine.frag"})},
    {"occlusion", res({"PostProcess.vert"}), res({"Occlusion.frag"})},
    {"postProcess", res({"PostProcess.vert"}), res({"PostProcess.frag"})},
    {"renderDepth", res({"RenderDepth.vert"}), res({"RenderDepth.frag"})},
    surface("textureSurf", "TextureSurf"),
    surface("colorSurf", "ColorSurf"),
    surface("flatSurf", "FlatSurf"),
    {"selectSurf", res({"SelectSurf.vert"}), res({"SelectSurf.frag"})},
    {"raycasting", res({"RayCasting.vert"}), res({"Utils.frag", "3DColoring.frag", "", "RayCasting.frag"})},
    {"volumeSurf", res({"Light.vert", "VolumeSurf.vert", "PeelingSurf.vert"}),
     res({"Light.frag", "Utils.frag", "3DColoring.frag", "", "VolumeSurf.frag", "PeelingSurf.frag"})},
  };
  return programs;
}

const ViewerProgram& viewerProgram(const QString& name)
{
  for(const ViewerProgram& p : viewerPrograms())
    if(p.name == name)
      return p;
  // An unknown name yields a program with no name and no sources.
  static const ViewerProgram none;
  return none;
}

void assembleProgram(vlt::Shader& shader, const ViewerProgram& program)
{
  shader.init();
  for(const QString& v : program.vertex)
    shader.addVertexShader(v);
  for(const QString& f : program.fragment) {
    if(f.isEmpty())
      shader.addFragmentShaderCode(QString());
    else
      shader.addFragmentShader(f);
  }
}

QString combineShaderCode(int count)
{
  QString code = "varying vec2 texCoord;\n";
  // mixedColor() is defined even without volumes, as transparent black, so a caller of it still
  // links.
  if(count < 1)
    return code + "vec4 mixedColor() { return vec4(0,0,0,0); }";
  // Each piece is its own compilation unit: the helpers of Utils.frag need declaring here.
  code += "vec4 premulColor(vec4 col);\nvec4 mixColors(vec4 c0, vec4 c1);\n";
  for(int i = 1; i <= count; ++i)
    code += QString("uniform sampler2D volume%1;\n").arg(i);
  code += "vec4 mixedColor() {\n";
  code += "  vec4 vcol = premulColor(texture2D(volume1, texCoord));\n";
  // Samplers count from 1. For count 3, volume1 is the start value, then volume2 and volume3 are
  // mixed in, in that order.
  for(int j = 2; j <= count; ++j)
    code += QString("  vcol = mixColors(vcol, premulColor(texture2D(volume%1, texCoord)));\n").arg(j);
  code += "  return vcol; }\n";
  return code;
}

double safeSamplingFactor(double factor)
{
  // Infinity also falls back to 1; dividing by it would give a texture of size 0.
  return std::isfinite(factor) && factor >= 1.0 ? factor : 1.0;
}

int fastTexExtent(int windowExtent, double factor)
{
  if(windowExtent <= 0)
    return 0;
  // 1001 pixels at factor 2 give 501; rounding up keeps a positive extent at 1 or more.
  return int(std::ceil(windowExtent / safeSamplingFactor(factor)));
}

// Drawing and picking of the data object's cell complexes from the arrays the render process keeps
// in each complex's draw parameters.
#include "draw/ImgData.h"

#include "cc/CCStructure.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include "draw/GLFuncs.h"
#include "draw/PickColor.h"
#include "draw/Shader.h"

#include <QOpenGLFunctions_3_0>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vlt {

namespace {

QOpenGLFunctions_3_0* gl() { return glfuncs; }

using Point3f = Vector<3, float>;
using Colorb = Color<unsigned char>;

// Draw types of a render choice.
constexpr unsigned DrawPoints = 0;
constexpr unsigned DrawLines = 1;
constexpr unsigned DrawTriangles = 4;

// An array as a pointer source: its GL buffer when it has a live one, else its memory. `first`
// entries are skipped (the pick colours start at the first face corner).
template <typename T>
const void* arrayPointer(const std::vector<T>& data, unsigned id, std::size_t first)
{
  if(id && gl()->glIsBuffer(id)) {
    gl()->glBindBuffer(GL_ARRAY_BUFFER, id);
    return reinterpret_cast<const void*>(first * sizeof(T));
  }
  gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);
  return data.data() + first;
}

// The arrays of one draw. The colours may start later than the other arrays (pick colours start
// at the first face corner): their entry 0 belongs to vertex-array entry `first`.
struct DrawArrays {
  const std::vector<Point3f>* vertex = nullptr;
  unsigned vertexId = 0;
  const std::vector<Point3f>* normal = nullptr;
  unsigned normalId = 0;
  const std::vector<Colorb>* color = nullptr;
  unsigned colorId = 0;
  const std::vector<Point3f>* clip = nullptr;
  unsigned clipId = 0;
  // Entries of the vertex, normal and clip arrays before the first drawn one (the indices are
  // shifted by it).
  std::size_t first = 0;
};

// Sets the pointers, draws the indices and undoes the pointers. Indices that reach past any array
// would read outside the GL buffers: such a draw is left out. An array shorter than the vertex
// array is not used (a missing colour draws grey, a missing normal faces the default way).
void drawElements(GLenum mode, const std::vector<unsigned>& indices, const DrawArrays& a, int clipLoc)
{
  if(indices.empty() || !a.vertex || a.vertex->size() <= a.first)
    return;
  const std::size_t n = a.vertex->size() - a.first;
  if(*std::max_element(indices.begin(), indices.end()) >= n)
    return;
  gl()->glEnableClientState(GL_VERTEX_ARRAY);
  gl()->glVertexPointer(3, GL_FLOAT, 0, arrayPointer(*a.vertex, a.vertexId, a.first));
  const bool normals = a.normal && a.normal->size() >= a.vertex->size();
  if(normals) {
    gl()->glEnableClientState(GL_NORMAL_ARRAY);
    gl()->glNormalPointer(GL_FLOAT, 0, arrayPointer(*a.normal, a.normalId, a.first));
  }
  const bool colors = a.color && a.color->size() >= n;
  if(colors) {
    gl()->glEnableClientState(GL_COLOR_ARRAY);
    gl()->glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrayPointer(*a.color, a.colorId, 0));
  } else
    gl()->glColor4ub(128, 128, 128, 255);
  const bool clip = clipLoc >= 0 && a.clip && a.clip->size() >= a.vertex->size();
  if(clip) {
    gl()->glEnableVertexAttribArray(GLuint(clipLoc));
    gl()->glVertexAttribPointer(GLuint(clipLoc), 3, GL_FLOAT, GL_FALSE, 0, arrayPointer(*a.clip, a.clipId, a.first));
  }
  gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl()->glDrawElements(mode, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
  if(clip)
    gl()->glDisableVertexAttribArray(GLuint(clipLoc));
  if(colors)
    gl()->glDisableClientState(GL_COLOR_ARRAY);
  if(normals)
    gl()->glDisableClientState(GL_NORMAL_ARRAY);
  gl()->glDisableClientState(GL_VERTEX_ARRAY);
}

// The draw arrays a render choice names (empty names stay unset).
DrawArrays choiceArrays(CCDrawParms& dp, const RenderChoice& rc)
{
  DrawArrays a;
  if(!rc.vertexVA.isEmpty()) {
    a.vertex = &dp.vertexVA(rc.vertexVA);
    a.vertexId = dp.vertexVAid(rc.vertexVA);
  }
  if(!rc.normalVA.isEmpty()) {
    a.normal = &dp.normalVA(rc.normalVA);
    a.normalId = dp.normalVAid(rc.normalVA);
  }
  if(!rc.colorVA.isEmpty() && dp.hasColorVA(rc.colorVA)) {
    a.color = &dp.colorVA(rc.colorVA);
    a.colorId = dp.colorVAid(rc.colorVA);
  }
  if(!rc.clipVA.isEmpty()) {
    a.clip = &dp.clipVA(rc.clipVA);
    a.clipId = dp.clipVAid(rc.clipVA);
  }
  return a;
}

// The current render choice of a visible group, or null.
const RenderChoice* shownChoice(CCDrawParms& dp, const QString& group)
{
  if(!dp.hasGroup(group) || !dp.isGroupVisible(group))
    return nullptr;
  const RenderGroup& g = dp.renderGroup(group);
  const auto it = g.renderChoices.find(g.currentRenderChoice);
  return it == g.renderChoices.end() ? nullptr : &it->second;
}

// Meshes are drawn in the stack's display frame and scale.
void pushMeshFrame(const ImgData& d)
{
  gl()->glMatrixMode(GL_MODELVIEW);
  gl()->glPushMatrix();
  gl()->glMultMatrixd(d.stackFrame().worldMatrix());
  if(d.stack) {
    const Vector<3, double>& s = d.stack->scale();
    gl()->glScaled(s[0], s[1], s[2]);
  }
}

// Points and lines carry no normals: under a lit program they face the viewer.
void normalTowardEye()
{
  GLdouble m[16];
  gl()->glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // The eye's z axis in object coordinates: the third row of the (column-major) rotation part.
  double n[3] = {m[2], m[6], m[10]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if(len > 0)
    gl()->glNormal3d(n[0] / len, n[1] / len, n[2] / len);
}

void drawChoice(CCDrawParms& dp, const RenderChoice& rc, int clipLoc)
{
  if(rc.elementEA.isEmpty() || !dp.hasElementEA(rc.elementEA))
    return;
  const std::vector<unsigned>& ea = dp.elementEA(rc.elementEA);
  const DrawArrays arrays = choiceArrays(dp, rc);
  switch(rc.type) {
  case DrawPoints:
    normalTowardEye();
    gl()->glPointSize(std::max(rc.size, 1.0f));
    drawElements(GL_POINTS, ea, arrays, clipLoc);
    break;
  case DrawLines:
    normalTowardEye();
    gl()->glLineWidth(std::max(rc.size, 1.0f));
    drawElements(GL_LINES, ea, arrays, clipLoc);
    break;
  case DrawTriangles:
    // The two factors push the faces back in depth, so that outlines, points and bands drawn on
    // them (with smaller factors) stay in front.
    if(rc.factor1 != 0.f || rc.factor2 != 0.f) {
      gl()->glEnable(GL_POLYGON_OFFSET_FILL);
      gl()->glPolygonOffset(rc.factor1, rc.factor2);
    }
    drawElements(GL_TRIANGLES, ea, arrays, clipLoc);
    gl()->glDisable(GL_POLYGON_OFFSET_FILL);
    break;
  default:
    break;
  }
}

// The current complex with its draw parameters, when it is drawn.
CCDrawParms* currentComplex(Mesh* mesh, const CCStructure** cs = nullptr)
{
  if(!mesh)
    return nullptr;
  const QString name = mesh->ccName();
  const auto it = mesh->ccStructures().find(name);
  if(name.isEmpty() || it == mesh->ccStructures().end() || !it->second)
    return nullptr;
  if(cs)
    *cs = it->second.get();
  CCDrawParms& dp = mesh->drawParms(name);
  return dp.visible ? &dp : nullptr;
}

}

void ImgData::drawCCs(Shader& surface, Shader&)
{
  if(!gl() || !mesh || !surface.isCompiled())
    return;
  setSurfaceUniforms(surface, surfaceOpacity);
  if(!surface.useShaders())
    return;
  surface.setupUniforms();
  const int clipLoc = surface.attribLocation("clipPos");
  gl()->glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
  gl()->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  pushMeshFrame(*this);
  for(const QString& name : mesh->ccNames()) {
    CCDrawParms& dp = mesh->drawParms(name);
    if(!dp.visible)
      continue;
    for(const QString& group : dp.groupList())
      if(const RenderChoice* rc = shownChoice(dp, group))
        drawChoice(dp, *rc, clipLoc);
  }
  gl()->glPopMatrix();
  gl()->glPopAttrib();
  Shader::stopUsingShaders();
}

void ImgData::drawSelect(Shader& select, bool volumes)
{
  CCDrawParms* dp = currentComplex(mesh);
  if(!dp || !select.isCompiled())
    return;
  // Each face or volume corner carries its cell's identity colour; the pick colours start at the
  // first corner, so the draws below skip the vertex points.
  const std::size_t first = dp->vertexCount;
  const std::size_t positions = dp->vertexVA("Vertex").size();
  if(positions <= first || dp->pickColors.size() < positions - first)
    return;

  // Volume picking colours each volume corner by its volume; the corners of faces say their face.
  std::vector<Colorb> volumeColors;
  if(volumes) {
    if(!shownChoice(*dp, "Volumes"))
      return;
    volumeColors.assign(dp->pickColors.size(), Colorb());
    const std::size_t shift = 2 * std::size_t(dp->edgeCount);
    for(std::size_t s = dp->volumeBase; s < dp->positionMap.size(); ++s) {
      const std::size_t q = s - shift - first;
      if(q >= volumeColors.size())
        break;
      const auto c = pickColor(dp->positionMap[s][0]);
      volumeColors[q] = Colorb(c[0], c[1], c[2], dp->pickColors[q][3]);
    }
  }

  select.setUniform("explode", GLSLValue(1.0f));
  select.setUniform("cellClipping", GLSLValue(0));
  if(!select.useShaders())
    return;
  select.setupUniforms();
  const int clipLoc = select.attribLocation("clipPos");
  pushMeshFrame(*this);
  DrawArrays a;
  a.vertex = &dp->vertexVA("Vertex");
  a.vertexId = dp->vertexVAid("Vertex");
  a.clip = &dp->clipVA("Clip");
  a.clipId = dp->clipVAid("Clip");
  a.first = first;
  if(volumes)
    a.color = &volumeColors;
  else {
    a.color = &dp->pickColors;
    a.colorId = dp->pickColorsId;
  }
  auto drawShifted = [&](const char* eaName) {
    if(!dp->hasElementEA(eaName))
      return;
    std::vector<unsigned> shifted;
    shifted.reserve(dp->elementEA(eaName).size());
    for(unsigned i : dp->elementEA(eaName))
      if(i >= first)
        shifted.push_back(unsigned(i - first));
    drawElements(GL_TRIANGLES, shifted, a, clipLoc);
  };
  // Faces show through the faces group and through the faces of the volumes.
  if(!volumes && shownChoice(*dp, "Faces"))
    drawShifted("Face");
  if(shownChoice(*dp, "Volumes"))
    drawShifted("Volume");
  gl()->glPopMatrix();
  Shader::stopUsingShaders();
}

CCIndex ImgData::pickedCell(std::int64_t entry, bool volumes) const
{
  const CCStructure* cs = nullptr;
  if(entry < 0 || !currentComplex(mesh, &cs) || !cs)
    return CCIndex::UNDEF;
  const std::vector<CCIndex>& cells = cs->cellsOfDimension(volumes ? 3 : 2);
  return std::uint64_t(entry) < cells.size() ? cells[std::size_t(entry)] : CCIndex::UNDEF;
}

}

/*
 * Mirrors a stack into OpenGL textures, ray-casts it, outlines its box and finds the cell under a
 * pixel. syncStack() copies geometry, settings and changed voxels into `stores`; bindVolume() then
 * hands those textures and their uniforms to a program, and drawStack() wraps that in the drawing
 * of a proxy box. Because syncStack() may drop the label table together with the other textures,
 * loadLabelTex() has to run after it and before bindVolume(). Picking draws into a framebuffer of
 * its own, and reads back the single pixel asked for.
 */
#include "draw/ImgData.h"

#include "data/ColorMap.h"
#include "data/Colors.h"
#include "data/LabelColors.h"
#include "data/Stack.h"
#include "data/Store.h"

#include "draw/GLFuncs.h"
#include "draw/PickColor.h"
#include "draw/Shader.h"

#include <QOpenGLFunctions_3_0>

#include <algorithm>
#include <cmath>

namespace vlt {

// Used by bindVolume(), which raises values below 1 to 1 before dividing by the volume's largest
// side.
int ImgData::Slices = 1014;
ScaleBar ImgData::scaleBar;
Colorbar ImgData::colorBar;
double ImgData::MeshLineWidth = 1.0;
// A reference, not a copy: the refill in labelColors() changes the shared palette itself.
std::vector<Color<float>>& ImgData::LabelColors = vlt::labelColors();

const std::vector<Color<float>>& ImgData::labelColors()
{
  // Never empty: the label texture and the shaders' modulo need a colour.
  if(LabelColors.empty())
    LabelColors = ColorMap::defaultLabelColors;
  return LabelColors;
}

ImgData::ImgData(QObject* parent) : QObject(parent) {}

// Deletes no GL objects, since no context need be current here; releaseTextures() has to run
// earlier, while one is.
ImgData::~ImgData() = default;

namespace {

QOpenGLFunctions_3_0* gl() { return glfuncs; }

}

// Replaces the whole texture of store k, creating it on first use. The buffer must hold exactly
// the voxel count given by `volumeSize`, so that has to be set first; false means nothing was
// uploaded.
bool ImgData::loadStoreVoxels(size_t k, const std::vector<std::uint16_t>& voxels)
{
  const size_t n = size_t(volumeSize[0]) * volumeSize[1] * volumeSize[2];
  if(k >= stores.size() || voxels.size() != n || n == 0 || !gl())
    return false;
  VolumeStore& s = stores[k];
  if(!s.texture)
    gl()->glGenTextures(1, &s.texture);
  gl()->glBindTexture(GL_TEXTURE_3D, s.texture);
  // Labels are identities, so blending neighbours 4 and 8 into 6 would show a label that is not
  // there; other values may be interpolated.
  const GLint filter = s.labels ? GL_NEAREST : GL_LINEAR;
  // Only level 0 is uploaded, so the minifying filter must be one without mipmaps; with GL's
  // default the texture would be incomplete.
  gl()->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, filter);
  gl()->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, filter);
  for(GLenum w : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
    gl()->glTexParameteri(GL_TEXTURE_3D, w, GL_CLAMP_TO_EDGE);
  // Rows are tightly packed 16-bit values. A row of 5 voxels takes 10 bytes, and with the default
  // alignment of 4 GL would look for the next row at byte 12.
  gl()->glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  // GL_R16 is a normalised format: the program reads 0..65535 as 0..1.
  gl()->glTexImage3D(GL_TEXTURE_3D, 0, GL_R16, GLsizei(volumeSize[0]), GLsizei(volumeSize[1]),
                     GLsizei(volumeSize[2]), 0, GL_RED, GL_UNSIGNED_SHORT, voxels.data());
  gl()->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl()->glBindTexture(GL_TEXTURE_3D, 0);
  return true;
}

// `voxels` points to the start of the whole stack buffer, not of the box. Store k must already
// have a texture of size `volumeSize`, as made by loadStoreVoxels(). An empty box counts as
// success.
bool ImgData::loadStoreRegion(size_t k, const std::uint16_t* voxels, const std::array<int, 3>& lower,
                              const std::array<int, 3>& upper)
{
  if(k >= stores.size() || !stores[k].texture || !voxels || !gl())
    return false;
  int lo[3], ext[3];
  for(int a = 0; a < 3; ++a) {
    // Clips the box to the volume. With size 100, lower -3 and upper 20 give lo 0 and ext 20,
    // while lower 100 gives an extent of 0 or less and ends the call.
    lo[a] = std::max(lower[size_t(a)], 0);
    const int hi = std::min(upper[size_t(a)], int(volumeSize[size_t(a)]));
    ext[a] = hi - lo[a];
    if(ext[a] <= 0)
      return true;
  }
  gl()->glBindTexture(GL_TEXTURE_3D, stores[k].texture);
  gl()->glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  // Row length and image height describe the full buffer and the skips lead to the box's first
  // voxel, so GL picks the box out of the stack without a packed copy.
  gl()->glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(volumeSize[0]));
  gl()->glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, GLint(volumeSize[1]));
  gl()->glPixelStorei(GL_UNPACK_SKIP_PIXELS, lo[0]);
  gl()->glPixelStorei(GL_UNPACK_SKIP_ROWS, lo[1]);
  gl()->glPixelStorei(GL_UNPACK_SKIP_IMAGES, lo[2]);
  gl()->glTexSubImage3D(GL_TEXTURE_3D, 0, lo[0], lo[1], lo[2], ext[0], ext[1], ext[2], GL_RED, GL_UNSIGNED_SHORT,
                        voxels);
  // Pixel-store settings are global to the context; left set, they would make later uploads read
  // from wrong offsets.
  for(GLenum e : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS,
                  GL_UNPACK_SKIP_IMAGES})
    gl()->glPixelStorei(e, 0);
  gl()->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl()->glBindTexture(GL_TEXTURE_3D, 0);
  return true;
}

// The stack's own frame wins; `showTrans` chooses between this object's two frames only while no
// stack is set.
const qglviewer::Frame& ImgData::stackFrame() const
{
  if(stack)
    return stack->activeFrame();
  return showTrans ? transFrame : frame;
}

namespace {

// A 1D RGBA table of float colours (four floats each).
void upload1D(unsigned& tex, const std::vector<Color<float>>& table, bool nearest, bool repeat)
{
  if(!tex)
    gl()->glGenTextures(1, &tex);
  std::vector<float> rgba;
  rgba.reserve(table.size() * 4);
  for(const Color<float>& c : table)
    rgba.insert(rgba.end(), c.data(), c.data() + 4);
  gl()->glBindTexture(GL_TEXTURE_1D, tex);
  gl()->glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
  gl()->glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
  gl()->glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  gl()->glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA16, GLsizei(table.size()), 0, GL_RGBA, GL_FLOAT, rgba.data());
  gl()->glBindTexture(GL_TEXTURE_1D, 0);
}

}

// Sets only the table. The offset and scale that map voxel values onto it belong to the caller, as
// in syncStack(). Does nothing for an unknown store or an empty table.
void ImgData::loadStoreColormap(size_t k, const std::vector<QColor>& table)
{
  if(k >= stores.size() || table.empty() || !gl())
    return;
  std::vector<Color<float>> colours;
  colours.reserve(table.size());
  for(const QColor& c : table)
    colours.emplace_back(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF()));
  upload1D(stores[k].colormap, colours, false, false);
}

// Meant to be called repeatedly: work is done only for what differs from the last call. stores[k]
// corresponds to the k-th entry of the stack's store map, in key order, and storeNames_ remembers
// that order.
void ImgData::syncStack()
{
  if(!stack || !gl())
    return;
  const auto& size = stack->size();
  const std::array<unsigned, 3> newSize{{size[0], size[1], size[2]}};
  const QMap<QString, Store*> list = stack->stores();
  std::vector<QString> names;
  for(auto it = list.cbegin(); it != list.cend(); ++it)
    names.push_back(it.key());
  // A new size or another set of stores starts the textures afresh.
  if(newSize != volumeSize || names != storeNames_) {
    releaseTextures();
    stores.assign(names.size(), VolumeStore());
    storeNames_ = names;
  }
  // Must be set before the uploads below, which take their dimensions from it.
  volumeSize = newSize;
  for(int a = 0; a < 3; ++a) {
    volumeStep[size_t(a)] = stack->step()[size_t(a)];
    volumeOrigin[size_t(a)] = stack->origin()[size_t(a)];
  }
  const size_t n = size_t(volumeSize[0]) * volumeSize[1] * volumeSize[2];
  size_t k = 0;
  for(auto it = list.cbegin(); it != list.cend(); ++it, ++k) {
    Store* st = it.value();
    VolumeStore& v = stores[k];
    // A null entry still uses up its index, so the following stores keep matching their names.
    if(!st)
      continue;
    // The filter is set only in a full upload, so a store that changes kind loses its texture here
    // and gets a new one further down in this same pass.
    if(v.texture && v.labels != st->labels()) {
      gl()->glDeleteTextures(1, &v.texture);  // labels and values sample differently
      v.texture = 0;
    }
    v.labels = st->labels();
    v.visible = st->isVisible();
    v.clipVoxels = st->clipVoxels;
    v.opacity = st->opacity;
    v.brightness = st->brightness;
    // A store without the grid's voxels (emptied, or not read) shows nothing: the texture of
    // what it held before goes.
    if(st->size() != n || n == 0) {
      if(v.texture) {
        gl()->glDeleteTextures(1, &v.texture);
        v.texture = 0;
      }
      continue;
    }
    // Without a texture all voxels go up, whatever the changed region says; with one, just that
    // region does. Both paths clear the change mark, so the next call does not repeat the upload.
    if(!v.texture) {
      std::vector<std::uint16_t> all(st->data().data(), st->data().data() + n);
      loadStoreVoxels(k, all);
      st->clearChanged();
    } else if(st->wasChanged()) {
      const BoundingBox<3, int>& box = st->changedRegion();
      if(!box.empty())
        loadStoreRegion(k, st->data().data(), {{box.pmin()[0], box.pmin()[1], box.pmin()[2]}},
                        {{box.pmax()[0], box.pmax()[1], box.pmax()[2]}});
      st->clearChanged();
    }
    // A store shown for the first time, or whose voxels were all replaced, gets a map over its
    // own values unless one was set for it (labels take the palette instead).
    if(!st->labels() && st->needsTransferFctFit())
      st->fitTransferFct();
    // Compared by value with the function the table was made from, so an edited function rebuilds
    // the table and an unchanged one costs no upload.
    if(!v.colormap || v.colormapFct != st->transferFct()) {
      // The store's transfer function sampled at 256 values between its first and last point.
      const TransferFunction& fct = st->transferFct();
      // The range 0..1 stays when the function has fewer than two points or no width, which keeps
      // hi - lo above zero for the division below.
      double lo = 0.0, hi = 1.0;
      if(fct.size() > 1 && fct.points().back().first > fct.points().front().first) {
        lo = fct.points().front().first;
        hi = fct.points().back().first;
      }
      constexpr int entries = 256;
      std::vector<QColor> table;
      for(int i = 0; i < entries; ++i) {
        const Color<float> c = fct.rgba(lo + (hi - lo) * i / (entries - 1));
        // Written as !(f > 0) so that NaN also becomes 0; 0.5 becomes 128.
        const auto byte = [](float f) { return !(f > 0.f) ? 0 : f >= 1.f ? 255 : int(std::lround(f * 255.0)); };
        table.push_back(QColor(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])));
      }
      loadStoreColormap(k, table);
      v.colormapFct = fct;
      // Entry i sits at the centre of texel i: (i + 0.5) / entries.
      v.colormapScale = float((entries - 1) / (entries * (hi - lo)));
      v.colormapOffset = float(0.5 / entries - lo * v.colormapScale);
    }
  }
}

// Uploads when there is no table yet or `labelsChanged` is set. Nearest sampling keeps
// neighbouring label colours from mixing, and repeating wraps coordinates past the end of the
// palette.
void ImgData::loadLabelTex()
{
  if(!gl() || (labelTex_ && !labelsChanged))
    return;
  upload1D(labelTex_, labelColors(), true, true);
  labelsChanged = false;
}

// Also drops the picking framebuffer. Zeroed names make the next syncStack() and loadLabelTex()
// upload everything again, and the zeroed pick size makes findSelect() allocate its buffers again.
void ImgData::releaseTextures()
{
  if(!gl())
    return;
  auto del = [](unsigned& t) {
    if(t)
      gl()->glDeleteTextures(1, &t);
    t = 0;
  };
  for(VolumeStore& s : stores) {
    del(s.texture);
    del(s.colormap);
    del(s.labelCenters);
  }
  del(labelTex_);
  if(pickFbo_)
    gl()->glDeleteFramebuffers(1, &pickFbo_);
  if(pickColor_)
    gl()->glDeleteRenderbuffers(1, &pickColor_);
  if(pickDepth_)
    gl()->glDeleteRenderbuffers(1, &pickDepth_);
  pickFbo_ = pickColor_ = pickDepth_ = 0;
  pickW_ = pickH_ = 0;
  labelsChanged = true;
}

std::vector<VolumeStoreCode> ImgData::storeCodes() const
{
  std::vector<VolumeStoreCode> codes;
  for(const VolumeStore& s : stores)
    codes.push_back({s.labels, s.visible, s.clipVoxels});
  return codes;
}

void ImgData::setupVolumeShader(Shader& shader, int piece, bool anyClip) const
{
  // The piece index tells the program kind: 2 in a ray-casting program, 3 in a volume surface.
  const VolumeProgram kind = piece == 2 ? VolumeProgram::RayCasting : VolumeProgram::VolumeSurface;
  // The code depends only on each store's kind, visibility and clipping flag. Opacity and
  // brightness travel as uniforms in bindVolume(), so changing them needs no new program.
  shader.changeFragmentShaderCode(piece, volumeShaderCode(storeCodes(), kind, anyClip));
}

void ImgData::drawBBox()
{
  if(!gl() || !stack || !stack->showBBox() || stack->empty())
    return;
  float lo[3], hi[3];
  for(int a = 0; a < 3; ++a) {
    lo[a] = float(stack->origin()[size_t(a)]);
    hi[a] = float(stack->origin()[size_t(a)] + stack->size()[size_t(a)] * stack->step()[size_t(a)]);
  }
  const QColor c = Colors::instance()->color(8);
  gl()->glMatrixMode(GL_MODELVIEW);
  gl()->glPushMatrix();
  gl()->glMultMatrixd(stackFrame().worldMatrix());
  gl()->glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  gl()->glDisable(GL_LIGHTING);
  gl()->glLineWidth(1.f);
  gl()->glColor4f(float(c.redF()), float(c.greenF()), float(c.blueF()), 1.f);
  gl()->glBegin(GL_LINES);
  // The 12 edges: for each axis, the four lines along it.
  for(int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3, d = (a + 2) % 3;
    for(int k = 0; k < 4; ++k) {
      float p[3], q[3];
      // Bits 0 and 1 of k choose the low or high side on the two other axes. For a = 0 and k = 3
      // the line runs along x at high y and high z.
      p[b] = q[b] = (k & 1) ? hi[b] : lo[b];
      p[d] = q[d] = (k & 2) ? hi[d] : lo[d];
      p[a] = lo[a];
      q[a] = hi[a];
      gl()->glVertex3fv(p);
      gl()->glVertex3fv(q);
    }
  }
  gl()->glEnd();
  gl()->glPopAttrib();
  gl()->glPopMatrix();
}

void ImgData::setSurfaceUniforms(Shader& shader, float opacity) const
{
  shader.setUniform("opacity", GLSLValue(opacity));
  shader.setUniform("brightness", GLSLValue(surfaceBrightness));
  shader.setUniform("explode", GLSLValue(1.0f));
  shader.setUniform("cellClipping", GLSLValue(0));
}

// Positions are required; normals, colours and clip positions are each used only when their length
// fits the vertex count. The pointers refer to the vectors' own memory, so no buffer object may be
// bound to the array targets during the call.
void ImgData::drawTriangles(const Shader& shader, const std::vector<float>& positions,
                            const std::vector<float>& normals, const std::vector<std::uint8_t>& colors,
                            const std::vector<float>& clipPos, const std::vector<unsigned>& indices)
{
  if(!gl() || positions.empty() || indices.empty())
    return;
  const size_t nv = positions.size() / 3;
  gl()->glEnableClientState(GL_VERTEX_ARRAY);
  gl()->glVertexPointer(3, GL_FLOAT, 0, positions.data());
  const bool hasNormals = normals.size() == positions.size();
  if(hasNormals) {
    gl()->glEnableClientState(GL_NORMAL_ARRAY);
    gl()->glNormalPointer(GL_FLOAT, 0, normals.data());
  }
  const bool hasColors = colors.size() == nv * 4;
  if(hasColors) {
    gl()->glEnableClientState(GL_COLOR_ARRAY);
    gl()->glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
  }
  // The location is negative when the program has no such attribute; the array is then left off.
  const int clipLoc = shader.attribLocation("clipPos");
  const bool hasClip = clipLoc >= 0 && clipPos.size() == positions.size();
  if(hasClip) {
    gl()->glEnableVertexAttribArray(GLuint(clipLoc));
    gl()->glVertexAttribPointer(GLuint(clipLoc), 3, GL_FLOAT, GL_FALSE, 0, clipPos.data());
  }
  gl()->glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
  if(hasClip)
    gl()->glDisableVertexAttribArray(GLuint(clipLoc));
  if(hasColors)
    gl()->glDisableClientState(GL_COLOR_ARRAY);
  if(hasNormals)
    gl()->glDisableClientState(GL_NORMAL_ARRAY);
  gl()->glDisableClientState(GL_VERTEX_ARRAY);
}

// Needs a current context, and does not test for one. Sets the uniforms on the shader object
// before drawStack() calls useShaders() and setupUniforms(). The label table must already be
// loaded.
void ImgData::bindVolume(Shader& s, bool clip0, bool clip1, bool clip2) const
{
  float ext[3], org[3];
  unsigned maxDim = 1;
  for(int a = 0; a < 3; ++a) {
    ext[a] = float(volumeSize[size_t(a)] * volumeStep[size_t(a)]);
    org[a] = float(volumeOrigin[size_t(a)]);
    maxDim = std::max(maxDim, volumeSize[size_t(a)]);
  }
  s.setUniform("origin", GLSLValue::vec3(org[0], org[1], org[2]));
  s.setUniform("imageSize", GLSLValue::vec3(ext[0], ext[1], ext[2]));
  s.setUniform("texSize", GLSLValue::ivec3(int(volumeSize[0]), int(volumeSize[1]), int(volumeSize[2])));
  s.setUniform("hasClipped", GLSLValue::ivec3(clip0 ? 1 : 0, clip1 ? 1 : 0, clip2 ? 1 : 0));
  // `Slices` samples across the largest side (each ray takes whole groups of 8).
  s.setUniform("slices", GLSLValue(float(std::max(Slices, 1)) / float(8 * maxDim)));
  s.setUniform("labelColormap", GLSLValue(labelColormapUnit));
  s.setUniform("colorCount", GLSLValue(int(labelColors().size())));

  gl()->glActiveTexture(GL_TEXTURE0 + labelColormapUnit);
  gl()->glBindTexture(GL_TEXTURE_1D, labelTex_);
  for(size_t k = 0; k < stores.size(); ++k) {
    // Uniform names and texture units count stores from 1: store 1 takes units 12 to 14, store 2
    // units 15 to 17.
    const int i = int(k) + 1;
    const VolumeStore& st = stores[k];
    gl()->glActiveTexture(GL_TEXTURE0 + GLenum(storeTexUnit(i)));
    gl()->glBindTexture(GL_TEXTURE_3D, st.texture);
    gl()->glActiveTexture(GL_TEXTURE0 + GLenum(storeColormapUnit(i)));
    gl()->glBindTexture(GL_TEXTURE_1D, st.colormap);
    gl()->glActiveTexture(GL_TEXTURE0 + GLenum(storeLabelCentersUnit(i)));
    gl()->glBindTexture(GL_TEXTURE_1D, st.labelCenters);
    s.setUniform(QString("tex%1").arg(i), GLSLValue(storeTexUnit(i)));
    s.setUniform(QString("colormap%1").arg(i), GLSLValue(storeColormapUnit(i)));
    s.setUniform(QString("colormapSpan%1").arg(i), GLSLValue::vec2(st.colormapOffset, st.colormapScale));
    s.setUniform(QString("labelCenters%1").arg(i), GLSLValue(storeLabelCentersUnit(i)));
    s.setUniform(QString("storeOpacity%1").arg(i), GLSLValue(st.opacity));
    s.setUniform(QString("storeBrightness%1").arg(i), GLSLValue(st.brightness));
  }
  // Back to unit 0, so later code that binds a texture without choosing a unit does not replace
  // one of these.
  gl()->glActiveTexture(GL_TEXTURE0);
}

void ImgData::unbindVolume() const
{
  for(size_t k = 0; k < stores.size(); ++k) {
    const int i = int(k) + 1;
    gl()->glActiveTexture(GL_TEXTURE0 + GLenum(storeTexUnit(i)));
    gl()->glBindTexture(GL_TEXTURE_3D, 0);
    gl()->glActiveTexture(GL_TEXTURE0 + GLenum(storeColormapUnit(i)));
    gl()->glBindTexture(GL_TEXTURE_1D, 0);
    gl()->glActiveTexture(GL_TEXTURE0 + GLenum(storeLabelCentersUnit(i)));
    gl()->glBindTexture(GL_TEXTURE_1D, 0);
  }
  gl()->glActiveTexture(GL_TEXTURE0 + labelColormapUnit);
  gl()->glBindTexture(GL_TEXTURE_1D, 0);
  gl()->glActiveTexture(GL_TEXTURE0);
}

bool ImgData::hasVolume() const
{
  const bool any = std::any_of(stores.begin(), stores.end(),
                               [](const VolumeStore& s) { return s.visible && s.texture; });
  return any && volumeSize[0] > 0 && volumeSize[1] > 0 && volumeSize[2] > 0;
}

// Expects syncStack(), loadLabelTex() and the program's code to be up to date. The early returns
// come before any GL state is touched, so they have nothing to restore.
void ImgData::drawStack(Shader& rc)
{
  if(!gl() || !rc.isCompiled())
    return;
  if(!hasVolume())
    return;

  // The planes cut the ray inside the program; the proxy box itself stays whole.
  GLboolean planeOn[6];
  for(int i = 0; i < 6; ++i) {
    planeOn[i] = gl()->glIsEnabled(GL_CLIP_PLANE0 + GLenum(i));
    gl()->glDisable(GL_CLIP_PLANE0 + GLenum(i));
  }

  // Planes 0-1, 2-3 and 4-5 form the three pairs; the first plane of each tells whether its pair
  // is on.
  bindVolume(rc, planeOn[0] != 0, planeOn[2] != 0, planeOn[4] != 0);
  float ext[3], org[3];
  for(int a = 0; a < 3; ++a) {
    ext[a] = float(volumeSize[size_t(a)] * volumeStep[size_t(a)]);
    org[a] = float(volumeOrigin[size_t(a)]);
  }

  rc.useShaders();
  rc.setupUniforms();

  gl()->glMatrixMode(GL_MODELVIEW);
  gl()->glPushMatrix();
  gl()->glMultMatrixd(stackFrame().worldMatrix());

  // Back faces only: each pixel of the box gets one fragment, also with the eye inside the box.
  gl()->glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
  gl()->glEnable(GL_CULL_FACE);
  // Culling front faces leaves the back ones, which relies on the counter-clockwise order of
  // `faces` below.
  gl()->glCullFace(GL_FRONT);
  gl()->glDisable(GL_LIGHTING);
  gl()->glDisable(GL_BLEND);
  gl()->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  const float x0 = org[0], y0 = org[1], z0 = org[2];
  const float x1 = org[0] + ext[0], y1 = org[1] + ext[1], z1 = org[2] + ext[2];
  const float v[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                         {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  // Counter-clockwise seen from outside.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  gl()->glColor4f(1.f, 1.f, 1.f, 1.f);
  gl()->glBegin(GL_QUADS);
  for(const auto& f : faces)
    for(int c : f)
      gl()->glVertex3fv(v[c]);
  gl()->glEnd();
  gl()->glPopAttrib();
  gl()->glPopMatrix();

  Shader::stopUsingShaders();
  unbindVolume();
  for(int i = 0; i < 6; ++i)
    if(planeOn[i])
      gl()->glEnable(GL_CLIP_PLANE0 + GLenum(i));
}

CCIndex ImgData::findSelectFace(int x, int y, Shader& select) { return findSelect(x, y, select, false); }

CCIndex ImgData::findSelectVolume(int x, int y, Shader& select) { return findSelect(x, y, select, true); }

// Draws the cells in identity colours, reads the pixel under the cursor and turns its colour back
// into a cell. x and y count from the widget's top left corner; a pixel outside the viewport gives
// UNDEF.
CCIndex ImgData::findSelect(int x, int y, Shader& select, bool volumes)
{
  if(!gl() || !select.isCompiled())
    return CCIndex::UNDEF;
  GLint vp[4];
  gl()->glGetIntegerv(GL_VIEWPORT, vp);
  const int w = vp[2], h = vp[3];
  if(x < 0 || y < 0 || x >= w || y >= h)
    return CCIndex::UNDEF;

  // Draw and read bindings are saved separately because they may differ, and binding
  // GL_FRAMEBUFFER below replaces both.
  GLint drawFb = 0, readFb = 0;
  gl()->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFb);
  gl()->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFb);
  if(!pickFbo_) {
    gl()->glGenFramebuffers(1, &pickFbo_);
    gl()->glGenRenderbuffers(1, &pickColor_);
    gl()->glGenRenderbuffers(1, &pickDepth_);
  }
  gl()->glBindFramebuffer(GL_FRAMEBUFFER, pickFbo_);
  // Storage is allocated again only when the viewport size changes. The framebuffer must be bound
  // by now, since the attachments go to the bound one.
  if(pickW_ != w || pickH_ != h) {
    gl()->glBindRenderbuffer(GL_RENDERBUFFER, pickColor_);
    gl()->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    gl()->glBindRenderbuffer(GL_RENDERBUFFER, pickDepth_);
    gl()->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    gl()->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl()->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, pickColor_);
    gl()->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, pickDepth_);
    pickW_ = w;
    pickH_ = h;
  }
  // GL counts rows from the bottom: in a viewport 600 high, widget row 0 is GL row 599.
  const int py = h - 1 - y;
  gl()->glPushAttrib(GL_ALL_ATTRIB_BITS);
  gl()->glEnable(GL_SCISSOR_TEST);
  // The scissor confines both the clear and the drawing to the one pixel that is read.
  gl()->glScissor(x, py, 1, 1);
  gl()->glClearColor(0.f, 0.f, 0.f, 0.f);
  gl()->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl()->glEnable(GL_DEPTH_TEST);
  gl()->glDepthFunc(GL_LESS);
  // Blending, lighting, dithering and smooth shading would each alter colours, and a slightly
  // different colour decodes to another cell.
  gl()->glDisable(GL_BLEND);
  gl()->glDisable(GL_LIGHTING);
  gl()->glDisable(GL_DITHER);
  gl()->glShadeModel(GL_FLAT);
  drawSelect(select, volumes);
  std::uint8_t px[4] = {0, 0, 0, 0};
  gl()->glReadPixels(x, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  // Popped while the pick framebuffer is still bound, because the saved state includes the draw
  // buffer choice, which belongs to the bound framebuffer.
  gl()->glPopAttrib();
  gl()->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFb));
  gl()->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFb));

  // Only red, green and blue carry the number; a negative entry means that no cell was hit.
  const std::int64_t entry = pickEntry(px[0], px[1], px[2]);
  if(entry < 0)
    return CCIndex::UNDEF;
  return pickedCell(entry, volumes);
}

}

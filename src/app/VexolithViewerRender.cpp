// The frame: programs, the opaque pass, depth peeling with ray-cast stacks, composition and
// post-processing, and the framebuffers they draw into.
#include "VexolithViewer.h"

#include "VLTCamera.h"
#include "Vexolith.h"
#include "ViewerPrograms.h"

#include "base/Environment.h"
#include "base/Information.h"
#include "data/CCDrawParms.h"
#include "data/Clip.h"
#include "data/ColorMap.h"
#include "data/ColorMapLookup.h"
#include "data/Colors.h"
#include "data/CuttingSurface.h"
#include "data/Mesh.h"
#include "draw/CutSurf.h"
#include "draw/GLError.h"
#include "draw/GLFuncs.h"
#include "draw/ImgData.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_0>

#include <cmath>
#include <iostream>

// A macro rather than a function, so that __FILE__ and __LINE__ name the place of the check in the
// log.
#define REPORT_GL_ERROR(text) vlt::reportGLError(text, __FILE__, __LINE__)

namespace {

// Null until the GL functions are set up, which is why preDraw() and draw() test it before they do
// anything else with GL.
QOpenGLFunctions_3_0* gl() { return vlt::glfuncs; }

// Binds a texture for sampling on a unit; depth textures are read raw (compare mode off).
void bindUnit(int unit, GLuint tex, bool depth = false)
{
  // The unit stays active after the call. Callers that go on to change texture state therefore
  // select unit 0 again, or finish with bindUnit(0, 0).
  gl()->glActiveTexture(GL_TEXTURE0 + GLenum(unit));
  gl()->glBindTexture(GL_TEXTURE_2D, tex);
  if(depth && tex)
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
}

void setPeeling(vlt::Shader& s, int on) { s.setUniform("peeling", vlt::GLSLValue(on)); }

}

// Finds the program of a data object, or creates and assembles it on the first request. Assembly
// does not link it: the build step of preDraw() does that. The returned reference stays valid
// while other entries are added or erased, because std::map does not move its nodes.
vlt::Shader& VexolithViewer::programFor(std::map<vlt::ImgData*, vlt::Shader>& map, vlt::ImgData* data,
                                        const char* name)
{
  auto it = map.find(data);
  if(it == map.end()) {
    it = map.emplace(data, vlt::Shader(1)).first;
    assembleProgram(it->second, viewerProgram(name));
  }
  return it->second;
}

// Brings both program maps in line with the current data objects. It has to run before preDraw()
// walks the maps, since that walk calls through the ImgData pointers used as keys.
void VexolithViewer::initStackShaders()
{
  if(!imgDataMap)
    return;
  // Programs of data objects that are gone are released; the others keep their linked program and
  // are rebuilt only when their colouring code changes.
  const std::vector<vlt::ImgData*> data = dataObjects();
  for(auto* map : {&raycastingShaders, &volumeSurfShaders})
    for(auto it = map->begin(); it != map->end();) {
      // The key is only compared as an address here, never followed, because the object behind it
      // may already be destroyed.
      if(std::find(data.begin(), data.end(), it->first) == data.end()) {
        it->second.release();
        it = map->erase(it);
      } else
        ++it;
    }
  for(vlt::ImgData* d : data) {
    programFor(raycastingShaders, d, "raycasting");
    programFor(volumeSurfShaders, d, "volumeSurf");
  }
}

// Invalidates the surface programs and the per-object volume programs. preDraw() then sets up
// whichever programs no longer report themselves compiled. The combine, occlusion and
// post-processing programs are not touched.
void VexolithViewer::reloadShaders()
{
  for(vlt::Shader* s : {&textureSurfShader, &colorSurfShader, &flatSurfShader, &selectSurfShader})
    s->invalidate();
  for(auto* map : {&raycastingShaders, &volumeSurfShaders})
    for(auto& e : *map)
      e.second.invalidate();
  updateAll();
}

void VexolithViewer::setupCombineShader()
{
  if(!imgDataMap)
    return;
  // The generated code depends on the number of data objects, as combinePeels() feeds it one
  // volumeN sampler for each of them. With two objects it sets volume1 and volume2.
  combineShader.changeFragmentShaderCode(1, combineShaderCode(int(dataObjects().size())));
}

// Prepares the camera matrices and all programs before draw() runs. Programs are created first,
// then given their colouring code, then built, so a change of code takes effect in the same frame.
void VexolithViewer::preDraw()
{
  if(!imgDataMap) {
    std::cerr << "VexolithViewer::preDraw() Invalid vlt pointer" << std::endl;
    return;
  }
  if(quitting || !gl())
    return;
  // The camera derives its near and far planes from the scene radius, so the radius must be set
  // before the base class loads the projection.
  QGLViewer::camera()->setSceneRadius(sceneRadius);
  QGLViewer::preDraw();
  // This has to follow the base call, which loads the projection of the whole view; the tile's
  // frustum then replaces it.
  if(tiling())
    snapshotProjection();
  gl()->glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

  initStackShaders();
  // The stacks' stores decide the programs' colouring code: follow them first, unless a run's worker
  // may be writing them; a frame drawn meanwhile shows the textures they had.
  if(!mainWindow || !mainWindow->workerRunsFree())
    for(vlt::ImgData* d : dataObjects())
      d->syncStack();

  // A failed build is reported and the frame goes on. draw() later checks the texture surface,
  // ray-casting and volume surface programs itself and gives up if one is not compiled.
  auto build = [](vlt::Shader& s, const char* message) {
    if(!s.isCompiled() && !s.setupShaders())
      std::cerr << message << std::endl;
  };
  // One enabled clip is enough to ask for clipping in the generated volume code.
  const bool anyClip = (clip1 && clip1->enabled) || (clip2 && clip2->enabled) || (clip3 && clip3->enabled);
  build(finalCombineShader, "Error compiling final combine shaders");
  setupCombineShader();
  build(combineShader, "Error compiling combine shaders");
  build(occlusionShader, "Error compiling occlusion shaders");
  build(postProcessShader, "Error compiling post process shaders");
  build(renderDepthShader, "Error compiling render depth shaders");
  // setupVolumeShader() comes before build() so that a program whose code has just changed is
  // linked before it is used.
  for(auto& e : raycastingShaders) {
    e.first->setupVolumeShader(e.second, 2, anyClip);
    build(e.second, "Error compiling raycasting1 shaders");
  }
  build(textureSurfShader, "Error compiling texture surf shaders");
  for(auto& e : volumeSurfShaders) {
    e.first->setupVolumeShader(e.second, 3, anyClip);
    build(e.second, "Error compiling volume surf shaders");
  }
  build(colorSurfShader, "Error compiling color surf shaders");
  build(flatSurfShader, "Error compiling flat surf shaders");
  build(selectSurfShader, "Error compiling select surf shaders");
}

// Switches to pixel coordinates, with y = 0 at the bottom when upward is true and at the top
// otherwise. Both matrices are pushed, so each call needs its stopScreenCoordinatesSystem(). With
// near 0 and far -1, a vertex at z = 0 lands on the near plane (window depth 0) and one at z = 1
// on the far plane.
void VexolithViewer::startScreenCoordinatesSystem(bool upward) const
{
  gl()->glMatrixMode(GL_PROJECTION);
  gl()->glPushMatrix();
  gl()->glLoadIdentity();
  if(upward)
    gl()->glOrtho(0, width(), 0, height(), 0.0, -1.0);
  else
    gl()->glOrtho(0, width(), height(), 0, 0.0, -1.0);
  gl()->glMatrixMode(GL_MODELVIEW);
  gl()->glPushMatrix();
  gl()->glLoadIdentity();
}

// Draws a quad over the whole viewport. A non-negative index samples one of the viewer's own
// textures; -1 leaves the bindings alone, for passes whose shader reads units that the caller has
// bound. It works on the active unit, so unit 0 should be active on entry.
void VexolithViewer::drawColorTexture(int index, bool depth)
{
  gl()->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl()->glEnable(GL_TEXTURE_2D);
  gl()->glMatrixMode(GL_TEXTURE);
  gl()->glPushMatrix();
  gl()->glLoadIdentity();
  if(index >= 0)
    gl()->glBindTexture(GL_TEXTURE_2D, depth ? depthTextures[size_t(index)] : colorTextures[size_t(index)]);
  startScreenCoordinatesSystem(true);
  // The quad is measured in widget pixels although the viewport may be a smaller texture. The
  // projection uses the same width and height, so the quad fills the viewport at any texture size.
  const float w = float(width()), h = float(height());
  gl()->glColor4f(1.f, 1.f, 1.f, 1.f);
  gl()->glBegin(GL_QUADS);
  gl()->glTexCoord2f(0.f, 0.f);
  gl()->glVertex2f(0.f, 0.f);
  gl()->glTexCoord2f(1.f, 0.f);
  gl()->glVertex2f(w, 0.f);
  gl()->glTexCoord2f(1.f, 1.f);
  gl()->glVertex2f(w, h);
  gl()->glTexCoord2f(0.f, 1.f);
  gl()->glVertex2f(0.f, h);
  gl()->glEnd();
  stopScreenCoordinatesSystem();
  gl()->glMatrixMode(GL_TEXTURE);
  gl()->glPopMatrix();
  gl()->glMatrixMode(GL_MODELVIEW);
  if(index >= 0)
    gl()->glBindTexture(GL_TEXTURE_2D, 0);
  gl()->glDisable(GL_TEXTURE_2D);
}

// Sets up four directional lights scaled by the object's surface brightness, or by 1 when there is
// no object. At brightness 1 each light has an ambient level of 0.125, so the four add up to 0.5,
// and the global ambient term is zero.
void VexolithViewer::setLighting(vlt::ImgData* d)
{
  const float L = d ? d->surfaceBrightness : 1.f;
  const float a = 0.125f * L;
  const float s = L * float(specular);
  gl()->glMatrixMode(GL_MODELVIEW);
  gl()->glPushMatrix();
  // GL transforms light positions by the current modelview matrix. With the identity loaded, the
  // lights stay fixed to the viewer instead of turning with the scene.
  gl()->glLoadIdentity();
  gl()->glEnable(GL_COLOR_MATERIAL);
  // Ambient and diffuse material follow the current colour, so surfaces keep their own colours
  // under these lights.
  gl()->glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  gl()->glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, float(shininess));
  const GLfloat spec[4] = {s, s, s, 1.f};
  gl()->glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
  gl()->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const GLfloat amb[4] = {a, a, a, 1.f};
  // The fourth component is 0, which makes these directions and not points: four diagonals from
  // the viewer's side.
  const GLfloat pos[4][4] = {{1, 1, 1, 0}, {1, -1, 1, 0}, {-1, 1, 1, 0}, {-1, -1, 1, 0}};
  for(int i = 0; i < 4; ++i) {
    const GLenum l = GL_LIGHT0 + GLenum(i);
    gl()->glLightfv(l, GL_AMBIENT, amb);
    gl()->glLightfv(l, GL_DIFFUSE, amb);
    gl()->glLightfv(l, GL_SPECULAR, spec);
    gl()->glLightfv(l, GL_POSITION, pos[i]);
    gl()->glEnable(l);
  }
  const GLfloat global[4] = {0.f, 0.f, 0.f, 1.f};
  gl()->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  gl()->glPopMatrix();
}

// Draws the surfaces that belong to one pass. An object with opacity 1 is drawn in the opaque
// pass, one with 0.4 in every peel. Lighting is set only for shaded objects; the others go through
// the flat program.
void VexolithViewer::drawSurfaces(bool translucent)
{
  for(vlt::ImgData* d : dataObjects()) {
    const bool opaque = d->surfaceOpacity == 1.f;
    if(opaque == translucent || (translucent && !(d->surfaceOpacity < 1.f)))
      continue;
    if(d->surfaceShading) {
      setLighting(d);
      d->drawCCs(colorSurfShader, selectSurfShader);
    } else
      d->drawCCs(flatSurfShader, selectSurfShader);
  }
}

// Draws the cutting surface once for each data object that belongs to the pass. The caller must
// have checked imgDataMap, which is used here without a test.
void VexolithViewer::drawCutSurface(bool translucent)
{
  if(!cutSurf)
    return;
  cutSurf->drawCutSurfGrid();
  for(auto it = imgDataMap->cbegin(); it != imgDataMap->cend(); ++it) {
    vlt::ImgData* d = it.value();
    if(!d) {
      std::cerr << "VexolithViewer::draw Empty stack in imgData" << std::endl;
      continue;
    }
    const float o = d->surfaceOpacity;
    // Opacity 0.5 is drawn in the peels, 1 in the opaque pass, and 0 in neither.
    if(translucent ? !(o > 0.f && o < 1.f) : !(o >= 1.f))
      continue;
    // Lit like the surfaces of the same data object in both passes.
    setLighting(d);
    cutSurf->drawCutSurfPlane(d, false, programFor(volumeSurfShaders, d, "volumeSurf"));
  }
}

// Texture pair 0 holds the opaque scene, pairs 1 and 2 alternate as the front composed so far,
// pair 3 is the current peel, colour texture 4 the occlusion, and those from 5 on one ray-cast
// volume each. Every round draws the translucent surfaces, casts the volumes, merges both into the
// front and renews the occlusion. The result is then laid over the opaque scene and post-processed
// into the widget.
void VexolithViewer::draw()
{
  if(quitting || !imgDataMap || !gl())
    return;
  const std::vector<vlt::ImgData*> data = dataObjects();
  REPORT_GL_ERROR("draw: start");

  // Zero means the width has not been chosen yet; it becomes the thinnest line the driver
  // supports. This waits until draw() because the query needs a current GL context.
  if(vlt::ImgData::MeshLineWidth == 0) {
    GLfloat range[2] = {1.f, 1.f};
    gl()->glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    vlt::ImgData::MeshLineWidth = range[0];
  }
  // Sets texSize, on which the viewports, the depth copy and the read-back below all rely.
  updateFBOTex(windowSize[0], windowSize[1], fastDrawing);
  const int slicesSaved = vlt::ImgData::Slices;
  // Fast frames take fewer samples along the rays: with a divisor of 2, 500 slices become 250. The
  // fraction is dropped.
  if(fastDrawing)
    vlt::ImgData::Slices = int(vlt::ImgData::Slices / safeSamplingFactor(screenSamplingFactor));
  // Slices is shared by all data objects, so the destructor puts it back on each way out,
  // including the early returns below.
  struct RestoreSlices {
    int value;
    ~RestoreSlices() { vlt::ImgData::Slices = value; }
  } restoreSlices{slicesSaved};

  for(vlt::ImgData* d : data)
    d->loadLabelTex();
  REPORT_GL_ERROR("draw: loading textures");

  const int colorCount = int(vlt::ImgData::labelColors().size());
  // This return and the two in the loops below come before setupFramebuffer(). A return after that
  // call would skip resetFramebuffer() and leave pushed matrices and the wrong framebuffer behind.
  if(!textureSurfShader.isCompiled()) {
    vlt::Information::setStatus("Error, texture surface shaders not correctly initialized. Cannot render objects", true);
    return;
  }
  // Sampler names count from 1 while the vector counts from 0: stores[0] feeds tex1, colormap1 and
  // labelCenters1.
  auto storeSamplers = [](vlt::Shader& s, const vlt::ImgData* d) {
    for(size_t k = 0; k < d->stores.size(); ++k) {
      const int i = int(k) + 1;
      s.setUniform(QString("tex%1").arg(i), vlt::GLSLValue(vlt::ImgData::storeTexUnit(i)));
      s.setUniform(QString("colormap%1").arg(i), vlt::GLSLValue(vlt::ImgData::storeColormapUnit(i)));
      s.setUniform(QString("labelCenters%1").arg(i), vlt::GLSLValue(vlt::ImgData::storeLabelCentersUnit(i)));
    }
  };
  // These numbers must agree with the bindUnit() calls in the peel loop: 5 is the opaque depth, 8
  // the front's depth, 9 the peel's depth, 10 the front's colour and 11 the occlusion.
  for(auto& e : raycastingShaders) {
    vlt::Shader& s = e.second;
    s.setUniform("front", vlt::GLSLValue(8));
    s.setUniform("frontColor", vlt::GLSLValue(10));
    s.setUniform("occlusion", vlt::GLSLValue(11));
    s.setUniform("back", vlt::GLSLValue(9));
    s.setUniform("solid", vlt::GLSLValue(5));
    s.setUniform("labelColormap", vlt::GLSLValue(2));
    s.setUniform("colorCount", vlt::GLSLValue(colorCount));
    storeSamplers(s, e.first);
    if(!s.isCompiled()) {
      vlt::Information::setStatus("Error, raycasting shaders not correctly initialized. Cannot render objects", true);
      return;
    }
  }
  // Units 5 and 8 carry the same depth textures as for the ray caster. Peeling starts switched off
  // because the opaque pass draws the cutting surface with these programs too.
  for(auto& e : volumeSurfShaders) {
    vlt::Shader& s = e.second;
    s.setUniform("backDepth", vlt::GLSLValue(5));
    s.setUniform("frontDepth", vlt::GLSLValue(8));
    s.setUniform("testFront", vlt::GLSLValue(0));
    s.setUniform("labelColormap", vlt::GLSLValue(2));
    s.setUniform("colorCount", vlt::GLSLValue(colorCount));
    setPeeling(s, 0);
    storeSamplers(s, e.first);
    if(!s.isCompiled()) {
      vlt::Information::setStatus("Error, volume surface shaders not correctly initialized. Cannot render objects", true);
      return;
    }
  }
  for(vlt::Shader* s : {&colorSurfShader, &flatSurfShader, &textureSurfShader}) {
    s->setUniform("backDepth", vlt::GLSLValue(5));
    s->setUniform("frontDepth", vlt::GLSLValue(8));
    s->setUniform("testFront", vlt::GLSLValue(0));
  }
  REPORT_GL_ERROR("draw: setting up shaders");

  // The opaque texture is cleared to the background at full alpha. The layers composed over it are
  // cleared to transparent instead.
  const QColor bg = vlt::Colors::instance()->color(vlt::Colors::Background);
  gl()->glClearColor(float(bg.redF()), float(bg.greenF()), float(bg.blueF()), 1.f);
  REPORT_GL_ERROR("draw: Set ClearColor");

  // Opaque pass.
  setupFramebuffer(depthTextures[0], colorTextures[0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  REPORT_GL_ERROR("draw: Setting up FrameBuffer");
  // The previous frame left peeling switched on in these programs, so it has to be switched off
  // for the opaque pass.
  for(vlt::Shader* s : {&textureSurfShader, &colorSurfShader, &flatSurfShader})
    setPeeling(*s, 0);
  REPORT_GL_ERROR("draw: Turn off surface shader peeling");

  // Layers are merged by the combine programs and not by GL blending.
  gl()->glDisable(GL_BLEND);
  for(const vlt::ClipRegion* r : {&clipRegion1, &clipRegion2, &clipRegion3})
    r->drawGrid(float(sceneRadius));
  REPORT_GL_ERROR("draw: clipping plane grid");
  if(gridIsDrawn()) {
    gl()->glLineWidth(1.f);
    drawGrid(QGLViewer::camera()->sceneRadius(), 10);
  }
  REPORT_GL_ERROR("draw: grid");
  if(axisIsDrawn()) {
    gl()->glLineWidth(2.f);
    drawAxis(QGLViewer::camera()->sceneRadius());
  }
  REPORT_GL_ERROR("draw: axis");
  for(vlt::ImgData* d : data)
    d->drawBBox();
  REPORT_GL_ERROR("draw: BBox");
  // Clipping starts only now, so the clip grids, the grid, the axis and the bounding boxes above
  // are drawn whole.
  clipEnable();
  REPORT_GL_ERROR("draw: clipping planes");

  gl()->glEnable(GL_LIGHTING);
  drawSurfaces(false);
  REPORT_GL_ERROR("draw: drawing surface");
  drawCutSurface(false);
  REPORT_GL_ERROR("draw: drawing cutting surface");

  // From here on an untouched pixel must be transparent, or empty parts of a peel would hide what
  // lies behind them.
  gl()->glClearColor(0.f, 0.f, 0.f, 0.f);
  bindUnit(5, depthTextures[0], true);
  // resetupFramebuffer() binds and then unbinds a depth texture on the active unit. If unit 5 were
  // still active, it would lose the opaque depth just bound to it.
  gl()->glActiveTexture(GL_TEXTURE0);
  gl()->glEnable(GL_DEPTH_TEST);
  REPORT_GL_ERROR("draw: setting 2D texture");

  // The first front is empty at depth 0, so the first peel's front test lets everything through.
  gl()->glClearDepth(0.0);
  resetupFramebuffer(depthTextures[1], colorTextures[1], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The passes that follow need the usual far value, where any fragment is nearer than the cleared
  // depth.
  gl()->glClearDepth(1.0);
  // Index of the pair that holds the composed front, either 1 or 2. combinePeels() flips it in
  // each round.
  int f = 1;

  // Only translucent geometry follows, and it is peeled against the opaque depth on unit 5 and the
  // front's depth on unit 8.
  for(vlt::Shader* s : {&textureSurfShader, &colorSurfShader, &flatSurfShader})
    setPeeling(*s, 1);
  for(auto& e : volumeSurfShaders)
    setPeeling(e.second, 1);
  REPORT_GL_ERROR("draw: setting 3D draw shaders");

  // The occlusion texture starts with green and alpha at 1, for the first round has no occlusion
  // pass before it. The clear colour then goes back to transparent for the peels.
  gl()->glClearColor(0.f, 1.f, 0.f, 1.f);
  resetupFramebuffer(0, colorTextures[4], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl()->glClearColor(0.f, 0.f, 0.f, 0.f);

  // The number of rounds is fixed; the loop does not stop early when a peel turns out empty.
  for(int p = 0; p < maxNbPeels; ++p) {
    resetupFramebuffer(depthTextures[3], colorTextures[3], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The first peel of a full-quality frame starts from the opaque depth. The depths read back at
    // the end of this round then hold the opaque scene wherever no translucent surface lies in
    // front of it.
    if(p == 0 && !fastDrawing) {
      setupCopyFB(depthTextures[0], colorTextures[0]);
      gl()->glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFbo);
      gl()->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
      // GL accepts a depth blit only with nearest filtering. Source and destination have the same
      // depth format and size, as updateFBOTex() creates them all alike.
      gl()->glBlitFramebuffer(0, 0, texSize[0], texSize[1], 0, 0, texSize[0], texSize[1], GL_DEPTH_BUFFER_BIT,
                              GL_NEAREST);
      // setupCopyFB() and the two split bindings have changed the targets. Drawing and reading
      // both return to fbo, which still has pair 3 attached.
      gl()->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }
    // Bound anew in every round because combinePeels() puts the volumes on units 5 and up. With
    // four data objects it overwrites units 5 to 8.
    bindUnit(5, depthTextures[0], true);
    bindUnit(8, depthTextures[size_t(f)], true);
    gl()->glActiveTexture(GL_TEXTURE0);
    gl()->glEnable(GL_LIGHTING);

    drawSurfaces(true);
    REPORT_GL_ERROR("draw: drawing surface");
    drawCutSurface(true);
    REPORT_GL_ERROR("draw: drawing cutting surface");

    // The ray caster gets the front's depth and this peel's depth as its two limits, so each round
    // adds the part of the volumes between them.
    bindUnit(9, depthTextures[3], true);
    bindUnit(8, depthTextures[size_t(f)], true);
    bindUnit(10, colorTextures[size_t(f)]);
    bindUnit(11, colorTextures[4]);
    bindUnit(0, 0);
    // Each data object is cast into a colour texture of its own: three objects use 5, 6 and 7.
    size_t k = 0;
    for(auto& e : raycastingShaders) {
      // Passing 0 attaches the renderbuffer as depth and so detaches the peel's depth texture.
      // Sampling a texture that is also attached to the framebuffer is undefined in GL.
      resetupFramebuffer(0, colorTextures[5 + k], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      e.first->drawStack(e.second);
      ++k;
    }
    REPORT_GL_ERROR("draw: drawing 3D volume");

    // On return f names the newly written pair, so the occlusion pass below already reads the
    // front with this peel included.
    combinePeels(f, 3);
    REPORT_GL_ERROR("draw");

    // Written from the new front and the opaque depth, then read by the ray caster in the next
    // round through unit 11.
    resetupFramebuffer(0, colorTextures[4], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    bindUnit(1, depthTextures[size_t(f)], true);
    bindUnit(2, colorTextures[size_t(f)]);
    bindUnit(3, depthTextures[0], true);
    bindUnit(0, 0);
    occlusionShader.setUniform("depth", vlt::GLSLValue(1));
    occlusionShader.setUniform("color", vlt::GLSLValue(2));
    occlusionShader.setUniform("background", vlt::GLSLValue(3));
    if(occlusionShader.useShaders()) {
      occlusionShader.setupUniforms();
      drawColorTexture(-1, false);
      vlt::Shader::stopUsingShaders();
    }

    // Keeps the first peel's depth in main memory, one float per pixel: 800 x 600 takes 480000
    // values. Reading back makes the CPU wait for the GPU, and fast frames skip it, so peelDepth
    // and peelDepthSize still describe the last full-quality frame.
    if(p == 0 && !fastDrawing) {
      peelDepth.resize(size_t(texSize[0]) * size_t(texSize[1]));
      peelDepthSize = texSize;
      gl()->glActiveTexture(GL_TEXTURE0);
      gl()->glBindTexture(GL_TEXTURE_2D, depthTextures[3]);
      gl()->glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, peelDepth.data());
      gl()->glBindTexture(GL_TEXTURE_2D, 0);
    }
  }

  // The pair of 1 and 2 that does not hold the result, and is therefore free to be drawn into.
  const int o = f == 1 ? 2 : 1;
  resetupFramebuffer(0, colorTextures[size_t(o)], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  bindUnit(5, 0);
  gl()->glActiveTexture(GL_TEXTURE0);
  // Clipping must be off before the full-screen quads, which would otherwise be cut like the
  // scene.
  clipDisable();

  // The composed peels and volumes over the opaque scene.
  resetupFramebuffer(depthTextures[size_t(o)], colorTextures[size_t(o)], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  bindUnit(1, colorTextures[size_t(f)]);
  bindUnit(3, colorTextures[0]);
  bindUnit(0, 0);
  finalCombineShader.setUniform("front", vlt::GLSLValue(1));
  finalCombineShader.setUniform("back", vlt::GLSLValue(3));
  if(finalCombineShader.useShaders()) {
    finalCombineShader.setupUniforms();
    drawColorTexture(-1, false);
    vlt::Shader::stopUsingShaders();
  }
  REPORT_GL_ERROR("draw");
  bindUnit(1, 0);
  bindUnit(3, 0);
  bindUnit(0, 0);
  REPORT_GL_ERROR("draw: reseting 2D texture");

  // Ends what setupFramebuffer() began before the opaque pass: from here on drawing goes to the
  // widget.
  resetFramebuffer();
  REPORT_GL_ERROR("draw: reseting frame buffer");
  REPORT_GL_ERROR("draw: rendering to final texture");

  // The remaining quad and the tools lie on top of the picture in drawing order, so depth is
  // ignored until the end of the frame.
  gl()->glDisable(GL_DEPTH_TEST);
  // The texture is filtered linearly, so the smaller image of a fast frame is stretched smoothly
  // to the widget's size.
  bindUnit(7, colorTextures[size_t(o)]);
  gl()->glActiveTexture(GL_TEXTURE0);
  postProcessShader.setUniform("texId", vlt::GLSLValue(7));
  postProcessShader.setUniform("texSize", vlt::GLSLValue::ivec2(texSize[0], texSize[1]));
  postProcessShader.setUniform("brightness", vlt::GLSLValue(float(brightness)));
  postProcessShader.setUniform("contrast", vlt::GLSLValue(float(contrast)));
  postProcessShader.setUniform("unsharp", vlt::GLSLValue(0));
  if(postProcessShader.useShaders()) {
    postProcessShader.setupUniforms();
    REPORT_GL_ERROR("draw: post processing shaders");
    drawColorTexture(-1, false);
    vlt::Shader::stopUsingShaders();
  }
  bindUnit(7, 0);
  gl()->glActiveTexture(GL_TEXTURE0);
  REPORT_GL_ERROR("draw: final draw");

  // Drawn after post-processing, so brightness and contrast do not change the selection tools and
  // the bars.
  drawSelectRect();
  drawSelectLasso();
  drawVoxelCursor();
  REPORT_GL_ERROR("draw: selection tools");
  drawScaleBar();
  REPORT_GL_ERROR("draw: scale bar");
  drawColorBar();
  REPORT_GL_ERROR("draw: color bar");

  gl()->glEnable(GL_DEPTH_TEST);
  REPORT_GL_ERROR("draw: final");
}

void VexolithViewer::drawScaleBar()
{
  // A failure to draw the bar is logged and goes no further, so the rest of the frame is still
  // drawn.
  try {
    vlt::ImgData::scaleBar.scale = 1e-6;  // scene units are micrometres
    vlt::ImgData::scaleBar.draw(this);
  } catch(const QString& s) {
    std::cerr << "VexolithViewer::drawScaleBar() - " << s.toStdString() << std::endl;
  } catch(...) {
    std::cerr << "VexolithViewer::drawScaleBar() - Unknown exception" << std::endl;
  }
}

namespace {

// The colour map a render choice names: the complex's own, else one of the mesh's attribute maps
// (signal and heat maps live there). Nothing is created.
const vlt::ColorMap* choiceColorMap(vlt::Mesh& mesh, vlt::CCDrawParms& dp, const QString& name)
{
  if(name.isEmpty())
    return nullptr;
  // The returned pointer refers to a map owned by the complex or the mesh, so it should not be
  // kept beyond the current read.
  if(dp.hasColorMap(name))
    return &dp.colorMap(name);
  const QString maps = QStringLiteral("#ColorMaps#");
  // The size is asked first so that a mesh without colour maps does not get an empty attribute map
  // by being looked at.
  if(mesh.attributes.size(maps) == 0)
    return nullptr;
  auto& all = mesh.attributes.attrMap<QString, vlt::ColorMap>(maps);
  const auto it = all.find(name);
  return it == all.end() ? nullptr : &it->second;
}

}

// One colour bar: that of the first visible group of the current complex whose current choice is
// drawn through a range colour map.
std::optional<VexolithViewer::ShownColorBar> VexolithViewer::meshColorBar() const
{
  // mainWindow is used without a test here; drawColorBar() has made sure of it.
  vlt::ImgData* d = mainWindow->getImgData(mainWindow->currentStack());
  if(!d || !d->mesh)
    return std::nullopt;
  vlt::Mesh& mesh = *d->mesh;
  const QString cc = mesh.ccName();
  if(cc.isEmpty() || !mesh.exists(cc))
    return std::nullopt;
  vlt::CCDrawParms& dp = mesh.drawParms(cc);
  if(!dp.visible)
    return std::nullopt;
  for(const QString& group : dp.groupList()) {
    if(!dp.isGroupVisible(group) || dp.renderChoiceList(group).isEmpty())
      continue;
    const vlt::RenderGroup& g = dp.renderGroup(group);
    const auto rc = g.renderChoices.find(g.currentRenderChoice);
    if(rc == g.renderChoices.end() || rc->second.type != 4)
      continue;
    const vlt::ColorMap* map = choiceColorMap(mesh, dp, rc->second.colorMap);
    if(!map || map->type != vlt::ColorMap::RANGE)
      continue;
    // The first visible channel supplies the bar, and its name stands in for an empty label.
    for(size_t k = 0; k < map->channels.size(); ++k) {
      const vlt::ColorMap::ChannelMap& channel = map->channels[k];
      if(!channel.visible)
        continue;
      ShownColorBar bar;
      bar.vmin = channel.bounds[0];
      bar.vmax = channel.bounds[1];
      bar.label = channel.label.isEmpty() ? channel.name : channel.label;
      // The colours the map gives along the channel's range, so that a map without a colour list
      // of its own (a grey ramp) shows its bar too.
      const int steps = 64;
      for(int i = 0; i < steps; ++i) {
        // Dividing by steps - 1 makes the ramp include both ends. For bounds 0 and 126, i = 0
        // gives 0, i = 1 gives 2 and i = 63 gives 126.
        const double v = bar.vmin + (bar.vmax - bar.vmin) * i / (steps - 1);
        bar.ramp.push_back(vlt::convertToQColor(vlt::getColorImpl(*map, unsigned(k), 1, &v)));
      }
      return bar;
    }
    // The first group with a range map settles the matter: if none of its channels is visible
    // there is no bar, and later groups are not tried.
    return std::nullopt;
  }
  return std::nullopt;
}

// Draws from the copy in shownColorBar_, which holds bounds, label and colours. The bar can
// therefore be drawn while a worker runs, without reading the mesh.
void VexolithViewer::drawColorBar()
{
  if(!imgDataMap) {
    std::cerr << "VexolithViewer::drawColorBar Invalid pointer to vlt" << std::endl;
    return;
  }
  if(!mainWindow)
    return;
  // A run's worker may be writing the mesh and its colour maps: the bar stays as last read.
  if(!mainWindow->workerRunsFree())
    shownColorBar_ = meshColorBar();
  if(!shownColorBar_)
    return;
  vlt::ImgData::colorBar.setBounds(shownColorBar_->vmin, shownColorBar_->vmax);
  vlt::ImgData::colorBar.label = shownColorBar_->label;
  vlt::ImgData::colorBar.draw(this, shownColorBar_->ramp);
}

// Makes the textures match the frame size and the number of data objects, and returns early when
// neither has changed. Five pairs are fixed and each data object adds one, so two objects give
// seven. Switching between fast and full frames changes the size and reallocates the storage.
void VexolithViewer::updateFBOTex(int w, int h, bool fast)
{
  if(vlt::DEBUG)
    std::cerr << "updateFBOTex(" << w << ", " << h << ", " << (fast ? 1 : 0) << ")" << std::endl;
  const std::array<int, 2> size = fast ? std::array<int, 2>{{fastTexExtent(w, screenSamplingFactor),
                                                              fastTexExtent(h, screenSamplingFactor)}}
                                       : std::array<int, 2>{{w, h}};
  texSize = size;
  const size_t n = dataObjects().size() + 5;
  // With the same count the texture names are kept and only their storage is specified again
  // below. A different count deletes all the names and generates new ones.
  if(colorTextures.size() == n) {
    if(size == builtTexSize)
      return;
    builtTexSize = size;
  } else {
    builtTexSize = size;
    if(!colorTextures.empty()) {
      gl()->glDeleteTextures(GLsizei(colorTextures.size()), colorTextures.data());
      gl()->glDeleteTextures(GLsizei(depthTextures.size()), depthTextures.data());
    }
    colorTextures.assign(n, 0);
    depthTextures.assign(n, 0);
    gl()->glGenTextures(GLsizei(n), colorTextures.data());
    gl()->glGenTextures(GLsizei(n), depthTextures.data());
  }
  // The renderbuffer is created once. It serves as depth for passes that do not need to sample
  // their depth afterwards.
  if(!depthRenderbuffer)
    gl()->glGenRenderbuffers(1, &depthRenderbuffer);

  // A zero-sized attachment would make the framebuffer incomplete, so a collapsed widget still
  // gets textures of one pixel.
  const GLsizei tw = std::max(size[0], 1), th = std::max(size[1], 1);
  for(size_t i = 0; i < n; ++i) {
    gl()->glBindTexture(GL_TEXTURE_2D, colorTextures[i]);
    // 16 bits per channel: the peels are composed many times over.
    gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, tw, th, 0, GL_RGBA, GL_UNSIGNED_SHORT, nullptr);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    gl()->glBindTexture(GL_TEXTURE_2D, depthTextures[i]);
    gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, tw, th, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Depths are not interpolated: a mean of two surfaces' depths would belong to neither of them.
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Comparison is the resting state of the depth textures. bindUnit() turns it off for raw
    // reading, and resetupFramebuffer() restores it when the texture is attached again.
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_ALPHA);
  }
  gl()->glBindTexture(GL_TEXTURE_2D, 0);
  gl()->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl()->glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
  // Same size and depth format as the textures, so either can be attached next to any of the
  // colour textures.
  gl()->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, tw, th);
  gl()->glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // Pair 0 stands for all of them in the check below, since every pair is created with the same
  // formats and size.
  gl()->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTextures[0], 0);
  gl()->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTextures[0], 0);
  REPORT_GL_ERROR("CREATE_FBO");

  const GLenum status = gl()->glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Zero is no status but the sign that the query itself failed with a GL error.
  if(status == 0) {
    std::cerr << "Error line " << __LINE__ << " creating framebuffer" << std::endl;
    return;
  }
  if(status == GL_FRAMEBUFFER_COMPLETE)
    return;
  std::cerr << "Error file " << __FILE__ << " on line " << __LINE__ << ": ";
  switch(status) {
  case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: std::cerr << "Framebuffer is incomplete: incomplete attachment"; break;
  case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: std::cerr << "Framebuffer is incomplete: missing attachment"; break;
  case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT: std::cerr << "Framebuffer is incomplete: incomplete dimensions"; break;
  case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT: std::cerr << "Framebuffer is incomplete: incomplete formats"; break;
  case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: std::cerr << "Framebuffer is incomplete: incomplete draw buffer"; break;
  case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: std::cerr << "Framebuffer is incomplete: incomplete read buffer"; break;
  case GL_FRAMEBUFFER_UNSUPPORTED: std::cerr << "Framebuffer unsupported"; break;
  default: std::cerr << "Framebuffer is incomplete: status = " << status; break;
  }
  std::cerr << std::endl;
}

// Starts drawing off screen: binds fbo, attaches the textures and saves the viewport and both
// matrices. It must be paired with one resetFramebuffer(). In between, resetupFramebuffer()
// changes targets without touching the saved state.
void VexolithViewer::setupFramebuffer(GLuint depthTex, GLuint colorTex, GLbitfield clearMask)
{
  GLdouble mv[16], proj[16];
  gl()->glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  gl()->glGetDoublev(GL_PROJECTION_MATRIX, proj);
  gl()->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl()->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
  if(depthTex)
    gl()->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTex, 0);
  else
    gl()->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
  // The widget's viewport is saved before it is replaced by the texture's size, which is smaller
  // in fast frames.
  gl()->glPushAttrib(GL_VIEWPORT_BIT);
  gl()->glViewport(0, 0, texSize[0], texSize[1]);
  gl()->glClear(clearMask);
  gl()->glMatrixMode(GL_PROJECTION);
  gl()->glPushMatrix();
  gl()->glLoadMatrixd(proj);
  gl()->glMatrixMode(GL_MODELVIEW);
  gl()->glPushMatrix();
  gl()->glLoadMatrixd(mv);
}

// Changes the attachments and clears them, with the clear values set by the caller. It expects fbo
// to be bound already and pushes nothing, so it can be called any number of times per frame.
void VexolithViewer::resetupFramebuffer(GLuint depthTex, GLuint colorTex, GLbitfield clearMask)
{
  gl()->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
  if(depthTex) {
    // This leaves the active unit with no 2D texture. Bind the textures for a pass after this
    // call, or keep a unit active that the pass does not read.
    gl()->glBindTexture(GL_TEXTURE_2D, depthTex);
    gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl()->glBindTexture(GL_TEXTURE_2D, 0);
    gl()->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTex, 0);
  } else
    gl()->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
  gl()->glClear(clearMask);
}

// Pops exactly what setupFramebuffer() pushed; calling it alone would underflow the GL stacks.
void VexolithViewer::resetFramebuffer()
{
  gl()->glMatrixMode(GL_PROJECTION);
  gl()->glPopMatrix();
  gl()->glMatrixMode(GL_MODELVIEW);
  gl()->glPopMatrix();
  gl()->glPopAttrib();
  // Under Qt a widget may draw into a framebuffer object of its own, so binding 0 would not
  // reliably reach it.
  gl()->glBindFramebuffer(GL_FRAMEBUFFER, context()->defaultFramebufferObject());
}

// Attaches the source of a copy to copyFbo and leaves that framebuffer bound, so the caller has to
// bind fbo again. A zero argument keeps the earlier attachment.
void VexolithViewer::setupCopyFB(GLuint depthTex, GLuint colorTex)
{
  gl()->glBindFramebuffer(GL_FRAMEBUFFER, copyFbo);
  if(colorTex)
    gl()->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
  if(depthTex)
    gl()->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTex, 0);
}

// Merges the front so far, one peel and all ray-cast volumes into the other pair of 1 and 2, then
// makes that pair the front. Two pairs are needed because a pass cannot read the texture it
// writes. The volumes must have been cast for this round beforehand.
void VexolithViewer::combinePeels(int& front, int peel)
{
  const int other = front == 1 ? 2 : 1;
  resetupFramebuffer(depthTextures[size_t(other)], colorTextures[size_t(other)],
                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  combineShader.setUniform("front", vlt::GLSLValue(1));
  combineShader.setUniform("front_depth", vlt::GLSLValue(2));
  combineShader.setUniform("back", vlt::GLSLValue(3));
  combineShader.setUniform("back_depth", vlt::GLSLValue(4));
  bindUnit(1, colorTextures[size_t(front)]);
  bindUnit(2, depthTextures[size_t(front)], true);
  bindUnit(3, colorTextures[size_t(peel)]);
  bindUnit(4, depthTextures[size_t(peel)], true);
  const size_t n = dataObjects().size();
  // The unit and the texture share an index: volume1 is colour texture 5 on unit 5. This displaces
  // the depth textures bound there, which the peel loop binds again.
  for(size_t i = 1; i <= n; ++i) {
    combineShader.setUniform(QString("volume%1").arg(i), vlt::GLSLValue(int(4 + i)));
    bindUnit(int(4 + i), colorTextures[4 + i]);
  }
  bindUnit(0, 0);
  if(combineShader.useShaders()) {
    combineShader.setupUniforms();
    drawColorTexture(-1, false);
    vlt::Shader::stopUsingShaders();
  }
  front = other;
}

// Swaps between pairs 3 and 4 and clears the new current one. Starting at -1, current becomes 3
// with previous unchanged, then 4 with previous 3, then 3 with previous 4.
void VexolithViewer::alternatePeels(int& current, int& previous, int depthIndex)
{
  if(current == -1)
    current = 3;
  else if(current == 3) {
    current = 4;
    previous = 3;
  } else {
    current = 3;
    previous = 4;
  }
  // An index of -1 keeps what unit 8 already has. Unit 0 is made active again because
  // resetupFramebuffer() clears the binding of the active unit.
  if(depthIndex != -1) {
    bindUnit(8, depthTextures[size_t(depthIndex)], true);
    gl()->glActiveTexture(GL_TEXTURE0);
  }
  resetupFramebuffer(depthTextures[size_t(current)], colorTextures[size_t(current)],
                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Prints the 16 values in GL's order, column by column.
void VexolithViewer::printProjMat(const QString& label)
{
  GLdouble m[16];
  gl()->glGetDoublev(GL_PROJECTION_MATRIX, m);
  std::cerr << label.toStdString() << ":";
  for(double v : m)
    std::cerr << " " << v;
  std::cerr << std::endl;
}

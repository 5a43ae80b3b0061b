#include "VexolithViewer.h"

#include "VLTCamera.h"
#include "ViewerPrograms.h"

#include "data/Clip.h"
#include "data/Stack.h"
#include "data/CuttingSurface.h"
#include "draw/CutSurf.h"
#include "draw/GLError.h"
#include "draw/GLFuncs.h"
#include "draw/ImgData.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_0>

#include <algorithm>
#include <cmath>
#include <iostream>

#define REPORT_GL_ERROR(text) vlt::reportGLError(text, __FILE__, __LINE__)

const std::vector<std::pair<QString, QString>> VexolithViewer::extToFilter = {
  {"jpeg", "JPEG"}, {"jpg", "JPEG"}, {"png", "PNG"}, {"bmp", "BMP"},
  {"ppm", "PPM"}, {"eps", "EPS"}, {"ps", "PS"}, {"xfig", "XFIG"}};

QString VexolithViewer::filters()
{
  return tr("JPEG images") + " (*.jpeg *.jpg)" + ";;" + tr("PNG images") + " (*.png)" + ";;" + tr("PPM images")
         + " (*.ppm)" + ";;" + tr("BMP images") + " (*.bmp)";
}

VexolithViewer::VexolithViewer(QWidget* parent) : QGLViewer(parent), ownCamera_(new VLTCamera)
{
  camera = ownCamera_.get();
}

VexolithViewer::~VexolithViewer()
{
  // The brush's blank pointer belongs to this viewer: the application gets its pointer back.
  if(voxelCursorOn)
    QGuiApplication::restoreOverrideCursor();
  saveStateToFile();
  // GL objects belong to this widget's context; without one (never shown) nothing was made.
  if(context() && glFuncs_ && vlt::glfuncs == glFuncs_) {
    makeCurrent();
    auto* gl = vlt::glfuncs;
    for(GLuint& t : colorTextures)
      if(t)
        gl->glDeleteTextures(1, &t);
    for(GLuint& t : depthTextures)
      if(t)
        gl->glDeleteTextures(1, &t);
    colorTextures.clear();
    depthTextures.clear();
    if(depthRenderbuffer)
      gl->glDeleteRenderbuffers(1, &depthRenderbuffer);
    depthRenderbuffer = 0;
    if(fbo)
      gl->glDeleteFramebuffers(1, &fbo);
    if(copyFbo)
      gl->glDeleteFramebuffers(1, &copyFbo);
    fbo = copyFbo = 0;
    for(vlt::Shader* s : {&finalCombineShader, &combineShader, &renderDepthShader, &textureSurfShader,
                          &colorSurfShader, &flatSurfShader, &selectSurfShader, &postProcessShader,
                          &occlusionShader})
      s->release();
    for(auto* map : {&volumeSurfShaders, &raycastingShaders})
      for(auto& e : *map)
        e.second.release();
    doneCurrent();
  }
  // The function table dies with the context.
  if(vlt::glfuncs == glFuncs_)
    vlt::glfuncs = nullptr;
}

std::vector<vlt::ImgData*> VexolithViewer::dataObjects() const
{
  std::vector<vlt::ImgData*> list;
  if(!imgDataMap)
    return list;
  for(vlt::ImgData* d : *imgDataMap)
    if(d)
      list.push_back(d);
  return list;
}

void VexolithViewer::releaseDataObject(vlt::ImgData* data)
{
  if(!data)
    return;
  const bool gl = vlt::glfuncs && context();
  if(gl)
    makeCurrent();
  for(auto* map : {&raycastingShaders, &volumeSurfShaders}) {
    auto it = map->find(data);
    if(it != map->end()) {
      if(gl)
        it->second.release();
      map->erase(it);
    }
  }
  if(gl) {
    data->releaseTextures();
    doneCurrent();
  }
}

void VexolithViewer::init()
{
  if(ownCamera_) {
    qglviewer::Camera* const old = QGLViewer::camera();
    setCamera(ownCamera_.release());
    if(old != QGLViewer::camera())
      delete old;
  }
  Q_EMIT viewerInitialized();

  auto* funcs = context() ? context()->versionFunctions<QOpenGLFunctions_3_0>() : nullptr;
  if(!funcs || !funcs->initializeOpenGLFunctions()) {
    std::cerr << "Error initializing OpenGL, Vexolith requires OpenGL "
              << "3.0" << std::endl;
    // The set-up may run before the event loop starts (a window shown before exec()), where a
    // direct exit() would be lost: queue it for the loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(126); },
                              Qt::QueuedConnection);
    return;
  }
  vlt::glfuncs = funcs;
  glFuncs_ = funcs;
  auto* gl = funcs;
  std::cerr << "Rendering OpenGL " << reinterpret_cast<const char*>(gl->glGetString(GL_VERSION)) << " on "
            << reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)) << std::endl;
  GLint maxTex = 0;
  gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  std::cerr << "OpenGL maximum texture size: " << maxTex << std::endl;

  initCamera();

  const std::pair<vlt::Shader*, const char*> fixed[] = {
    {&finalCombineShader, "finalCombine"}, {&combineShader, "combine"},
    {&occlusionShader, "occlusion"},       {&postProcessShader, "postProcess"},
    {&renderDepthShader, "renderDepth"},   {&textureSurfShader, "textureSurf"},
    {&colorSurfShader, "colorSurf"},       {&flatSurfShader, "flatSurf"},
    {&selectSurfShader, "selectSurf"}};
  for(const auto& p : fixed)
    assembleProgram(*p.first, viewerProgram(p.second));
  REPORT_GL_ERROR("OpenGL error initializing shaders");

  QGLViewer::camera()->setType(qglviewer::Camera::ORTHOGRAPHIC);
  setSceneCenter(qglviewer::Vec(0, 0, 0));
  QGLViewer::camera()->centerScene();
  QGLViewer::showEntireScene();

  gl->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  gl->glShadeModel(GL_SMOOTH);
  gl->glEnable(GL_DEPTH_CLAMP);

  vlt::ImgData::scaleBar.init(this);

  gl->glGenFramebuffers(1, &fbo);
  gl->glGenFramebuffers(1, &copyFbo);
  depthRenderbuffer = 0;
  builtTexSize = {{0, 0}};

  setAnimationPeriod(0);
  setMouseBinding(Qt::ShiftModifier, Qt::LeftButton, QGLViewer::CAMERA, QGLViewer::TRANSLATE, true);
  setMouseBinding(Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton, QGLViewer::FRAME,
                  QGLViewer::TRANSLATE, true);
  setWheelBinding(Qt::NoModifier, QGLViewer::CAMERA, QGLViewer::ZOOM);
  setShortcut(QGLViewer::SAVE_SCREENSHOT, Qt::SHIFT + Qt::Key_Print);
  setShortcut(QGLViewer::CAMERA_MODE, 0);
  setShortcut(QGLViewer::EXIT_VIEWER, 0);
  setShortcut(QGLViewer::INCREASE_FLYSPEED, 0);
  setShortcut(QGLViewer::DECREASE_FLYSPEED, 0);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  setAddKeyFrameKeyboardModifiers(Qt::ControlModifier);
  setMouseTracking(true);
}

void VexolithViewer::initCamera()
{
  if(QGLViewer::camera() != initializedCamera) {
    restoreStateFromFile();
    initializedCamera = QGLViewer::camera();
  }
}

void VexolithViewer::resizeGL(int w, int h)
{
  windowSize = {{w, h}};
  QGLViewer::resizeGL(w, h);
}

void VexolithViewer::paintGL()
{
  if(quitting)
    return;
  QGLViewer::paintGL();
}

void VexolithViewer::fastDraw()
{
  fastDrawing = true;
  draw();
  fastDrawing = false;
}

void VexolithViewer::postDraw()
{
  if(quitting)
    return;
  if(vlt::glfuncs)
    vlt::glfuncs->glEnable(GL_DEPTH_TEST);
  QGLViewer::postDraw();
}

void VexolithViewer::slices(int v)
{
  vlt::ImgData::Slices = v;
  updateAll();
}

void VexolithViewer::showEntireScene() { QGLViewer::camera()->showEntireScene(); }

std::pair<double, double> VexolithViewer::dataExtent() const
{
  double r = 0.0, t = 0.0;
  for(vlt::ImgData* d : dataObjects()) {
    for(int i = 0; i < 3; ++i) {
      const double extent = d->stack ? d->stack->size()[size_t(i)] * d->stack->step()[size_t(i)]
                                     : d->volumeSize[size_t(i)] * d->volumeStep[size_t(i)];
      r = std::max(r, std::abs(extent));
    }
    for(double v : d->meshBBox)
      r = std::max(r, std::abs(v));
    const qglviewer::Vec p = d->stackFrame().position();
    t = std::max({t, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
  }
  return {r, t};
}

void VexolithViewer::updateSceneRadius()
{
  auto [r, t] = dataExtent();
  if(r == 0.0)
    r = sceneRadiusSetting;
  sceneRadius = (r + t) * 3.0;
  QGLViewer::camera()->setSceneRadius(sceneRadius);
  if(cutSurf && cutSurf->cut)
    cutSurf->cut->sceneBoundingBox = {{sceneRadius, sceneRadius, sceneRadius}};
}

void VexolithViewer::showNewData()
{
  updateSceneRadius();
  const bool had = heldData_;
  heldData_ = dataExtent().first > 0.0;
  if(heldData_ && !had)
    resetView();
}

void VexolithViewer::resetView()
{
  qglviewer::Frame identity;
  for(vlt::ImgData* d : dataObjects()) {
    d->frame.setFromMatrix(identity.matrix());
    d->transFrame.setFromMatrix(identity.matrix());
    if(d->stack) {
      d->stack->frame().setFromMatrix(identity.matrix());
      d->stack->transFrame().setFromMatrix(identity.matrix());
    }
  }
  for(vlt::Clip* c : {clip1, clip2, clip3})
    if(c)
      c->frame.setFromMatrix(identity.matrix());
  if(cutSurf && cutSurf->cut)
    cutSurf->cut->frame.setFromMatrix(identity.matrix());
  GLdouble m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  QGLViewer::camera()->setFromModelViewMatrix(m);
  setSceneCenter(qglviewer::Vec(0, 0, 0));
  updateSceneRadius();
  QGLViewer::camera()->showEntireScene();
  camera->resetZoom();
  updateAll();
}

void VexolithViewer::updateLabels()
{
  if(!imgDataMap)
    return;
  for(vlt::ImgData* d : dataObjects())
    d->labelsChanged = true;
  updateAll();
}

void VexolithViewer::clipEnable(vlt::Clip* clip, bool on)
{
  if(clip && clip->enabled != on) {
    clip->enabled = on;
    clip->changed = true;
  }
  updateAll();
}

void VexolithViewer::clipGrid(vlt::Clip* clip, bool on)
{
  if(clip && clip->grid != on) {
    clip->grid = on;
    clip->changed = true;
  }
  updateAll();
}

void VexolithViewer::clipWidth(vlt::Clip* clip, int value)
{
  if(!clip)
    return;
  const float w = float(std::exp(value / 2000.0) * 0.5 * sceneRadius);
  if(w != clip->width) {
    clip->width = w;
    clip->changed = true;
  }
  if(clip->grid || clip->enabled)
    updateAll();
}

void VexolithViewer::clipEnable()
{
  for(const vlt::ClipRegion* r : {&clipRegion1, &clipRegion2, &clipRegion3})
    r->drawClip();
}

void VexolithViewer::clipDisable()
{
  for(const vlt::ClipRegion* r : {&clipRegion1, &clipRegion2, &clipRegion3})
    r->disable();
}

vlt::CCIndex VexolithViewer::findSelectFace(vlt::ImgData* data, int x, int y) { return findSelect(data, x, y, false); }

vlt::CCIndex VexolithViewer::findSelectVolume(vlt::ImgData* data, int x, int y) { return findSelect(data, x, y, true); }

vlt::CCIndex VexolithViewer::findSelect(vlt::ImgData* data, int x, int y, bool volumes)
{
  if(!data || !vlt::glfuncs || !selectSurfShader.isCompiled())
    return vlt::CCIndex::UNDEF;
  makeCurrent();
  auto* gl = vlt::glfuncs;
  gl->glViewport(0, 0, windowSize[0], windowSize[1]);
  QGLViewer::camera()->loadProjectionMatrix();
  QGLViewer::camera()->loadModelViewMatrix();
  clipEnable();
  const vlt::CCIndex c = volumes ? data->findSelectVolume(x, y, selectSurfShader)
                                 : data->findSelectFace(x, y, selectSurfShader);
  clipDisable();
  doneCurrent();
  return c;
}

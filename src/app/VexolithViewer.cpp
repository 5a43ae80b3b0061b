/*
 * Implements the 3D view of the main window on top of QGLViewer: OpenGL set-up and release, frame
 * timing, the camera and scene size, picking, and the viewer's part of the view file and state
 * file. init() runs once a context exists and publishes the OpenGL function table in vlt::glfuncs,
 * which drawing, picking and clean-up test before they touch OpenGL. The data objects are reached
 * through a map that the viewer does not own, so an object should be given to releaseDataObject
 * while it still exists. When data arrives, showNewData derives the scene radius from its extent
 * and decides whether the camera is fitted or left alone.
 */
#include "VexolithViewer.h"

#include "GLFormatXml.h"
#include "SnapshotNames.h"
#include "VLTCamera.h"
#include "Vexolith.h"
#include "ViewerPrograms.h"

#include "base/Information.h"
#include "base/Parms.h"
#include "base/Units.h"
#include "data/Clip.h"
#include "data/Stack.h"
#include "data/CuttingSurface.h"
#include "draw/CutSurf.h"
#include "draw/GLError.h"
#include "draw/GLFuncs.h"
#include "draw/ImgData.h"
#include "io/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGLFormat>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_0>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

// A macro rather than a function, so that the file and line reported are those of the place that
// uses it.
#define REPORT_GL_ERROR(text) vlt::reportGLError(text, __FILE__, __LINE__)

const std::vector<std::pair<QString, QString>> VexolithViewer::extToFilter = {
  {"jpeg", "JPEG"}, {"jpg", "JPEG"}, {"png", "PNG"}, {"bmp", "BMP"},
  {"ppm", "PPM"}, {"eps", "EPS"}, {"ps", "PS"}, {"xfig", "XFIG"}};

// Qt's file dialogs expect the entries of a filter list to be separated by two semicolons.
QString VexolithViewer::filters()
{
  return tr("JPEG images") + " (*.jpeg *.jpg)" + ";;" + tr("PNG images") + " (*.png)" + ";;" + tr("PPM images")
         + " (*.ppm)" + ";;" + tr("BMP images") + " (*.bmp)";
}

VexolithViewer::VexolithViewer(QWidget* parent) : QGLViewer(parent), ownCamera_(new VLTCamera)
{
  // A plain pointer to the camera this object creates. It stays valid when init() passes the
  // ownership on, because the camera itself is not replaced.
  camera = ownCamera_.get();
  setSnapshotFileName("snapshot");
  snapshot_.format = vlt::snapshotFormats().value(0);
  // Every flush of the window composes the view; only one after a paint ends a frame.
  connect(this, &QOpenGLWidget::aboutToCompose, this, [this] {
    composeTimer_.start();
    setDrawing(composing_, true);
  });
  connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
    // paintSeconds_ is negative when nothing was painted since the last swap. A window that is
    // merely composed again therefore leaves the last frame time as it was.
    if(paintSeconds_ >= 0)
      frameSeconds_ = paintSeconds_ + composeTimer_.nsecsElapsed() * 1e-9;
    paintSeconds_ = -1;
    setDrawing(composing_, false);
  });
}

// Sets one of the two flags, painting_ or composing_, passed in by reference, and emits the signal
// only when the state of both together changes. If painting_ is already on, turning composing_ on
// emits nothing, and the signal for the end comes when the last of the two goes off. The old state
// must be read before the assignment.
void VexolithViewer::setDrawing(bool& part, bool on)
{
  const bool before = painting_ || composing_;
  part = on;
  if(before != (painting_ || composing_))
    Q_EMIT drawing(!before);
}

VexolithViewer::~VexolithViewer()
{
  // The brush's blank pointer belongs to this viewer: the application gets its pointer back.
  if(voxelCursorOn)
    QGuiApplication::restoreOverrideCursor();
  // The state is taken from the camera and the base class, so it is saved while both are still
  // intact.
  saveStateToFile();
  // GL objects belong to this widget's context; without one (never shown) nothing was made.
  if(context() && glFuncs_ && vlt::glfuncs == glFuncs_) {
    // OpenGL deletes objects in whichever context is current, so this widget's context must be
    // current until all textures, buffers and shaders have been released.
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

// Collects the objects that exist at this moment. The pointers are borrowed, null entries are left
// out, and without a map the list is empty, so callers can loop over the result without further
// checks.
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

// Forgets everything the viewer keeps under this object's address. It has to be called before the
// object is deleted, since its textures are released through it, and a later object at the same
// address would otherwise find the old shaders and box. Without a usable context the map entries
// are still erased, only the OpenGL release is skipped.
void VexolithViewer::releaseDataObject(vlt::ImgData* data)
{
  if(!data)
    return;
  shownBoxes_.erase(data);
  const bool gl = glFuncs_ && vlt::glfuncs == glFuncs_ && context();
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
  // Gives the camera made in the constructor to QGLViewer and deletes the one it replaces. Since
  // release() empties ownCamera_, a second call of init() skips this block.
  if(ownCamera_) {
    qglviewer::Camera* const old = QGLViewer::camera();
    setCamera(ownCamera_.release());
    if(old != QGLViewer::camera())
      delete old;
  }
  // Sent before OpenGL is checked, so a receiver cannot conclude from it that vlt::glfuncs is set.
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
  // From here on a non-null table tells the other methods that OpenGL can be used. The member
  // keeps a second copy, so that the clean-up can tell whether the shared table is still this
  // viewer's own.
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

  // Comes after initCamera, so the orthographic projection and the scene centred on the origin
  // apply whatever the state file restored.
  QGLViewer::camera()->setType(qglviewer::Camera::ORTHOGRAPHIC);
  setSceneCenter(qglviewer::Vec(0, 0, 0));
  QGLViewer::camera()->centerScene();
  QGLViewer::showEntireScene();

  gl->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  gl->glShadeModel(GL_SMOOTH);
  // Geometry in front of the near plane or behind the far plane is kept with its depth clamped,
  // instead of being cut away.
  gl->glEnable(GL_DEPTH_CLAMP);

  vlt::ImgData::scaleBar.init(this);

  // Only the framebuffer names are created here; nothing is attached to them yet.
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
  // A key of 0 removes the shortcut that QGLViewer assigns by default, so these keys do not
  // trigger its own actions.
  setShortcut(QGLViewer::CAMERA_MODE, 0);
  setShortcut(QGLViewer::EXIT_VIEWER, 0);
  setShortcut(QGLViewer::INCREASE_FLYSPEED, 0);
  setShortcut(QGLViewer::DECREASE_FLYSPEED, 0);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  setAddKeyFrameKeyboardModifiers(Qt::ControlModifier);
  // Without tracking, Qt reports mouse moves only while a button is held down.
  setMouseTracking(true);
}

// Restores the saved state once per camera. The pointer comparison makes repeated calls harmless,
// and a different camera gets the state again.
void VexolithViewer::initCamera()
{
  if(QGLViewer::camera() != initializedCamera) {
    restoreStateFromFile();
    initializedCamera = QGLViewer::camera();
  }
}

void VexolithViewer::resizeGL(int w, int h)
{
  // Kept because findSelect has to set the viewport itself, outside the normal paint.
  windowSize = {{w, h}};
  QGLViewer::resizeGL(w, h);
}

void VexolithViewer::paintGL()
{
  if(quitting)
    return;
  QElapsedTimer timer;
  timer.start();
  // Switched off again by the guard below, whose destructor runs on every way out of the method.
  // Otherwise an exception would leave the viewer reporting that it is drawing.
  setDrawing(painting_, true);
  // Also when the frame stops on an error.
  struct Painted {
    VexolithViewer& viewer;
    const QElapsedTimer& timer;
    ~Painted()
    {
      // Several paints may precede one swap, and their times add up. From -1, a paint of 4 ms
      // gives 0.004 because the maximum first lifts the value to 0, and another of 3 ms gives
      // 0.007.
      viewer.paintSeconds_ = std::max(0.0, viewer.paintSeconds_) + timer.nsecsElapsed() * 1e-9;
      viewer.setDrawing(viewer.painting_, false);
    }
  } painted{*this, timer};
  QGLViewer::paintGL();
}

void VexolithViewer::fastDraw()
{
  // The flag is the only difference from a full frame: draw() is shared and can take cheaper paths
  // while it is set.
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

// Returns the size of the data and its distance from the origin separately. The first number is
// the longest box side or largest mesh coordinate, the second the largest coordinate of a stack
// frame's position. A stack of 100 x 200 x 50 voxels with a step of 0.5 has sides of 50, 100 and
// 25 and so gives 100. A first value of 0 means that no object has any extent.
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

// The radius is three times the size plus the offset: a size of 100 moved by 20 gives 360. Without
// data the configured radius stands in for the size, so 500 with no offset gives 1500. The
// configured value itself is not changed.
void VexolithViewer::updateSceneRadius()
{
  auto [r, t] = dataExtent();
  if(r == 0.0)
    r = sceneRadiusSetting;
  sceneRadius = (r + t) * 3.0;
  QGLViewer::camera()->setSceneRadius(sceneRadius);
  // The cutting surface keeps its own box, which has to grow and shrink with the scene.
  if(cutSurf && cutSurf->cut)
    cutSurf->cut->sceneBoundingBox = {{sceneRadius, sceneRadius, sceneRadius}};
}

namespace {

// The corners of a data object's stack box and mesh bounding box in world coordinates, as they
// are drawn; none for parts without an extent.
std::vector<qglviewer::Vec> worldCorners(const vlt::ImgData& d)
{
  std::vector<std::array<double, 6>> boxes;  // minimum corner, maximum corner
  if(d.stack && !d.stack->empty()) {
    std::array<double, 6> b{};
    for(size_t a = 0; a < 3; ++a) {
      b[a] = d.stack->origin()[a];
      b[a + 3] = d.stack->origin()[a] + d.stack->size()[a] * d.stack->step()[a];
    }
    boxes.push_back(b);
  }
  // A mesh box of six zeros stands for no mesh and adds no corners.
  if(std::any_of(d.meshBBox.begin(), d.meshBBox.end(), [](double v) { return v != 0.0; }))
    boxes.push_back(d.meshBBox);
  // The stack's scale is applied to the mesh box too, so both boxes of an object end up in the
  // same space. An object without a stack uses a scale of 1.
  const vlt::Vector<3, double> scale = d.stack ? d.stack->scale() : vlt::Vector<3, double>(1.0, 1.0, 1.0);
  std::vector<qglviewer::Vec> corners;
  for(const auto& b : boxes)
    for(int k = 0; k < 8; ++k) {
      // The three lowest bits of k choose the minimum or maximum for x, y and z. For k = 5 the
      // corner has the maximum x, the minimum y and the maximum z.
      const qglviewer::Vec local((k & 1 ? b[3] : b[0]) * scale[0], (k & 2 ? b[4] : b[1]) * scale[1],
                                 (k & 4 ? b[5] : b[2]) * scale[2]);
      // In QGLViewer, inverseCoordinatesOf turns a point given in the frame's coordinates into
      // world coordinates, which includes any move or rotation of the stack.
      corners.push_back(d.stackFrame().inverseCoordinatesOf(local));
    }
  return corners;
}

}

void VexolithViewer::fitView()
{
  // An identity matrix removes all rotation and translation, so the view always starts from the
  // same direction.
  GLdouble m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  QGLViewer::camera()->setFromModelViewMatrix(m);
  setSceneCenter(qglviewer::Vec(0, 0, 0));
  // Has to precede showEntireScene, which places the camera according to the scene radius.
  updateSceneRadius();
  QGLViewer::camera()->showEntireScene();
  camera->resetZoom();
}

// Called when data may have been added, moved or removed. The camera is fitted only when data
// appears in a view that held none and no camera came from a view file. In all other cases it
// stays put, and a status message names new data that lies out of sight.
void VexolithViewer::showNewData()
{
  updateSceneRadius();
  const bool had = heldData_;
  heldData_ = dataExtent().first > 0.0;
  const bool fitted = heldData_ && !had && !cameraFromFile_;
  if(fitted) {
    fitView();
    updateAll();
  }
  // A camera from a file protects only the first data that arrives after it. While there is still
  // no data the flag stays set, so an early call does not use it up.
  if(heldData_)
    cameraFromFile_ = false;

  // Data that came or moved while the view held other data keeps the camera; the status bar says
  // where it went when none of it shows.
  std::map<const vlt::ImgData*, std::vector<qglviewer::Vec>> boxes;
  for(vlt::ImgData* d : dataObjects()) {
    std::vector<qglviewer::Vec> corners = worldCorners(*d);
    const auto last = shownBoxes_.find(d);
    // An object counts as new if it was not recorded before, if it has gained or lost a box, or if
    // any corner differs at all. Data that has not changed is therefore not reported again on each
    // call.
    const bool isNew = last == shownBoxes_.end() || last->second.size() != corners.size()
                       || !std::equal(corners.begin(), corners.end(), last->second.begin(),
                                      [](const qglviewer::Vec& a, const qglviewer::Vec& b) { return (a - b).norm() == 0.0; });
    if(isNew && had && !fitted && !corners.empty() && !inView(corners)) {
      qglviewer::Vec centre;
      for(const qglviewer::Vec& c : corners)
        centre += c / double(corners.size());
      vlt::Information::setStatus(QString("The data of %1 lies outside the view, around (%2, %3, %4) %5: "
                                          "Reset view shows all the data")
                                    .arg(d->name)
                                    .arg(centre.x, 0, 'g', 4)
                                    .arg(centre.y, 0, 'g', 4)
                                    .arg(centre.z, 0, 'g', 4)
                                    .arg(vlt::UM),
                                  true);
    }
    boxes[d] = std::move(corners);
  }
  // Replacing the whole map also drops objects that are no longer present.
  shownBoxes_ = std::move(boxes);
}

bool VexolithViewer::inView(const std::vector<qglviewer::Vec>& corners) const
{
  // The points' bounding rectangle on the screen against the view's; a box across the view counts.
  const qglviewer::Camera* cam = QGLViewer::camera();
  // The limits start reversed, so the first corner sets all four. With no corners they stay that
  // way and the result is false.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for(const qglviewer::Vec& c : corners) {
    const qglviewer::Vec p = cam->projectedCoordinatesOf(c);
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  // Tests whether two rectangles overlap, not whether a corner is visible. A box reaching from x =
  // -500 to 2000 counts in a window 800 wide, although no corner lies inside. Depth is not
  // considered.
  return x1 >= 0.0 && y1 >= 0.0 && x0 <= cam->screenWidth() && y0 <= cam->screenHeight();
}

// ---------------------------------------------------------------------------------------------
// The view file

namespace {

// Identity, looking from 1000 units up the z axis.
const std::array<double, 16> DefaultCameraFrame = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1000, 1}};

}

void VexolithViewer::writeParms(QTextStream& out, const QString& section)
{
  const auto text = [](bool b) { return b ? "true" : "false"; };
  out << "\n[" << section << "]\n";
  out << "DrawClipBox: " << text(drawClipBox) << "\n";
  out << "Spinning: " << spinning << "\n";
  out << "FlySpeed: " << flySpeedValue << "\n";
  out << "Brightness: " << brightness << "\n";
  out << "Contrast: " << contrast << "\n";
  out << "Shininess: " << shininess << "\n";
  out << "Specular: " << specular << "\n";
  out << "UnsharpStrength: " << unsharpStrength << "\n";
  out << "MaxNbPeels: " << maxNbPeels << "\n";
  // The stored matrix is refreshed from the live camera first, since it otherwise holds the values
  // of the last load or save.
  camera->getModelViewMatrix(cameraFrame.data());
  out << "CameraFrame:";
  for(double v : cameraFrame)
    out << " " << v;
  out << "\n";
  // The configured radius is written, not the one computed from the data. Otherwise each save and
  // load would enlarge it by the factor in updateSceneRadius.
  out << "SceneRadius: " << sceneRadiusSetting << "\n";
  out << "CameraZoom: " << camera->frame->zoom << "\n";
  out << "\n";
  clipRegion1.writeParms(out, "Clip1");
  clipRegion2.writeParms(out, "Clip2");
  clipRegion3.writeParms(out, "Clip3");
}

void VexolithViewer::readParms(vlt::Parms& parms, const QString& section)
{
  parms(section, "DrawClipBox", drawClipBox, false);
  parms(section, "Spinning", spinning, 10000.0);
  // The value takes effect only once it is passed to the camera's frame; the member alone is just
  // what gets saved.
  camera->frame->setSpinningSensitivity(spinning);
  parms(section, "FlySpeed", flySpeedValue, 0.005);
  parms(section, "Brightness", brightness, 0.0);
  parms(section, "Contrast", contrast, 1.0);
  parms(section, "Shininess", shininess, 32.0);
  parms(section, "Specular", specular, 0.2);
  parms(section, "UnsharpStrength", unsharpStrength, 1.0);
  parms(section, "MaxNbPeels", maxNbPeels, 10);
  // Zero or a negative number in the file becomes 1, so at least one peel remains.
  maxNbPeels = std::max(maxNbPeels, 1);

  // Numbers the text runs out of keep the default matrix's; a value that does not parse keeps
  // all of it.
  cameraFrame = DefaultCameraFrame;
  vlt::Matrix<4, 4, double> m;
  for(size_t k = 0; k < 16; ++k)
    m(k / 4, k % 4) = cameraFrame[k];
  // A view without a camera is an ordinary case, so the check is switched off for this single
  // lookup. It is switched on again below because the same Parms object goes on to read the
  // remaining keys and the clip regions.
  parms.checkExist = false;
  // Only a file that keeps a camera keeps it for the data it brings; without one the first data
  // is fitted into the view.
  cameraFromFile_ = parms(section, "CameraFrame", m);
  if(cameraFromFile_) {
    for(size_t k = 0; k < 16; ++k)
      cameraFrame[k] = m(k / 4, k % 4);
  } else if(parms.verbosity > 2)
    std::cerr << "Parms::operator()::Info key [" << section << "]CameraFrame not found, using default value"
              << std::endl;
  parms.checkExist = true;
  // Applied in both cases, so a file without a camera puts the view at the default position
  // instead of leaving the previous one.
  camera->setFromModelViewMatrix(cameraFrame.data());

  parms(section, "SceneRadius", sceneRadiusSetting, 500.0);
  // A starting value that holds until updateSceneRadius computes one from the data.
  sceneRadius = sceneRadiusSetting;
  parms(section, "CameraZoom", camera->frame->zoom, 1.0);

  clipRegion1.readParms(parms, "Clip1");
  clipRegion2.readParms(parms, "Clip2");
  clipRegion3.readParms(parms, "Clip3");
}

// Accepts only color map files with the suffix fct, in upper or lower case, and only for a data
// object that exists. Any other file is ignored without a message.
void VexolithViewer::loadFile(const QString& fileName, const QString& stackName, const QString& storeName)
{
  if(!mainWindow)
    return;
  vlt::ImgData* data = mainWindow->getImgData(stackName);
  if(data && QFileInfo(fileName).suffix().compare("fct", Qt::CaseInsensitive) == 0) {
    data->setColorMap(fileName, storeName);
    updateAll();
  }
}

// ---------------------------------------------------------------------------------------------
// The state file

QDomElement VexolithViewer::domElement(const QString& name, QDomDocument& document) const
{
  // The default OpenGL format travels inside the viewer's own element, where initFromDOMElement
  // and initFormat look for it on the next start.
  const QDomElement format = vlt::glFormatElement(QGLFormat::defaultFormat(), document);
  QDomElement state = QGLViewer::domElement(name, document);
  state.appendChild(format);
  return state;
}

// Begins with the current default and applies each format element in turn, so settings the file
// does not mention keep their values and a later element overrides an earlier one.
void VexolithViewer::initFromDOMElement(const QDomElement& element)
{
  QGLViewer::initFromDOMElement(element);
  QGLFormat format = QGLFormat::defaultFormat();
  for(QDomElement e = element.firstChildElement("GLFormat"); !e.isNull(); e = e.nextSiblingElement("GLFormat"))
    vlt::readGLFormat(e, format);
  QGLFormat::setDefaultFormat(format);
}

// Reads just the OpenGL format from the state file, without needing a viewer. The path is
// relative, so the file is looked for in the current folder. If it is missing or has no format
// element, the default stays as it is.
void VexolithViewer::initFormat()
{
  QGLFormat format = QGLFormat::defaultFormat();
  QFile file(".qglviewer.xml");
  if(file.open(QIODevice::ReadOnly)) {
    QDomDocument document;
    document.setContent(&file);
    file.close();
    const QDomElement e = document.firstChildElement("QGLViewer").firstChildElement("GLFormat");
    if(!e.isNull())
      vlt::readGLFormat(e, format);
  }
  QGLFormat::setDefaultFormat(format);
}

void VexolithViewer::saveStateToFile()
{
  const QString name = stateFileName();
  // An empty name means that no state file is wanted, which is not an error.
  if(name.isEmpty())
    return;
  const QFileInfo info(name);
  if(!QDir().mkpath(info.absolutePath())) {
    std::cerr << "Unable to create the folder of the state file " << name << std::endl;
    return;
  }
  QDomDocument document("QGLVIEWER");
  document.appendChild(domElement("QGLViewer", document));
  vlt::SaveFile file(name);
  // The steps run from left to right and stop at the first failure, so commit() is reached only
  // after everything has been written.
  if(!file.open() || !file.write(vlt::stateXml(document)) || !file.commit())
    std::cerr << "Unable to save the viewer state in " << name << ": " << file.errorString() << std::endl;
}

// Puts all data objects, clip planes and the cutting surface back to the origin without rotation
// and then fits the view. The fit must come last, because the scene radius includes how far the
// stack frames have been moved.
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
  fitView();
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

// Switches one clip on or off. The changed flag is set only when the value really differs, so
// repeating a setting does not mark the clip as modified, though the view is redrawn either way.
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
  // The slider value acts exponentially, so equal steps change the width by equal ratios. 0 gives
  // half the scene radius, 2000 about 1.36 times the radius and -2000 about 0.18 times. The result
  // depends on the scene radius at the time of the call.
  const float w = float(std::exp(value / 2000.0) * 0.5 * sceneRadius);
  if(w != clip->width) {
    clip->width = w;
    clip->changed = true;
  }
  // The width of a clip that is neither enabled nor shown as a grid has no visible effect, so no
  // redraw is needed.
  if(clip->grid || clip->enabled)
    updateAll();
}

// Unlike the overload that takes a clip, this changes no setting. It applies the three regions to
// the current OpenGL state, needs a current context, and is undone by clipDisable().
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

// Finds the face or volume under a window position by having the data object draw with the
// selection shader. It returns UNDEF when there is no object or when OpenGL or the shader is not
// ready, for example before the viewer was first shown.
vlt::CCIndex VexolithViewer::findSelect(vlt::ImgData* data, int x, int y, bool volumes)
{
  if(!data || !vlt::glfuncs || !selectSurfShader.isCompiled())
    return vlt::CCIndex::UNDEF;
  makeCurrent();
  auto* gl = vlt::glfuncs;
  // This runs outside a normal paint, so viewport, matrices and clipping are set up again here.
  // They must match the picture on the screen, or the position would hit a different element, or
  // one that is clipped away.
  gl->glViewport(0, 0, windowSize[0], windowSize[1]);
  QGLViewer::camera()->loadProjectionMatrix();
  QGLViewer::camera()->loadModelViewMatrix();
  clipEnable();
  const vlt::CCIndex c = volumes ? data->findSelectVolume(x, y, selectSurfShader)
                                 : data->findSelectFace(x, y, selectSurfShader);
  // Clipping is switched off while the context is still current, so that it does not carry over
  // into the next drawing.
  clipDisable();
  doneCurrent();
  return c;
}

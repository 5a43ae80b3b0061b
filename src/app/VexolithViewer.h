#pragma once

#include "LassoSelect.h"
#include "SnapshotTiles.h"

#include "cc/CCIndex.h"
#include "draw/ClipRegion.h"
#include "draw/Shader.h"

#include <QGLViewer/qglviewer.h>
#include <QElapsedTimer>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QDomDocument;
class QDomElement;
class QIcon;
class QImage;
class QKeyEvent;
class QMouseEvent;
class QOpenGLFunctions_3_0;
class QTextStream;
class QWheelEvent;
class SnapshotDialog;
class Vexolith;
class VLTCamera;

namespace vlt {
class Clip;
class CutSurf;
class ImgData;
class Parms;
class Store;
}

// The 3D view of the main window. Every frame is drawn off screen: an opaque pass, a fixed number of
// depth peels that interleave translucent surfaces with ray-cast stacks, a final composition and a
// post-processing pass to the widget.
class VexolithViewer : public QGLViewer {
  Q_OBJECT
public:
  explicit VexolithViewer(QWidget* parent = nullptr);
  ~VexolithViewer() override;

  // The mouse tools; the window's tool actions choose one.
  enum GuiAction {
    PickVolumeLabel, FillVolumeLabel, PickFillVolumeLabel, VoxelEdit, DeleteVolumeLabel, RectVoxelEdit,
    LassoVoxelEdit, RectSelectVertices, RectSelectFaces, RectSelectVolumes, LassoSelectVertices,
    LassoSelectFaces, LassoSelectVolumes, AddNewSeed, AddCurrentSeed, Reseed, DrawSignal, PickLabel,
    LabelSelect, ConnectedSelect, VertexSelect, FaceSelect, VolumeSelect, GrabSeed, FillLabel,
    PickFillLabel, PickFillOther
  };
  GuiAction guiAction = PickLabel;
  // Makes the tool current and shows in the status bar the keys it needs.
  void setTool(GuiAction action);
  // The tool's name and the keys it needs, as the status bar shows them ("Pick label: Alt + click").
  static QString toolHint(GuiAction action);

  // Set when the window closes; nothing is drawn after it.
  bool quitting = false;
  bool drawClipBox = false;

  vlt::Shader finalCombineShader{1};
  vlt::Shader combineShader{1};
  vlt::Shader renderDepthShader{1};
  vlt::Shader textureSurfShader{1};
  vlt::Shader colorSurfShader{1};
  vlt::Shader flatSurfShader{1};
  vlt::Shader selectSurfShader{1};
  std::map<vlt::ImgData*, vlt::Shader> volumeSurfShaders;
  std::map<vlt::ImgData*, vlt::Shader> raycastingShaders;
  vlt::Shader postProcessShader{1};
  vlt::Shader occlusionShader{1};

  GLuint fbo = 0, copyFbo = 0;
  std::vector<GLuint> depthTextures, colorTextures;
  GLuint depthRenderbuffer = 0;
  std::vector<float> peelDepth;
  std::array<int, 2> peelDepthSize{{0, 0}};  // the width and height peelDepth was read at
  std::array<int, 2> windowSize{{0, 0}};
  std::array<int, 2> texSize{{0, 0}};
  std::array<int, 2> builtTexSize{{0, 0}};

  vlt::ClipRegion clipRegion1, clipRegion2, clipRegion3;
  vlt::Clip* clip1 = nullptr;
  vlt::Clip* clip2 = nullptr;
  vlt::Clip* clip3 = nullptr;
  vlt::CutSurf* cutSurf = nullptr;

  double flySpeedValue = 0.005;
  int currentLabel = 0;
  double screenSamplingFactor = 2.0;
  bool fastDrawing = false;
  int debugPeelSlice = -1;
  int debugPeelingType = 0;
  int maxNbPeels = 100;
  double brightness = 0.0;
  double contrast = 1.0;
  double shininess = 32.0;
  double specular = 0.2;
  double unsharpStrength = 0.5;
  double spinning = 10000.0;
  std::array<double, 16> cameraFrame{};
  VLTCamera* camera;  // handed to the library in init(), which then owns it
  Vexolith* mainWindow = nullptr;
  // The window's data objects by stack name; the viewer draws them in this order. Set by the
  // window together with `mainWindow` (tests set their own).
  const QMap<QString, vlt::ImgData*>* imgDataMap = nullptr;
  double sceneRadiusSetting = 500.0;
  double sceneRadius = 500.0;
  qglviewer::Camera* initializedCamera = nullptr;
  bool processRunning = false;
  // Seconds the last frame took: its paints and the window's composition of them (0 before the
  // first).
  double frameSeconds() const { return frameSeconds_; }

  // Frees the GL objects of a data object the window is about to delete (its textures and its two
  // programs); call before removing it from the map.
  void releaseDataObject(vlt::ImgData* data);

  // The data objects in drawing order, null entries skipped.
  std::vector<vlt::ImgData*> dataObjects() const;

  void initCamera();
  void updateAll() { update(); }
  void updateSceneRadius();
  // Follows the data after the window's refresh: the first data object with an extent in a view that
  // held none is fitted into it as "Reset view" fits the camera (without moving any frame); later
  // data keeps the user's camera, and the status bar says where new data lies when none of it is
  // in view. A view file that kept a camera keeps it for the data it brings.
  void showNewData();
  // The camera of "Reset view": looking down -z on the scene sphere, zoom reset.
  void fitView();

  // The viewer's keys of a view-file section (display settings, camera, zoom and fallback scene
  // radius), then the sections "Clip1" to "Clip3" of the clipping regions. Reading takes a default
  // for each key it lacks, applies the camera and keeps the camera for the data the file brings
  // (the first data does not reset the view then); it neither redraws nor recomputes the radius.
  void writeParms(QTextStream& stream, const QString& section);
  void readParms(vlt::Parms& parms, const QString& section);

  // The library's state file with a "GLFormat" element holding the application's default OpenGL
  // format (GLFormatXml.h); the file is replaced only once it is written whole.
  QDomElement domElement(const QString& name, QDomDocument& document) const override;
  void saveStateToFile() override;
  // Reads the "GLFormat" element of ".qglviewer.xml" in the current folder, when there is one,
  // into the default format of the OpenGL widgets made after the call.
  static void initFormat();

  // Snapshots (VexolithViewerSnapshot.cpp). A snapshot is rendered in tiles at the widget's size,
  // each through its own slice of the view frustum, reduced by the oversampling factor and pasted
  // into an image of the final size (SnapshotTiles.h). The library's snapshot functions are not
  // virtual: those below hide them and hold the settings, and the screenshot and clipboard keys
  // reach them.
  struct SnapshotSettings {
    QString fileName;  // absolute, or empty: the next snapshot asks for one
    QString format;    // one of vlt::snapshotFormats()
    int counter = 0;   // number of the next automatic snapshot; negative: not numbered
    int quality = 95;
    double oversampling = 1.0;
    QSize finalSize{-1, -1};  // a width or height below 1: the widget's size
  };
  const SnapshotSettings& snapshotSettings() const { return snapshot_; }
  // The tiled snapshot into a file in the format setting. With useGui the image dialog comes
  // first and its values become the settings (cancelled: true, nothing written). False, with
  // nothing written, when the view is not drawn, the factor or the sizes leave no tile, the image
  // cannot be made ("Image saving error") or the file cannot be written (an old file stays).
  bool saveImageSnapshot(const QString& fileName, bool useGui);
  // The framebuffer as drawn now, and on the clipboard.
  QImage frameBufferSnapshot();
  void snapshotToClipboard();
  // Loads the tile's frustum as the projection (leaves the model-view matrix current).
  void snapshotProjection();
  // True while a tiled snapshot runs; the pre-draw then projects through the tile's frustum.
  bool tiling() const { return tileRegion_.has_value(); }

  // Screen-space helpers of the pass.
  void startScreenCoordinatesSystem(bool upward = false) const override;
  void drawColorTexture(int index, bool depth = false);
  void setLighting(vlt::ImgData* data);
  void clipEnable();
  void clipDisable();

  // Framebuffers and peeling.
  void updateFBOTex(int w, int h, bool fast);
  void setupFramebuffer(GLuint depthTex, GLuint colorTex, GLbitfield clearMask);
  void resetupFramebuffer(GLuint depthTex, GLuint colorTex, GLbitfield clearMask);
  void resetFramebuffer();
  void setupCopyFB(GLuint depthTex, GLuint colorTex);
  void setupCombineShader();
  void combinePeels(int& front, int peel);
  void alternatePeels(int& current, int& previous, int depthIndex);
  void printProjMat(const QString& label);
  void initStackShaders();

  // GPU picking at a widget pixel, with the clip planes applied; UNDEF when nothing is there.
  vlt::CCIndex findSelectFace(vlt::ImgData* data, int x, int y);
  vlt::CCIndex findSelectVolume(vlt::ImgData* data, int x, int y);

  static const std::vector<std::pair<QString, QString>> extToFilter;
  static QString filters();

  // Mouse tools (VexolithViewerTools.cpp). While Alt is held a press goes to the current tool; a
  // tool that takes it owns the drag until the button is released or Alt is let go (the tool then
  // gets a synthetic release). Everything else, a press the tool declines included, goes to the
  // camera handling of the base class, which offers it to a mouse grabber first: an editor that
  // grabs the mouse thus sees an Alt press only when the current tool declines it.
  bool guiActionOn = false;  // a tool drag is in progress
  bool shiftPressed = false, altPressed = false, controlPressed = false;
  // Buttons of the last mouse event: its own button or a held one (a release reports its button).
  bool leftButton = false, middleButton = false, rightButton = false;
  QPoint mousePos;
  // Labels changed under Alt: the cell edges are rebuilt once, at the next key release.
  bool cellEdgesDirty = false;
  // Drag geometry of the selection, voxel and move tools: the press position, the rectangle
  // (idle while its corners meet), the lasso and the press position at the near plane in the
  // frame of what is being selected or moved.
  QPoint selectStart;
  QRect selectRect{QPoint(0, 0), QPoint(0, 0)};
  vlt::LassoSelect lasso;
  qglviewer::Vec selectPoint;

  // Runs one tool on one event and says whether it took it; the middle button moves points
  // whatever the tool.
  bool callGuiAction(GuiAction action, QMouseEvent* event);
  void getGUIFlags(QMouseEvent* event);
  void getGUIFlags(QKeyEvent* event);
  // The data objects of the window's current and other stack; null while a process runs.
  vlt::ImgData* currentStack();
  vlt::ImgData* otherStack();
  // The world point drawn at a window pixel, from the depth of the last full frame.
  qglviewer::Vec pointUnderPixel(const QPoint& pixel, bool& found);
  // The rectangle and lasso of a drag, drawn by the render pass over the frame.
  void drawSelectRect();
  void drawSelectLasso();
  // The voxel brush's pointer (the stack tools own it).
  void checkVoxelCursor(bool on);

  // The mesh tools, each on one press, move or release; true when the tool took the event.
  bool meshSelect(QMouseEvent* event, GuiAction action);
  bool meshSelectCell(QMouseEvent* event, GuiAction action);
  bool meshSelectConnected(QMouseEvent* event);
  bool meshPickLabel(QMouseEvent* event);
  bool meshSelectLabel(QMouseEvent* event);
  bool meshAddSeed(QMouseEvent* event);
  bool meshCurrentSeed(QMouseEvent* event);
  bool meshReseed(QMouseEvent* event);
  bool meshGrabSeed(QMouseEvent* event);
  bool meshFillLabel(QMouseEvent* event);
  bool meshPickFillLabel(QMouseEvent* event, GuiAction action);
  bool meshDrawSignal(QMouseEvent* event);

  // The stack tools (VexolithViewerVoxels.cpp), on the current store of the current stack: the
  // voxel brush and the rectangle and lasso voxel edits (tools 3, 5, 6), and the label pick, fill
  // and clear (tools 0, 1, 2, 4), which find the label under the pointer by walking the view ray
  // through the store. A store that does not hold the stack's voxels is neither read nor written.
  bool stackVoxelEdit(QMouseEvent* event, GuiAction action);
  bool stackLabel(QMouseEvent* event, GuiAction action);
  // The first label along the ray (world coordinates) through the store's voxels, each voxel
  // taken where it is drawn, as far as the enabled clip slabs keep the ray; 0 when there is none,
  // the ray misses the stack, or the store is null, detached or without the stack's voxels.
  int findLabel(const vlt::Store* store, vlt::Vector<3, double> origin, vlt::Vector<3, double> direction) const;
  // Set while the brush's circle stands in for the pointer (blank); only checkVoxelCursor sets it.
  bool voxelCursorOn = false;
  // The brush's circle around the pointer and, with drawClipBox, the outline of the clip box;
  // drawn by the render pass among the overlays.
  void drawVoxelCursor();

Q_SIGNALS:
  void deleteSelection();
  void selectLabelChanged(int label);
  void setLabelColor(QIcon& icon);
  // False when the file choice of a movie was cancelled (the window unchecks "Record movie").
  void recordingMovie(bool on);
  // True from the start of a frame (its drawing, or the window's composition of it) to its end.
  void drawing(bool busy);

public Q_SLOTS:
  // Makes the label current: an icon of its palette colour (transparent for 0) goes out with it.
  void setLabel(int label);
  void labelColor();
  void selectMeshLabel(int label, int repeat, bool replace);
  void reloadShaders();
  void updateViewer() { updateAll(); }
  void viewerUpdate() { updateAll(); }
  void updateLabels();
  void clip1Enable(bool on) { clipEnable(clip1, on); }
  void clip1Grid(bool on) { clipGrid(clip1, on); }
  void clip1Width(int v) { clipWidth(clip1, v); }
  void clip2Enable(bool on) { clipEnable(clip2, on); }
  void clip2Grid(bool on) { clipGrid(clip2, on); }
  void clip2Width(int v) { clipWidth(clip2, v); }
  void clip3Enable(bool on) { clipEnable(clip3, on); }
  void clip3Grid(bool on) { clipGrid(clip3, on); }
  void clip3Width(int v) { clipWidth(clip3, v); }
  void flySpeed(int v) { flySpeedValue = v / 10000.0; }
  void slices(int v);
  void screenSampling(int v) { screenSamplingFactor = v / 10.0 + 1.0; }
  void resetView();
  void showEntireScene();
  // Loads a transfer-function file (".fct", any case) into a store's colour map (empty: the
  // current store) of the stack the window knows by that name; anything else does nothing.
  void loadFile(const QString& fileName, const QString& stackName, const QString& storeName);
  void initFromDOMElement(const QDomElement& element) override;

  // Snapshot files. saveSnapshot asks for the file when there is no name or the snapshot is not
  // automatic (the format follows the filter chosen; a wrong extension is offered a fix); an
  // automatic one with a counter of 0 or more is numbered (numberedSnapshotName) and the counter
  // advances. A snapshot that cannot be saved is reported ("Snapshot problem"). The named form
  // writes that file once, unnumbered, and keeps the settings.
  void saveSnapshot(bool automatic = true, bool overwrite = false);
  void saveSnapshot(const QString& fileName, bool overwrite = false);
  // The tiled snapshot with these settings; a size with a negative side is the widget's.
  virtual bool saveImageSnapshot(const QString& fileName, QSize finalSize = QSize(-1, -1), int quality = 85,
                                 double oversampling = 1.0, bool useGui = false);
  void setSnapshotFileName(const QString& name);
  void setSnapshotFormat(const QString& format) { snapshot_.format = format; }
  void setSnapshotCounter(int counter) { snapshot_.counter = counter; }
  void setSnapshotQuality(int quality) { snapshot_.quality = quality; }
  void setSnapshotOversampling(double oversampling) { snapshot_.oversampling = oversampling; }
  void setSnapshotFinalSize(QSize size) { snapshot_.finalSize = size; }
  bool openSnapshotFormatDialog();
  // A movie: on asks for the frames' file and format (cancelled, or a format without an image
  // writer: recordingMovie(false)), restarts the counter and makes the factor and quality usable;
  // each frame is then an automatic snapshot. Off does nothing: frames are taken while the
  // window's "Record movie" is checked.
  void recordMovie(bool on);
  // The screenshot names of the snapshot functions.
  void saveScreenshot(bool automatic = false, bool overwrite = false) { saveSnapshot(automatic, overwrite); }
  void saveScreenshot(const QString& fileName, bool overwrite = false) { saveSnapshot(fileName, overwrite); }
  void setScreenshotFileName(const QString& name) { setSnapshotFileName(name); }
  void setScreenshotFormat(const QString& format) { setSnapshotFormat(format); }
  void setScreenshotCounter(int counter) { setSnapshotCounter(counter); }
  void setScreenshotQuality(int quality) { setSnapshotQuality(quality); }
  bool openScreenshotFormatDialog() { return openSnapshotFormatDialog(); }

protected:
  void init() override;
  void showEvent(QShowEvent*) override {}
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void preDraw() override;
  void draw() override;
  void fastDraw() override;
  void postDraw() override;

  // A press and a wheel turn take the keyboard focus first (from a side panel that held it).
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

  // The tool of the action (the middle button aside); a value outside the tools declines.
  virtual bool runTool(GuiAction action, QMouseEvent* event);
  // Drags the selected vertices, or the cutting surface's selected control points.
  virtual bool meshMovePoints(QMouseEvent* event);

private:
  // The library's screenshot or clipboard key: handled here, true.
  bool snapshotKey(QKeyEvent* event);
  // The image in the format setting into the file, which is replaced only when written whole.
  bool writeImage(const QImage& image, const QString& fileName) const;

  void clipEnable(vlt::Clip* clip, bool on);
  void clipGrid(vlt::Clip* clip, bool on);
  void clipWidth(vlt::Clip* clip, int value);
  void drawScaleBar();
  // The colour bar of the mesh's current choice: its range, label and colours.
  struct ShownColorBar {
    double vmin = 0.0, vmax = 1.0;
    QString label;
    std::vector<QColor> ramp;
  };
  // The bar the current complex's choice calls for, or none; reads the mesh and its maps.
  std::optional<ShownColorBar> meshColorBar() const;
  void drawColorBar();
  void drawSurfaces(bool translucent);
  void drawCutSurface(bool translucent);
  vlt::CCIndex findSelect(vlt::ImgData* data, int x, int y, bool volumes);
  vlt::Shader& programFor(std::map<vlt::ImgData*, vlt::Shader>& map, vlt::ImgData* data, const char* name);

  // The largest extent of the data objects and the largest distance of their frames from the
  // origin; both 0 without data.
  std::pair<double, double> dataExtent() const;

  // True when some of the points project into the view.
  bool inView(const std::vector<qglviewer::Vec>& points) const;

  bool heldData_ = false;  // the view last held data with an extent
  // The world corners of each data object's extent at the last refresh, to tell new data.
  std::map<const vlt::ImgData*, std::vector<qglviewer::Vec>> shownBoxes_;
  bool cameraFromFile_ = false;  // a view file set the camera: the data it brings keeps it
  SnapshotSettings snapshot_;
  vlt::TileFrustum tileFrustum_{0, 0, 0, 0, 0, 0};
  // The current tile's piece of the snapshot in widget pixels; set only while a snapshot runs.
  std::optional<vlt::TileRegion> tileRegion_;
  SnapshotDialog* imageDialog_ = nullptr;  // a child, made by the first snapshot that asks
  std::unique_ptr<VLTCamera> ownCamera_;  // until init() hands it to the library
  // A frame: paints (paintGL) and the window's composition of them (aboutToCompose to
  // frameSwapped); while either runs the viewer is drawing.
  QElapsedTimer composeTimer_;
  double paintSeconds_ = -1;  // of the paints since the last composition; -1 for none
  double frameSeconds_ = 0;
  bool painting_ = false, composing_ = false;
  void setDrawing(bool& part, bool on);
  int grabbedLabel_ = 0;  // the other mesh's label taken by a grab-seed press, for its drag
  // The colour bar of the last frame that could read the mesh; a frame drawn while a run's worker
  // may write the mesh shows this one.
  std::optional<ShownColorBar> shownColorBar_;
  QOpenGLFunctions_3_0* glFuncs_ = nullptr;  // this context's functions, once set up
};

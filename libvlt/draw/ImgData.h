#pragma once

#include "algo/VoxelEdit.h"
#include "cc/CCIndex.h"
#include "core/ViewFiles.h"
#include "data/TransferFunction.h"
#include "draw/Colorbar.h"
#include "draw/ScaleBar.h"
#include "draw/VolumeShaderCode.h"
#include "geom/BoundingBox.h"
#include "geom/Color.h"
#include "geom/Vector.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QGLViewer/manipulatedFrame.h>

#include <array>
#include <cstdint>
#include <vector>

class QDir;
class QTextStream;
class QWidget;

namespace vlt {

class ClipRegion;
class CutSurf;
class Parms;
class Shader;
class Stack;
class Store;
class Mesh;

// One store of the stack as the GPU sees it: its voxels in a 3D texture and its colours.
struct VolumeStore {
  bool labels = false;
  bool visible = true;
  bool clipVoxels = true;
  float opacity = 1.f;
  float brightness = 1.f;
  unsigned texture = 0;   // 3D, 16-bit values
  unsigned colormap = 0;  // 1D RGBA transfer table of non-label stores
  TransferFunction colormapFct;  // the store's transfer function the table was made from
  // The table covers the function's points only (the colours are constant outside them), so a
  // function over a narrow range of values (8-bit data) keeps its detail: the program looks a
  // value v up at texture coordinate colormapOffset + colormapScale * v.
  float colormapOffset = 0.f, colormapScale = 1.f;
  unsigned labelCenters = 0;
};

// The drawing side of one data object of the main window (a stack and its mesh): textures, the
// stack's generated shader code, the stack and surface drawing, and GPU picking. Objects are made
// without a GL context; GL work happens only while `glfuncs` is set and its context is current.
class ImgData : public QObject {
  Q_OBJECT
public:
  explicit ImgData(QObject* parent = nullptr);
  ~ImgData() override;

  QString name;
  Stack* stack = nullptr;
  Mesh* mesh = nullptr;

  // Names the object and gives it a new, empty stack and mesh, which the caller hands to the
  // process record (their owner). No GL work: textures are made at the first frame.
  void initialize(QWidget* window, const QString& name);
  // Fires while the mesh should be checked for complexes to render again (the window connects it).
  QTimer updateTimer;
  // The object's section of the view file: "[Stack:<name>]" with the file names of the stores and
  // of the mesh and the display settings. Reading keeps whatever the section does not mention.
  // File names are written relative to the view file's folder, so that the view and its data can
  // move together; read back, a relative name is taken in that folder. Views older than version
  // 2.0 may name files relative to the folder the program ran in: a file of theirs found only in
  // the working folder is taken from there and listed in the result's `taken`.
  // A store or the mesh that names no file is written with its name in `unread`, the view's file
  // it could not read, if there is one.
  void writeParms(QTextStream& out, const QString& name, const QDir& viewFolder,
                  const ViewFiles& unread = ViewFiles()) const;
  // The files the section names are returned, not given to the stores and the mesh: those take a
  // file's name once they were read from it.
  ViewFiles readParms(Parms& parms, const QString& section, const QDir& viewFolder);
  // Loads a transfer-function file (".fct") into the colour map of the named store (empty: the
  // current one). The file is in the parameter-file format, one colour point a line:
  //   [TransferFunction]
  //   Point: 0 0 0 0 0
  //   Point: 0.5 1 0 0 0.5
  // (position in [0, 1], then red, green, blue and alpha in [0, 1]). False, with a message and the
  // store's map unchanged, when the store, the file or a point cannot be read.
  bool setColorMap(const QString& fileName, const QString& storeName);

  // Recomputes meshBBox from the vertex positions of every complex of the mesh; all 0 without one.
  void updateMeshBBox();
  // The colours (RGB, rows from the bottom) of the framebuffer's viewport in the current GL
  // context, and its width and height; nothing and (0, 0) without a context.
  Vector<2, int> getSelectPix(const QString& key, std::vector<Vector<3, unsigned char>>& colours);

  // Display settings of the surfaces.
  float surfaceOpacity = 1.f;
  bool surfaceShading = true;
  float surfaceBrightness = 1.f;
  // Set when the label colours must be uploaded again.
  bool labelsChanged = true;
  // The last label the viewer's seed tools made on this object's mesh; it only grows.
  int seedCounter = 0;
  // Label grabbing copies parent labels (lineage work): only the wording of the tools' messages.
  bool parentLabelMode = false;

  // The stack volume in its own frame: size in voxels, voxel step and origin in micrometres.
  std::array<unsigned, 3> volumeSize{{0, 0, 0}};
  std::array<double, 3> volumeStep{{1.0, 1.0, 1.0}};
  std::array<double, 3> volumeOrigin{{0.0, 0.0, 0.0}};
  std::vector<VolumeStore> stores;
  // Bounding box of the mesh (minimum corner, maximum corner).
  std::array<double, 6> meshBBox{{0, 0, 0, 0, 0, 0}};
  qglviewer::ManipulatedFrame frame;
  qglviewer::ManipulatedFrame transFrame;
  bool showTrans = false;

  static int Slices;
  static double MeshLineWidth;
  // Drawing and editing settings shared by every data object (the view file keeps them).
  static int ClearColor;
  static double SurfOffset;
  static unsigned TileCount;
  static Vector<3, unsigned> MaxTexSize;
  static double DrawNormals;
  static double DrawOffset;
  static double DrawZeroLabels;
  static double DrawNhbds;
  static bool DeleteBadVertex;
  static double MeshPointSize;
  static bool SeedVoxels;
  static int VoxelEditRadius;
  static int VoxelEditMaxPix;
  static bool FillVoxels;
  // True while a rectangle or lasso mesh-selection tool is the current tool.
  static bool MeshSelect;
  // The shared label palette (data/LabelColors.h), red, green, blue and alpha in 0..1.
  static std::vector<Color<float>>& LabelColors;
  // The palette; refilled with the default one when someone left it empty.
  static const std::vector<Color<float>>& labelColors();
  static ScaleBar scaleBar;
  static Colorbar colorBar;

  // Uploads store k's voxels (x fastest, `volumeSize` voxels) into its 3D texture.
  bool loadStoreVoxels(size_t k, const std::vector<std::uint16_t>& voxels);
  // Uploads the voxels of a box of a stack-sized buffer (lower corner included, upper excluded)
  // into store k's existing texture; an empty box does nothing.
  bool loadStoreRegion(size_t k, const std::uint16_t* voxels, const std::array<int, 3>& lower,
                       const std::array<int, 3>& upper);
  // Follows `stack` (when set): its geometry, its stores and their settings; uploads the voxels of
  // new stores and the changed region of changed ones. Needs the context current.
  void syncStack();
  // The frame the stack is drawn in: the stack's active frame, or this object's own.
  const qglviewer::Frame& stackFrame() const;
  // Sets store k's transfer table (RGBA, any length >= 1).
  void loadStoreColormap(size_t k, const std::vector<QColor>& table);
  void loadLabelTex();
  // Releases every texture; the context must be current.
  void releaseTextures();

  // The stack program's code piece at `piece`, rebuilt only when the stores' kinds changed.
  void setupVolumeShader(Shader& shader, int piece, bool anyClip) const;
  std::vector<VolumeStoreCode> storeCodes() const;

  virtual void drawBBox();
  // Draws every shown complex of the mesh: of each visible render group its current render
  // choice, from the arrays the render process made (points, lines or triangles), with the
  // program; `select` is the picking program and is not used for drawing.
  virtual void drawCCs(Shader& surface, Shader& select);
  // Ray-casts the stack with the program (its uniforms and 3D textures set here).
  virtual void drawStack(Shader& rayCasting);

  // The cell under a widget pixel, drawn with the selection program; UNDEF when none.
  CCIndex findSelectFace(int x, int y, Shader& select);
  CCIndex findSelectVolume(int x, int y, Shader& select);

  // Brush strokes on the current store of the stack; a store that does not hold the stack's voxels
  // is neither read nor written. The start takes the enabled clip slabs of the three regions for
  // the whole stroke, sets the clip box and, when the stroke paints seeds into a store of labels,
  // hands out the next voxel seed ("Adding seed %1"). Each dab writes the voxels that it holds and
  // the slabs keep (algo/VoxelEdit.h: the region and the value) and marks them changed, which the
  // display uploads at the next frame. The stop announces the stroke's change (changedInterface).
  void voxelEditStart(ClipRegion& region1, ClipRegion& region2, ClipRegion& region3);
  void voxelEdit(double radius, const Vector<3, double>& centre, const Vector<3, double>& x,
                 const Vector<3, double>& y, const Vector<3, double>& z, bool onSurface, int label);
  void voxelEditStop();
  // The voxels that the clip slabs of the last stroke keep (the whole stack without slabs), which
  // the viewer outlines when asked; empty before the first stroke.
  BoundingBox<3, int> clipBox;
  // The point, in display coordinates, of the cutting surface that the widget pixel (x, y) shows
  // over this object's stack, by the matrices and clip planes of the current GL context; false
  // where it shows none or without a context.
  bool findSeedPoint(unsigned x, unsigned y, CutSurf& cut, Vector<3, double>& point);
  // Gives every voxel of the label the new label (its low 16 bits; 0 clears), marks them changed
  // and announces the change. Nothing for a store without the stack's voxels or a label onto
  // itself.
  void fillLabel(Store& store, int label, int newLabel);

  // Helpers for drawers: the surface uniforms of this object, and triangles from arrays.
  void setSurfaceUniforms(Shader& shader, float opacity) const;
  static void drawTriangles(const Shader& shader, const std::vector<float>& positions,
                            const std::vector<float>& normals, const std::vector<std::uint8_t>& colors,
                            const std::vector<float>& clipPos, const std::vector<unsigned>& indices);

  // Binds the label table and the stores' textures and sets the volume uniforms of a stack
  // program (which clip-plane pairs are on: `clip0` .. `clip2`); `unbindVolume` undoes the binding.
  void bindVolume(Shader& shader, bool clip0, bool clip1, bool clip2) const;
  void unbindVolume() const;
  // True when some visible store has a texture.
  bool hasVolume() const;

  // Texture units of store i (from 1): values, transfer table, label centres.
  static int storeTexUnit(int i) { return 12 + 3 * (i - 1); }
  static int storeColormapUnit(int i) { return 13 + 3 * (i - 1); }
  static int storeLabelCentersUnit(int i) { return 14 + 3 * (i - 1); }
  static constexpr int labelColormapUnit = 2;

Q_SIGNALS:
  void changedInterface();
  void viewerUpdate();
  void toggleEditLabels();

protected:
  // Picking pass of the current complex: draws the identity colours of its faces (volumes true: of
  // its volumes) as far as the visible groups show them, and maps a colour's number back to the
  // cell. Without a mesh nothing is drawn.
  virtual void drawSelect(Shader& select, bool volumes);
  virtual CCIndex pickedCell(std::int64_t entry, bool volumes) const;

private:
  CCIndex findSelect(int x, int y, Shader& select, bool volumes);
  // The store of the brush stroke in progress, while it is still the current one and holds the
  // stack's voxels; null otherwise.
  Store* strokeStore() const;

  bool stroking_ = false;
  QString strokeStoreName_;
  VoxelSlabs strokeSlabs_;
  BoundingBox<3, int> strokeBox_;

  std::vector<QString> storeNames_;
  unsigned labelTex_ = 0;
  unsigned pickFbo_ = 0;
  unsigned pickColor_ = 0;
  unsigned pickDepth_ = 0;
  int pickW_ = 0, pickH_ = 0;
};

}

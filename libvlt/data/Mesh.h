#pragma once

#include "base/UndoUnlessKept.h"
#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "cc/OrientedObject.h"
#include "data/AttrMap.h"
#include "data/Attributes.h"
#include "data/CCDrawParms.h"
#include "data/ColorMap.h"
#include "geom/Color.h"
#include "geom/Matrix.h"
#include "geom/SymmetricTensor.h"
#include "geom/Vector.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QIODevice;

namespace vlt {

class CCStructure;
class Stack;

// Type names of the values a signal or heat map may hold, as they appear in attribute names.
template <typename T> struct AttrTypeName;
template <> struct AttrTypeName<int> { static QString name() { return QStringLiteral("Int"); } };
template <> struct AttrTypeName<double> { static QString name() { return QStringLiteral("Double"); } };
template <> struct AttrTypeName<Vector<2, double>> { static QString name() { return QStringLiteral("Point2d"); } };
template <> struct AttrTypeName<Vector<3, double>> { static QString name() { return QStringLiteral("Point3d"); } };
template <> struct AttrTypeName<Color<unsigned char>> { static QString name() { return QStringLiteral("Colorb"); } };

// Throws what Mesh::newLabels does when count labels in a row do not fit above label: for runs
// that number on from a complex's own largest label rather than from the counter.
void requireLabelsAbove(int label, std::size_t count);

// The mesh of a stack: named cell complexes with their draw parameters, and the attribute store
// that holds everything else about the cells (the index attribute, signals, heat maps, labelings,
// axes, colour maps). It lives on the GUI thread; processes change it from the worker while no
// one draws, and its notices only set change bits.
//
// Attribute names: index attribute "CCIndexData"; signals "#Signal#<Type>#<name>"; heat maps
// "#Heat#<labeling>#<Type>#<name>"; labelings "#Labeling#<name>" and "#LabelName#<name>"; axes
// "#Axis#<cc>#<name>"; cell axes "#CellAxis#<cc>#<labeling>#<name>" with the label centres
// "#CellAxisCN#<cc>#<labeling>"; polarity signals "#Polarity#<Type>#<name>"; custom vertex values
// "#CustomVertex#<cc>#<name>"; colour maps in "#ColorMaps#" and line widths and point sizes in
// "#DrawSizes#", each under the full name of the attribute they belong to.
class Mesh : public QObject {
  Q_OBJECT
public:
  using CCMap = std::map<QString, std::unique_ptr<CCStructure>>;

  explicit Mesh(const QString& name = QString(), QObject* parent = nullptr);
  ~Mesh() override;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // The name of the stack that holds the mesh.
  QString name() const;
  void setName(const QString& name) { _name = name; }
  Stack* stack() const { return _stack; }
  void setStack(Stack* stack) { _stack = stack; }

  const QString& file() const { return _file; }
  void setFile(const QString& file) { _file = file; }

  // The last label handed out. Runs and readers leave it at or above every label the mesh holds.
  int labelCounter = 0;
  // The one place new labels come from: count labels in a row above the counter (and above 0), the
  // first answered. Throws, the counter as it was, when they do not all fit below the largest label.
  int newLabels(std::size_t count);
  int nextLabel() { return newLabels(1); }
  // Throws what newLabels would when count labels do not fit above the counter.
  void requireFreeLabels(std::size_t count) const;
  void raiseLabelCounter(int label)
  {
    if(label > labelCounter)
      labelCounter = label;
  }
  // Positions were scaled, and transformed into the stack's frame, when the mesh was read.
  bool scaled = false;
  bool transformed = false;

  // How the mesh is drawn: back-face culling, label/signal colour blending, clipping by cell
  // centres, shading, and opacity, explode factor and brightness.
  bool culling = false;
  bool blending = false;
  bool cellClipping = false;
  bool shading = true;
  float opacity = 1.0f;
  float explode = 0.0f;
  float brightness = 1.0f;

  // The decoded texture image and the mesh's own flag for it; the stored flag and image travel
  // in the attributes "HasImageTex" and "ImageTex".
  QImage imgTex;
  bool ownImgTex = false;
  bool& hasImgTex();
  void clearImgTex();

  // Empties the mesh: complexes, attributes, names, file, counter, flags and texture; the version
  // record of the last read goes back to 0.0.
  void reset();
  // Replaces the content by that of other (complexes, attributes, names, counter, flags, texture),
  // leaving other empty; name, stack and file stay. Attribute maps keep their addresses.
  void takeContent(Mesh& other);
  bool modified() const { return _modified; }
  void setModified(bool on = true)
  {
    _modified = on;
    if(on)
      _unsaved = true;
  }
  void resetModified() { _modified = false; }
  // The complexes changed (cells, positions, labels, signals, heat, axes) since the mesh was last
  // read from or written to its file (markSaved); selections and draw choices do not count, and
  // a mesh without complexes holds nothing to lose.
  bool unsaved() const { return _unsaved && !_ccs.empty(); }
  void markSaved() { _unsaved = false; }
  // The complex an imported file was read into (such a file holds one); reading the file again
  // replaces that complex. Empty when the file did not come from an import.
  const QString& fileComplex() const { return _fileComplex; }
  void setFileComplex(const QString& name) { _fileComplex = name; }

  // Cell complexes by name.
  QStringList ccNames() const;
  // The current complex (empty when there is none), writable.
  QString& ccName() { return _ccName; }
  void setCCName(const QString& name) { _ccName = name; }
  // name, or the current complex when it is empty; "" when that does not exist (with allowNew a
  // new name is accepted).
  QString getCCName(const QString& name, bool allowNew = false) const;
  bool exists(const QString& name) const { return _ccs.count(name) > 0; }
  // The complex of that name; a new name gets an empty flip-table complex of maximum dimension 2.
  CCStructure& ccStructure(const QString& name);
  const CCMap& ccStructures() const { return _ccs; }
  // Removes the complex, its draw parameters and its texts. False when there was none.
  bool erase(const QString& name);
  // Texts kept per complex ("RenderProcess", "DeleteProcess").
  QString& ccAttr(const QString& cc, const QString& key) { return _ccAttrs[cc][key]; }
  const std::map<QString, std::map<QString, QString>>& ccAttrs() const { return _ccAttrs; }
  // The draw parameters of a complex; the empty name gives a scratch record bound to no complex.
  CCDrawParms& drawParms(const QString& name);

  // Every attribute of the mesh.
  Attributes attributes;

  // The per-cell records of every complex; the reference stays valid until reset() or read().
  AttrMap<CCIndex, CCIndexData>& indexAttr();

  // Signals: per-cell values of one of the types of AttrTypeName.
  const QString& signal() const { return _signal; }
  void setSignal(const QString& name) { _signal = name; }
  QStringList signalAttrList() const;
  bool signalExists(const QString& name) const { return !signalType(name).isEmpty(); }
  // "Double", "Int", "Point2d", "Point3d" or "Colorb"; empty when there is no such signal.
  QString signalType(const QString& name) const;
  template <typename T> AttrMap<CCIndex, T>& signalAttr(const QString& name)
  {
    return attributes.attrMap<CCIndex, T>(signalAttrName(name, AttrTypeName<T>::name()));
  }
  bool signalErase(const QString& name);
  // The display range of a signal. Setting it (or the unit, once there is a range) shows a signal
  // of doubles through a continuous range map over it (showValueRange, data/ColorMapLookup.h).
  Vector<2, double> signalBounds(const QString& name) const;
  bool hasSignalBounds(const QString& name) const;
  void setSignalBounds(const Vector<2, double>& bounds, const QString& name);
  // A range the program fitted to the values, kept apart from one a process or the user set:
  // setting the range makes it a chosen one again.
  void fitSignalBounds(const Vector<2, double>& bounds, const QString& name);
  bool signalBoundsFitted(const QString& name) const;
  QString signalUnit(const QString& name) const;
  bool setSignalUnit(const QString& unit, const QString& name);
  ColorMap& signalColorMap(const QString& name);
  // Key of the signal's colour map in "#ColorMaps#".
  QString signalColorMapName(const QString& name) const;

  // Heat maps: per-label values of one labeling.
  const QString& heat() const { return _heat; }
  void setHeat(const QString& name) { _heat = name; }
  template <typename T> AttrMap<int, T>& heatAttr(const QString& name, const QString& labeling)
  {
    return attributes.attrMap<int, T>(heatAttrName(name, labeling, AttrTypeName<T>::name()));
  }
  bool heatExists(const QString& name, const QString& labeling) const { return !heatType(name, labeling).isEmpty(); }
  bool heatExists() const { return heatExists(_heat, labeling()); }
  QString heatType(const QString& name, const QString& labeling) const;
  QStringList heatAttrList(const QString& labeling) const;
  QStringList heatAttrList(const QString& labeling, const QString& type) const;
  bool heatErase(const QString& name, const QString& labeling);
  // As for signals: the display range of a heat map of doubles is shown through a range map.
  Vector<2, double> heatBounds(const QString& name, const QString& labeling) const;
  bool hasHeatBounds(const QString& name, const QString& labeling) const;
  void setHeatBounds(const Vector<2, double>& bounds, const QString& name, const QString& labeling);
  void fitHeatBounds(const Vector<2, double>& bounds, const QString& name, const QString& labeling);
  bool heatBoundsFitted(const QString& name, const QString& labeling) const;
  QString heatUnit(const QString& name, const QString& labeling) const;
  bool setHeatUnit(const QString& unit, const QString& name, const QString& labeling);
  ColorMap& heatColorMap(const QString& name, const QString& labeling);
  QString heatColorMapName(const QString& name, const QString& labeling) const;

  // Labelings: maps from a cell label to another label. "Labels" is the cells' own labels and
  // has no map.
  const QString& labeling() const { return _labeling; }
  void setLabeling(const QString& name) { _labeling = name; }
  // name, or the current labeling when it is empty; "" when that labeling does not exist and
  // create is false.
  QString getLabeling(const QString& name, bool create = false);
  QStringList labelingAttrList() const;
  bool labelingExists(const QString& name) const;
  // Null for "Labels" and the empty name; made for any other name unless create is false.
  AttrMap<int, int>* labelMap(const QString& name, bool create = true);
  AttrMap<int, QString>* labelName(const QString& name, bool create = true);
  // label through the current labeling (unchanged without a map).
  int getLabel(int label);

  // Axes of the cells of a complex, and of the labels of a labeling.
  QStringList axisAttrList(const QString& cc) const;
  AttrMap<CCIndex, SymmetricTensor>& axisAttr(const QString& cc, const QString& name);
  bool axisExists(const QString& cc, const QString& name) const;
  QStringList cellAxisAttrList(const QString& cc, const QString& labeling) const;
  AttrMap<int, SymmetricTensor>& cellAxisAttr(const QString& cc, const QString& name, const QString& labeling);
  bool cellAxisExists(const QString& cc, const QString& name, const QString& labeling) const;
  // Centre (row 0) and normal (row 1) of each label of the labeling, where its cell axes are drawn.
  AttrMap<int, Matrix<2, 3, double>>& cellAxisCentersNormals(const QString& cc, const QString& labeling);

  // How an axis or cell axis is drawn. Channel j of its colour map belongs to principal direction
  // j + 1: the channel's visible flag shows the direction, its bounds are the length scale and the
  // limit of the half-length (a negative limit is a threshold on the eigenvalue instead), and
  // colours 0 and 1 colour positive and other eigenvalues. Lines are 1 wide until set; a set
  // width must be a positive number, else nothing is stored and false is returned.
  QString axisColorMapName(const QString& cc, const QString& name) const;
  ColorMap& axisColorMap(const QString& cc, const QString& name);
  double axisLineWidth(const QString& cc, const QString& name);
  bool axisSetLineWidth(const QString& cc, const QString& name, double width);
  // Scale and limit of direction `component` (0 to 2) of an axis, made with the defaults when new.
  Vector<2, double>& axisBounds(const QString& cc, const QString& name, unsigned component);
  QString cellAxisColorMapName(const QString& cc, const QString& name, const QString& labeling) const;
  ColorMap& cellAxisColorMap(const QString& cc, const QString& name, const QString& labeling);
  double cellAxisLineWidth(const QString& cc, const QString& name, const QString& labeling);
  bool cellAxisSetLineWidth(const QString& cc, const QString& name, const QString& labeling, double width);
  void cellAxisSetBounds(const QString& cc, const QString& name, const QString& labeling, unsigned component,
                         const Vector<2, double>& bounds);
  // The axes of one complex, or of all, are to be drawn anew; the same for cell axes.
  void updateAxis();
  void updateAxis(const QString& cc);
  void updateCellAxis();
  void updateCellAxis(const QString& cc);

  // Polarity signals: a value for each side of a cell wall, keyed by an edge with its orientation
  // in the face on that side; of one of the types of AttrTypeName and tied to no complex.
  bool polaritySignalExists() const { return !polaritySignalAttrList().isEmpty(); }
  QStringList polaritySignalAttrList() const;
  // The value type's name; empty when there is no such polarity signal.
  QString polaritySignalType(const QString& name) const;
  template <typename T> AttrMap<ccf::OrientedObject<CCIndex>, T>& polaritySignalAttr(const QString& name)
  {
    return attributes.attrMap<ccf::OrientedObject<CCIndex>, T>(polaritySignalAttrName(name, AttrTypeName<T>::name()));
  }
  QString polaritySignalColorMapName(const QString& name) const;
  ColorMap& polaritySignalColorMap(const QString& name);
  // The bands of every complex, or of one, are to be drawn anew.
  void updatePolaritySignal();
  void updatePolaritySignal(const QString& cc);

  // Custom vertex values: integer codes on the vertices of a complex, drawn as points coloured by
  // their colour map (a code whose colour has alpha 0 is not drawn). Points are 2 wide until set;
  // a set size must be a positive number, else nothing is stored and false is returned.
  QStringList customVertexAttrList(const QString& cc) const;
  template <typename T> AttrMap<CCIndex, T>& customVertexAttr(const QString& cc, const QString& name)
  {
    return attributes.attrMap<CCIndex, T>(customVertexAttrName(cc, name));
  }
  QString customVertexColorMapName(const QString& cc, const QString& name) const;
  ColorMap& customVertexColorMap(const QString& cc, const QString& name);
  double customVertexPointSize(const QString& cc, const QString& name);
  bool customVertexSetPointSize(const QString& cc, const QString& name, double size);
  void updateCustomVertex(const QString& cc);

  // Notices: they set change bits of the draw parameters; nothing is redrawn at once.
  void updateAll(bool drawChoices = true);
  void updateAll(const QString& cc, bool drawChoices = true);
  void updatePositions();
  void updatePositions(const QString& cc);
  void updateProperties();
  void updateProperties(const QString& cc);
  // The values of a signal of the complex changed: its colours are rebuilt.
  void updateSignal(const QString& cc);
  // The values of a heat map of every complex, or of one, changed: their colours are rebuilt.
  void updateHeat();
  void updateHeat(const QString& cc);
  void updateDrawChoices();
  // True when some complex has change bits set.
  bool updateCCRequired() const;
  // The selection display of every complex, or of one: all kinds, or vertices, faces or volumes
  // only. The render process refreshes the cells of the complex's change lists.
  void updateSelect();
  void updateSelect(const QString& cc);
  void updateVertexSelect();
  void updateVertexSelect(const QString& cc);
  void updateFaceSelect();
  void updateFaceSelect(const QString& cc);
  void updateVolumeSelect();
  void updateVolumeSelect(const QString& cc);
  // Positions of the selected vertices changed (a drag); the full update follows at its end.
  void updateSelectPositions();
  // The cell-border edges of the complex are to be rebuilt (labels changed).
  void updateCellEdges(const QString& cc);

  // Selection and label edits of one complex (defined in data/MeshEdits.cpp). Each returns
  // whether a cell changed, lists every changed cell once in the complex's change lists and sets
  // the change bit that has it drawn anew; an unknown complex changes nothing.
  bool clearSelectVertices(const QString& cc);
  bool clearSelectFaces(const QString& cc);
  bool clearSelectVolumes(const QString& cc);
  // Cells of other dimensions in the list are passed over.
  bool addSelectFaces(const QString& cc, const std::vector<CCIndex>& faces);
  bool removeSelectFaces(const QString& cc, const std::vector<CCIndex>& faces);
  // The face and every face joined to it through shared edges.
  bool selectConnectedFaces(const QString& cc, CCIndex face, bool select);
  // Every cell of the complex, of any dimension, that carries the label.
  bool addSelectLabel(const QString& cc, int label);
  bool removeSelectLabel(const QString& cc, int label);
  // The listed faces take the label. (With a CCIndex list this form is chosen; an int list
  // chooses the next, as CCIndex has no implicit conversion from or to int.)
  bool setFacesLabel(const QString& cc, int label, const std::vector<CCIndex>& faces);
  // Every face whose label is one of labels takes the label.
  bool setFacesLabel(const QString& cc, int label, const std::set<int>& labels);
  // In a labeling other than "Labels": the entries of labels in its map become label (the faces
  // keep their own labels). "Labels" or the empty name means the previous form.
  bool setFacesLabel(const QString& cc, const QString& labeling, int label, const std::set<int>& labels);
  // Every selected face takes the label.
  bool setSelectedFacesLabel(const QString& cc, int label);
  // The listed faces get the value in the signal's values.
  bool setFaceSignal(const QString& cc, AttrMap<CCIndex, double>& values, double value,
                     const std::vector<CCIndex>& faces);

  // The mesh file of the current version (defined in io/MeshFile.cpp). read() takes a whole file
  // from the start of the device and replaces the mesh only when all of it is sound; write()
  // never leaves a half-written attribute unreported, and on a device that can seek it writes
  // each part as it is made (a failed write may leave some of them there). On false, lastError()
  // says why. With transform, positions go through the stack's active frame (written in world
  // coordinates).
  bool read(QIODevice& device, bool transform);
  bool write(QIODevice& device, bool transform);
  // Reads a block of complexes (the layout of a file's complex chunk) at the device's position
  // and adds them to the mesh; false when the block holds none. Throws a QString on bad data.
  bool readCCStructures(QIODevice& device);
  const QString& lastError() const { return _lastError; }

  // Per-name display values kept with the file: keys "#Signal#<name>", "#Heat#<labeling>#<name>".
  const std::map<QString, Vector<2, double>>& boundsMap() const { return _bounds; }
  const std::map<QString, QString>& unitMap() const { return _units; }

  static QString indexAttrName();
  static QString signalAttrName(const QString& name, const QString& type);
  static QString heatAttrName(const QString& name, const QString& labeling, const QString& type);
  static QString polaritySignalAttrName(const QString& name, const QString& type);
  static QString customVertexAttrName(const QString& cc, const QString& name);

public Q_SLOTS:
  // Emits updateCCData for each complex whose change word is set.
  void updateCC();

Q_SIGNALS:
  void updateCCData(const QString& cc);
  void ccNamesChanged();

private:
  // The range map of a double signal or heat map, from its display range and unit.
  void showSignalRange(const QString& name);
  void showHeatRange(const QString& name, const QString& labeling);
  // The stored line width or point size of an attribute (by its full name), or def.
  double drawSize(const QString& attrName, double def);
  bool setDrawSize(const QString& attrName, double size);

  QString _name;
  Stack* _stack = nullptr;
  QString _file;
  bool _modified = false;
  // Written by the worker's processes, read by the window between runs.
  std::atomic<bool> _unsaved{false};
  QString _fileComplex;
  CCMap _ccs;
  std::map<QString, CCDrawParms> _drawParms;
  CCDrawParms _scratchDrawParms;
  std::map<QString, std::map<QString, QString>> _ccAttrs;
  QString _ccName;
  QString _signal;
  QString _heat;
  QString _labeling;
  std::map<QString, Vector<2, double>> _bounds;
  // The keys of _bounds whose range the program fitted.
  std::set<QString> _fittedBounds;
  std::map<QString, QString> _units;
  QString _lastError;
};

// The label counter as a run found it: put back unless the run keeps the labels it took, so that a
// refused, failed or cancelled run leaves the counter as it was.
class NewLabels {
public:
  explicit NewLabels(Mesh& mesh)
  {
    _guard.made([&mesh, start = mesh.labelCounter] { mesh.labelCounter = start; });
  }

  // Keeps the labels when ok; answers ok.
  bool keepIf(bool ok) { return _guard.keepIf(ok); }

private:
  UndoUnlessKept _guard;
};

}

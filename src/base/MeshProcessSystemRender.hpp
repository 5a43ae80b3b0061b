#pragma once

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"
#include "data/ColorCache.h"
#include "geom/Color.h"
#include "geom/Vector.h"

#include <QString>

#include <cstddef>
#include <map>
#include <vector>

namespace vlt {

class CCDrawParms;
class CCStructure;
class Mesh;
template <typename K> struct VizAttribute;

// The buffer calls of the render handlers. The table in use forwards to the viewer's `glfuncs`
// and does nothing while that is not set (no buffer is made, ids stay 0); tests put a recorder in
// its place, so the arrays and their uploads are checked without a GL context.
class RenderGL {
public:
  virtual ~RenderGL();
  virtual void genBuffers(int n, unsigned* ids);
  virtual void bindBuffer(unsigned target, unsigned id);
  virtual void bufferData(unsigned target, std::ptrdiff_t size, const void* data, unsigned usage);
  virtual void bufferSubData(unsigned target, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data);
  virtual bool isBuffer(unsigned id);

  static RenderGL& current();
  // Puts a table in place (not owned); null restores the one over glfuncs.
  static void setCurrent(RenderGL* table);
};

// "Mesh/System/Render/Render": turns one cell complex and its attributes into the viewer's draw
// choices, arrays and GL buffers. The window runs finalize() on the GUI thread for every complex
// whose change word is set; the handlers below run from there in a fixed order.
class Render : public Process {
  Q_OBJECT
public:
  Render(const Process& parent);
  ~Render() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  bool rewind(QWidget* parent) override;
  bool finalize(QWidget* parent) override;

  // Change handlers, in slot order.
  virtual bool defaultDrawChoices(Mesh& mesh, const QString& ccName);
  virtual bool updateRenderChoices(Mesh& mesh, const QString& ccName);
  virtual bool topologyChanged(Mesh& mesh, const QString& ccName);
  virtual bool positionsChanged(Mesh& mesh, const QString& ccName);
  virtual bool propertiesChanged(Mesh& mesh, const QString& ccName, bool updateVertexColors, bool updateLabels,
                                 bool updateSignal, bool updateHeat);
  virtual bool axisChanged(Mesh& mesh, const QString& ccName);
  virtual bool cellAxisChanged(Mesh& mesh, const QString& ccName);
  virtual bool polaritySignalChanged(Mesh& mesh, const QString& ccName);
  virtual bool attributesChanged(Mesh& mesh, const QString& ccName);
  virtual bool customVertexChanged(Mesh& mesh, const QString& ccName);
  virtual bool vertexSelectChanged(Mesh& mesh, const QString& ccName);
  virtual bool faceSelectChanged(Mesh& mesh, const QString& ccName);
  virtual bool volumeSelectChanged(Mesh& mesh, const QString& ccName);
  virtual bool selectPositionsChanged(Mesh& mesh, const QString& ccName);
  virtual bool faceLabelsChanged(Mesh& mesh, const QString& ccName);
  virtual bool createSelectedVertexEA(Mesh& mesh, const QString& ccName);
  virtual bool createCellEdgeEA(Mesh& mesh, const QString& ccName);
  virtual Color<unsigned char> setFaceSignalColor(CCIndex face, VizAttribute<CCIndex>& attr);

  // Reads the parameters into the members. Throws without a mesh.
  bool processParms();

  // The palette colour of a label from 1 on, the default colour otherwise.
  Color<unsigned char> getLabelColor(int label) const;
  // The colour of a selected cell (apart from every label colour, its own alpha); transparent when
  // selections are hidden.
  Color<unsigned char> selectionColor(const Color<unsigned char>& c) const;
  // Lays the label and heat colours over the signal with weight blend (off when negative), then
  // tints a selected cell.
  void labelSignalHeatColor(ColorCache& cache, double blend) const;

  Mesh* mesh = nullptr;
  QString ccName;
  bool defaultChoices = true;
  bool selectedEdges = false;
  bool cellEdges = false;
  bool volumeFaceSignal = true;
  bool volumeFaceHeat = false;
  bool faceNormals = false;
  bool triangleFan = true;
  bool hideSelection = false;
  float axisOffset = 0.002f;
  float axisCenterOffset = 0.001f;
  float cellAxisOffset = 0.01f;
  float cellAxisCenterOffset = 0.005f;
  Color<unsigned char> defaultColor = Color<unsigned char>(128, 128, 128, 255);
  AttrMap<CCIndex, CCIndexData>* indexAttr = nullptr;
  QString lastSignal;
  QString lastHeat;

private:
  // The blending weight of the "Blending" parameter when the mesh blends, else -1.
  float blendFactorOf(const Mesh& mesh) const;
};

// The inner corner of the polarity bands of a face at one of its vertices.
struct CornerInfo {
  Vector<3, float> point;
  // The far vertex of the corner's other edge, and the other vertex of the edge it was found from
  // (UNDEF until set).
  CCIndex farVertex;
  CCIndex edgeVertex;
  // The corner bisector pointed into the face (always so at a convex corner).
  bool inward = false;
};

// The steps of one face's polarity bands of the given width, for its edge e. Of the edge's two
// ends, a is the one where the face's boundary arrives and b the other.
// The corner point at a: on the corner's bisector, one width from the line of e.
void findCornerPoints(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>* indexAttr, CCIndex f, CCIndex e,
                      double width, std::map<CCIndex, CornerInfo>& corners);
// Moves every corner point of the face that lies less than one width from the line of e to
// exactly one width from it, into the face.
void pushClosePoints(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>* indexAttr, CCIndex f, CCIndex e,
                     double width, std::map<CCIndex, CornerInfo>& corners);
// Appends the triangles of e's band (3, and with round one more at each inward end) and the
// normals of their corners.
void findBorderTris(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>* indexAttr, CCIndex f, CCIndex e,
                    double width, bool round, std::map<CCIndex, CornerInfo>& corners,
                    std::vector<Vector<3, float>>& points, std::vector<Vector<3, float>>& normals);

// "Mesh/System/Render/Set Line Width", "Set Point Size" and "Set Polarity Properties": write draw
// settings of one choice of a complex (an empty group or choice means the default group and its
// current choice). The typed runs return false, and post nothing, when the settings already hold
// the values; run() then still succeeds.
class RenderSetLineWidth : public Process {
  Q_OBJECT
public:
  RenderSetLineWidth(const Process& parent);
  ~RenderSetLineWidth() override;
  bool run() override;
  bool run(Mesh& mesh, const QString& ccName, const QString& group, const QString& choice, double width);
};

class RenderSetPointSize : public Process {
  Q_OBJECT
public:
  RenderSetPointSize(const Process& parent);
  ~RenderSetPointSize() override;
  bool run() override;
  bool run(Mesh& mesh, const QString& ccName, const QString& group, const QString& choice, double size);
};

class RenderSetPolarityProperties : public Process {
  Q_OBJECT
public:
  RenderSetPolarityProperties(const Process& parent);
  ~RenderSetPolarityProperties() override;
  bool run() override;
  bool run(Mesh& mesh, const QString& ccName, const QString& group, const QString& choice, double width,
           bool roundCorners);
};

// "Mesh/System/Render/Set Empty Color": the colour of cells without a value in the current
// signal's colour map.
class RenderSetEmptyColor : public Process {
  Q_OBJECT
public:
  RenderSetEmptyColor(const Process& parent);
  ~RenderSetEmptyColor() override;
  bool run() override;
};

}

#pragma once

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"
#include "data/ColorCache.h"
#include "geom/Color.h"

#include <QString>

#include <cstddef>

namespace vlt {

class CCDrawParms;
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
  // The pale form of a selected cell's colour; transparent when selections are hidden.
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

}

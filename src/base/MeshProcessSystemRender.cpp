/*
 * Turns a cell complex and its attributes into vertex, normal, colour and element arrays, and
 * uploads the vertex data to GL buffers. The work is driven by the change bits in the complex's
 * CCDrawParms: finalize reads them and calls the handlers they ask for, widest change first.
 * topologyChanged lays out the position map, and the handlers for positions, colours and selection
 * find their entries through it, so it has to run before them. Full passes rebuild whole arrays
 * and colour caches, while the selection and face label handlers patch ranges of them. The small
 * processes at the end write draw settings and then notify the mesh, so that a later refresh picks
 * them up.
 */
#include "MeshProcessSystemRender.hpp"

#include "algo/EarClipPolygon.h"
#include "algo/RotatePointsIntoXY.h"
#include "base/Environment.h"
#include "base/StringParsers.h"
#include "base/StringToColor.h"
#include "base/Units.h"
#include "cc/CCStructure.h"
#include "cc/CellTupleG.h"
#include "core/Registration.h"
#include "data/CCDrawParms.h"
#include "data/ColorMapLookup.h"
#include "data/LabelColors.h"
#include "data/Mesh.h"
#include "data/VizAttribute.h"
#include "draw/GLError.h"
#include "draw/GLFuncs.h"

#include <QOpenGLFunctions_3_0>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace vlt {

// ---------------------------------------------------------------------------------------------
// GL table

RenderGL::~RenderGL() = default;

// This call and the other wrappers go through glfuncs and do nothing while it is null. The ids
// then keep the value they had, so an id of 0 stays 0 and the buffer is created by a later upload.
void RenderGL::genBuffers(int n, unsigned* ids)
{
  if(glfuncs)
    glfuncs->glGenBuffers(n, ids);
}

void RenderGL::bindBuffer(unsigned target, unsigned id)
{
  if(glfuncs)
    glfuncs->glBindBuffer(target, id);
}

void RenderGL::bufferData(unsigned target, std::ptrdiff_t size, const void* data, unsigned usage)
{
  if(glfuncs)
    glfuncs->glBufferData(target, GLsizeiptr(size), data, usage);
}

void RenderGL::bufferSubData(unsigned target, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data)
{
  if(glfuncs)
    glfuncs->glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
}

// Without GL functions the answer is false. The handlers that patch existing buffers use this as
// their test and return before touching their arrays.
bool RenderGL::isBuffer(unsigned id)
{
  return glfuncs && glfuncs->glIsBuffer(id) == GL_TRUE;
}

namespace {
// The table is borrowed, not owned: whoever installs one keeps it alive until another table or
// null is set.
RenderGL* installedGL = nullptr;
}

RenderGL& RenderGL::current()
{
  // The fallback is built on the first call and lives until the program ends. Setting null with
  // setCurrent brings it back into use.
  static RenderGL overGlfuncs;
  return installedGL ? *installedGL : overGlfuncs;
}

void RenderGL::setCurrent(RenderGL* table)
{
  installedGL = table;
}

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

using Colorb = Color<unsigned char>;
using CCD = CCDrawParms;
using IndexAttr = AttrMap<CCIndex, CCIndexData>;
using Point3f = Vector<3, float>;

// num_threads needs a positive number, so a setting of 0 or less becomes one thread.
int threads() { return std::max(1, vltOmpNumThreads); }

Point3f toFloat(const Vector<3, double>& v) { return Point3f(float(v[0]), float(v[1]), float(v[2])); }

// The identity colour of a face (n + 1 as a 24-bit number) with the alpha of a hidden cell.
Colorb pickColor(std::uint32_t n, bool hidden)
{
  // The added 1 keeps face 0 from being plain black. Face 299 gives 300, which is 0x12C, and so
  // the colour (0, 1, 44). Colours are distinct for n up to 16777214, since just the low 24 bits
  // are used.
  const std::uint32_t k = n + 1;
  return Colorb((unsigned char)(k >> 16), (unsigned char)(k >> 8), (unsigned char)k, hidden ? 0 : 255);
}

// A label through the labeling's map (null: the label itself); reads only.
int mapLabel(const AttrMap<int, int>* map, int label)
{
  return map ? (*map)[label] : label;
}

// The labeling map for passes that run on many threads: taken once, read without inserting.
const AttrMap<int, int>* labelingMap(Mesh& mesh)
{
  return mesh.labelMap(mesh.labeling(), false);
}

// Creates the buffer when it has none, binds it and loads the whole array.
template <typename T>
void sendWhole(RenderGL& gl, unsigned& id, const std::vector<T>& data)
{
  // id is a reference into the draw parameters, so a name created here is kept for later uploads.
  // Loading the whole array also sets the buffer's size, which is why an array that changed its
  // length has to go this way and not through sendRange.
  if(id == 0)
    gl.genBuffers(1, &id);
  gl.bindBuffer(GL_ARRAY_BUFFER, id);
  gl.bufferData(GL_ARRAY_BUFFER, std::ptrdiff_t(data.size() * sizeof(T)), data.data(), GL_STATIC_DRAW);
}

// Loads entries [lo, hi) of an array into its bound buffer.
template <typename T>
void sendRange(RenderGL& gl, unsigned id, const std::vector<T>& data, std::size_t lo, std::size_t hi)
{
  // Replaces part of a buffer that an earlier sendWhole has sized, so hi may not pass the length
  // loaded then. With entries of three floats, lo = 10 and hi = 14 give an offset of 120 bytes and
  // a length of 48.
  gl.bindBuffer(GL_ARRAY_BUFFER, id);
  gl.bufferSubData(GL_ARRAY_BUFFER, std::ptrdiff_t(lo * sizeof(T)), std::ptrdiff_t((hi - lo) * sizeof(T)),
                   data.data() + lo);
}

// Running lowest and highest position, merged across threads.
struct Range {
  // Starts as an empty range with lo at the array's end and hi at 0, so merging the start values
  // of a thread that had no work changes nothing. Whether hi is the last position or one past it
  // is up to the caller, and both forms occur below.
  std::size_t lo;
  std::size_t hi;
  std::mutex m;
  Range(std::size_t l, std::size_t h) : lo(l), hi(h) {}
  void merge(std::size_t l, std::size_t h)
  {
    std::lock_guard<std::mutex> lock(m);
    lo = std::min(lo, l);
    hi = std::max(hi, h);
  }
};

// Keeps messages written to standard error from several threads from mixing. It guards no data.
std::mutex errMutex;

// The first error of a parallel pass, raised after the pass: an exception must not leave an
// OpenMP region. The complex answers a damaged incidence with std::exception.
class PassError {
public:
  void record(const std::exception& e)
  {
    std::lock_guard<std::mutex> lock(m);
    if(text.isEmpty())
      text = QString::fromStdString(e.what());
  }
  // To be called after the parallel region, when the threads have joined, which is why the text is
  // read without the lock. With no recorded error it does nothing.
  void raise(const QString& where) const
  {
    if(!text.isEmpty())
      throw QString("%1: %2").arg(where, text);
  }

private:
  std::mutex m;
  QString text;
};

// The arrays of a polarity signal's bands. They carry a prefix of their own, so that no signal
// name can take the complex's shared arrays ("Vertex", "Normal", ...).
QString polarityArrays(const QString& signal) { return "Polarity#" + signal; }

// The corner of a face triangle that stands for the face's centroid.
constexpr std::uint32_t Centroid = 0xFFFFFFFFu;

} // namespace

// ---------------------------------------------------------------------------------------------
// Process

Render::Render(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Render/Render");
  setDesc("Draw a cell complex.");
  setIcon(QIcon(":/images/Default.png"));
  const QStringList yesNo = booleanChoice();
  addParm("Stack", "Name of the stack of the mesh to draw, empty means current", "");
  addParm("CC Name", "Cell complex name to render", "");
  addParm("Default Choices", "Include default draw choices", "Yes", yesNo);
  addParm("Selected Edges", "Include a choice for selected edges", "No", yesNo);
  // "Cell Edges" has a third value besides yes and no. processParms resolves "Default" from the
  // type of the complex.
  addParm("Cell Edges", "Include a choice for drawing cell outlines (edges)", "Default",
          QStringList(yesNo) << "Default");
  addParm("Volume Face Signal", "Use face signal for volumes", "Yes", yesNo);
  addParm("Volume Face Heat", "Use face heat for volumes", "No", yesNo);
  addParm("Face Normals", "Use face normals instead of vertex normals", "No", yesNo);
  addParm("Triangle Fan", "Render faces with a triangle fan from the centroid", "Yes", yesNo);
  addParm("Blending", "Blend label color with signal when blending enabled, (0.0-1.0)", "0.6");
  addParm("Hide Selection", "Hide selected cells", "No", yesNo);
  addParm("Axis Offset", "Amount to offset axis lines", "0.002");
  addParm("Axis Center Offset", "Amount to offset axis center", "0.001");
  addParm("Cell Axis Offset", "Amount to offset cell axis lines", "0.01");
  addParm("Cell Axis Center Offset", "Amount to offset cell axis center", "0.005");
  addParm("Default Color", "Default color", "128 128 128 255");
}

Render::~Render() = default;

// Copies the parameters into the members that the handlers read. Both initialize and finalize call
// it, so an edited parameter takes effect at the next refresh without a new initialize.
bool Render::processParms()
{
  if(!mesh)
    throw QString("%1::processParms No current mesh").arg(name());
  defaultChoices = stringToBool(parm("Default Choices"));
  selectedEdges = stringToBool(parm("Selected Edges"));
  volumeFaceSignal = stringToBool(parm("Volume Face Signal"));
  volumeFaceHeat = stringToBool(parm("Volume Face Heat"));
  faceNormals = stringToBool(parm("Face Normals"));
  triangleFan = stringToBool(parm("Triangle Fan"));
  hideSelection = stringToBool(parm("Hide Selection"));
  const QString ce = parm("Cell Edges");
  // Cell outlines are on by default for triangle meshes. exists() is asked first, because asking
  // for the structure of an unknown name would create an empty complex.
  if(ce == QLatin1String("Default"))
    cellEdges = mesh->exists(ccName) && mesh->ccStructure(ccName).csType() == QLatin1String("TriMesh");
  else
    cellEdges = stringToBool(ce);
  axisOffset = parmFloat("Axis Offset");
  axisCenterOffset = parmFloat("Axis Center Offset");
  cellAxisOffset = parmFloat("Cell Axis Offset");
  cellAxisCenterOffset = parmFloat("Cell Axis Center Offset");
  defaultColor = stringToColorb(parm("Default Color"));
  return true;
}

bool Render::initialize(QWidget* parent)
{
  if(!parent)
    return true;
  mesh = getMesh(parm("Stack"), 1);
  if(!mesh)
    throw QString("%1::initialize No current mesh: %2").arg(name(), parm("Stack"));
  ccName = parm("CC Name");
  if(ccName.isEmpty())
    ccName = mesh->ccName();
  if(ccName.isEmpty())
    throw QString("No current cell complex");
  // The name found is written back to the parameter. finalize reads "CC Name" again, and so it
  // stays with this complex even if another one becomes current in the meantime.
  setParm("CC Name", ccName);
  processParms();
  // Leaves this process's name on the complex under "RenderProcess", as rewind does, and then
  // announces that everything has changed, so that the next finalize does a full pass.
  mesh->ccAttr(ccName, "RenderProcess") = name();
  mesh->updateAll(ccName, true);
  return true;
}

// Checks that initialize has found its mesh and complex. No array is built here: that work belongs
// to finalize.
bool Render::run()
{
  if(ccName.isEmpty())
    throw QString("Render::run No current cell complex");
  if(!mesh)
    throw QString("Render::run No current mesh");
  return true;
}

bool Render::rewind(QWidget*)
{
  if(ccName.isEmpty())
    throw QString("Render::rewind No current cell complex");
  if(!mesh)
    throw QString("Render::rewind Mesh pointer null");
  defaultDrawChoices(*mesh, ccName);
  CCDrawParms& dp = mesh->drawParms(ccName);
  // The bit has to be set before updateRenderChoices, which tests it to decide whether to throw
  // the render choices away and fill them again from the draw choices. Without it, existing render
  // choices would keep their settings.
  dp.changed(CCD::ChangeDrawChoices);
  updateRenderChoices(*mesh, ccName);
  // After a rewind the faces are shown, while vertices and edges are switched off.
  dp.setGroupVisible("Vertices", false);
  dp.setGroupVisible("Edges", false);
  dp.setGroupVisible("Faces", true);
  mesh->ccAttr(ccName, "RenderProcess") = name();
  return true;
}

bool Render::finalize(QWidget* parent)
{
  if(!parent)
    return true;
  mesh = getMesh(parm("Stack"), 1);
  // A missing mesh or complex is reported on standard error and answered with false, where
  // initialize would throw. The change bits are left as they are.
  if(!mesh) {
    std::cerr << name().toStdString() << "::finalize Invalid mesh: " << parm("Stack").toStdString() << std::endl;
    return false;
  }
  ccName = parm("CC Name");
  // A name without a complex would make an empty one as soon as a handler asks for it.
  if(ccName.isEmpty() || !mesh->exists(ccName)) {
    std::cerr << name().toStdString() << "::finalize Invalid CC name: " << parm("CC Name").toStdString() << std::endl;
    return false;
  }
  processParms();
  Mesh& m = *mesh;
  CCDrawParms& dp = m.drawParms(ccName);

  // A layout that no longer fits the complex's cell counts is rebuilt whatever the word says:
  // every handler below indexes the complex's cell lists through it.
  {
    // Only the cell counts are compared. A change that keeps all four counts, such as reconnected
    // edges, has to be announced with ChangeTopology by whoever makes it.
    const CCStructure& cs = m.ccStructure(ccName);
    const std::uint32_t nVol = cs.maxDimension() > 2 ? std::uint32_t(cs.cellsOfDimension(3).size()) : 0;
    if(dp.vertexCount != cs.cellsOfDimension(0).size() || dp.edgeCount != cs.cellsOfDimension(1).size()
       || dp.faceCount != cs.cellsOfDimension(2).size() || dp.volumeCount != nVol)
      dp.changed(CCD::ChangeTopology);
  }

  // Bits seen during the pass: only these are cleared at the end, so a notice that arrives
  // meanwhile is kept for the next refresh.
  std::uint32_t seen = 0;
  // Reads the word anew at each test, so bits that an earlier step of this pass has raised are
  // seen by the later ones. This is how a topology change reaches the position and colour handlers
  // further down.
  const auto has = [&dp, &seen](std::uint32_t bits) {
    const std::uint32_t w = dp.changes();
    seen |= w;
    return (w & bits) != 0;
  };
  // For narrow changes: the handler is skipped when the wider bit is set as well, since the wider
  // pass has already redone its work.
  const auto without = [&dp, &seen](std::uint32_t bits, std::uint32_t absent) {
    const std::uint32_t w = dp.changes();
    seen |= w;
    return (w & bits) != 0 && (w & absent) == 0;
  };

  if(has(CCD::ChangeDrawChoices)) {
    defaultDrawChoices(m, ccName);
    updateRenderChoices(m, ccName);
  }
  // A new layout changes the length of the arrays and the meaning of their entries, so positions
  // and colours have to follow at once. The layout itself comes first, because both handlers size
  // their arrays from it.
  if(has(CCD::ChangeTopology)) {
    dp.changed(CCD::ChangePositions | CCD::ChangeProperties);
    topologyChanged(m, ccName);
  }
  if(has(CCD::ChangePositions))
    positionsChanged(m, ccName);
  // The arrays that depend on colours, labels or selection are marked for rebuilding as well.
  // createSelectedVertexEA comes after propertiesChanged, because it reads the selection flags and
  // the vertex colour cache filled there.
  if(has(CCD::ChangeProperties)) {
    dp.changed(CCD::ChangeAxis | CCD::ChangeCellAxis | CCD::ChangePolaritySignal | CCD::ChangeAttributes
               | CCD::ChangeCustomVertex | CCD::ChangeCellEdges);
    propertiesChanged(m, ccName, true, true, true, true);
    createSelectedVertexEA(m, ccName);
  }
  // Cell outlines run where labels differ, so new labels mean new outlines. They are rebuilt
  // further down, after the label pass, since for a triangle mesh the labels come from the face
  // colour cache.
  if(has(CCD::ChangeLabels))
    dp.changed(CCD::ChangeCellEdges);
  if(has(CCD::ChangeAxis))
    axisChanged(m, ccName);
  if(has(CCD::ChangeCellAxis))
    cellAxisChanged(m, ccName);
  // The bands are cut from the face geometry and take the selection colour on selected faces, so
  // moved positions or a changed selection rebuild them even when the signal itself is unchanged.
  if(has(CCD::ChangePositions | CCD::ChangeFaceSelect | CCD::ChangeVolumeSelect)) {
    dp.changed(CCD::ChangePolaritySignal);
    polaritySignalChanged(m, ccName);
  } else if(has(CCD::ChangePolaritySignal))
    polaritySignalChanged(m, ccName);
  if(has(CCD::ChangeAttributes))
    attributesChanged(m, ccName);
  if(has(CCD::ChangeVertexSelect | CCD::ChangeCustomVertex))
    customVertexChanged(m, ccName);
  if(without(CCD::ChangeLabels, CCD::ChangeProperties))
    propertiesChanged(m, ccName, false, true, false, false);
  if(without(CCD::ChangeSignal, CCD::ChangeProperties))
    propertiesChanged(m, ccName, false, false, true, false);
  if(without(CCD::ChangeHeat, CCD::ChangeProperties))
    propertiesChanged(m, ccName, false, false, false, true);
  if(has(CCD::ChangeCellEdges))
    createCellEdgeEA(m, ccName);
  if(without(CCD::ChangeVertexSelect, CCD::ChangeProperties))
    vertexSelectChanged(m, ccName);
  if(without(CCD::ChangeFaceSelect, CCD::ChangeProperties))
    faceSelectChanged(m, ccName);
  if(without(CCD::ChangeVolumeSelect, CCD::ChangeProperties))
    volumeSelectChanged(m, ccName);
  if(without(CCD::ChangeFaceLabels, CCD::ChangeProperties))
    faceLabelsChanged(m, ccName);
  // Moves the selected vertices' points alone. After a full position pass there is nothing left
  // for it to do.
  if(without(CCD::ChangeSelectPositions, CCD::ChangePositions))
    selectPositionsChanged(m, ccName);

  // Called for its side effect: it tests no bit but adds the bits set by now to seen, including
  // those raised by the steps above, so that they are cleared with the rest.
  has(0);
  dp.clearChanges(seen);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Draw choices and render groups

bool Render::defaultDrawChoices(Mesh& m, const QString& cc)
{
  const CCStructure& cs = m.ccStructure(cc);
  CCDrawParms& dp = m.drawParms(cc);
  const std::size_t nEdges = cs.cellsOfDimension(1).size();
  const std::size_t nFaces = cs.cellsOfDimension(2).size();
  const bool hasVertices = !cs.cellsOfDimension(0).empty();
  const bool hasVolumes = cs.maxDimension() > 2 && !cs.cellsOfDimension(3).empty();

  // Reads a setting of the choice, with def as its starting value, under the same keys that the
  // size processes at the end write. Text that is not a number becomes 0.
  const auto size = [&](const QString& group, const QString& choice, const QString& key, const QString& def) {
    return float(dp.drawParm(cc, group, choice, key, def).toDouble());
  };

  if(selectedEdges) {
    if(nEdges > 0)
      dp.createDrawChoice(1, "Edges", "Selected Edges", "", "SelectEdge", "Color", "Vertex", "", "").size =
        size("Edges", "Selected Edges", "Line Width", "1.0");
    else
      dp.eraseDrawChoice("Edges", "Selected Edges");
  }
  if(cellEdges) {
    // Outlines are found by comparing the faces beside an edge, so a complex with edges but no
    // faces gets no such choice.
    if(nEdges > 0 && nFaces > 0)
      dp.createDrawChoice(1, "Edges", "Cell Edges", "", "CellEdge", "Color", "Vertex", "", "").size =
        size("Edges", "Cell Edges", "Line Width", "2.0");
    else
      dp.eraseDrawChoice("Edges", "Cell Edges");
  }
  if(!defaultChoices)
    return true;

  // Removes choices by kind, so that one whose attribute has left the mesh goes too, and the loops
  // below then make those that still exist. Names are gathered before the first erase, so the list
  // being walked does not change under the loop.
  const auto eraseKinds = [&dp](const QString& group, std::initializer_list<int> kinds) {
    QStringList stale;
    for(const QString& name : dp.drawChoiceList(group))
      if(std::find(kinds.begin(), kinds.end(), dp.drawChoice(group, name).kind) != kinds.end())
        stale << name;
    for(const QString& name : stale)
      dp.eraseDrawChoice(group, name);
  };
  eraseKinds("Vertices", {10});
  eraseKinds("Cell Axis", {7});
  eraseKinds("Axis", {8});
  eraseKinds("Polarity", {9});

  if(!hasVertices) {
    dp.eraseDrawChoice("Vertices", "Vertices");
    dp.eraseDrawChoice("Vertices", "Selected Vertices");
  } else {
    // The map's name contains the complex's name, so each complex has its own vertex colour, while
    // "SelectVertex" has no such part. propertiesChanged and vertexSelectChanged look both up by
    // these same names.
    const QString vertexMap = cc + "#Vertex";
    dp.createDrawChoice(0, "Vertices", "Vertices", vertexMap, "Vertex", "Color", "Vertex", "", "").size =
      size("Vertices", "Vertices", "Point Size", "2.0");
    dp.createDrawChoice(0, "Vertices", "Selected Vertices", "SelectVertex", "SelectVertex", "Color", "Vertex", "", "")
      .size = size("Vertices", "Selected Vertices", "Point Size", "2.0");
    ColorMap& vm = dp.colorMap(vertexMap);
    // Colours are filled in for an empty map and left alone otherwise, so a colour that was chosen
    // earlier survives this call.
    if(vm.colors.empty()) {
      setColors(vm, "Single Cyan", 0);
      makeIndexMap(vm);
    }
    ColorMap& sm = dp.colorMap("SelectVertex");
    if(sm.colors.empty()) {
      setColors(sm, "Single Red", 0);
      makeIndexMap(sm);
    }
    // One choice per custom vertex value, cell axis of the current labeling and axis.
    for(const QString& name : m.customVertexAttrList(cc)) {
      // The array name is the link to customVertexChanged, which builds the same string to find
      // the arrays it fills. The axis and cell axis names below are tied to their handlers in the
      // same way, so each pair has to change together.
      const QString arrays = "CustomVertex#" + name;
      DrawChoice& dc = dp.createDrawChoice(0, "Vertices", name, m.customVertexColorMapName(cc, name), arrays, arrays,
                                           "Vertex", "Normal", "");
      dc.kind = 10;
      dc.size = float(m.customVertexPointSize(cc, name));
    }
    const QString axisLabeling = m.labeling();
    for(const QString& name : m.cellAxisAttrList(cc, axisLabeling)) {
      const QString arrays = QString("CellAxis#%1#%2").arg(cc, name);
      DrawChoice& dc = dp.createDrawChoice(1, "Cell Axis", name, m.cellAxisColorMapName(cc, name, axisLabeling), arrays,
                                           arrays, arrays, "", arrays);
      dc.kind = 7;
      dc.size = float(m.cellAxisLineWidth(cc, name, axisLabeling));
    }
    for(const QString& name : m.axisAttrList(cc)) {
      const QString arrays = QString("Axis#%1#%2").arg(cc, name);
      DrawChoice& dc =
        dp.createDrawChoice(1, "Axis", name, m.axisColorMapName(cc, name), arrays, arrays, arrays, "", arrays);
      dc.kind = 8;
      dc.size = float(m.axisLineWidth(cc, name));
    }
  }

  if(nEdges == 0)
    dp.eraseDrawChoice("Edges", "Edges");
  else
    dp.createDrawChoice(1, "Edges", "Edges", "#Vertex#" + cc + "#", "EdgeVertex", "Color", "Vertex", "", "").size =
      size("Edges", "Edges", "Line Width", "1.0");

  // These choices carry the names of the current signal, heat and labeling. Dropping them by kind
  // first keeps a choice under a former name from staying beside the new one. The volume choice
  // "Labels" has a fixed name and is simply made again.
  eraseKinds("Faces", {3, 4, 5, 6});
  eraseKinds("Volumes", {4, 6});

  const QString labeling = m.labeling().isEmpty() ? QStringLiteral("Labels") : m.labeling();
  const QString signal = m.signal();
  const bool hasSignal = m.signalExists(signal);
  const bool hasHeat = m.heatExists();
  const auto faceFactors = [](DrawChoice& dc, int kind) {
    dc.kind = kind;
    dc.factor1 = 1.0f;
    dc.factor2 = 1.0f;
  };
  if(nFaces > 0) {
    faceFactors(dp.createDrawChoice(4, "Faces", labeling, "Label", "Face", "LabelColor", "Vertex", "Normal", "Clip"), 3);
    makeLabelMap(dp.colorMap("Label"));
    if(hasSignal) {
      const QString cm = m.signalColorMapName(signal);
      faceFactors(dp.createDrawChoice(4, "Faces", signal, cm, "Face", "Signal", "Vertex", "Normal", ""), 4);
      // This choice shares the colour array of the one before it but draws with the "FaceVertex"
      // elements. Those point at the entries of the vertices and not at the face's own corners, so
      // the colour comes from the signal at the vertices.
      faceFactors(dp.createDrawChoice(4, "Faces", "Vertex " + signal, cm, "FaceVertex", "Signal", "Vertex", "Normal", ""),
                  5);
    }
    if(hasHeat)
      faceFactors(dp.createDrawChoice(4, "Faces", m.heat(), m.heatColorMapName(m.heat(), m.labeling()), "Face", "Heat",
                                      "Vertex", "Normal", ""),
                  6);
    for(const QString& name : m.polaritySignalAttrList()) {
      const QString arrays = polarityArrays(name);
      DrawChoice& dc = dp.createDrawChoice(4, "Polarity", name, m.polaritySignalColorMapName(name), arrays, arrays,
                                           arrays, arrays, "");
      dc.kind = 9;
      dc.factor1 = 0.5f;
      dc.factor2 = 0.5f;
    }
  }

  if(!hasVolumes)
    dp.eraseDrawChoice("Volumes", "Labels");
  else {
    faceFactors(dp.createDrawChoice(4, "Volumes", "Labels", "Label", "Volume", "LabelColor", "Vertex", "Normal", "Clip"),
                0);
    makeLabelMap(dp.colorMap("Label"));
    if(hasSignal)
      faceFactors(dp.createDrawChoice(4, "Volumes", signal, m.signalColorMapName(signal), "Volume", "Signal", "Vertex",
                                      "Normal", "Clip"),
                  4);
    if(hasHeat)
      faceFactors(dp.createDrawChoice(4, "Volumes", m.heat(), m.heatColorMapName(m.heat(), m.labeling()), "Volume",
                                      "Heat", "Vertex", "Normal", "Clip"),
                  6);
  }
  return true;
}

// Brings each group's render choices in line with its draw choices and makes sure that the current
// choice exists. A group left without draw choices is removed.
bool Render::updateRenderChoices(Mesh& m, const QString& cc)
{
  CCDrawParms& dp = m.drawParms(cc);
  const QString labeling = m.labeling().isEmpty() ? QStringLiteral("Labels") : m.labeling();
  const QString signal = m.signal();
  const QString heat = m.heat();
  // Compares with the names remembered from the previous call. On the first call these are empty,
  // so nothing counts as changed.
  const bool signalChanged = !lastSignal.isEmpty() && m.signalExists(signal) && signal != lastSignal;
  const bool heatChanged = !lastHeat.isEmpty() && m.heatExists() && heat != lastHeat;
  const bool fromScratch = dp.isChanged(CCD::ChangeDrawChoices);

  for(const QString& groupName : dp.groupList()) {
    RenderGroup& g = dp.renderGroup(groupName);
    if(g.drawChoices.empty()) {
      dp.eraseGroup(groupName);
      continue;
    }
    if(fromScratch) {
      g.renderChoices.clear();
      g.renderChoiceList.clear();
    } else {
      // A render choice without a draw choice of the same name is dropped from the list and the
      // map. erase returns the next entry, so the iterator moves on by itself only when nothing
      // was erased.
      for(auto it = g.renderChoices.begin(); it != g.renderChoices.end();) {
        if(g.drawChoices.count(it->first) == 0) {
          g.renderChoiceList.removeAll(it->first);
          it = g.renderChoices.erase(it);
        } else
          ++it;
      }
    }
    // Just the missing render choices are filled from their draw choice, so the ones that were
    // kept retain their own settings. The list is then written again from the map, which makes the
    // two agree.
    for(const auto& entry : g.drawChoices)
      if(!g.renderChoiceList.contains(entry.first))
        g.renderChoices[entry.first].fillFrom(entry.second);
    g.renderChoiceList.clear();
    for(const auto& entry : g.renderChoices)
      g.renderChoiceList << entry.first;
    if(g.renderChoiceList.isEmpty())
      throw QString("Unexpected empty RenderChoice list for group %1 in Render").arg(groupName);

    const QString current = g.currentRenderChoice;
    if(g.renderChoiceList.contains(current))
      continue;
    // The selection follows a renamed choice. If the signal went from "Area" to "Growth" while
    // "Vertex Area" was shown, "Vertex Growth" is set, and plain "Area" becomes "Growth".
    if(signalChanged && current == lastSignal)
      dp.setRenderChoice(groupName, signal);
    else if(signalChanged && current == "Vertex " + lastSignal)
      dp.setRenderChoice(groupName, "Vertex " + signal);
    else if(heatChanged && current == lastHeat)
      dp.setRenderChoice(groupName, heat);
    else {
      // With no successor by name, the group's usual choice is tried, and the first in the list
      // when that one is missing.
      bool done = false;
      if(groupName == QLatin1String("Vertices"))
        done = dp.setRenderChoice(groupName, "Vertices");
      else if(groupName == QLatin1String("Edges"))
        done = dp.setRenderChoice(groupName, "Edges");
      else if(groupName == QLatin1String("Faces") || groupName == QLatin1String("Volumes"))
        done = dp.setRenderChoice(groupName, labeling);
      if(!done)
        dp.setRenderChoice(groupName, g.renderChoiceList.first());
    }
  }
  lastSignal = signal;
  lastHeat = heat;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Topology and positions

bool Render::topologyChanged(Mesh& m, const QString& cc)
{
  indexAttr = &m.indexAttr();
  const IndexAttr& ia = *indexAttr;
  const CCStructure& cs = m.ccStructure(cc);
  CCDrawParms& dp = m.drawParms(cc);
  std::vector<unsigned>& vertexEA = dp.elementEA("Vertex");
  std::vector<unsigned>& edgeEA = dp.elementEA("EdgeVertex");
  std::vector<unsigned>& faceEA = dp.elementEA("Face");
  std::vector<unsigned>& faceVertexEA = dp.elementEA("FaceVertex");
  std::vector<unsigned>& volumeEA = dp.elementEA("Volume");

  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  static const std::vector<CCIndex> none;
  const std::vector<CCIndex>& volumes = cs.maxDimension() > 2 ? cs.cellsOfDimension(3) : none;
  const std::uint32_t nV = std::uint32_t(vertices.size());
  const std::uint32_t nE = std::uint32_t(edges.size());
  const std::uint32_t nF = std::uint32_t(faces.size());
  const std::uint32_t nVol = std::uint32_t(volumes.size());
  // The counts belong to the layout built here. finalize compares them with the complex to notice
  // a layout that no longer fits.
  dp.vertexCount = nV;
  dp.edgeCount = nE;
  dp.faceCount = nF;
  dp.volumeCount = nVol;
  std::vector<UIntTriple>& pm = dp.positionMap;
  const int nt = threads();

  // Vertex points.
  vertexEA.resize(nV);
  // The map is filled in four runs of slots: vertices, two ends per edge, face corners, volume
  // corners. With 4 vertices, 5 edges and 2 triangles, vertices have slots 0 to 3, edge ends 4 to
  // 13, face corners 14 to 19, and volume corners would begin at 20.
  pm.resize(nV);
#pragma omp parallel for num_threads(nt) schedule(static)
  for(std::int64_t v = 0; v < std::int64_t(nV); ++v) {
    vertexEA[v] = unsigned(v);
    // An entry holds the number of the cell that owns the slot, then the number of the vertex at
    // it. The third number is the face for volume corners and repeats the first one elsewhere.
    pm[v] = UIntTriple(v, v, v);
  }

  // Edge ends.
  edgeEA.resize(2 * std::size_t(nE));
  // Edge slots have no entries of their own in the vertex arrays, since edges draw with the vertex
  // entries. A later slot s is therefore found at position s - 2 * nE: in the example above, slot
  // 14 is position 4.
  pm.resize(std::size_t(nV) + 2 * std::size_t(nE));
  PassError err;
#pragma omp parallel for num_threads(nt) schedule(static)
  for(std::int64_t e = 0; e < std::int64_t(nE); ++e) {
    try {
      const auto ends = cs.edgeBounds(edges[e]);
      const std::uint32_t a = cs.cellDimensionIndex(ends.first).second;
      const std::uint32_t b = cs.cellDimensionIndex(ends.second).second;
      edgeEA[2 * e] = a;
      edgeEA[2 * e + 1] = b;
      pm[nV + 2 * e] = UIntTriple(std::uint32_t(e), a, std::uint32_t(e));
      pm[nV + 2 * e + 1] = UIntTriple(std::uint32_t(e), b, std::uint32_t(e));
    } catch(const std::exception& x) {
      err.record(x);
    }
  }
  // Raised before the face part, which would otherwise go on from edge entries that were not
  // filled in.
  err.raise(name() + "::topologyChanged");

  const auto hidden = [&](CCIndex cell) { return hideSelection && ia[cell].selected; };
  const QString type = cs.csType();
  std::vector<std::uint32_t> corners;  // corner count per face ("CCF")

  if(type == QLatin1String("CCF")) {
    const std::uint32_t faceBase = std::uint32_t(pm.size());
    dp.faceBase = faceBase;
    faceEA.clear();
    faceVertexEA.clear();
    dp.pickColors.clear();
    dp.faceRecords.resize(nF);

    // Faces are laid out in two parallel passes. The first finds the vertex numbers and corner
    // counts, a serial sum turns the counts into first slots, and the second writes each face into
    // its own run, so the threads need no lock.
    std::vector<std::vector<std::uint32_t>> faceVerts(nF);
    corners.assign(nF, 0);
#pragma omp parallel for num_threads(nt) schedule(static)
    for(std::int64_t f = 0; f < std::int64_t(nF); ++f) {
      try {
        const std::vector<CCIndex> fv = cs.faceVertices(faces[f]);
        const std::size_t n = fv.size();
        // Such a face keeps a corner count of 0. It still gets a record, but no slot, and the
        // later passes step over it.
        if(n < 3) {
          std::lock_guard<std::mutex> lock(errMutex);
          std::cerr << "Bad face " << faces[f] << " with only " << n << " edges" << std::endl;
          continue;
        }
        std::vector<std::uint32_t>& nums = faceVerts[f];
        nums.resize(n);
        for(std::size_t k = 0; k < n; ++k)
          nums[k] = cs.cellDimensionIndex(fv[k]).second;
        // A face with 5 vertices takes 15 corners as a fan around its centroid, or 9 as three
        // triangles between its own vertices. A triangle takes 3 either way.
        corners[f] = std::uint32_t(n == 3 ? 3 : (triangleFan ? 3 * n : 3 * (n - 2)));
      } catch(const std::exception& x) {
        err.record(x);
      }
    }
    err.raise(name() + "::topologyChanged");

    std::uint64_t total = 0;
    // A record holds the face's first slot and then the starts of its corners in up to two
    // volumes, where nVol means none. With faceBase 14 and counts 3, 15 and 3, the first slots are
    // 14, 17 and 32.
    for(std::uint32_t f = 0; f < nF; ++f) {
      dp.faceRecords[f] = UIntTriple(std::uint32_t(faceBase + total), nVol, nVol);
      total += corners[f];
    }
    faceEA.resize(total);
    faceVertexEA.resize(total);
    dp.pickColors.resize(total);
    pm.resize(faceBase + total);

#pragma omp parallel for num_threads(nt) schedule(static)
    for(std::int64_t f = 0; f < std::int64_t(nF); ++f) {
      const std::vector<std::uint32_t>& nums = faceVerts[f];
      const std::size_t n = nums.size();
      if(n < 3)
        continue;
      const std::uint32_t first = dp.faceRecords[f][0];
      // The centroid is no vertex and has no vertex entry to point at. A fan starts with a
      // centroid corner, so the position of the face's first corner can stand for the centroid in
      // "FaceVertex".
      const unsigned firstPos = first - 2 * nE;
      const Colorb pick = pickColor(std::uint32_t(f), hidden(faces[f]));
      std::uint32_t s = first;
      // Writes one corner into the four arrays and moves on. The element and pick arrays count
      // from the first face corner, the map from slot 0. A centroid is stored as vertex number nV,
      // one past the last vertex, which later passes test for.
      const auto corner = [&](std::uint32_t v) {
        faceEA[s - faceBase] = s - 2 * nE;
        faceVertexEA[s - faceBase] = v == Centroid ? firstPos : v;
        pm[s] = UIntTriple(std::uint32_t(f), v == Centroid ? nV : v, std::uint32_t(f));
        dp.pickColors[s - faceBase] = pick;
        ++s;
      };
      const auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        corner(a);
        corner(b);
        corner(c);
      };
      if(n == 3)
        triangle(nums[0], nums[1], nums[2]);
      else if(triangleFan) {
        // The remainder closes the ring. Four vertices give the triangles (c, 0, 1), (c, 1, 2),
        // (c, 2, 3) and (c, 3, 0), where c is the centroid.
        for(std::size_t k = 0; k < n; ++k)
          triangle(Centroid, nums[k], nums[(k + 1) % n]);
      } else {
        const CCIndexData& fd = ia[faces[f]];
        // The corners are turned so that the face's normal is the third axis and are cut up in two
        // dimensions. The vertex order is unchanged, so the resulting numbers index nums directly.
        // This path reads positions and normals, so the cut is the one that fitted when the layout
        // was built.
        std::vector<Vector<3, double>> pts(n);
        const std::vector<CCIndex>& vlist = vertices;
        for(std::size_t k = 0; k < n; ++k)
          pts[k] = ia[vlist[nums[k]]].pos;
        Matrix<3, 3, double> rot;
        rotatePointsIntoXY(fd.nrml, pts, rot);
        std::vector<Vector<2, double>> flat(n);
        for(std::size_t k = 0; k < n; ++k)
          flat[k] = Vector<2, double>(pts[k][0], pts[k][1]);
        std::vector<Vector<3, unsigned>> tris;
        // Any other count would not fit the face's corners: fan from the first vertex instead.
        if(EarClipPolygon(flat, tris, -1.0) && tris.size() == n - 2)
          for(const auto& t : tris)
            triangle(nums[t[0]], nums[t[1]], nums[t[2]]);
        else
          for(std::size_t k = 1; k + 1 < n; ++k)
            triangle(nums[0], nums[k], nums[k + 1]);
      }
    }
  } else if(type == QLatin1String("TriMesh")) {
    // Three corners per face put face f at slot faceBase + 3 * f, so no face records are kept. The
    // handlers that patch faces test for the mesh type and compute the start in this way.
    const TriMeshStructure* tm = cs.triMesh();
    const std::uint32_t faceBase = std::uint32_t(pm.size());
    dp.faceBase = faceBase;
    dp.faceRecords.clear();
    faceEA.resize(3 * std::size_t(nF));
    faceVertexEA.resize(3 * std::size_t(nF));
    dp.pickColors.resize(3 * std::size_t(nF));
    pm.resize(faceBase + 3 * std::size_t(nF));
    const std::vector<TriMeshStructure::Triple>& table = tm->triangleTable();
#pragma omp parallel for num_threads(nt) schedule(static)
    for(std::int64_t f = 0; f < std::int64_t(nF); ++f) {
      const Colorb pick = pickColor(std::uint32_t(f), hidden(faces[f]));
      for(std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t t = table[f][k];
        const std::size_t s = faceBase + 3 * f + k;
        faceEA[3 * f + k] = unsigned(s - 2 * nE);
        faceVertexEA[3 * f + k] = t;
        pm[s] = UIntTriple(std::uint32_t(f), t, std::uint32_t(f));
        dp.pickColors[3 * f + k] = pick;
      }
    }
  } else {
    std::cerr << name().toStdString() << "::topologyChanged Unknown mesh type:" << type.toStdString() << std::endl;
    return false;
  }

  // Volumes: the corners of each volume's faces, face after face.
  volumeEA.clear();
  // The end of the face corners, also when no volumes follow. The volume run is then empty, and
  // loops from volumeBase to the end of the map do nothing.
  const std::uint32_t volumeBase = std::uint32_t(pm.size());
  dp.volumeBase = volumeBase;
  dp.volumeStarts.clear();
  if(cs.maxDimension() > 2 && !corners.empty()) {
    std::vector<std::vector<std::uint32_t>> volFaces(nVol);
#pragma omp parallel for num_threads(nt) schedule(static)
    for(std::int64_t c = 0; c < std::int64_t(nVol); ++c) {
      try {
        for(CCIndex f : cs.bounds(volumes[c]))
          volFaces[c].push_back(cs.cellDimensionIndex(f).second);
      } catch(const std::exception& x) {
        err.record(x);
      }
    }
    err.raise(name() + "::topologyChanged");

    dp.volumeStarts.resize(nVol);
    std::uint64_t total = 0;
    // Runs serially, because two volumes can share a face and both write into its record. The
    // first volume met fills the second field and a later one the third. A face with no corners
    // adds nothing to the total.
    for(std::uint32_t c = 0; c < nVol; ++c) {
      dp.volumeStarts[c] = std::int32_t(volumeBase + total);
      for(std::uint32_t f : volFaces[c]) {
        UIntTriple& rec = dp.faceRecords[f];
        if(rec[1] == nVol)
          rec[1] = std::uint32_t(volumeBase + total);
        else
          rec[2] = std::uint32_t(volumeBase + total);
        total += corners[f];
      }
    }
    volumeEA.resize(total);
    // Volume corners follow the face corners in the same pick array, so slot s has its pick colour
    // at s - faceBase in both runs.
    const std::size_t faceCorners = dp.pickColors.size();
    dp.pickColors.resize(faceCorners + total);
    pm.resize(volumeBase + total);
    const std::uint32_t faceBase = dp.faceBase;

#pragma omp parallel for num_threads(nt) schedule(static)
    for(std::int64_t c = 0; c < std::int64_t(nVol); ++c) {
      // Looked up with find, so that a volume without a record can be told apart from one that is
      // not selected.
      const auto found = ia.find(volumes[c]);
      const bool missing = found == ia.end();
      if(hideSelection && missing) {
        // The corners are still laid out, as for an unselected volume.
        std::lock_guard<std::mutex> lock(errMutex);
        std::cerr << name().toStdString() << "::topologyChanged Error adding volume to element array: "
                  << volumes[c] << std::endl;
      }
      const bool hiddenVolume = hideSelection && !missing && found->second.selected;
      std::uint32_t s = std::uint32_t(dp.volumeStarts[c]);
      for(std::uint32_t f : volFaces[c]) {
        const std::uint32_t n = corners[f];
        if(n <= 2)
          continue;
        // The colour carries the face's number, also inside a volume, while its alpha comes from
        // the volume's selection.
        const Colorb pick = pickColor(f, hiddenVolume);
        const std::uint32_t faceFirst = dp.faceRecords[f][0];
        // The vertex numbers are copied from the face's own corners, so a volume shows the same
        // triangles as the face. The face run of the map therefore has to be complete before this
        // loop starts.
        for(std::uint32_t i = 0; i < n; ++i, ++s) {
          volumeEA[s - volumeBase] = s - 2 * nE;
          pm[s] = UIntTriple(std::uint32_t(c), pm[faceFirst + i][1], f);
          dp.pickColors[s - faceBase] = pick;
        }
      }
    }
  }
  return true;
}

// Fills positions, normals and clip points for the whole layout and uploads them. It reads the map
// and the counts left by topologyChanged, so the layout has to be current.
bool Render::positionsChanged(Mesh& m, const QString& cc)
{
  indexAttr = &m.indexAttr();
  const IndexAttr& ia = *indexAttr;
  const CCStructure& cs = m.ccStructure(cc);
  CCDrawParms& dp = m.drawParms(cc);
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  static const std::vector<CCIndex> none;
  const std::vector<CCIndex>& volumes = cs.maxDimension() > 2 ? cs.cellsOfDimension(3) : none;
  std::vector<Point3f>& va = dp.vertexVA("Vertex");
  std::vector<Point3f>& na = dp.normalVA("Normal");
  std::vector<Point3f>& ca = dp.clipVA("Clip");
  unsigned& vaId = dp.vertexVAid("Vertex");
  unsigned& naId = dp.normalVAid("Normal");
  unsigned& caId = dp.clipVAid("Clip");

  const std::vector<UIntTriple>& pm = dp.positionMap;
  const std::uint32_t nV = dp.vertexCount;
  // The number of edge slots. They lie between the vertices and the face corners, and the arrays
  // leave them out.
  const std::size_t shift = 2 * std::size_t(dp.edgeCount);
  const std::size_t positions = pm.size() - shift;
  va.resize(positions);
  na.resize(positions);
  ca.resize(positions);
  const int nt = threads();

#pragma omp parallel for num_threads(nt) schedule(static)
  for(std::int64_t v = 0; v < std::int64_t(nV); ++v) {
    const CCIndexData& d = ia[vertices[pm[v][1]]];
    va[v] = toFloat(d.pos);
    na[v] = toFloat(d.nrml);
    ca[v] = toFloat(d.pos);
  }
  const std::int64_t faceBase = dp.faceBase, volumeBase = dp.volumeBase, end = std::int64_t(pm.size());
#pragma omp parallel for num_threads(nt) schedule(static)
  for(std::int64_t s = faceBase; s < volumeBase; ++s) {
    const std::size_t p = std::size_t(s) - shift;
    const UIntTriple& e = pm[s];
    const CCIndexData& F = ia[faces[e[0]]];
    // Vertex number nV marks a centroid corner, which takes position and normal from the face
    // itself.
    const CCIndexData& P = e[1] == nV ? F : ia[vertices[e[1]]];
    va[p] = toFloat(P.pos);
    na[p] = toFloat(faceNormals ? F.nrml : P.nrml);
    // The corners of a face share one clip value, the face's position. Corners of a volume below
    // get the volume's position instead, so the whole volume has a single clip value.
    ca[p] = toFloat(F.pos);
  }
#pragma omp parallel for num_threads(nt) schedule(static)
  for(std::int64_t s = volumeBase; s < end; ++s) {
    const std::size_t p = std::size_t(s) - shift;
    const UIntTriple& e = pm[s];
    const CCIndexData& V = ia[volumes[e[0]]];
    const CCIndexData& F = ia[faces[e[2]]];
    const CCIndexData& P = e[1] == nV ? F : ia[vertices[e[1]]];
    va[p] = toFloat(P.pos);
    na[p] = toFloat(faceNormals ? F.nrml : P.nrml);
    ca[p] = toFloat(V.pos);
  }

  RenderGL& gl = RenderGL::current();
  for(unsigned* id : {&vaId, &naId, &caId})
    if(*id == 0)
      gl.genBuffers(1, id);
  reportGLError("positionsChanged: start", __FILE__, __LINE__);
  sendWhole(gl, vaId, va);
  sendWhole(gl, naId, na);
  sendWhole(gl, caId, ca);
  gl.bindBuffer(GL_ARRAY_BUFFER, 0);
  reportGLError("positionsChanged: end", __FILE__, __LINE__);
  // The draw parameters also keep a plain pointer into va. Resizing can move the array, so the
  // pointer is taken again after each rebuild.
  dp.vertexVAbuffer = vaId;
  dp.vertexVAdata = va.data();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Colours

Color<unsigned char> Render::getLabelColor(int label) const
{
  const std::vector<Color<float>>& palette = labelColors();
  // An empty palette would leave nothing to pick from.
  if(label <= 0 || palette.empty())
    return defaultColor;
  // Labels beyond the palette start over: with 16 colours, label 18 gets entry 2 and label 16
  // entry 0. Labels of 0 or less have been answered with the default colour above.
  const Color<float>& c = palette[std::size_t(label) % palette.size()];
  Colorb r;
  for(std::size_t i = 0; i < 4; ++i)
    r[i] = (unsigned char)(int(c[i] * 255.0f) & 0xFF);
  return r;
}

Color<unsigned char> Render::selectionColor(const Color<unsigned char>& c) const
{
  // One colour apart from every label colour, whatever the cell's own colour.
  Colorb r = vlt::selectionColor(labelColors());
  // Alpha 0 hides the cell when selected cells are to be hidden. Otherwise the alpha of the cell's
  // own colour is kept.
  r[3] = hideSelection ? 0 : c[3];
  return r;
}

// Turns the plain label, signal and heat colours of a cache entry into the ones that are shown.
// They have to be freshly set, since a second call would blend an already blended colour again.
void Render::labelSignalHeatColor(ColorCache& cc, double blend) const
{
  // An unlabeled cell has no label or heat colour of its own and shows the signal in both.
  if(cc.label <= 0) {
    cc.labelColor = cc.signalColor;
    cc.heatColor = cc.signalColor;
  } else if(blend >= 0.0) {
    // The blend factor is the share of the label or heat colour, and the signal gets the rest.
    // With 0.6, a label component of 200 over a signal component of 100 comes to about 160. A
    // negative factor means no blending, so the colours stay as they are.
    const float t = float(blend);
    const float k = float(1.0 / 255.0);
    for(std::size_t i = 0; i < 4; ++i) {
      const float s = float(cc.signalColor[i]) * k * (1.0f - t);
      cc.labelColor[i] = (unsigned char)(int(((float(cc.labelColor[i]) * k) * t + s) * 255.0f) & 0xFF);
      cc.heatColor[i] = (unsigned char)(int(((float(cc.heatColor[i]) * k) * t + s) * 255.0f) & 0xFF);
    }
  }
  // Comes last, so that the selection colour replaces the blended one instead of being mixed into
  // it.
  if(cc.selected) {
    cc.signalColor = selectionColor(cc.signalColor);
    cc.labelColor = selectionColor(cc.labelColor);
    cc.heatColor = selectionColor(cc.heatColor);
  }
}

// Gives -1 when the mesh does not blend, which labelSignalHeatColor takes as a sign to leave the
// colours alone. Otherwise the parameter is held between 0 and 1, so 1.7 counts as 1 and -0.2 as
// 0.
float Render::blendFactorOf(const Mesh& m) const
{
  if(!m.blending)
    return -1.0f;
  const float b = parmFloat("Blending");
  return b >= 1.0f ? 1.0f : (b > 0.0f ? b : 0.0f);
}

Color<unsigned char> Render::setFaceSignalColor(CCIndex face, VizAttribute<CCIndex>& attr)
{
  return attr.color(face, 0);
}

// Recomputes the colour caches of vertices, faces and volumes and the four shared colour arrays.
// The flags do not limit that work: they decide whether it is done at all and which of the buffers
// are uploaded afterwards.
bool Render::propertiesChanged(Mesh& m, const QString& cc, bool updateVertexColors, bool updateLabels,
                               bool updateSignal, bool updateHeat)
{
  indexAttr = &m.indexAttr();
  const IndexAttr& ia = *indexAttr;
  const CCStructure& cs = m.ccStructure(cc);
  CCDrawParms& dp = m.drawParms(cc);
  const bool S = m.signalExists(m.signal());
  const bool H = m.heatExists();

  bool sendColor = false, sendLabel = false, sendSignal = false, sendHeat = false;
  // Label and heat colours can be blended with the signal, so a new signal sends those arrays
  // along with its own. A signal update without a signal, or a heat update without a heat, leaves
  // nothing to send, and the method returns.
  if(updateSignal && S) {
    sendColor = sendLabel = sendSignal = true;
    sendHeat = H;
  } else if(H && (updateVertexColors || updateLabels)) {
    sendColor = updateVertexColors;
    sendLabel = updateLabels;
    sendHeat = updateHeat;
  } else if(H && updateHeat)
    sendHeat = true;
  else if(!H && (updateVertexColors || updateLabels)) {
    sendColor = updateVertexColors;
    sendLabel = updateLabels;
  } else
    return true;

  const Colorb vertexColor = getRawColor(dp.colorMap(cc + "#Vertex"), 0);
  const Colorb selectColor = getRawColor(dp.colorMap("SelectVertex"), 0);
  std::vector<Colorb>& colorA = dp.colorVA("Color");
  std::vector<Colorb>& labelA = dp.colorVA("LabelColor");
  std::vector<Colorb>& signalA = dp.colorVA("Signal");
  std::vector<Colorb>& heatA = dp.colorVA("Heat");
  const std::vector<UIntTriple>& pm = dp.positionMap;
  const std::uint32_t nV = dp.vertexCount;
  const std::size_t shift = 2 * std::size_t(dp.edgeCount);
  const std::size_t positions = pm.size() - shift;
  // The four arrays have one entry per position, in step with the "Vertex" array. The patching
  // handlers write into them without resizing and so depend on this call.
  colorA.resize(positions);
  labelA.resize(positions);
  signalA.resize(positions);
  heatA.resize(positions);

  std::unique_ptr<VizAttribute<CCIndex>> sig;
  std::unique_ptr<VizAttribute<int>> heat;
  if(S)
    sig = std::make_unique<VizAttribute<CCIndex>>(signalVizAttribute(m, m.signal()));
  if(H)
    heat = std::make_unique<VizAttribute<int>>(heatVizAttribute(m, m.heat(), m.labeling()));
  // Stored as well as used, so the factor in the draw parameters is the one these colours were
  // made with.
  dp.blendFactor = blendFactorOf(m);
  const double blend = dp.blendFactor;
  const AttrMap<int, int>* lm = labelingMap(m);

  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  static const std::vector<CCIndex> none;
  const std::vector<CCIndex>& volumes = cs.maxDimension() > 2 ? cs.cellsOfDimension(3) : none;
  std::vector<ColorCache>& vc = dp.vertexColorCache;
  std::vector<ColorCache>& fc = dp.faceColorCache;
  std::vector<ColorCache>& cc3 = dp.volumeColorCache;
  vc.resize(vertices.size());
  fc.resize(faces.size());
  cc3.resize(volumes.size());
  // Shared by the threads, which only ever set them to true. Relaxed order is enough, since they
  // are read after the loops, when the threads have met at the closing barrier.
  std::atomic<bool> anyLabel{false}, anySelVertex{false}, anySelFace{false};
  const int nt = threads();

#pragma omp parallel for num_threads(nt) schedule(static)
  for(std::int64_t i = 0; i < std::int64_t(vertices.size()); ++i) {
    const CCIndexData& d = ia[vertices[i]];
    ColorCache& c = vc[i];
    c.label = mapLabel(lm, d.label);
    c.selected = d.selected;
    c.labelColor = getLabelColor(c.label);
    c.signalColor = S ? sig->color(vertices[i]) : defaultColor;
    if(c.selected) {
      c.labelColor = selectionColor(c.labelColor);
      c.signalColor = selectionColor(c.signalColor);
    }
    // For a vertex this field does not hold a heat. It keeps the plain point colour or the
    // selection map's colour, and the last loop copies it into the "Color" array.
    c.heatColor = c.selected ? selectColor : vertexColor;
    if(d.label > 0)
      anyLabel.store(true, std::memory_order_relaxed);
    if(c.selected)
      anySelVertex.store(true, std::memory_order_relaxed);
  }

  // Shared by faces and volumes. faceFlags is set for the faces alone, so a selected volume does
  // not raise hasSelectedFaces.
  const auto cellPass = [&](const std::vector<CCIndex>& cells, std::vector<ColorCache>& cache, bool faceFlags) {
#pragma omp parallel for num_threads(nt) schedule(static)
    for(std::int64_t i = 0; i < std::int64_t(cells.size()); ++i) {
      const CCIndexData& d = ia[cells[i]];
      ColorCache& c = cache[i];
      c.label = mapLabel(lm, d.label);
      c.selected = d.selected;
      c.labelColor = getLabelColor(c.label);
      // A cell without a signal value takes the default colour, and a label without a heat value
      // takes the cell's signal colour. That is why the signal colour is set first.
      c.signalColor = S && sig->has(cells[i]) ? sig->color(cells[i]) : defaultColor;
      c.heatColor = H && heat->has(c.label) ? heat->color(c.label) : c.signalColor;
      labelSignalHeatColor(c, blend);
      if(d.label > 0)
        anyLabel.store(true, std::memory_order_relaxed);
      if(faceFlags && c.selected)
        anySelFace.store(true, std::memory_order_relaxed);
    }
  };
  cellPass(faces, fc, true);
  cellPass(volumes, cc3, false);
  dp.hasLabels = anyLabel;
  dp.hasSelectedVertices = anySelVertex;
  dp.hasSelectedFaces = anySelFace;

  const std::uint32_t faceBase = dp.faceBase, volumeBase = dp.volumeBase;
  std::vector<Colorb>& pick = dp.pickColors;
#pragma omp parallel for num_threads(nt) schedule(static)
  for(std::int64_t p = 0; p < std::int64_t(positions); ++p) {
    // Turns an array position back into a slot by stepping over the edge ends. With 4 vertices and
    // 5 edges, position 2 is slot 2 and position 6 is slot 16.
    const std::size_t s = std::size_t(p) < nV ? std::size_t(p) : std::size_t(p) + shift;
    const UIntTriple& e = pm[s];
    const std::uint32_t c = e[0], v = e[1], f = e[2];
    if(s < faceBase) {
      labelA[p] = vc[v].labelColor;
      signalA[p] = vc[v].signalColor;
    } else if(s < volumeBase) {
      labelA[p] = fc[c].labelColor;
      signalA[p] = fc[c].signalColor;
      heatA[p] = fc[c].heatColor;
      // Pick colours have no entries for the vertices, hence p - nV. Only the alpha is changed,
      // since the other three bytes hold the face's number.
      pick[p - nV][3] = hideSelection && fc[c].selected ? 0 : 255;
    } else {
      const ColorCache& V = cc3[c];
      const ColorCache& F = fc[f];
      // The label colour at a volume corner is the volume's own. Signal and heat come from the
      // face the corner lies on or from the volume, depending on the two "Volume Face" parameters.
      Colorb l = V.labelColor, sg = volumeFaceSignal ? F.signalColor : V.signalColor,
             h = volumeFaceHeat ? F.heatColor : V.heatColor;
      // A selected face is marked in its volumes too. Whether the corner can be picked depends on
      // the volume alone.
      if(F.selected) {
        l = selectionColor(l);
        sg = selectionColor(sg);
        h = selectionColor(h);
      }
      labelA[p] = l;
      signalA[p] = sg;
      heatA[p] = h;
      pick[p - nV][3] = hideSelection && V.selected ? 0 : 255;
    }
    // Centroid corners have vertex number nV and so no vertex to take a colour from.
    if(v < nV)
      colorA[p] = vc[v].heatColor;
  }
  // These cells have just been recomputed with the rest, so the lists of pending changes no longer
  // hold any work.
  dp.changedFaces.clear();
  dp.changedVolumes.clear();

  RenderGL& gl = RenderGL::current();
  reportGLError("propertiesChanged: start", __FILE__, __LINE__);
  if(sendColor)
    sendWhole(gl, dp.colorVAid("Color"), colorA);
  if(sendLabel)
    sendWhole(gl, dp.colorVAid("LabelColor"), labelA);
  // The pick colours depend on the layout and the selection. A pass for labels, signal or heat
  // alone changes neither, so the upload is left out there.
  if(dp.isChanged(CCD::ChangeProperties))
    sendWhole(gl, dp.pickColorsId, pick);
  if(sendSignal)
    sendWhole(gl, dp.colorVAid("Signal"), signalA);
  if(sendHeat)
    sendWhole(gl, dp.colorVAid("Heat"), heatA);
  gl.bindBuffer(GL_ARRAY_BUFFER, 0);
  reportGLError("propertiesChanged: end", __FILE__, __LINE__);
  return true;
}

// Recolours the faces listed in changedFaces, so that a few relabeled faces do not cost a full
// colour pass. Just the slots of the faces themselves are written, not the corners they have in
// volumes.
bool Render::faceLabelsChanged(Mesh& m, const QString& cc)
{
  indexAttr = &m.indexAttr();
  CCDrawParms& dp = m.drawParms(cc);
  if(dp.changedFaces.empty())
    return true;
  const IndexAttr& ia = *indexAttr;
  const CCStructure& cs = m.ccStructure(cc);
  const bool triMesh = cs.csType() == QLatin1String("TriMesh");
  const bool S = m.signalExists(m.signal());
  const bool H = m.heatExists();
  std::vector<Colorb>& labelA = dp.colorVA("LabelColor");
  std::vector<Colorb>& signalA = dp.colorVA("Signal");
  std::vector<Colorb>& heatA = dp.colorVA("Heat");
  RenderGL& gl = RenderGL::current();
  // Part of a buffer can be replaced only when the buffer exists, so a full colour pass has to
  // come first.
  if(!gl.isBuffer(dp.colorVAid("LabelColor")))
    return false;

  std::unique_ptr<VizAttribute<CCIndex>> sig;
  std::unique_ptr<VizAttribute<int>> heat;
  if(S)
    sig = std::make_unique<VizAttribute<CCIndex>>(signalVizAttribute(m, m.signal()));
  if(H)
    heat = std::make_unique<VizAttribute<int>>(heatVizAttribute(m, m.heat(), m.labeling()));
  dp.blendFactor = blendFactorOf(m);
  const double blend = dp.blendFactor;
  const AttrMap<int, int>* lm = labelingMap(m);

  const std::vector<UIntTriple>& pm = dp.positionMap;
  const std::size_t shift = 2 * std::size_t(dp.edgeCount);
  const std::size_t slots = pm.size();
  // Face corners end where the volume corners begin.
  const std::size_t faceEnd = dp.volumeBase;
  // Each face once, so no two threads write the same entries.
  std::vector<std::pair<std::uint32_t, CCIndex>> todo;
  {
    // The list may name a cell twice, or one that has been deleted since. Both are dropped here,
    // along with faces beyond the cache, before the work is shared out.
    std::unordered_set<std::uint32_t> listed;
    for(const CCIndex x : dp.changedFaces) {
      if(!cs.hasCell(x) || cs.dimensionOf(x) != 2)
        continue;
      const std::uint32_t i = cs.cellDimensionIndex(x).second;
      if(i < dp.faceColorCache.size() && listed.insert(i).second)
        todo.emplace_back(i, x);
    }
  }
  Range range(slots, 0);
  const int nt = threads();

#pragma omp parallel num_threads(nt)
  {
    std::size_t lo = slots, hi = 0;
#pragma omp for schedule(static)
    for(std::int64_t k = 0; k < std::int64_t(todo.size()); ++k) {
      const std::uint32_t i = todo[std::size_t(k)].first;
      const CCIndex x = todo[std::size_t(k)].second;
      const CCIndexData& d = ia[x];
      ColorCache& c = dp.faceColorCache[i];
      c.label = mapLabel(lm, d.label);
      c.selected = d.selected;
      c.labelColor = getLabelColor(c.label);
      c.signalColor = S ? sig->color(x) : defaultColor;
      c.heatColor = H ? heat->color(c.label) : defaultColor;
      labelSignalHeatColor(c, blend);
      std::size_t s = triMesh ? dp.faceBase + 3 * std::size_t(i) : dp.faceRecords[i][0];
      // A face's corners lie next to each other, so the walk ends at the first slot of another
      // face. It must also stop at faceEnd, because behind it the first number is a volume's and
      // could equal i. A face without corners ends the walk at once.
      for(; s < faceEnd && pm[s][0] == i; ++s) {
        const std::size_t p = s - shift;
        labelA[p] = c.labelColor;
        if(S)
          signalA[p] = c.signalColor;
        if(H)
          heatA[p] = c.heatColor;
        lo = std::min(lo, p);
        hi = std::max(hi, p + 1);
      }
    }
    range.merge(lo, hi);
  }
  dp.changedFaces.clear();
  if(range.lo < range.hi) {
    reportGLError("faceLabelsChanged: start", __FILE__, __LINE__);
    // One upload covers the lowest to the highest entry written. Entries in between that were not
    // touched are sent again with the values they already had.
    sendRange(gl, dp.colorVAid("LabelColor"), labelA, range.lo, range.hi);
    reportGLError("faceLabelsChanged 1", __FILE__, __LINE__);
    if(S)
      sendRange(gl, dp.colorVAid("Signal"), signalA, range.lo, range.hi);
    reportGLError("faceLabelsChanged 2", __FILE__, __LINE__);
    if(H)
      sendRange(gl, dp.colorVAid("Heat"), heatA, range.lo, range.hi);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    reportGLError("faceLabelsChanged: end", __FILE__, __LINE__);
  }
  return true;
}

// Fills the colour arrays of draw choices of kinds 1 and 2, which show an attribute directly. Kind
// 1 looks its colours up by cell and kind 2 by label, so the latter is passed over when nothing is
// labeled.
bool Render::attributesChanged(Mesh& m, const QString& cc)
{
  indexAttr = &m.indexAttr();
  const CCStructure& cs = m.ccStructure(cc);
  CCDrawParms& dp = m.drawParms(cc);
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  const std::vector<UIntTriple>& pm = dp.positionMap;
  const std::uint32_t nV = dp.vertexCount;
  const std::size_t shift = 2 * std::size_t(dp.edgeCount);
  const std::size_t positions = pm.size() - shift;
  const std::int64_t faceBase = dp.faceBase, volumeBase = dp.volumeBase, end = std::int64_t(pm.size());
  const int nt = threads();
  QStringList names;

  for(const QString& group : dp.groupList()) {
    for(const QString& choice : dp.drawChoiceList(group)) {
      const DrawChoice& dc = dp.drawChoice(group, choice);
      if(dc.kind != 1 && !(dc.kind == 2 && dp.hasLabels))
        continue;
      // Choices can name the same colour array. Each name is kept once, so the upload at the end
      // sends an array a single time.
      if(!names.contains(dc.colorVA))
        names << dc.colorVA;
      std::vector<Colorb>& arr = dp.colorVA(dc.colorVA);
      arr.resize(positions);
      // Volume corners take the colour of the face they lie on (their third number).
      const auto faceOfSlot = [&pm](std::int64_t s, std::int64_t volumeStart) {
        return s < volumeStart ? pm[s][0] : pm[s][2];
      };
      if(dc.kind == 1) {
        const VizAttribute<CCIndex> viz = vizAttribute<CCIndex>(m, dc.attrName, dc.attrType, dc.colorMap);
#pragma omp parallel for num_threads(nt) schedule(static)
        // Vertices come first in the map with their own number in all three fields. A kind 1
        // attribute is therefore read by vertex here and by face in the loop below.
        for(std::int64_t p = 0; p < std::int64_t(nV); ++p)
          arr[p] = viz.color(vertices[pm[p][0]]);
#pragma omp parallel for num_threads(nt) schedule(static)
        for(std::int64_t s = faceBase; s < end; ++s)
          arr[std::size_t(s) - shift] = viz.color(faces[faceOfSlot(s, volumeBase)]);
      } else {
        const VizAttribute<int> viz = vizAttribute<int>(m, dc.attrName, dc.attrType, dc.colorMap);
        // Labels are taken from the face colour cache, already mapped through the labeling, so
        // propertiesChanged has to have filled it. Vertex entries are not written for this kind.
        const std::vector<ColorCache>& fc = dp.faceColorCache;
#pragma omp parallel for num_threads(nt) schedule(static)
        for(std::int64_t s = faceBase; s < end; ++s)
          arr[std::size_t(s) - shift] = viz.color(fc[faceOfSlot(s, volumeBase)].label);
      }
    }
  }

  RenderGL& gl = RenderGL::current();
  reportGLError("attributesChanged: start", __FILE__, __LINE__);
  for(const QString& n : names)
    sendWhole(gl, dp.colorVAid(n), dp.colorVA(n));
  if(!names.isEmpty())
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
  reportGLError("attributesChanged: end", __FILE__, __LINE__);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Selection

bool Render::vertexSelectChanged(Mesh& m, const QString& cc)
{
  // Recolours the points of the vertices in changedVertices, then their corners in volumes, and
  // finally rebuilds the selection elements. An empty list ends the call before anything is looked
  // up.
  CCDrawParms& dp = m.drawParms(cc);
  if(dp.changedVertices.empty())
    return true;
  indexAttr = &m.indexAttr();
  const IndexAttr& ia = *indexAttr;
  const CCStructure& cs = m.ccStructure(cc);
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  std::vector<Colorb>& colorA = dp.colorVA("Color");
  const unsigned colorId = dp.colorVAid("Color");
  RenderGL& gl = RenderGL::current();
  if(!gl.isBuffer(colorId))
    return false;
  const Colorb vertexColor = getRawColor(dp.colorMap(cc + "#Vertex"), 0);
  const Colorb selectColor = getRawColor(dp.colorMap("SelectVertex"), 0);
  std::vector<ColorCache>& vc = dp.vertexColorCache;
  const CCD::CellList& changed = dp.changedVertices;
  const std::uint32_t nV = dp.vertexCount;
  std::atomic<bool> anySelected{false};
  const int nt = threads();

  // Each vertex once, so no two threads write the same entries.
  std::vector<std::pair<std::uint32_t, CCIndex>> todo;
  {
    std::unordered_set<std::uint32_t> listed;
    for(const CCIndex x : changed) {
      if(!cs.hasCell(x))
        continue;
      const auto di = cs.cellDimensionIndex(x);
      // The list is meant for vertices. A cell of another dimension is reported and left out,
      // since its number would point at an unrelated vertex.
      if(di.first != 0) {
        std::cerr << name().toStdString() << "::vertexSelectChanged Invalid CCIndex dimension " << di.first
                  << std::endl;
        continue;
      }
      if(di.second < vc.size() && di.second < colorA.size() && listed.insert(di.second).second)
        todo.emplace_back(di.second, x);
    }
  }

  // Here hi is the last position written, not one past it, which is why 1 is added in the upload.
  Range points(nV, 0);
  const bool wrote = !todo.empty();
#pragma omp parallel num_threads(nt)
  {
    std::size_t lo = nV, hi = 0;
#pragma omp for schedule(static)
    for(std::int64_t k = 0; k < std::int64_t(todo.size()); ++k) {
      const std::uint32_t i = todo[std::size_t(k)].first;
      const bool sel = ia[todo[std::size_t(k)].second].selected;
      vc[i].selected = sel;
      colorA[i] = sel ? selectColor : vertexColor;
      if(sel)
        anySelected.store(true, std::memory_order_relaxed);
      lo = std::min<std::size_t>(lo, i);
      hi = std::max<std::size_t>(hi, i);
    }
    points.merge(lo, hi);
  }
  // The flag is raised here but not lowered: vertices outside the list may still be selected, and
  // this pass does not look at them.
  if(anySelected)
    dp.hasSelectedVertices = true;
  if(wrote) {
    reportGLError("vertexSelectChanged: start", __FILE__, __LINE__);
    sendRange(gl, colorId, colorA, points.lo, points.hi + 1);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    reportGLError("vertexSelectChanged: end", __FILE__, __LINE__);
  }

  // Volume corners have "Color" entries of their own. They are found by scanning the volume run
  // for corners whose vertex is in the list. The cache was brought up to date by the loop above,
  // so its selected flag can be used.
  if(cs.maxDimension() > 2) {
    std::unordered_set<CCIndex> set(changed.begin(), changed.end());
    const std::vector<UIntTriple>& pm = dp.positionMap;
    const std::size_t shift = 2 * std::size_t(dp.edgeCount);
    Range corners(colorA.size(), 0);
    bool wroteCorners = false;
#pragma omp parallel num_threads(nt)
    {
      std::size_t lo = colorA.size(), hi = 0;
      bool any = false;
#pragma omp for schedule(static)
      for(std::int64_t s = dp.volumeBase; s < std::int64_t(pm.size()); ++s) {
        const std::uint32_t v = pm[s][1];
        // The first test also drops centroid corners, whose vertex number is nV.
        if(v >= nV || v >= vc.size() || set.count(vertices[v]) == 0)
          continue;
        const std::size_t p = std::size_t(s) - shift;
        colorA[p] = vc[v].selected ? selectColor : vertexColor;
        if(vc[v].selected)
          anySelected.store(true, std::memory_order_relaxed);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
        any = true;
      }
      // Threads that wrote nothing stay out of the range, and the shared flag is set under a named
      // critical section.
      if(any) {
        corners.merge(lo, hi);
#pragma omp critical(renderVertexSelect)
        wroteCorners = true;
      }
    }
    if(anySelected)
      dp.hasSelectedVertices = true;
    if(wroteCorners) {
      reportGLError("vertexSelectChanged: start", __FILE__, __LINE__);
      sendRange(gl, colorId, colorA, corners.lo, corners.hi + 1);
      gl.bindBuffer(GL_ARRAY_BUFFER, 0);
      reportGLError("vertexSelectChanged: end", __FILE__, __LINE__);
    }
  }
  dp.changedVertices.clear();
  // Comes last, since it reads the cache updated above to choose the selected edges.
  createSelectedVertexEA(m, cc);
  return true;
}

namespace {

// The colour arrays that a change of selected faces or volumes rewrites, the signal and heat they
// show, and the slots written, which go to the GL buffers at the end.
class SelectionColors {
public:
  // Binds the arrays by reference and does not size them, so a full colour pass has to have run
  // before. The range starts out empty, with lo at the size of the map and hi at 0.
  SelectionColors(const Render& render, Mesh& m, CCDrawParms& dp)
    : render(render), dp(dp), S(m.signalExists(m.signal())), H(m.heatExists()),
      labelA(dp.colorVA("LabelColor")), signalA(dp.colorVA("Signal")), heatA(dp.colorVA("Heat")),
      lm(labelingMap(m)), nV(dp.vertexCount), lo(dp.positionMap.size())
  {
    if(S)
      sig = std::make_unique<VizAttribute<CCIndex>>(signalVizAttribute(m, m.signal()));
    if(H)
      heat = std::make_unique<VizAttribute<int>>(heatVizAttribute(m, m.heat(), m.labeling()));
  }

  // The cached colours of a cell from its index record, blended by the pass's blend factor.
  void refresh(ColorCache& c, CCIndex cell, const CCIndexData& d) const
  {
    // The blend factor is read from the draw parameters, so the caller has to set it there before
    // the first call.
    c.label = mapLabel(lm, d.label);
    c.selected = d.selected;
    c.labelColor = render.getLabelColor(c.label);
    c.signalColor = S ? sig->color(cell) : render.defaultColor;
    c.heatColor = H ? heat->color(c.label) : render.defaultColor;
    render.labelSignalHeatColor(c, dp.blendFactor);
  }

  // Colours of slot p, with the pick colour's alpha that hides a hidden selection from picking.
  void write(std::size_t p, const Colorb& label, const Colorb& signal, const Colorb& heatColor, bool hidden)
  {
    // p has to be the position of a face or volume corner: pick colours begin after the nV vertex
    // entries. There is no lock, so one thread does the writing.
    labelA[p] = label;
    if(S)
      signalA[p] = signal;
    if(H)
      heatA[p] = heatColor;
    dp.pickColors[p - nV][3] = hidden ? 0 : 255;
    lo = std::min(lo, p);
    hi = std::max(hi, p + 1);
  }

  // False until the first write. send needs at least one write, because the length of an empty
  // range would come out negative.
  bool wrote() const { return lo < hi; }

  void send(RenderGL& gl, bool withPickColors, const char* what) const
  {
    reportGLError(QString("%1: start").arg(what), __FILE__, __LINE__);
    sendRange(gl, dp.colorVAid("LabelColor"), labelA, lo, hi);
    // Pick colours are shifted by the vertex count: with nV = 4, the range 10 to 13 becomes 6 to
    // 9. They are left out when the selection is not hidden, as their alpha then stays at 255.
    if(withPickColors)
      sendRange(gl, dp.pickColorsId, dp.pickColors, lo - nV, hi - nV);
    if(S)
      sendRange(gl, dp.colorVAid("Signal"), signalA, lo, hi);
    if(H)
      sendRange(gl, dp.colorVAid("Heat"), heatA, lo, hi);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    reportGLError(QString("%1: end").arg(what), __FILE__, __LINE__);
  }

private:
  const Render& render;
  CCDrawParms& dp;
  const bool S, H;
  std::unique_ptr<VizAttribute<CCIndex>> sig;
  std::unique_ptr<VizAttribute<int>> heat;
  std::vector<Colorb>& labelA;
  std::vector<Colorb>& signalA;
  std::vector<Colorb>& heatA;
  const AttrMap<int, int>* lm;
  const std::uint32_t nV;
  std::size_t lo, hi = 0;
};

} // namespace

// Recolours the listed faces in their own slots and in the volumes beside them. It runs on one
// thread, since SelectionColors gathers the written range without a lock.
bool Render::faceSelectChanged(Mesh& m, const QString& cc)
{
  indexAttr = &m.indexAttr();
  CCDrawParms& dp = m.drawParms(cc);
  if(dp.changedFaces.empty())
    return true;
  const IndexAttr& ia = *indexAttr;
  const CCStructure& cs = m.ccStructure(cc);
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  const bool triMesh = cs.csType() == QLatin1String("TriMesh");
  RenderGL& gl = RenderGL::current();
  if(!gl.isBuffer(dp.colorVAid("LabelColor")))
    return false;

  dp.blendFactor = blendFactorOf(m);
  SelectionColors colors(*this, m, dp);
  const std::vector<UIntTriple>& pm = dp.positionMap;
  const std::uint32_t nVol = dp.volumeCount;
  const std::size_t shift = 2 * std::size_t(dp.edgeCount);
  const std::size_t slots = pm.size();
  const std::size_t faceEnd = dp.volumeBase;
  // Triangle meshes keep no face records, so the volume step, which reads them, must be left out
  // there.
  const bool volumes = cs.maxDimension() > 2 && !triMesh;
  std::vector<ColorCache>& fc = dp.faceColorCache;

  for(std::size_t k = 0; k < dp.changedFaces.size(); ++k) {
    const CCIndex x = dp.changedFaces[k];
    if(!cs.hasCell(x) || cs.dimensionOf(x) != 2)
      continue;
    const std::uint32_t i = cs.cellDimensionIndex(x).second;
    if(i >= fc.size())
      continue;
    ColorCache& c = fc[i];
    colors.refresh(c, faces[i], ia[faces[i]]);

    std::size_t s = triMesh ? dp.faceBase + 3 * std::size_t(i) : dp.faceRecords[i][0];
    for(; s < faceEnd && pm[s][0] == i; ++s)
      colors.write(s - shift, c.labelColor, c.signalColor, c.heatColor, hideSelection && c.selected);
    if(!volumes)
      continue;
    // The face's corners in the volumes on either side show the volume's colours, pale when the face
    // is selected.
    for(const std::uint32_t start : {dp.faceRecords[i][1], dp.faceRecords[i][2]}) {
      // nVol means that there is no volume on this side. The second test guards the lookup of the
      // slot that follows.
      if(start == nVol || start >= slots)
        continue;
      const std::uint32_t vol = pm[start][0];
      if(vol >= dp.volumeColorCache.size())
        continue;
      const ColorCache& V = dp.volumeColorCache[vol];
      const auto shown = [&](const Colorb& col) { return c.selected ? selectionColor(col) : col; };
      // Within a volume, the corners of one face are the slots that share both the volume's and
      // the face's number. The run ends where either of them changes.
      for(std::size_t t = start; t < slots && pm[t][0] == vol && pm[t][2] == i; ++t)
        colors.write(t - shift, shown(V.labelColor), shown(V.signalColor), shown(V.heatColor),
                     hideSelection && V.selected);
    }
  }

  if(colors.wrote()) {
    dp.changedFaces.clear();
    colors.send(gl, hideSelection, "faceSelectChanged");
  }
  return true;
}

// Recolours the corners of the listed volumes from their refreshed cache entries. A complex
// without volumes, or an empty list, needs no work.
bool Render::volumeSelectChanged(Mesh& m, const QString& cc)
{
  indexAttr = &m.indexAttr();
  CCDrawParms& dp = m.drawParms(cc);
  const CCStructure& cs = m.ccStructure(cc);
  if(dp.changedVolumes.empty() || cs.maxDimension() <= 2)
    return true;
  const IndexAttr& ia = *indexAttr;
  const std::vector<CCIndex>& volumes = cs.cellsOfDimension(3);
  RenderGL& gl = RenderGL::current();
  if(!gl.isBuffer(dp.colorVAid("LabelColor")))
    return false;

  dp.blendFactor = blendFactorOf(m);
  SelectionColors colors(*this, m, dp);
  const std::vector<UIntTriple>& pm = dp.positionMap;
  const std::size_t shift = 2 * std::size_t(dp.edgeCount);
  const std::size_t slots = pm.size();
  std::vector<ColorCache>& vc3 = dp.volumeColorCache;

  for(std::size_t k = 0; k < dp.changedVolumes.size(); ++k) {
    const CCIndex x = dp.changedVolumes[k];
    if(!cs.hasCell(x) || cs.dimensionOf(x) != 3)
      continue;
    const std::uint32_t i = cs.cellDimensionIndex(x).second;
    if(i >= vc3.size() || i >= dp.volumeStarts.size())
      continue;
    ColorCache& c = vc3[i];
    colors.refresh(c, volumes[i], ia[volumes[i]]);
    // A volume's corners are one run of the map, from its stored start to the first slot with
    // another volume's number.
    for(std::size_t s = std::size_t(dp.volumeStarts[i]); s < slots && pm[s][0] == i; ++s)
      colors.write(s - shift, c.labelColor, c.signalColor, c.heatColor, hideSelection && c.selected);
  }
  dp.changedVolumes.clear();
  if(colors.wrote())
    colors.send(gl, hideSelection, "volumeSelectChanged");
  return true;
}

// Updates the points of selected vertices alone, for moves that are announced without a full
// position change. Corners of faces and volumes have their own copies of the position, which are
// not written here.
bool Render::selectPositionsChanged(Mesh& m, const QString& cc)
{
  indexAttr = &m.indexAttr();
  const IndexAttr& ia = *indexAttr;
  CCDrawParms& dp = m.drawParms(cc);
  const CCStructure& cs = m.ccStructure(cc);
  std::vector<Point3f>& va = dp.vertexVA("Vertex");
  unsigned& vaId = dp.vertexVAid("Vertex");
  // The array has to match the current layout, or the vertex entries could not be patched in
  // place. Otherwise the call is refused and nothing is written.
  if(va.size() != dp.positionMap.size() - 2 * std::size_t(dp.edgeCount)) {
    std::cerr << "Render::selectPositionsChanged Invalid vertexVA size" << std::endl;
    return false;
  }
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const std::int64_t nV = std::min<std::int64_t>(dp.vertexCount, std::int64_t(vertices.size()));
  Range range(std::size_t(nV), 0);
  bool wrote = false;
  const int nt = threads();
#pragma omp parallel num_threads(nt)
  {
    std::size_t lo = std::size_t(nV), hi = 0;
    bool any = false;
#pragma omp for schedule(static)
    for(std::int64_t p = 0; p < nV; ++p) {
      const CCIndexData& d = ia[vertices[p]];
      if(!d.selected)
        continue;
      va[p] = toFloat(d.pos);
      lo = std::min(lo, std::size_t(p));
      hi = std::max(hi, std::size_t(p));
      any = true;
    }
    if(any) {
      range.merge(lo, hi);
#pragma omp critical(renderSelectPositions)
      wrote = true;
    }
  }
  RenderGL& gl = RenderGL::current();
  if(vaId == 0)
    gl.genBuffers(1, &vaId);
  reportGLError("selectPositionsChanged: start", __FILE__, __LINE__);
  gl.bindBuffer(GL_ARRAY_BUFFER, vaId);
  if(wrote)
    gl.bufferSubData(GL_ARRAY_BUFFER, std::ptrdiff_t(range.lo * sizeof(Point3f)),
                     std::ptrdiff_t((range.hi - range.lo + 1) * sizeof(Point3f)), va.data() + range.lo);
  gl.bindBuffer(GL_ARRAY_BUFFER, 0);
  reportGLError("selectPositionsChanged: end", __FILE__, __LINE__);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Cell-edge and selection element arrays

bool Render::createCellEdgeEA(Mesh& m, const QString& cc)
{
  indexAttr = &m.indexAttr();
  const IndexAttr& ia = *indexAttr;
  CCDrawParms& dp = m.drawParms(cc);
  const CCStructure& cs = m.ccStructure(cc);
  std::vector<unsigned>& out = dp.elementEA("CellEdge");
  // Cleared before the first return, so a complex that has lost its faces does not keep old
  // outlines.
  out.clear();
  if(cs.cellsOfDimension(2).empty())
    return true;
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  const std::vector<UIntTriple>& pm = dp.positionMap;
  const std::uint32_t nV = dp.vertexCount;
  const std::size_t nE = std::min<std::size_t>(edges.size(), dp.edgeCount);
  const auto append = [&](std::size_t e) {
    // The two slots of edge e follow the vertex run, and their second number is the vertex at that
    // end. The element array thus refers to the shared vertex entries.
    out.push_back(pm[nV + 2 * e][1]);
    out.push_back(pm[nV + 2 * e + 1][1]);
  };
  const QString type = cs.csType();

  // Edges are judged in parallel and appended in edge order.
  std::vector<char> outline(nE, 0);
  // outline holds char and not bool, because a vector of bool packs its flags into shared bytes,
  // and threads that set neighbouring edges would overwrite each other's results.
  const int nt = threads();
  PassError err;
  if(type == QLatin1String("CCF")) {
    if(cs.maxDimension() == 2) {
      const AttrMap<int, int>* lm = labelingMap(m);
      const auto labelOf = [&](CCIndex f) { return mapLabel(lm, ia[f].label); };
#pragma omp parallel for num_threads(nt) schedule(static)
      for(std::int64_t e = 0; e < std::int64_t(nE); ++e) {
        try {
          // Each flip found for the edge names the two faces beside it. The edge is part of an
          // outline when one side is the outside or when the two labels differ, for instance 3 and
          // 5. If no flip is found, an edge with a single face counts as outline.
          const std::vector<ccf::Flip> flips = cs.matchV(ccf::Flip(edges[e], CCIndex::Q, CCIndex::Q, CCIndex::Q));
          bool out = false;
          if(!flips.empty()) {
            for(const ccf::Flip& f : flips) {
              if(f.facet[0] == CCIndex::INFTY || f.facet[1] == CCIndex::INFTY
                 || labelOf(f.facet[0]) != labelOf(f.facet[1])) {
                out = true;
                break;
              }
            }
          } else
            out = cs.cobounds(edges[e]).size() == 1;
          outline[e] = out;
        } catch(const std::exception& x) {
          err.record(x);
        }
      }
    } else if(cs.maxDimension() == 3) {
#pragma omp parallel for num_threads(nt) schedule(static)
      for(std::int64_t e = 0; e < std::int64_t(nE); ++e) {
        try {
          // In 3-D an edge is drawn where three or more volumes meet, or where two volumes meet at
          // the border. Labels play no part here.
          const std::size_t n = cs.incidentCells(edges[e], 3).size();
          outline[e] = n >= 3 || (n == 2 && cs.onBorder(edges[e]));
        } catch(const std::exception& x) {
          err.record(x);
        }
      }
    }
    err.raise(name() + "::createCellEdgeEA");
  } else if(type == QLatin1String("TriMesh")) {
    const TriMeshStructure::PositionLists& edgeTris = cs.triMesh()->edgeTriangleTable();
    const std::vector<ColorCache>& fc = dp.faceColorCache;
    // Labels come from the cache filled by the last colour pass, and a triangle beyond it counts
    // as unlabeled.
    const auto L = [&fc](std::uint32_t t) { return t < fc.size() ? fc[t].label : 0; };
#pragma omp parallel for num_threads(nt) schedule(static)
    for(std::int64_t e = 0; e < std::int64_t(nE); ++e) {
      const std::vector<std::uint32_t>& tris = edgeTris[e];
      // An edge with one triangle is drawn if that triangle has a label. With two triangles the
      // labels have to differ, and an edge shared by more than two is drawn in every case.
      outline[e] = (tris.size() == 1 && L(tris[0]) > 0) || (tris.size() == 2 && L(tris[0]) != L(tris[1]))
                   || tris.size() > 2;
    }
  } else {
    std::cerr << name().toStdString() << "::createCellEdgeEA Not implemented for mesh type " << type.toStdString()
              << std::endl;
    return false;
  }
  for(std::size_t e = 0; e < nE; ++e)
    if(outline[e])
      append(e);
  return true;
}

// Collects the selected vertices, and on request the edges between them, as element arrays. Both
// are cleared first, so with nothing selected they end up empty.
bool Render::createSelectedVertexEA(Mesh& m, const QString& cc)
{
  indexAttr = &m.indexAttr();
  const IndexAttr& ia = *indexAttr;
  const CCStructure& cs = m.ccStructure(cc);
  CCDrawParms& dp = m.drawParms(cc);
  std::vector<unsigned>& sv = dp.elementEA("SelectVertex");
  std::vector<unsigned>& se = dp.elementEA("SelectEdge");
  sv.clear();
  se.clear();
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  // The flag saves the walk over the vertices when none is selected. Where it is true, the records
  // still decide.
  if(dp.hasSelectedVertices)
    for(std::size_t v = 0; v < vertices.size(); ++v)
      if(ia[vertices[v]].selected)
        sv.push_back(unsigned(v));
  if(selectedEdges && dp.hasSelectedVertices) {
    const std::vector<UIntTriple>& pm = dp.positionMap;
    const std::vector<ColorCache>& vc = dp.vertexColorCache;
    const std::uint32_t nV = dp.vertexCount;
    for(std::size_t e = 0; e < dp.edgeCount; ++e) {
      const std::uint32_t a = pm[nV + 2 * e][1], b = pm[nV + 2 * e + 1][1];
      // An edge counts as selected when both its ends are. The ends are judged by the colour
      // cache, which must therefore be up to date.
      if(a < vc.size() && b < vc.size() && vc[a].selected && vc[b].selected) {
        se.push_back(a);
        se.push_back(b);
      }
    }
  }
  // The lists are dropped, since the arrays now reflect the whole selection and not just the
  // listed cells.
  dp.changedVertices.clear();
  dp.changedEdges.clear();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Axis and cell-axis glyphs

namespace {

// One glyph choice to fill: its four arrays with their buffers, its tensors and colour map.
template <typename K>
struct GlyphChoice {
  // Pointers into the draw parameters and the mesh, which own the data. They are used until the
  // last upload, so entries may not move when the arrays of a further choice are looked up.
  std::vector<unsigned>* elements;
  std::vector<Point3f>* vertices;
  unsigned* vertexId;
  std::vector<Colorb>* colors;
  unsigned* colorId;
  std::vector<Point3f>* clips;
  unsigned* clipId;
  const AttrMap<K, SymmetricTensor>* tensors;
  const ColorMap* colorMap;
};

template <typename K>
GlyphChoice<K> glyphChoice(CCDrawParms& dp, const QString& arrays, const AttrMap<K, SymmetricTensor>& tensors,
                           const ColorMap& cm)
{
  // Looking an array up by name can create it, so this is done on one thread while the choices are
  // being gathered. The parallel fill afterwards uses the pointers alone.
  return {&dp.elementEA(arrays), &dp.vertexVA(arrays), &dp.vertexVAid(arrays), &dp.colorVA(arrays),
          &dp.colorVAid(arrays), &dp.clipVA(arrays), &dp.clipVAid(arrays), &tensors, &cm};
}

// Two segments from the anchor out to either tip for each shown direction of every tensor with an
// anchor. anchor(key, p, n) gives the anchor's position and normal, or false to pass the key over;
// h lifts the anchor off the surface and g the tips, in proportion to the half-length.
template <typename K, typename Anchor>
void fillGlyphs(const GlyphChoice<K>& g, float h, float lift, const Anchor& anchor)
{
  // Channel j of the colour map describes direction j: whether it is shown, its scale and limit
  // from the two bounds, and its two colours. They are read once here instead of for each tensor.
  const ColorMap& cm = *g.colorMap;
  bool shown[3];
  double scale[3] = {0, 0, 0}, limit[3] = {0, 0, 0};
  Colorb positive[3], other[3];
  for(unsigned j = 0; j < 3; ++j) {
    shown[j] = isVisible(cm, j);
    if(shown[j]) {
      scale[j] = cm.channels[j].bounds[0];
      limit[j] = cm.channels[j].bounds[1];
      positive[j] = getColor(cm, j, 0);
      other[j] = getColor(cm, j, 1);
    }
  }
  // The arrays are filled from empty, so the number of entries is whatever the visible directions
  // need.
  g.elements->clear();
  g.vertices->clear();
  g.colors->clear();
  g.clips->clear();

  Vector<3, double> p, n;
  for(const auto& entry : *g.tensors) {
    if(!anchor(entry.first, p, n))
      continue;
    const SymmetricTensor& t = entry.second;
    const Point3f nf = toFloat(n);
    const Point3f c = toFloat(p) + h * nf;
    const Vector<3, double> dirs[3] = {t.ev1(), t.ev2(), t.ev3()};
    for(unsigned j = 0; j < 3; ++j) {
      if(!shown[j])
        continue;
      const double e = t.evals()[j];
      double m = scale[j] * e;
      // A zero eigenvalue or a zero scale would give a segment without length, so the direction is
      // passed over.
      if(m == 0)
        continue;
      // A positive limit caps the length and keeps the sign: scale 2 and value -5 give -10, which
      // a limit of 4 turns into -4. A negative limit is a threshold on the unscaled value instead:
      // with -0.5, a value of 0.3 is not drawn.
      if(limit[j] > 0 && std::fabs(m) > limit[j])
        m = m * limit[j] / std::fabs(m);
      else if(limit[j] < 0 && std::fabs(e) < -limit[j])
        continue;
      const Point3f D = toFloat(Vector<3, double>(toFloat(dirs[j])) * m);
      // The tips get a further lift along the normal that grows with the signed half-length, on
      // top of the lift already in c.
      const Point3f O = (h + lift * float(m)) * nf;
      const unsigned k = unsigned(g.vertices->size());
      for(unsigned i = 0; i < 4; ++i)
        g.elements->push_back(k + i);
      // Both segments start at the anchor, which is stored twice so that the four entries form two
      // separate lines.
      g.vertices->push_back(c);
      g.vertices->push_back(c + D + O);
      g.vertices->push_back(c);
      g.vertices->push_back(c - D + O);
      // The colour follows the sign of the eigenvalue, not that of the scaled length, so a
      // negative scale does not swap the colours.
      const Colorb col = e > 0 ? positive[j] : other[j];
      g.colors->insert(g.colors->end(), 4, col);
      g.clips->insert(g.clips->end(), 4, c);
    }
  }
}

// Fills the choices on all threads, one choice per thread at a time, then uploads them in order.
template <typename K, typename Anchor>
void drawGlyphs(const std::vector<GlyphChoice<K>>& choices, float h, float lift, const Anchor& anchor)
{
  // Each choice has arrays of its own, so the filling needs no lock. The uploads wait until the
  // loop is over, because GL calls belong on the thread that holds the context.
  const std::int64_t n = std::int64_t(choices.size());
#pragma omp parallel for num_threads(threads()) schedule(static)
  for(std::int64_t i = 0; i < n; ++i)
    fillGlyphs(choices[std::size_t(i)], h, lift, anchor);
  if(choices.empty())
    return;
  RenderGL& gl = RenderGL::current();
  for(const GlyphChoice<K>& g : choices) {
    sendWhole(gl, *g.vertexId, *g.vertices);
    sendWhole(gl, *g.clipId, *g.clips);
    sendWhole(gl, *g.colorId, *g.colors);
  }
  gl.bindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace

bool Render::axisChanged(Mesh& m, const QString& cc)
{
  if(m.axisAttrList(cc).isEmpty())
    return true;
  indexAttr = &m.indexAttr();
  CCDrawParms& dp = m.drawParms(cc);
  std::vector<GlyphChoice<CCIndex>> choices;
  // Kind 8 is given to the axis choices by defaultDrawChoices, and the array name repeats the
  // pattern used there. A choice of another kind in this group is not touched.
  for(const QString& name : dp.drawChoiceList("Axis"))
    if(dp.drawChoice("Axis", name).kind == 8)
      choices.push_back(glyphChoice(dp, QString("Axis#%1#%2").arg(cc, name), m.axisAttr(cc, name),
                                    m.axisColorMap(cc, name)));
  // A cell without an index record (one deleted since) reads as the zero record.
  const IndexAttr& ia = *indexAttr;
  drawGlyphs(choices, axisCenterOffset, axisOffset, [&ia](CCIndex c, Vector<3, double>& p, Vector<3, double>& n) {
    const CCIndexData& d = ia[c];
    p = d.pos;
    n = d.nrml;
    return true;
  });
  return true;
}

bool Render::cellAxisChanged(Mesh& m, const QString& cc)
{
  const QString labeling = m.labeling();
  if(m.cellAxisAttrList(cc, labeling).isEmpty())
    return true;
  CCDrawParms& dp = m.drawParms(cc);
  // One 2 by 3 matrix per label: the first row is the cell's centre and the second its normal. A
  // label missing from this map gets no glyph, even when it has a tensor.
  const AttrMap<int, Matrix<2, 3, double>>& centers = m.cellAxisCentersNormals(cc, labeling);
  std::vector<GlyphChoice<int>> choices;
  for(const QString& name : dp.drawChoiceList("Cell Axis")) {
    DrawChoice& dc = dp.drawChoice("Cell Axis", name);
    if(dc.kind != 7)
      continue;
    // The line width is taken from the mesh again, so a width that changed since the choice was
    // made takes effect here.
    dc.size = float(m.cellAxisLineWidth(cc, name, labeling));
    choices.push_back(glyphChoice(dp, QString("CellAxis#%1#%2").arg(cc, name), m.cellAxisAttr(cc, name, labeling),
                                  m.cellAxisColorMap(cc, name, labeling)));
  }
  drawGlyphs(choices, cellAxisCenterOffset, cellAxisOffset,
             [&centers](int label, Vector<3, double>& p, Vector<3, double>& n) {
               const auto it = centers.find(label);
               if(it == centers.end())
                 return false;
               for(std::size_t i = 0; i < 3; ++i) {
                 p[i] = it->second(0, i);
                 n[i] = it->second(1, i);
               }
               return true;
             });
  return true;
}

// ---------------------------------------------------------------------------------------------
// Polarity bands

namespace {

Point3f positionOf(const IndexAttr* ia, CCIndex c) { return toFloat((*ia)[c].pos); }
Point3f normalOf(const IndexAttr* ia, CCIndex c) { return toFloat((*ia)[c].nrml); }

// The two ends of an edge seen from a face: a, where the face's boundary arrives along the edge
// (its corner), and b, the other.
std::pair<CCIndex, CCIndex> edgeEnds(const CCStructure& cs, CCIndex f, CCIndex e)
{
  const std::pair<CCIndex, CCIndex> ends = cs.edgeBounds(e);
  // Equal orientations mean that the face's boundary, following the edge, arrives at this end.
  // Going round a face, each edge then answers for a different corner, so the loop over the edges
  // covers the corners once.
  if(cs.ro(e, ends.first) == cs.ro(f, e))
    return ends;
  return {ends.second, ends.first};
}

// The direction from a to b within the plane of normal n (unit).
Point3f inPlane(const Point3f& a, const Point3f& b, const Point3f& n)
{
  // The part along the normal is taken out of the direction. With n = (0, 0, 1), an edge rising at
  // 45 degrees along x becomes (1, 0, 0).
  const Point3f d = (b - a).normalized();
  return (d - (n * d) * n).normalized();
}

// A normal that can orient a plane: of finite, non-zero length.
bool normalSet(const Vector<3, double>& n)
{
  // Also rejects a normal with a NaN or infinite component, since its length is not finite.
  const double len = n.norm();
  return std::isfinite(len) && len > 0;
}

} // namespace

// Finds the inner corner of the polarity band at vertex a of edge e and stores it under a. The
// band triangles of both edges that meet at a use this point, so it has to exist for all corners
// of the face before triangles are made.
void findCornerPoints(const CCStructure& cs, const IndexAttr* ia, CCIndex f, CCIndex e, double width,
                      std::map<CCIndex, CornerInfo>& corners)
{
  const std::pair<CCIndex, CCIndex> ab = edgeEnds(cs, f, e);
  const CCIndex a = ab.first, b = ab.second;
  const Point3f n = normalOf(ia, f).normalized();
  const Point3f A = positionOf(ia, a), B = positionOf(ia, b), F = positionOf(ia, f);
  const Point3f u = inPlane(A, B, n);

  // Across the corner: the other edge of f at a, and its far vertex.
  ccf::CellTupleG tuple(cs, a, e, f);
  // Switching the edge and then the vertex leads from a along the face's other edge at a to that
  // edge's far end.
  tuple.flip(1).flip(0);
  const CCIndex x = tuple.vertex();
  const Point3f v = inPlane(A, positionOf(ia, x), n);

  const Point3f mid = (u + v) / 2.0f;
  // The sum of the two unit directions points along the bisector. When the edges run straight on,
  // the directions cancel and leave no bisector, so the perpendicular to the edge within the
  // face's plane is used.
  Point3f dir = double(mid.norm()) < width * 1e-6 ? (u ^ n).normalized() : mid / mid.norm();
  // The direction is turned if it points away from the face's position. Where that was needed,
  // inward is false, and the corner is not rounded later.
  const bool inward = (F - A) * dir >= 0;
  if(!inward)
    dir = -dir;
  // Stretches the step so that the point lies width away from the edge, not from the vertex. At a
  // right angle the sine is 0.7071, so a width of 0.5 gives a step of about 0.7071.
  const float dist = float(width * std::fabs(1.0 / double((dir ^ u).norm())));
  corners[a] = CornerInfo{A + dir * dist, x, b, inward};
}

// Moves inner corner points that lie closer than width to the line of edge e, so that a far corner
// of a narrow face does not end up inside this edge's band. It runs after all corners have been
// found, and each edge works on the points as the previous ones left them.
void pushClosePoints(const CCStructure& cs, const IndexAttr* ia, CCIndex f, CCIndex e, double width,
                     std::map<CCIndex, CornerInfo>& corners)
{
  const std::pair<CCIndex, CCIndex> ab = edgeEnds(cs, f, e);
  const Point3f n = normalOf(ia, f);
  const Point3f A = positionOf(ia, ab.first), B = positionOf(ia, ab.second);
  const Point3f D = B - A;
  const float L = D.norm();
  // Off the edge towards the inside of the face: the face runs from b to a along the edge.
  const Point3f away = (D ^ n).normalized();
  for(auto& entry : corners) {
    Point3f& P = entry.second.point;
    const Point3f r = P - A;
    float dist;
    if(L == 0)
      dist = r.norm();
    else {
      // The part along the edge is removed, which leaves the distance to the edge's line. An edge
      // without length has no direction, so there the distance to its end point is used.
      const Point3f t = D / L;
      dist = (r - (r * t) * t).norm();
    }
    // A point at 0.3 with a width of 0.5 is moved by the missing 0.2. Points far enough away are
    // not pulled closer.
    if(double(dist) < width)
      P = P + away * float(width - double(dist));
  }
}

// Appends the triangles of one edge's band to points and normals, three entries per triangle. Both
// corners of the edge must already be in corners, with their points in final position.
void findBorderTris(const CCStructure& cs, const IndexAttr* ia, CCIndex f, CCIndex e, double width, bool round,
                    std::map<CCIndex, CornerInfo>& corners, std::vector<Point3f>& points,
                    std::vector<Point3f>& normals)
{
  const std::pair<CCIndex, CCIndex> ab = edgeEnds(cs, f, e);
  const CCIndex a = ab.first, b = ab.second;
  const Point3f A = positionOf(ia, a), B = positionOf(ia, b);
  const Point3f nA = normalOf(ia, a).normalized(), nB = normalOf(ia, b).normalized();
  const Point3f nM = ((nA + nB) / 2.0f).normalized();
  const Point3f M = (A + B) / 2.0f;
  const CornerInfo& ca = corners[a];
  const CornerInfo& cb = corners[b];
  const Point3f Pa = ca.point, Pb = cb.point;
  const auto tri = [&points, &normals](const Point3f& p0, const Point3f& p1, const Point3f& p2, const Point3f& n0,
                                       const Point3f& n1, const Point3f& n2) {
    points.insert(points.end(), {p0, p1, p2});
    normals.insert(normals.end(), {n0, n1, n2});
  };
  // The band between the edge and the line from Pa to Pb is cut into three triangles that meet at
  // the edge's midpoint M. Normals come from the vertices, and M gets the mean of the two.
  tri(Pa, A, M, nA, nA, nM);
  tri(Pb, Pa, M, nB, nA, nM);
  tri(Pb, M, B, nB, nM, nB);
  if(!round)
    return;

  const float L = (Pb - Pa).norm();
  const Point3f along = (Pb - Pa) / L;
  const float w = float(width);
  // Each inward corner gets a small extra triangle that rounds the inner outline. This edge adds
  // the half on its own side, and the neighbouring edge adds the other half in its own colour.
  if(ca.inward) {
    const Point3f Pc = corners[ca.farVertex].point;
    // The rounding reaches no further than half way to the next inner corner, so the triangles of
    // two corners do not overlap: with a width of 0.5 and L = 0.8 it reaches 0.4.
    const Point3f Q1 = Pa + along * std::min(w, L / 2);
    const Point3f Q2 = Pa + (Pc - Pa).normalized() * std::min(w, (Pc - Pa).norm() / 2);
    tri(Pa, Q1, (Q1 + Pa + Q2) / 3.0f, nA, nA, nA);
  }
  if(cb.inward) {
    // edgeVertex was stored by the neighbouring edge that starts at b, so it names the corner at
    // that edge's other end.
    const Point3f Pd = corners[cb.edgeVertex].point;
    const Point3f Q3 = Pb - along * std::min(w, L / 2);
    const Point3f Q4 = Pb + (Pd - Pb).normalized() * std::min(w, (Pd - Pb).norm() / 2);
    tri(Pb, (Q4 + Pb + Q3) / 3.0f, Q3, nB, nB, nB);
  }
}

// Builds the band triangles for each polarity signal from scratch. The arrays belong to the signal
// and are independent of the position map, because the bands have corners that the shared layout
// does not know.
bool Render::polaritySignalChanged(Mesh& m, const QString& cc)
{
  const CCStructure& cs = m.ccStructure(cc);
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  if(!m.polaritySignalExists() || faces.empty())
    return true;
  CCDrawParms& dp = m.drawParms(cc);
  indexAttr = &m.indexAttr();
  const IndexAttr& ia = *indexAttr;
  RenderGL& gl = RenderGL::current();

  for(const QString& name : m.polaritySignalAttrList()) {
    const QString arrays = polarityArrays(name);
    std::vector<unsigned>& ea = dp.elementEA(arrays);
    std::vector<Point3f>& va = dp.vertexVA(arrays);
    std::vector<Point3f>& na = dp.normalVA(arrays);
    std::vector<Colorb>& ca = dp.colorVA(arrays);
    ea.clear();
    va.clear();
    na.clear();
    ca.clear();
    const VizAttribute<ccf::OrientedObject<CCIndex>> viz = polaritySignalVizAttribute(m, name);
    // Width and rounding are the settings that RenderSetPolarityProperties writes under the same
    // keys.
    const double width = dp.drawParm(cc, "Polarity", name, "Polarity Width", "0.5").toDouble();
    const bool round = stringToBool(dp.drawParm(cc, "Polarity", name, "Polarity Round Corners", "Yes"));

    unsigned k = 0;
    std::map<CCIndex, CornerInfo> corners;
    std::vector<Point3f> points, normals;
    for(CCIndex f : faces) {
      // The bands are built in the face's plane, which cannot be found without a usable normal.
      // The face is reported and passed over, and the others are still drawn.
      if(!normalSet(ia[f].nrml)) {
        std::cerr << "Render::polaritySignalChanged: face normal not set" << std::endl;
        continue;
      }
      corners.clear();
      const CCStructure::CellSet edges = cs.bounds(f);
      // Two full rounds over the edges: pushClosePoints compares each edge with the points of the
      // whole face, so the first round has to be finished before the second begins.
      for(CCIndex e : edges)
        findCornerPoints(cs, indexAttr, f, e, width, corners);
      for(CCIndex e : edges)
        pushClosePoints(cs, indexAttr, f, e, width, corners);
      // The signal is read per oriented edge, so the two faces beside an edge can show different
      // values on their own sides of it.
      for(const ccf::OrientedObject<CCIndex>& oe : cs.boundary(+f)) {
        points.clear();
        normals.clear();
        findBorderTris(cs, indexAttr, f, oe.cell, width, round, corners, points, normals);
        bool found = false;
        // An edge without a value keeps its triangles but gets a colour with alpha 0.
        Colorb color = viz.color(oe, 0, &found);
        if(!found)
          color = Colorb(0, 0, 0, 0);
        if(ia[f].selected)
          color = selectionColor(color);
        for(std::size_t i = 0; i < points.size(); ++i) {
          va.push_back(points[i]);
          na.push_back(normals[i]);
          ca.push_back(color);
          // Corners are not shared between triangles, so the elements simply count up. k runs on
          // over the faces of one signal and starts again at 0 for the next.
          ea.push_back(k++);
        }
      }
    }

    unsigned& vid = dp.vertexVAid(arrays);
    unsigned& nid = dp.normalVAid(arrays);
    unsigned& cid = dp.colorVAid(arrays);
    for(unsigned* id : {&vid, &nid, &cid})
      if(*id == 0)
        gl.genBuffers(1, id);
    reportGLError("Render::polaritySignalChanged: start", __FILE__, __LINE__);
    sendWhole(gl, vid, va);
    sendWhole(gl, nid, na);
    sendWhole(gl, cid, ca);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    reportGLError("Render::polaritySignalChanged: end", __FILE__, __LINE__);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Custom vertex values

bool Render::customVertexChanged(Mesh& m, const QString& cc)
{
  CCDrawParms& dp = m.drawParms(cc);
  const std::vector<CCIndex>& vertices = m.ccStructure(cc).cellsOfDimension(0);
  struct Choice {
    std::vector<unsigned>* elements;
    std::vector<Colorb>* colors;
    unsigned* colorId;
    VizAttribute<CCIndex> viz;
  };
  std::vector<Choice> choices;
  // The arrays and value readers are gathered on one thread before the parallel part, as the
  // lookups by name can add entries to the draw parameters.
  for(const QString& name : dp.drawChoiceList("Vertices")) {
    if(dp.drawChoice("Vertices", name).kind != 10)
      continue;
    const QString arrays = "CustomVertex#" + name;
    choices.push_back(
      Choice{&dp.elementEA(arrays), &dp.colorVA(arrays), &dp.colorVAid(arrays), customVertexVizAttribute(m, cc, name)});
  }
  if(choices.empty())
    return true;

  // Colours follow the shared "Vertex" array entry by entry, so the element array alone picks the
  // points.
  const std::vector<UIntTriple>& pm = dp.positionMap;
  const std::size_t shift = 2 * std::size_t(dp.edgeCount);
  // Guards the unsigned subtraction: a map shorter than the edge slots counts as having no
  // positions instead of a huge number.
  const std::size_t positions = pm.size() >= shift ? pm.size() - shift : 0;
  const std::size_t slots = std::min<std::size_t>(dp.vertexCount, positions);
  const IndexAttr& ia = m.indexAttr();
  for(Choice& c : choices) {
    c.elements->clear();
    // Entries that already exist keep their old colour here. That does no harm, since a vertex is
    // drawn only if it is in the element array, and its colour is written in the same step.
    c.colors->resize(positions, Colorb(0, 0, 0, 0));
  }
  const std::int64_t n = std::int64_t(choices.size());
#pragma omp parallel for num_threads(threads()) schedule(static)
  for(std::int64_t i = 0; i < n; ++i) {
    const Choice& c = choices[std::size_t(i)];
    for(std::size_t j = 0; j < slots; ++j) {
      const std::uint32_t number = pm[j][0];
      if(number >= vertices.size())
        continue;
      const CCIndex v = vertices[number];
      Colorb color = c.viz.color(v);
      // Alpha 0 means that there is nothing to show at this vertex, so it gets no point. The test
      // comes before the selection colour, so selecting such a vertex does not make it appear.
      if(color[3] == 0)
        continue;
      if(ia[v].selected)
        color = selectionColor(color);
      c.elements->push_back(unsigned(j));
      (*c.colors)[j] = color;
    }
  }

  RenderGL& gl = RenderGL::current();
  for(const Choice& c : choices)
    sendWhole(gl, *c.colorId, *c.colors);
  gl.bindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Render settings

namespace {

// The choice whose settings a settings process writes: the mesh, the complex ("CC Name" or the
// current one), the group ("Group" or the given default) and the choice ("Choice" or the group's
// current render choice).
struct SettingTarget {
  Mesh* mesh = nullptr;
  QString cc, group, choice;
};

// Fills the target in the order complex, group, choice, because the current render choice depends
// on the first two. It returns only with a mesh, a complex and a choice, so the run methods need
// no further checks.
SettingTarget settingTarget(const Process& p, const QString& defaultGroup)
{
  SettingTarget t;
  t.mesh = p.currentMesh();
  if(!t.mesh)
    throw QString("%1::run No current mesh").arg(p.name());
  t.cc = p.parm("CC Name");
  if(t.cc.isEmpty())
    t.cc = t.mesh->ccName();
  if(t.cc.isEmpty())
    throw QString("%1::run No current cell complex").arg(p.name());
  t.group = p.parm("Group");
  if(t.group.isEmpty())
    t.group = defaultGroup;
  t.choice = p.parm("Choice");
  if(t.choice.isEmpty())
    t.choice = t.mesh->drawParms(t.cc).currentRenderChoice(t.group);
  if(t.choice.isEmpty())
    throw QString("%1::run No current render choice").arg(p.name());
  return t;
}

// The group may be left empty here. The run method then supplies its own default, such as "Edges"
// for the line width.
void addTargetParms(ProcessParms& p, const QString& group)
{
  p.addParm("CC Name", "Cell complex name", "");
  p.addParm("Group", "Render group", group);
  p.addParm("Choice", "Render choice", "");
}

// Writes a numeric draw setting unless it already holds the value; true when written.
bool setNumber(QString& setting, double value)
{
  // Compared as numbers, so "1.0" already holds the value 1 and is not rewritten. The false result
  // lets the callers leave out an update that would change nothing.
  if(setting.toDouble() == value)
    return false;
  setting = QString("%1").arg(value);
  return true;
}

// A line width or point size: written, and the draw choices rebuilt, unless already in place.
bool setSize(Mesh& mesh, const QString& cc, const QString& group, const QString& choice, const QString& key,
             const QString& defaultValue, double value)
{
  // drawParm returns a reference to the stored text, so writing through it changes the setting
  // itself. The rebuilt draw choices then read the new size under the same key.
  if(!setNumber(mesh.drawParms(cc).drawParm(cc, group, choice, key, defaultValue), value))
    return false;
  mesh.updateDrawChoices();
  return true;
}

} // namespace

RenderSetLineWidth::RenderSetLineWidth(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Render/Set Line Width");
  setDesc("Set the line width");
  setIcon(QIcon(":/images/Default.png"));
  addTargetParms(*this, "");
  addParm("Line Width", "Width to draw lines", "1.0");
}

RenderSetLineWidth::~RenderSetLineWidth() = default;

bool RenderSetLineWidth::run()
{
  const SettingTarget t = settingTarget(*this, "Edges");
  run(*t.mesh, t.cc, t.group, t.choice, parmDouble("Line Width"));
  return true;
}

// Returns whether the setting changed, not whether the call succeeded. The parameterless run
// therefore ignores the result and returns true, and the other settings processes with such a pair
// do the same.
bool RenderSetLineWidth::run(Mesh& mesh, const QString& ccName, const QString& group, const QString& choice,
                             double width)
{
  return setSize(mesh, ccName, group, choice, "Line Width", "1.0", width);
}

RenderSetPointSize::RenderSetPointSize(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Render/Set Point Size");
  setDesc("Set the point size");
  setIcon(QIcon(":/images/Default.png"));
  addTargetParms(*this, "");
  addParm("Point Size", "Size to draw points (vertices)", "1.0");
}

RenderSetPointSize::~RenderSetPointSize() = default;

bool RenderSetPointSize::run()
{
  const SettingTarget t = settingTarget(*this, "Vertices");
  run(*t.mesh, t.cc, t.group, t.choice, parmDouble("Point Size"));
  return true;
}

bool RenderSetPointSize::run(Mesh& mesh, const QString& ccName, const QString& group, const QString& choice,
                             double size)
{
  return setSize(mesh, ccName, group, choice, "Point Size", "2.0", size);
}

RenderSetPolarityProperties::RenderSetPolarityProperties(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Render/Set Polarity Properties");
  setDesc("Set polarity rendering properties");
  setIcon(QIcon(":/images/Default.png"));
  addTargetParms(*this, "Polarity");
  addParm("Width", "Width of area to visualize polarity", "0.5");
  addParm("Round Corners", "Round the corners of the cells", "Yes", booleanChoice());
}

RenderSetPolarityProperties::~RenderSetPolarityProperties() = default;

bool RenderSetPolarityProperties::run()
{
  const SettingTarget t = settingTarget(*this, "Polarity");
  run(*t.mesh, t.cc, t.group, t.choice, parmDouble("Width"), stringToBool(parm("Round Corners")));
  return true;
}

bool RenderSetPolarityProperties::run(Mesh& mesh, const QString& ccName, const QString& group,
                                      const QString& choice, double width, bool roundCorners)
{
  CCDrawParms& dp = mesh.drawParms(ccName);
  QString& w = dp.drawParm(ccName, group, choice, "Polarity Width", "0.5");
  QString& r = dp.drawParm(ccName, group, choice, "Polarity Round Corners", "Yes");
  // Both settings are handled before the early return, so a change in either one is enough to
  // report it. The old text for the corners is compared by meaning, which leaves another spelling
  // of the same answer in place.
  bool written = setNumber(w, width);
  if(stringToBool(r) != roundCorners) {
    r = roundCorners ? "Yes" : "No";
    written = true;
  }
  if(!written)
    return false;
  // Width and rounding affect the bands alone, so just the polarity arrays are marked for
  // rebuilding.
  mesh.updatePolaritySignal(ccName);
  return true;
}

RenderSetEmptyColor::RenderSetEmptyColor(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Render/Set Empty Color");
  setDesc("Set the default color on a signal colormap");
  setIcon(QIcon(":/images/Default.png"));
  addParm("Empty Color", "Color to use for empty signal", "128 128 128 255");
}

RenderSetEmptyColor::~RenderSetEmptyColor() = default;

bool RenderSetEmptyColor::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("RenderSetEmptyColor::run No current mesh");
  // The colour goes into the map of the current signal, so other signals with maps of their own
  // keep theirs. The colour arrays hold finished colours, so the properties have to be updated
  // before the change can be seen.
  mesh->signalColorMap(mesh->signal()).emptyColor = stringToColorb(parm("Empty Color"));
  mesh->updateProperties();
  return true;
}

VLT_REGISTER_PROCESS(Render);
VLT_REGISTER_PROCESS(RenderSetLineWidth);
VLT_REGISTER_PROCESS(RenderSetPointSize);
VLT_REGISTER_PROCESS(RenderSetPolarityProperties);
VLT_REGISTER_PROCESS(RenderSetEmptyColor);

}

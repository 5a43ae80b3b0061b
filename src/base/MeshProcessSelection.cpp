/*
 * Changes the selected flag in the mesh's index records: sets, clears or toggles it for whole
 * dimensions, and carries it to and from text as lists of cell indices. Control goes from a run()
 * without arguments, which resolves the mesh and, where needed, the complex, to a typed run or
 * helper that works on the records it is handed. Changes by dimension pass through forEachRecord,
 * which makes missing records, while index lists pass through selectExisting, which makes none.
 * The frame methods at the top also serve selection processes outside this group, and the
 * registrations at the end take in their classes too.
 */
#include "MeshProcessSelection.hpp"
#include "MeshProcessSelectionFaces.hpp"
#include "MeshProcessSelectionFiles.hpp"
#include "MeshProcessSelectionGeometry.hpp"
#include "MeshProcessSelectionLabels.hpp"
#include "MeshProcessSelectionTopology.hpp"
#include "MeshProcessSelectionVertices.hpp"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/RunOnGuiThread.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

namespace vlt {

// ---- Frame ----------------------------------------------------------------------------------

CCStructure& SelectionTarget::cs() const { return mesh->ccStructure(cc); }
// The accessors go through mesh on every call, so they need a target that requireTarget has
// filled; a default SelectionTarget has a null mesh.
CCIndexDataAttr& SelectionTarget::indexAttr() const { return mesh->indexAttr(); }
// Draw parameters belong to one complex and are looked up by its name, unlike the index records,
// which the whole mesh shares.
CCDrawParms& SelectionTarget::drawParms() const { return mesh->drawParms(cc); }

SelectionProcess::~SelectionProcess() = default;

Mesh& SelectionProcess::requireMesh(const QString& noMesh) const
{
  Mesh* mesh = currentMesh();
  // The failure leaves as a thrown QString, so code that wants to handle it has to catch that
  // type. An empty noMesh counts as not given.
  if(!mesh)
    throw noMesh.isEmpty() ? errorText("No current mesh") : noMesh;
  return *mesh;
}

SelectionTarget SelectionProcess::requireTarget(Notice notice, const char* ccWhere) const
{
  // Both texts are made up front, before it is known whether either is needed, so that one
  // overload holds the whole lookup.
  return requireTarget(notice, errorText("No current mesh"), errorText("No cell complex", ccWhere));
}

SelectionTarget SelectionProcess::requireTarget(Notice notice, const QString& noMesh, const QString& noCC) const
{
  SelectionTarget target;
  // The mesh is checked before the complex, so with neither present the text about the mesh is the
  // one reported.
  target.mesh = &requireMesh(noMesh);
  // A current name whose complex is gone counts as none (taking it would make an empty one).
  target.cc = target.mesh->getCCName(QString(), false);
  if(target.cc.isEmpty())
    throw noCC;
  // Both lookups have succeeded by now, so a process that cannot start sends no notice. The notice
  // goes out before the caller changes any flag.
  if(notice == Notice::Properties)
    target.mesh->updateProperties();
  else if(notice == Notice::PropertiesOfCC)
    target.mesh->updateProperties(target.cc);
  return target;
}

// Names are compared exactly, case included. "Edges" is tested ahead of unknownIsEmpty and
// therefore throws even when unknown names are to give an empty list.
std::vector<int> SelectionProcess::dimensionList(const QString& value, bool unknownIsEmpty) const
{
  if(value == QLatin1String("Vertices"))
    return {0};
  if(value == QLatin1String("Edges"))
    throw errorText("Selection not stored on edges", ":run");
  if(value == QLatin1String("Faces"))
    return {2};
  if(value == QLatin1String("Volumes"))
    return {3};
  if(value == QLatin1String("All"))
    return {0, 2, 3};
  if(unknownIsEmpty)
    return {};
  throw errorText(QString("Unknown dimension (%1)").arg(value), ":run");
}

namespace {

// Calls op(record) for every cell of dimension d, in one parallel loop; records are made where
// missing (distinct cells, so the concurrent index attribute needs no lock).
template <typename Op> void forEachRecord(const CCStructure& cs, CCIndexDataAttr& ia, int d, Op op)
{
  // The range is tested while d is still a signed int: the cast below would turn -1 into 65535.
  if(d < 0 || d > int(cs.maxDimension()))
    return;
  const std::vector<CCIndex>& cells = cs.cellsOfDimension((unsigned short)d);
  // The calls of op run concurrently, so op may change only the record it is given.
  parallelCells(cells.size(), [&](std::size_t i) { op(ia[cells[i]]); });
}

// Select All and Clear Selection: the dimension stringToDim reads from the name, or vertices,
// faces and volumes for exactly "All".
void setByDimension(const CCStructure& cs, CCIndexDataAttr& ia, const QString& dimension, bool selected)
{
  // "All" is tested on its own, so the result for it does not depend on what stringToDim makes of
  // that word.
  const bool all = dimension == QLatin1String("All");
  const int named = stringToDim(dimension);
  // The loop ends at the complex's own dimension: on a surface (maximum 2) "All" handles 0 and 2,
  // and "Volumes" matches nothing. A name read as dimension 1, or as none, changes nothing and
  // raises no error, where dimensionList would throw.
  for(int d = 0; d <= int(cs.maxDimension()); ++d)
    if(d != 1 && (all || named == d))
      forEachRecord(cs, ia, d, [selected](CCIndexData& r) { r.selected = selected; });
}

// The system clipboard, or null without a graphical application.
QClipboard* clipboard()
{
  // The cast gives null both for a console application and when there is no application object at
  // all; the clipboard is asked for only when a graphical one exists.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Selects the cells that have a record; records are not made for unknown indices.
void selectExisting(CCIndexDataAttr& ia, const std::vector<CCIndex>& cells)
{
  // Indices without a record are passed over silently, and an index listed twice has the same
  // effect as one listed once.
  for(CCIndex c : cells) {
    const auto it = ia.find(c);
    if(it != ia.end())
      it->second.selected = true;
  }
}

} // namespace

// ---- Select All, Clear Selection, Invert Selection ---------------------------------------------

MeshSelectAll::MeshSelectAll(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Action/Select All");
  setDesc("Select all cells of all dimensions (except edges)");
  addParm("Dimension", "Dimension of cells to select", "All", dimensionChoice() << "All");
}

MeshSelectAll::~MeshSelectAll() = default;

bool MeshSelectAll::run()
{
  const SelectionTarget target =
    requireTarget(Notice::Properties, "MeshSelectAll::run No current mesh", "MeshSelectAll::run No cell complex");
  return run(target.cs(), target.indexAttr(), parm("Dimension"));
}

bool MeshSelectAll::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& dimension)
{
  setByDimension(cs, indexAttr, dimension, true);
  return true;
}

MeshClearSelection::~MeshClearSelection() = default;

bool MeshClearSelection::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& dimension)
{
  // Clearing follows the same rules as selecting, so it too makes a record for a cell of the
  // dimension that has none.
  setByDimension(cs, indexAttr, dimension, false);
  return true;
}

MeshInvertSelection::~MeshInvertSelection() = default;

std::vector<int> MeshInvertSelection::selectedDimensions(const SelectionTarget& target) const
{
  const CCStructure& cs = target.cs();
  const CCIndexDataAttr& ia = target.indexAttr();
  // With nothing selected the list stays empty, so inverting with "Auto" leaves everything
  // unselected instead of selecting the whole mesh. With only faces selected it is [2], and
  // vertices and volumes stay as they are.
  std::vector<int> dims;
  if(hasSelectedVertex(cs, ia))
    dims.push_back(0);
  if(hasSelectedFace(cs, ia))
    dims.push_back(2);
  if(hasSelectedVolume(cs, ia))
    dims.push_back(3);
  return dims;
}

bool MeshInvertSelection::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& dimensions)
{
  // A cell without a record counts as unselected: forEachRecord makes its record first, and the
  // toggle then selects it.
  for(int d : dimensions)
    if(d != 1)
      forEachRecord(cs, indexAttr, d, [](CCIndexData& r) { r.selected = !r.selected; });
  return true;
}

// ---- Copy Selection, Paste Selection ----------------------------------------------------------

MeshCopySelection::MeshCopySelection(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Action/Copy Selection");
  setDesc("Copy the selection to the clipboard");
}

MeshCopySelection::~MeshCopySelection() = default;

// Only a mesh is required, no complex, because the records are read directly from the mesh.
bool MeshCopySelection::run() { return run(requireMesh().indexAttr()); }

bool MeshCopySelection::run(const CCIndexDataAttr& indexAttr)
{
  QString text;
  // Indices come in the order the attribute map is traversed, which need not be ascending. Each
  // gets a blank in front: cells 12 and 40 give " 12 40", and removing the first character below
  // leaves "12 40".
  for(const auto& entry : indexAttr)
    if(entry.second.selected)
      text += ' ' + QString::number(entry.first.value);
  // This return comes before the clipboard is looked up, so an empty selection succeeds even in a
  // program that has no clipboard.
  if(text.isEmpty())
    return true;
  text.remove(0, 1);
  QClipboard* board = clipboard();
  if(!board)
    throw errorText("No clipboard");
  // Qt's clipboard belongs to the GUI thread. The lambda refers to the local text, so this relies
  // on runOnGuiThread returning only after the lambda has run.
  runOnGuiThread([board, &text] { board->setText(text, QClipboard::Clipboard); });
  return true;
}

MeshPasteSelection::MeshPasteSelection(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Action/Paste Selection");
  setDesc("Select the cells that are in the clipboard");
}

MeshPasteSelection::~MeshPasteSelection() = default;

bool MeshPasteSelection::run()
{
  Mesh& mesh = requireMesh();
  // The notice is sent before the clipboard is read, so it goes out even when the paste then
  // fails.
  mesh.updateProperties();
  return run(mesh.indexAttr());
}

bool MeshPasteSelection::run(CCIndexDataAttr& indexAttr)
{
  QClipboard* board = clipboard();
  // A missing clipboard is reported through the return value here, whereas Copy Selection throws.
  if(!board)
    return setErrorMessage(errorText("No clipboard"));
  QString text;
  // The text is tested right after this call, so the lambda must have finished by the time the
  // call returns.
  runOnGuiThread([board, &text] { text = board->text(QClipboard::Clipboard); });
  if(text.isEmpty())
    return setErrorMessage(errorText("The clipboard holds no cells"));
  selectExisting(indexAttr, parseCellIndices(text));
  return true;
}

// ---- Select Cells by Index ---------------------------------------------------------------------

MeshSelectCellsByIndex::MeshSelectCellsByIndex(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Action/Select Cells by Index");
  setDesc("Select cells by index (CCIndex)");
  addParm("Index", "Index(s) of cells to select", "");
}

MeshSelectCellsByIndex::~MeshSelectCellsByIndex() = default;

bool MeshSelectCellsByIndex::run()
{
  // No notice is asked for here, because it is sent at the end, once the cells are selected; a
  // blank "Index" throws without one.
  const SelectionTarget target = requireTarget(Notice::None);
  const QString index = parm("Index");
  static const QRegularExpression blank(QStringLiteral("\\s"));
  // Only a parameter with nothing but blanks is an error. Indices that match no record are
  // accepted and select nothing.
  if(index.split(blank, Qt::SkipEmptyParts).isEmpty())
    throw errorText("No indices specified");
  selectExisting(target.indexAttr(), parseCellIndices(index));
  target.mesh->updateProperties();
  return true;
}

// ---- Registration, in the order of the process menus -------------------------------------------

VLT_REGISTER_PROCESS(MeshSelectAll);
// The macro is given a class by name, so its header has to be included above. A new process gets
// its line where it should stand in the menus.
VLT_REGISTER_PROCESS(MeshClearSelection);
VLT_REGISTER_PROCESS(MeshInvertSelection);
VLT_REGISTER_PROCESS(MeshCopySelection);
VLT_REGISTER_PROCESS(MeshPasteSelection);
VLT_REGISTER_PROCESS(MeshSaveSelection);
VLT_REGISTER_PROCESS(MeshLoadSelection);
VLT_REGISTER_PROCESS(MeshSaveSelectedLabels);
VLT_REGISTER_PROCESS(MeshLoadSelectedLabels);
VLT_REGISTER_PROCESS(MeshSelectByDistance);
VLT_REGISTER_PROCESS(MeshSelectIncidentCells);
VLT_REGISTER_PROCESS(MeshSelectVerticesOfFaces);
VLT_REGISTER_PROCESS(MeshSelectVerticesOfVolumes);
VLT_REGISTER_PROCESS(MeshSelectVerticesShortEdges);
VLT_REGISTER_PROCESS(MeshSelectFacesOfVertices);
VLT_REGISTER_PROCESS(MeshSelectFacesOfVolumes);
VLT_REGISTER_PROCESS(MeshSelectVolumesOfVertices);
VLT_REGISTER_PROCESS(MeshSelectVolumesOfFaces);
VLT_REGISTER_PROCESS(MeshSelectIncidentSize);
VLT_REGISTER_PROCESS(MeshSelectAdjacentCells);
VLT_REGISTER_PROCESS(MeshSelectAdjacentFaces);
VLT_REGISTER_PROCESS(MeshSelectAdjacentVolumes);
VLT_REGISTER_PROCESS(MeshSelectAdjacentFaces3DBoundary);
VLT_REGISTER_PROCESS(MeshSelectBoundaryFaces);
VLT_REGISTER_PROCESS(MeshSelectFacesSelfIntersect);
VLT_REGISTER_PROCESS(MeshExtendFaceSelectionByNormal);
VLT_REGISTER_PROCESS(MeshSelectLabel);
VLT_REGISTER_PROCESS(MeshSelectHeat);
VLT_REGISTER_PROCESS(MeshSelectHeatMapPercentile);
VLT_REGISTER_PROCESS(MeshSelectBetweenLabels);
VLT_REGISTER_PROCESS(MeshSelectCellEdges);
VLT_REGISTER_PROCESS(MeshSelectFacesByAngle);
VLT_REGISTER_PROCESS(MeshSelectCellsByIndex);
VLT_REGISTER_PROCESS(MeshSelectBorder);
VLT_REGISTER_PROCESS(MeshSelectMarginWedge);
VLT_REGISTER_PROCESS(MeshSelectDuplicateEdges);
VLT_REGISTER_PROCESS(MeshSelectBorderVertices);
VLT_REGISTER_PROCESS(MeshSelectTriangleAspectRatio);
VLT_REGISTER_PROCESS(MeshSelectBoundarySize);
VLT_REGISTER_PROCESS(MeshSelectNeighborsSize);
VLT_REGISTER_PROCESS(MeshSelectVerticesOfMultipleVolumes);
VLT_REGISTER_PROCESS(MeshSelectVerticesExtend);
VLT_REGISTER_PROCESS(ExtendSelectConnected);

} // namespace vlt

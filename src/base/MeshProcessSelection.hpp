#pragma once

// The selection processes ("Mesh/Selection/...") and their frame, and the processes of the group
// Action: select all, clear, invert, copy and paste, select by index.
//
// A selection is the selected flag of the cells' records in the mesh's index attribute (shared
// by all complexes of the mesh); a cell without a record is not selected. Every process runs in
// the same frame: run() takes the current mesh and its current complex (the failure texts differ
// from process to process and are kept as users and scripts know them), sends the change notice
// the display needs, converts its string parameters and calls a public typed run(...) that other
// processes call directly. Edges carry no selection: processes that select by dimension skip
// them, unless a process says otherwise.
//
// MeshClearSelection, MeshInvertSelection and MeshSelectVerticesOfMultipleVolumes are built by
// other libraries (mesh editing, the cell makers): their constructors and run() are defined here.

#include "SignalProcess.hpp"

#include "algo/CellSets.h"
#include "base/StringParsers.h"

#include <QString>

#include <vector>

namespace vlt {

class CCDrawParms;

// What a selection process works on: the current mesh and its current complex.
struct SelectionTarget {
  Mesh* mesh = nullptr;
  QString cc;

  CCStructure& cs() const;
  CCIndexDataAttr& indexAttr() const;
  CCDrawParms& drawParms() const;
};

// Base of the selection processes: the frame's resolution and its texts, and the conversions of
// dimension names.
class SelectionProcess : public SignalProcess {
  Q_OBJECT
public:
  explicit SelectionProcess(const Process& parent) : SignalProcess(parent) {}
  ~SelectionProcess() override;

protected:
  // The notice sent as soon as the complex is taken: none, updateProperties() of every complex,
  // or updateProperties(cc) of the current one.
  enum class Notice { None, Properties, PropertiesOfCC };

  // The current mesh; "<name>::run No current mesh" (or noMesh, when given) without one.
  Mesh& requireMesh(const QString& noMesh = QString()) const;
  // The current mesh and its current complex, which must exist: "<name><ccWhere> No cell
  // complex" otherwise.
  SelectionTarget requireTarget(Notice notice, const char* ccWhere = "::run") const;
  // The same with both failure texts given whole.
  SelectionTarget requireTarget(Notice notice, const QString& noMesh, const QString& noCC) const;

  // The dimension list of an exact name: "Vertices" [0], "Faces" [2], "Volumes" [3], "All"
  // [0, 2, 3]. "Edges" throws "<name>:run Selection not stored on edges"; any other value throws
  // "<name>:run Unknown dimension (<value>)", or gives an empty list with unknownIsEmpty.
  std::vector<int> dimensionList(const QString& value, bool unknownIsEmpty = false) const;
};

// "Mesh/Selection/Action/Select All".
class MeshSelectAll : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectAll(const Process& parent);
  ~MeshSelectAll() override;

  bool run() override;
  // Selects every cell of the dimension that stringToDim reads from the name, or of vertices,
  // faces and volumes for exactly "All"; edges never. Always true.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& dimension);
};

// "Mesh/Selection/Action/Clear Selection".
class MeshClearSelection : public SelectionProcess {
  Q_OBJECT
public:
  MeshClearSelection(const Process& parent) : SelectionProcess(parent)
  {
    setName("Mesh/Selection/Action/Clear Selection");
    setDesc("Clear all selected cells");
    addParm("Dimension", "Dimension of cells to clear", "All", dimensionChoice() << "All");
  }
  ~MeshClearSelection() override;

  bool run() override
  {
    const SelectionTarget target = requireTarget(Notice::Properties, "MeshClearSelection::run No current mesh",
                                                 "MeshClearSelection::run No cell complex");
    return run(target.cs(), target.indexAttr(), parm("Dimension"));
  }
  // Clears the cells the name picks as MeshSelectAll's does ("All": the whole selection). Always
  // true.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& dimension);
};

// "Mesh/Selection/Action/Invert Selection".
class MeshInvertSelection : public SelectionProcess {
  Q_OBJECT
public:
  MeshInvertSelection(const Process& parent) : SelectionProcess(parent)
  {
    setName("Mesh/Selection/Action/Invert Selection");
    setDesc("Invert the selection");
    addParm("Dimension", "Which dimension to invert", "Auto", dimChoice() << "Auto");
  }
  ~MeshInvertSelection() override;

  bool run() override
  {
    const SelectionTarget target = requireTarget(Notice::Properties, ":run");
    const QString dimension = parm("Dimension");
    return run(target.cs(), target.indexAttr(),
               dimension == QLatin1String("Auto") ? selectedDimensions(target) : dimensionList(dimension));
  }
  // Toggles every cell of each listed dimension, in list order (a dimension listed twice is
  // toggled twice). Edges and dimensions the complex does not have are passed over. Always true.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& dimensions);

private:
  // "Auto": the dimensions (0, 2, 3) that have a selected cell.
  std::vector<int> selectedDimensions(const SelectionTarget& target) const;
};

// "Mesh/Selection/Action/Copy Selection": the indices of every selected cell of the mesh, all
// complexes and dimensions, onto the clipboard.
class MeshCopySelection : public SelectionProcess {
  Q_OBJECT
public:
  MeshCopySelection(const Process& parent);
  ~MeshCopySelection() override;

  bool run() override;
  // The decimal indices separated by single blanks; with nothing selected the clipboard keeps
  // what it held. Throws when the program has no clipboard (no graphical application). True.
  bool run(const CCIndexDataAttr& indexAttr);
};

// "Mesh/Selection/Action/Paste Selection": selects the cells whose indices the clipboard holds.
class MeshPasteSelection : public SelectionProcess {
  Q_OBJECT
public:
  MeshPasteSelection(const Process& parent);
  ~MeshPasteSelection() override;

  bool run() override;
  // Adds the cells the clipboard text names (parseCellIndices) that have a record; records are
  // never made. False, changing nothing, when the clipboard holds no text (or there is none).
  bool run(CCIndexDataAttr& indexAttr);
};

// "Mesh/Selection/Action/Select Cells by Index": selects the cells whose indices "Index" lists.
class MeshSelectCellsByIndex : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectCellsByIndex(const Process& parent);
  ~MeshSelectCellsByIndex() override;

  bool run() override;
};

// "Mesh/Selection/Vertices/Select Vertices of Multiple Volumes" (the vertex selections are in
// MeshProcessSelectionVertices.hpp).
class MeshSelectVerticesOfMultipleVolumes : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectVerticesOfMultipleVolumes(const Process& parent) : SelectionProcess(parent)
  {
    setName("Mesh/Selection/Vertices/Select Vertices of Multiple Volumes");
    setDesc("Select vertices that belong to multiple volumes");
    addParm("Volume Count", "Threshold number of volumes", "3");
    addParm("Include Border", "Include INFTY (the outside cell) as a cell for vertices on the border", "Yes",
            booleanChoice());
  }
  ~MeshSelectVerticesOfMultipleVolumes() override;

  bool run() override
  {
    const SelectionTarget target = requireTarget(Notice::Properties, ":run");
    const bool border = stringToBool(parm("Include Border"));
    const int count = parmInt("Volume Count");
    return run(target.cs(), target.indexAttr(), count, border);
  }
  // Selects each vertex on at least `count` volumes, or, with `border`, on at least count - 1
  // volumes and the border of the complex (the outside counts as one more cell). A count of 0 or
  // less selects every vertex. A vertex the complex throws on is reported on standard error
  // ("Exception on vertex:<index>, <what>") and passed over. Always true.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, int count, bool border);
};

} // namespace vlt

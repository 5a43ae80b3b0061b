#pragma once

// Processes that manage the cell complexes of a mesh as a whole: rename, delete, reset, and the
// deletion of the selected cells.

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"

#include <QString>

namespace vlt {

class CCStructure;
class Mesh;

// "Mesh/System/Rename Cell Complex". The names chosen by initialize() are kept for run(), also
// for later runs without an initialize().
class CCRename : public Process {
public:
  CCRename(const Process& parent);
  ~CCRename() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // Moves the complex and its draw parameters to newName. Never loses a complex: throws a QString
  // (changing nothing) when oldName does not exist, newName is empty or already taken. Equal names
  // leave the mesh as it is. The current complex follows its new name.
  bool run(Mesh& mesh, const QString& oldName, const QString& newName);

private:
  QString _oldName;
  QString _newName;
};

// "Mesh/System/Delete Cell Complex".
class CCDelete : public Process {
public:
  CCDelete(const Process& parent);
  ~CCDelete() override;

  bool run() override;
  // Erases the complex with its draw parameters; a name the mesh lacks erases nothing.
  bool run(Mesh& mesh, const QString& ccName);
};

// "Mesh/System/Reset": empties the mesh of a stack.
class ResetMesh : public Process {
public:
  ResetMesh(const Process& parent);
  ~ResetMesh() override;

  bool run() override;
};

// "Mesh/System/Delete Selection": deletes the selected cells of the current complex with every
// cell that needs them, and optionally the cells left dangling. Its rewind makes it the delete
// command of the current complex.
class DeleteSelection : public Process {
public:
  DeleteSelection(const Process& parent);
  ~DeleteSelection() override;

  bool run() override;
  // dimension: "Vertices", "Edges", "Faces", "Volumes" or "All". Reads "Delete Dangling Cells"
  // from this process's parameters. Only cs changes; records of deleted cells stay in indexAttr.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& dimension);
  bool rewind(QWidget* parent) override;
};

}

#pragma once

// Selections kept in text files: the indices of the selected cells, or the labels of the selected
// cells (which carry a selection to another mesh whose cells share labels but not indices).
//
// Both files hold one decimal number per line, each line ended by a line feed, and are read back
// as any white-space-separated list (so the clipboard text of Copy Selection is a selection file
// too); parts that are not numbers of the kind are skipped. Cell indices are unsigned 64-bit
// numbers above the reserved ones, labels positive 32-bit numbers. Writing goes through a
// temporary file, so a failed save leaves the old file as it was.
//
// With "Clear" a load replaces the selection, with "Intersect" it keeps only cells both selected
// and listed, with neither it adds; both at once are refused before anything changes.

#include "MeshProcessSelection.hpp"

#include <QString>

class QWidget;

namespace vlt {

// "Mesh/Selection/Action/Save Selection".
class MeshSaveSelection : public SelectionProcess {
  Q_OBJECT
public:
  MeshSaveSelection(const Process& parent);
  ~MeshSaveSelection() override;

  // With a parent widget: asks for the file ("File Name"), adding ".txt" to a name without a dot.
  bool initialize(QWidget* parent) override;
  bool run() override;
  // Writes the selected vertices, then faces, then volumes of the complex, each in the complex's
  // order, of the dimensions "All", "Vertices", "Faces" or "Volumes" (exact names; any other name,
  // "Edges" too, writes none). Throws when the file cannot be written. True.
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const QString& fileName,
           const QString& dimension);
};

// "Mesh/Selection/Action/Load Selection".
class MeshLoadSelection : public SelectionProcess {
  Q_OBJECT
public:
  MeshLoadSelection(const Process& parent);
  ~MeshLoadSelection() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // Works on the whole index attribute (every complex of the mesh); shows "<n> cell(s) selected",
  // n the cells whose flag this load set. Only cells with a record are selected. True.
  bool run(CCIndexDataAttr& indexAttr, const QString& fileName, bool clear, bool intersect);
};

// "Mesh/Selection/Action/Save Selected Labels".
class MeshSaveSelectedLabels : public SelectionProcess {
  Q_OBJECT
public:
  MeshSaveSelectedLabels(const Process& parent);
  ~MeshSaveSelectedLabels() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // The distinct positive own labels of the selected cells of the named dimensions (as for
  // MeshSaveSelection), ascending. True.
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const QString& fileName,
           const QString& dimension);
};

// "Mesh/Selection/Action/Load Selected Labels".
class MeshLoadSelectedLabels : public SelectionProcess {
  Q_OBJECT
public:
  MeshLoadSelectedLabels(const Process& parent);
  ~MeshLoadSelectedLabels() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // Within the named dimensions only: the cells whose own label is listed are selected (with
  // "Clear": exactly those; with "Intersect": the selected ones among them). True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& fileName, const QString& dimension,
           bool clear, bool intersect);
};

} // namespace vlt

#pragma once

// Processes on the attribute store of a mesh: the attribute manager, the CSV export of
// label-keyed attributes and the clean-up of per-cell maps of deleted cells.

#include "core/Process.h"

#include <QString>
#include <QStringList>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class Ui_ManageAttrDlg;
class Ui_PlyCellGraphDlg;

namespace vlt {

class Attributes;
class Mesh;

// Rows for the label-keyed attributes the CSV export writes: "Labels Double:<name>" and
// "Labels Point3d:<name>" for heat maps over "Labels", "Labeling:<name>" for labelings; each
// with an unticked box in column 1, sorted by text.
void fillTreeWidget(Mesh* mesh, QTreeWidget* tree);
// Appends a row for each attribute whose name has more than three blank-separated words, the
// first being "Measure".
void fillTreeWidgetWithAttrMaps(Mesh& mesh, QTreeWidget* tree);

// "Mesh/Attributes/Manage Attributes": a dialog listing every attribute of a mesh with its size
// and save flag; it deletes the selected attribute or every one still waiting to be decoded. All
// the work happens in initialize(), on the GUI thread.
class ManageAttributes : public Process {
  Q_OBJECT
public:
  ManageAttributes(const Process& parent);
  ~ManageAttributes() override;

  bool initialize(QWidget* parent) override;
  bool run() override { return true; }

  bool setUpTree(const QStringList& names);

public Q_SLOTS:
  void on_attrTreeWidget_itemClicked(QTreeWidgetItem* item, int column);
  void on_clearPushButton_clicked();
  void on_clearAllPushButton_clicked();
  // Sets the save flag of every listed attribute from its tick.
  void on_savePushButton_clicked();

private:
  std::unique_ptr<Ui_ManageAttrDlg> _form;
  Attributes* _store = nullptr;
};

// "Mesh/Attributes/Save Attributes to CSV": one line per positive label with the chosen heat
// maps and labelings. The choice of attributes and the file name stay from one launch to the next.
class SaveAttributesCSV : public Process {
  Q_OBJECT
public:
  SaveAttributesCSV(const Process& parent);
  ~SaveAttributesCSV() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Mesh& mesh);

  // The row texts written, as fillTreeWidget makes them, and the file.
  const QStringList& selection() const { return _selection; }
  void setSelection(const QStringList& rows) { _selection = rows; }
  const QString& fileName() const { return _fileName; }
  void setFileName(const QString& fileName) { _fileName = fileName; }

public Q_SLOTS:
  void selectAll();
  void unselectAll();

private:
  std::unique_ptr<Ui_PlyCellGraphDlg> _form;
  QStringList _selection;
  QString _fileName;
};

// "Mesh/Attributes/Clean Index Attributes": removes the entries of the index attribute, the
// signals and the axis attributes whose cell is in no complex of the mesh.
class CleanIndexAttr : public Process {
public:
  CleanIndexAttr(const Process& parent);
  ~CleanIndexAttr() override;

  // True also when nothing was stale: a clean mesh is no failure.
  bool run() override;
  // True when at least one entry was removed. Cells of every dimension count as existing, edges
  // included whatever doEdges says, so no entry of a live cell is ever removed.
  bool run(Mesh& mesh, bool doEdges, bool doIndex, bool doSignal, bool doAxis, bool verbose);
};

}

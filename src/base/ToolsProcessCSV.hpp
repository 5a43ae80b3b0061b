#pragma once

// Tables of text kept in a mesh ("#CSVData#"), their CSV files, a window on them and labelings
// made from their columns.

#include "core/Process.h"

#include <QString>

#include <vector>

namespace vlt {

class CSVData;
class Mesh;

// The mesh's table of that name (an empty one is made under a new name).
CSVData& csvTable(Mesh& mesh, const QString& tableName);

// "Tools/CSV/Load CSV File": a CSV file into a named table of the current mesh.
class LoadCSVFile : public Process {
  Q_OBJECT
public:
  LoadCSVFile(const Process& parent);
  bool run() override;
};

// "Tools/CSV/Save CSV File": a named table of the current mesh to a CSV file (".csv" added).
class SaveCSVFile : public Process {
  Q_OBJECT
public:
  SaveCSVFile(const Process& parent);
  bool run() override;
};

// "Tools/CSV/Make CSV Labeling": a labeling that maps the cell labels of one column to a new label
// per distinct value of another.
class MakeCSVLabeling : public Process {
  Q_OBJECT
public:
  MakeCSVLabeling(const Process& parent);
  bool run() override;
};

// "Tools/CSV/View CSV Data": a window on a table; labels picked in it select their faces.
class ViewCSVData : public Process {
  Q_OBJECT
public:
  ViewCSVData(const Process& parent);
  bool initialize(QWidget* parent) override;

public Q_SLOTS:
  // Replaces the face selection of the mesh and complex current at the last initialize by the
  // faces of these labels. Nothing happens once that mesh is gone from the program.
  void selectLabels(std::vector<int> labels);

private:
  // The mesh is held with the stack name it was found under, and used only while the program
  // still has that very mesh there.
  Mesh* liveMesh() const;

  Mesh* _mesh = nullptr;
  QString _meshName;
  QString _ccName;
};

}

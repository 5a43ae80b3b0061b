#pragma once

// Cell-graph PLY files: one "vertex" item per cell, identified by its label, with per-cell
// measures as further properties.

#include "core/Process.h"
#include "geom/SymmetricTensor.h"
#include "geom/Vector.h"

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

class Ui_PlyCellGraphDlg;

namespace vlt {

class Mesh;

// One attribute's values per cell, for a cell-graph writer.
struct PlyCellData {
  QString name;
  // "float", "vector" or "tensor".
  QString type;
  std::map<int, int> intMap;
  std::map<int, float> floatMap;
  std::map<int, Vector<3, float>> vectorMap;
  std::map<int, SymmetricTensor> tensorMap;
};

// One attribute's values per wall, keyed by the labels of the two cells that share it.
struct PlyWallData {
  QString name;
  QString type;
  std::map<std::pair<int, int>, int> intMap;
  std::map<std::pair<int, int>, float> floatMap;
  std::map<std::pair<int, int>, Vector<3, float>> vectorMap;
  std::map<std::pair<int, int>, SymmetricTensor> tensorMap;
};

// Reads the measures of a cell-graph file into label-keyed maps "Measure Label Int|Double|Vector|
// Tensor <property>". True, or a thrown QString; the mesh's attributes are unchanged on a failure.
bool loadCellGraphPLYGeneral(Mesh& mesh, const QString& fileName);

// Appends a cell record for each name "Measure Label Double|Vector|Tensor <name>"; other names
// give none, and no wall record is made.
void createPlyDataFromAttr(Mesh& mesh, QStringList attrNames, std::vector<PlyCellData>& cellData,
                           std::vector<PlyWallData>& wallData);

// Cell-graph writers are not available: both write nothing and return false.
bool savePLYCellGraphDorvak(Mesh& mesh, const QString& fileName, bool binary);
bool savePLYCellGraphGeneral(Mesh& mesh, std::vector<PlyCellData>& cellData, std::vector<PlyWallData>& wallData,
                             const QString& fileName, bool binary);

// "Mesh/System/ToDo Quorvel/Load Cell Graph Ply File".
class LoadPlyFileCellGraph : public Process {
public:
  LoadPlyFileCellGraph(const Process& parent);
  ~LoadPlyFileCellGraph() override;
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Mesh& mesh, const QString& fileName);
};

// "Mesh/System/Save Cell Graph Ply File". Writing cell-graph files is not available: a run
// fails with a message and writes nothing.
class SavePlyFile : public Process {
  Q_OBJECT
public:
  SavePlyFile(const Process& parent);
  ~SavePlyFile() override;
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Mesh& mesh, QString fileName, bool dorvakFile);

public Q_SLOTS:
  // Tick or untick column 1 of every top-level row of the form's attribute list.
  void selectAll(Ui_PlyCellGraphDlg& form);
  void unselectAll(Ui_PlyCellGraphDlg& form);
};

// "Mesh/System/Save Extended PLY". Not available: a run fails with a message and writes nothing.
class MeshSaveExtendedPly : public Process {
  Q_OBJECT
public:
  MeshSaveExtendedPly(const Process& parent);
  ~MeshSaveExtendedPly() override;
  bool run() override;
  bool run(Mesh& mesh, const QString& fileName);
};

}

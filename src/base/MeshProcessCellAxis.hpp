#pragma once

// Cell axes: a symmetric tensor per label of a labeling (shape, growth, gradients and their
// projections), their files, their display and arrows drawn from them.

#include "MeshProcessAxis.hpp"

#include "geom/Matrix.h"

namespace vlt {

// Frame of the cell-axis processes: "Stack", "CC Name", then mostly "Labeling".
class CellAxisProcess : public AxisProcess {
public:
  using AxisProcess::AxisProcess;
  ~CellAxisProcess() override;

protected:
  // What a run works on: the mesh, complex and labeling its parameters name.
  struct Target {
    Mesh* mesh = nullptr;
    QString cc, labeling;
  };
  // "Stack" (else "::run Invalid stack name or no current stack: %2"), "CC Name" (else ":run No
  // cell complex") and "Labeling", which may resolve to nothing unless required (else ":run No
  // current labeling").
  Target cellAxisTarget(bool requireLabeling = false);
  // The cell axis the parameter names (empty: the shown one); ":run <missing>" when there is none.
  QString requireCellAxis(const Target& target, const QString& parameter,
                          const QString& missing = QStringLiteral("No cell axis"));
};

// "Mesh/Cell Axis/Save": label, e1, e2, e3 = e1 x e2 and the three values per line.
class CellAxisSave : public CellAxisProcess {
public:
  explicit CellAxisSave(const Process& parent);
  ~CellAxisSave() override;
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(const QString& fileName, AttrMap<int, SymmetricTensor>& axis);
};

// "Mesh/Cell Axis/Load": reads a saved cell axis (13 columns) or the ten-column layout.
class CellAxisLoad : public CellAxisProcess {
public:
  explicit CellAxisLoad(const Process& parent);
  ~CellAxisLoad() override;
  bool initialize(QWidget* parent) override;
  bool run() override;
  // The whole file is read first: on any failure the cell axis stays as it was.
  bool run(Mesh& mesh, const QString& fileName, const QString& ccName, const QString& axisName,
           const QString& labeling);
};

// "Mesh/Cell Axis/Shape Analysis/PCA": principal components of each cell's area distribution.
class MeshShapePCA : public CellAxisProcess {
public:
  explicit MeshShapePCA(const Process& parent);
  ~MeshShapePCA() override;
  bool run() override;
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, SymmetricTensor>& axis);
};

// "Mesh/Cell Axis/Project Dirs": the tensors' values along two orthogonal directions.
class CellAxisProjectDirs : public CellAxisProcess {
public:
  explicit CellAxisProjectDirs(const Process& parent);
  ~CellAxisProjectDirs() override;
  bool run() override;
  bool run(const AttrMap<int, SymmetricTensor>& axis, AttrMap<int, SymmetricTensor>& out, Vector<3, double> first,
           Vector<3, double> second);
};

// "Mesh/Cell Axis/Project Axis": the tensors' values along the directions of another cell axis.
class CellAxisProjectAxis : public CellAxisProcess {
public:
  explicit CellAxisProjectAxis(const Process& parent);
  ~CellAxisProjectAxis() override;
  bool run() override;
  bool run(const AttrMap<int, SymmetricTensor>& axis, const AttrMap<int, SymmetricTensor>& onto,
           AttrMap<int, SymmetricTensor>& out);
};

// "Mesh/Cell Axis/Average": the mean first direction of each cell's faces of a per-cell axis.
class CellAxisAverage : public CellAxisProcess {
public:
  explicit CellAxisAverage(const Process& parent);
  ~CellAxisAverage() override;
  bool run() override;
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, const AttrMap<int, int>* labelMap,
           const AttrMap<CCIndex, SymmetricTensor>& axis, AttrMap<int, SymmetricTensor>& out);
};

// "Mesh/Cell Axis/Cell Axis Line Width".
class CellAxisLineWidth : public CellAxisProcess {
public:
  explicit CellAxisLineWidth(const Process& parent);
  ~CellAxisLineWidth() override;
  bool run() override;
};

// "Mesh/Cell Axis/Signal Gradient": the area-weighted mean gradient direction of each cell.
class CellAxisFromSignalGradient : public CellAxisProcess {
public:
  explicit CellAxisFromSignalGradient(const Process& parent);
  ~CellAxisFromSignalGradient() override;
  bool run() override;
  // labelMap null: the faces' own labels; else labels through it (missing ones entered as 0).
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const std::vector<CCIndex>& faces,
           const AttrMap<CCIndex, double>& signal, AttrMap<int, SymmetricTensor>& out, AttrMap<int, int>* labelMap);
};

// "Mesh/Cell Axis/Arrows": one arrow (shaft and two barbs) per label in another complex.
class CellAxisArrows : public CellAxisProcess {
public:
  explicit CellAxisArrows(const Process& parent);
  ~CellAxisArrows() override;
  bool run() override;
  bool run(CCStructure& arrows, AttrMap<CCIndex, CCIndexData>& indexAttr, const AttrMap<int, SymmetricTensor>& axis,
           const AttrMap<int, Matrix<2, 3, double>>& centersNormals, int direction, const Vector<2, double>& thresh,
           double scale, double tip, double width, double offset, bool fixed, bool invert);
};

} // namespace vlt

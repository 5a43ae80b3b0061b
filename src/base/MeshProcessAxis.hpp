#pragma once

// Axes of the cells of a complex: a symmetric tensor per cell index (two principal directions and
// three values), made from signal gradients, growth between meshes and averages, shown as lines
// and saved as text. The gradient and bound helpers serve the cell-axis processes too.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "geom/SymmetricTensor.h"
#include "geom/Vector.h"

#include <QString>

#include <cfloat>
#include <cmath>
#include <iostream>
#include <vector>

class QWidget;

namespace vlt {

class CCStructure;
using AxisAttr = AttrMap<CCIndex, SymmetricTensor>;
using CellAxisAttr = AttrMap<int, SymmetricTensor>;

// The gradient of the linear interpolant of the values s0, s1, s2 at the corners p0, p1, p2 of a
// triangle: with n = (p1 - p0) x (p2 - p0) and r = |n| (twice the area),
// (n / r) x (s0 (p2 - p1) + s1 (p0 - p2) + s2 (p1 - p0)) / r. It lies in the triangle's plane and
// does not depend on the order of the corners; a triangle without area gives the zero vector.
template <typename T>
Vector<3, T> triangleGradient(const Vector<3, T>& p0, const Vector<3, T>& p1, const Vector<3, T>& p2, T s0, T s1,
                              T s2)
{
  const Vector<3, T> n = (p1 - p0) ^ (p2 - p0);
  const T r = norm(n);
  if(r == T(0))
    return Vector<3, T>();
  return ((n / r) ^ (s0 * (p2 - p1) + s1 * (p0 - p2) + s2 * (p1 - p0))) / r;
}

// The largest magnitude of any of the three values over the map's tensors (NaN passed over), the
// bound from which display scales are made; 0 for an empty map, with a message on standard error.
template <typename K> double axisBounds(const AttrMap<K, SymmetricTensor>& axis)
{
  double lo = DBL_MAX, hi = -DBL_MAX;
  for(const auto& entry : axis)
    for(std::size_t i = 0; i < 3; ++i) {
      const double v = entry.second.evals()[i];
      if(v < lo)
        lo = v;
      if(v > hi)
        hi = v;
    }
  if(lo < -DBL_MAX) {
    std::cerr << "axisBounds Bounds smaller than min double" << std::endl;
    lo = -DBL_MAX;
  }
  if(hi > DBL_MAX) {
    std::cerr << "axisBounds Bounds greater than max double" << std::endl;
    hi = DBL_MAX;
  }
  if(lo > hi) {
    std::cerr << "axisBounds Bounds min cannot be greater than max, clearing" << std::endl;
    return 0.0;
  }
  return std::max(std::fabs(lo), std::fabs(hi));
}

// d^T T d, with T rebuilt from the stored directions and values (not normalised first).
inline double tensorAlong(const SymmetricTensor& t, const Vector<3, double>& d)
{
  const Vector<3, double> e[3] = {t.ev1(), t.ev2(), t.ev3()};
  double s = 0;
  for(std::size_t i = 0; i < 3; ++i) {
    const double c = d * e[i];
    s += t.evals()[i] * c * c;
  }
  return s;
}

// Every tensor of `axis` seen along x = first / |first|, y = second / |second| and x ^ y: the
// entry (x, y, (x^T T x, y^T T y, z^T T z)) of `out`, other entries of `out` kept. A direction
// shorter than 1e-8 or directions not orthogonal throw the process's error text, nothing written.
template <typename K>
void projectAxis(const SignalProcess& process, const AttrMap<K, SymmetricTensor>& axis,
                 AttrMap<K, SymmetricTensor>& out, const Vector<3, double>& first, const Vector<3, double>& second)
{
  if(norm(first) < 1e-8)
    throw process.errorText("Invalid first direction");
  if(norm(second) < 1e-8)
    throw process.errorText("Invalid second direction");
  const Vector<3, double> x = first / norm(first), y = second / norm(second);
  if(std::fabs(x * y) > 1e-8)
    throw process.errorText(QString("First and second direction are not orthogonal %1").arg(x * y));
  const Vector<3, double> z = x ^ y;
  for(const auto& entry : axis)
    out[entry.first] = SymmetricTensor(
      x, y, Vector<3, double>(tensorAlong(entry.second, x), tensorAlong(entry.second, y), tensorAlong(entry.second, z)));
}

// The display scale factor / bound; 1 when the bound is 0 (an empty or all-zero axis).
inline double axisScale(double factor, double bound) { return bound > 0 ? factor / bound : 1.0; }

// Frame of the axis processes: "Stack" and "CC Name" first, then their own parameters.
class AxisProcess : public SignalProcess {
public:
  explicit AxisProcess(const Process& parent,
                       const QString& ccDescription = QStringLiteral("Cell complex name, empty for current"));
  ~AxisProcess() override;

protected:
  // The mesh of "Stack": "Invalid stack name or no current stack: %2", or "No stack (mesh)".
  Mesh& axisMesh(bool invalidStackText = true);
  // The CSV file a file process works with, kept in the parameter: its value, or the one chosen
  // in a file dialog when it is empty (open: an open dialog, else a save dialog), ".csv" appended
  // unless it ends so (any case), made relative to the current folder with relative. False when
  // no name was chosen or there is no parent to show a dialog on.
  bool askCsvFile(QWidget* parent, const QString& parameter, const QString& caption, bool open,
                  const QString& filter = QStringLiteral("CSV files (*.csv)"), bool relative = false);
  // "Use Frame": the direction in the coordinates of the stack that carries the mesh.
  Vector<3, double> inStackFrame(Mesh& mesh, const Vector<3, double>& direction);
};

// "Mesh/Axis/Save Axis Attribute": one line per cell of the axis with its label and position.
class SaveAxisAttr : public AxisProcess {
public:
  explicit SaveAxisAttr(const Process& parent);
  ~SaveAxisAttr() override;
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, const AxisAttr& axis,
           const QString& fileName);
};

// "Mesh/Axis/Load Axis Attribute": reads a saved axis back by cell index.
class LoadAxisAttr : public AxisProcess {
public:
  explicit LoadAxisAttr(const Process& parent);
  ~LoadAxisAttr() override;
  bool initialize(QWidget* parent) override;
  bool run() override;
  // Replaces the axis by the file's rows; on any failure the axis stays as it was.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AxisAttr& axis,
           const QString& fileName);
};

// "Mesh/Axis/Clear Axis Attribute".
class ClearAxisAttr : public AxisProcess {
public:
  explicit ClearAxisAttr(const Process& parent);
  ~ClearAxisAttr() override;
  bool run() override;
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AxisAttr& axis, bool eraseAll);
};

// "Mesh/Axis/Face PDGs": growth of every face between two meshes, faces matched by cell index.
class AxisFacePDGs : public AxisProcess {
public:
  explicit AxisFacePDGs(const Process& parent);
  ~AxisFacePDGs() override;
  bool run() override;
  bool run(const CCStructure& cs1, const AttrMap<CCIndex, CCIndexData>& indexAttr1, AxisAttr& axis1,
           const CCStructure& cs2, const AttrMap<CCIndex, CCIndexData>& indexAttr2, AxisAttr& axis2);
};

// "Mesh/Axis/Axis Project": the tensors' values along two orthogonal directions and their cross.
class ProjectAxis : public AxisProcess {
public:
  explicit ProjectAxis(const Process& parent);
  ~ProjectAxis() override;
  bool run() override;
  bool run(const AxisAttr& axis, AxisAttr& out, Vector<3, double> first, Vector<3, double> second);
};

// "Mesh/Axis/Axis Signal": a value of each tensor as a signal.
class AxisSignal : public AxisProcess {
public:
  explicit AxisSignal(const Process& parent);
  ~AxisSignal() override;
  bool run() override;
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, const AxisAttr& axis,
           AttrMap<CCIndex, double>& signal, const QString& type);
};

// "Mesh/Axis/Signal Gradient": the direction of steepest ascent of a vertex signal per triangle.
class SignalGradient : public AxisProcess {
public:
  explicit SignalGradient(const Process& parent);
  ~SignalGradient() override;
  bool run() override;
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, const std::vector<CCIndex>& faces,
           const AttrMap<CCIndex, double>& signal, AxisAttr& axis);
};

// "Mesh/Axis/Set Axis Line Width".
class SetAxisLineWidth : public AxisProcess {
public:
  explicit SetAxisLineWidth(const Process& parent);
  ~SetAxisLineWidth() override;
  bool run() override;
};

// "Mesh/Axis/Volume Axis From Faces": the area-weighted mean tensor of each volume's faces.
class VolumeAxisFromFaces : public AxisProcess {
public:
  explicit VolumeAxisFromFaces(const Process& parent);
  ~VolumeAxisFromFaces() override;
  bool run() override;
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, const AxisAttr& faceAxis,
           AxisAttr& volumeAxis, bool onlySelected);
};

} // namespace vlt

#pragma once

// Measures of 2D cell complexes: one value per label (area, perimeter, neighbours, junction
// distance, bending, cell axis, face signal, graph distance, position along the Bezier line),
// written to a heat map of a labeling.

#include "MeasureFrame.hpp"

#include "cc/CCIndex.h"
#include "core/Process.h"

#include <QString>

namespace vlt {

class CCStructure;
class Mesh;
class SymmetricTensor;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// Per label (the face's own label, 1 and above) the sum over its faces of signal x area ("Total"),
// that sum over the faces' area ("Average") or the largest face signal ("Max"). Recomputes the face
// geometry and empties heat first. False for any other operation.
bool measureSignal(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                   const AttrMap<CCIndex, double>& signal, AttrMap<int, double>& heat, const QString& operation);

// What every 2D measure shares: the stack, complex, labeling and heat name it works on, the checks,
// and the heat map's bounds, unit and display after the typed run.
class Measure2D : public Process {
public:
  Measure2D(const Process& parent);

  bool initialize(QWidget* parent) override;
  bool run() override;
  bool finalize(QWidget* parent) override;
  virtual bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                   AttrMap<int, double>& heat) = 0;

protected:
  void resolve() { resolveMeasure(*this, _mesh, _ccName, _labeling); }
  // Throws unless the complex is two-dimensional.
  void require2D(const CCStructure& cs) const;

  Mesh* _mesh = nullptr;
  QString _ccName;
  QString _labeling;
  QString _unit;
};

class MeasureArea : public Measure2D {
public:
  MeasureArea(const Process& parent);
  using Measure2D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

class MeasurePerimeter : public Measure2D {
public:
  MeasurePerimeter(const Process& parent);
  using Measure2D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

class MeasureNeighbors : public Measure2D {
public:
  MeasureNeighbors(const Process& parent);
  using Measure2D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

class MeasureJunctionDistance : public Measure2D {
public:
  MeasureJunctionDistance(const Process& parent);
  using Measure2D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

class MeasureBending : public Measure2D {
public:
  MeasureBending(const Process& parent);
  using Measure2D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

class MeasureCellAxis2D : public Measure2D {
public:
  MeasureCellAxis2D(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
           AttrMap<int, SymmetricTensor>& cellAxis, AttrMap<int, double>& heat, const QString& heatType, bool addOne);

private:
  void readParms();

  AttrMap<int, SymmetricTensor>* _cellAxis = nullptr;
  QString _heatType;
  bool _addOne = false;
};

// The three face-signal measures; the operation and the unit rule are the subclass's.
class MeasureSignal2D : public Measure2D {
public:
  MeasureSignal2D(const Process& parent, const char* operation);
  bool initialize(QWidget* parent) override;
  using Measure2D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           AttrMap<int, double>& heat);

protected:
  QString _signalName;
  const char* _operation;
};

class MeasureSignalAverage : public MeasureSignal2D {
public:
  MeasureSignalAverage(const Process& parent);
};

class MeasureSignalMax : public MeasureSignal2D {
public:
  MeasureSignalMax(const Process& parent);
};

class MeasureSignalTotal : public MeasureSignal2D {
public:
  MeasureSignalTotal(const Process& parent);
};

class MeasureCellDistance : public Measure2D {
public:
  MeasureCellDistance(const Process& parent);
  // Refuses unknown wall weights before the heat map is made.
  bool run() override;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;

private:
  // "Wall Weights", or "<name>::run Unknown wall weights: <value>" thrown.
  QString wallWeights() const;
};

// Position along the cutting surface's Bezier line of the sample nearest to each face, on the
// current mesh, complex and labeling.
class MeasureFaceAssociatedBezierLineX : public Process {
public:
  MeasureFaceAssociatedBezierLineX(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat);
};

} // namespace vlt

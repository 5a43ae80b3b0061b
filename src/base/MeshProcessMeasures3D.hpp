#pragma once

// Measures of 3D cell complexes: one value per label (volume, surface area, face signal over each
// volume, distances to the Bezier and to the other stack's mesh, distance of two vector maps),
// written to a heat map of a labeling; the cell-wall and nucleus processes write face signals.

#include "MeasureFrame.hpp"

#include "cc/CCIndex.h"
#include "core/Process.h"
#include "geom/Matrix.h"

#include <QString>

#include <utility>

namespace qglviewer {
class Frame;
}

namespace vlt {

class CCStructure;
class Mesh;
class Stack;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The inverse of a 4 x 4 matrix by its adjugate and the determinant along the first column;
// `singular` tells whether the determinant is 0 (the adjugate itself is returned then).
template <typename T> Matrix<4, 4, T> inverse(const Matrix<4, 4, T>& a, bool& singular)
{
  auto minor = [&a](int row, int col) {
    int r[3], c[3];
    for(int i = 0, n = 0; i < 4; ++i)
      if(i != row)
        r[n++] = i;
    for(int j = 0, n = 0; j < 4; ++j)
      if(j != col)
        c[n++] = j;
    auto e = [&](int i, int j) { return a[std::size_t(r[i])][std::size_t(c[j])]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0))
           + e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
  };
  Matrix<4, 4, T> adj;
  for(int i = 0; i < 4; ++i)
    for(int j = 0; j < 4; ++j)
      adj[std::size_t(i)][std::size_t(j)] = ((i + j) % 2 ? -1 : 1) * minor(j, i);
  T det = 0;
  for(std::size_t k = 0; k < 4; ++k)
    det += a[k][0] * adj[0][k];
  singular = det == T(0);
  if(singular)
    return adj;
  return adj * (T(1) / det);
}

template <typename T> Matrix<4, 4, T> inverse(const Matrix<4, 4, T>& a)
{
  bool singular;
  return inverse(a, singular);
}

// Per label (mapped through the current labeling, 1 and above), the face signal over the faces of
// its volumes: the sum of signal x area (any type but "Average" and "Percentile"), that sum over the
// area ("Average"), or per volume the signal at which the running area passes the fraction
// `percentile` of the volume's area ("Percentile"; a label of several volumes keeps the value of
// its lowest-index volume). Recomputes the face geometry and empties heat first.
bool measureSignal3D(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                     const AttrMap<CCIndex, double>& signal, AttrMap<int, double>& heat, QString type, double percentile);
// The same for "Average" (average true) and "Total".
bool measureSignalFace3D(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                         const AttrMap<CCIndex, double>& signal, AttrMap<int, double>& heat, bool average);
// The own labels of the volumes on the two sides of a face: (0, L) on the border, (smaller, larger)
// between two volumes, (0, 0) for none or more than two.
std::pair<int, int> getVolumeLabelsOfFace(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, CCIndex& face);

// What every 3D measure shares: the stack, complex, labeling and heat name it works on, the checks,
// and the heat map's bounds, unit and display after the typed run.
class Measure3D : public Process {
public:
  Measure3D(const Process& parent);

  bool initialize(QWidget* parent) override;
  bool run() override;
  bool finalize(QWidget* parent) override;
  virtual bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                   AttrMap<int, double>& heat) = 0;

protected:
  void resolve() { resolveMeasure(*this, _mesh, _ccName, _labeling); }

  Mesh* _mesh = nullptr;
  QString _ccName;
  QString _labeling;
  QString _unit;
};

class MeasureVolume : public Measure3D {
public:
  MeasureVolume(const Process& parent);
  using Measure3D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

class MeasureSurfaceArea : public Measure3D {
public:
  MeasureSurfaceArea(const Process& parent);
  using Measure3D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

// Distance from each label's centroid to the cutting surface's Bezier surface or line.
class MeasureDistanceCentroidBezier : public Measure3D {
public:
  MeasureDistanceCentroidBezier(const Process& parent);
  using Measure3D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

// Position along the Bezier line of the sample nearest to each label's centroid.
class MeasureAssociatedBezierLineX : public Measure3D {
public:
  MeasureAssociatedBezierLineX(const Process& parent);
  using Measure3D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

// Distance from each label's centroid to the nearest vertex of the other stack's mesh.
class MeasureDistanceCentroidMesh : public Measure3D {
public:
  MeasureDistanceCentroidMesh(const Process& parent);
  using Measure3D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

// Distance between the values of two vector heat maps, per label.
class MeasureDistanceAttrMaps : public Measure3D {
public:
  MeasureDistanceAttrMaps(const Process& parent);
  using Measure3D::run;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
};

// The three face-signal measures over volumes; the type is the subclass's.
class MeasureSignal3D : public Measure3D {
public:
  MeasureSignal3D(const Process& parent, const char* type);
  bool initialize(QWidget* parent) override;
  // Reads "Percentile" before the heat map is made.
  bool run() override;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, double>& heat) override;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           AttrMap<int, double>& heat, double percentile = 0.0);

protected:
  QString _signalName;
  const char* _type;
  double _percentile = 0.0;
};

class MeasureSignalAverage3D : public MeasureSignal3D {
public:
  MeasureSignalAverage3D(const Process& parent);
};

class MeasureSignalTotal3D : public MeasureSignal3D {
public:
  MeasureSignalTotal3D(const Process& parent);
};

class MeasureSignalPercentile3D : public MeasureSignal3D {
public:
  MeasureSignalPercentile3D(const Process& parent);
};

// Per face, the area-weighted average (or plain total) of a face signal over its cell wall: the
// faces between the same two labels.
class MeasureCellWallSignal : public Process {
public:
  MeasureCellWallSignal(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, QString& mode,
           AttrMap<CCIndex, double>& signal, AttrMap<CCIndex, double>& output);
};

// Per volume, the bright nucleus among the current stack's voxels inside the volume's surface, and
// per face the distances to its volume's nucleus and centroid.
class MeasureDistanceToNucleus : public Process {
public:
  MeasureDistanceToNucleus(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Mesh& mesh, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           AttrMap<CCIndex, double>& output, double nucleusSizeThreshold, double filter);
};

} // namespace vlt

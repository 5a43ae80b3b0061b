#pragma once

// A growing surface of revolution for 2-D tissue models. A profile curve in the x-y plane, moved
// to start at the origin (the apex), is turned about the y axis. Every vertex and face of the
// model's cell complex is held in polar coordinates on it: r, the arc length along the profile
// from the apex, and theta, the angle about the y axis. Growth moves cells along the profile at
// the speed given by the integral of a growth rate from the apex to their position, and their
// positions and normals in the index attribute follow their coordinates.
//
// Parameters (declared by the model with its defaults): "Surface Scale", "Growth Scale Out Mult",
// "Growth Scale In Mult", "Root Search Max Steps", "Surface Contour", "Growth Type",
// "ArcLength Growth", "Growth Scale Func". Only growth type 0 has a growth rate ("ArcLength
// Growth"); any other type leaves the growth table at zero, so nothing grows.
//
// The surface owns neither attribute map. Cells of several threads may be placed and grown at
// once: each call touches only its own cell's entries, and the profile's arc-length table is
// rebuilt under the surface's own lock.

#include "algo/Contour.h"
#include "algo/Function.h"
#include "cc/CCIndex.h"
#include "cc/Subdivide.h"
#include "core/ProcessParms.h"
#include "data/Attributes.h"
#include "geom/Vector.h"

#include <QString>

#include <cstddef>
#include <limits>
#include <mutex>
#include <vector>

namespace vlt {

class CCStructure;
class CellNeighbors;
struct CCIndexData;

class PolarSurface2D : public virtual ProcessParms {
public:
  // Polar coordinates of one cell.
  struct PolarData {
    double r = 0.0;      // arc length along the profile from the apex
    double theta = 0.0;  // angle about the y axis, radians

    // NaN is never equal, so such a record is always written.
    bool operator==(const PolarData& o) const { return r == o.r && theta == o.theta; }
    bool operator!=(const PolarData& o) const { return !(*this == o); }
  };
  using PolarAttr = AttrMap<CCIndex, PolarData>;

  // Places the vertex an edge split makes (from the nearer end's coordinates) and the children of
  // a face split (at the area centroid of their polygons in the polar plane). Null does nothing.
  class Subdivide : public vlt::Subdivide {
  public:
    explicit Subdivide(PolarSurface2D* surface = nullptr) : surface(surface) {}
    void splitCellUpdate(unsigned short dim, const CCStructure& cs, const ccf::SplitStructG<CCIndex>& ss,
                         CCIndex a = CCIndex(), CCIndex b = CCIndex(), double s = 0.5) override;

    PolarSurface2D* surface;
  };

  // The step of the central differences for the tangents (in r and in theta), and the distance at
  // which setPoint accepts a position and its root search converges.
  static constexpr double DifferenceStep = 1e-5;
  static constexpr double Tolerance = 1e-6;
  // Entries of the growth table: the profile position k / TableSteps for k = 0 .. TableSteps.
  static constexpr int TableSteps = 10000;

  PolarSurface2D();
  PolarSurface2D(const PolarSurface2D&) = delete;
  PolarSurface2D& operator=(const PolarSurface2D&) = delete;

  // Reads the parameters, loads and moves the profile, fills the growth table, loads the growth
  // scale function. Always true; unreadable files are reported by their readers.
  bool processParms();
  // table[i] = the right Riemann sum of the file's function over [0, i / 10000], i = 0 .. 10000;
  // warns once when the function goes negative.
  void sampleIntegral(const QString& file, double* table);
  // Ties the surface to the maps (not owned) and places every vertex, then every face, of cs.
  bool initialize(const CCStructure& cs, PolarAttr* polarAttr, AttrMap<CCIndex, CCIndexData>* indexAttr);

  Vector<3, double> polarToCartesian(double r, double theta) const;
  Vector<3, double> polarToTangentR(double r, double theta) const;
  Vector<3, double> polarToTangentTheta(double r, double theta) const;
  Vector<3, double> polarToNormal(double r, double theta) const;

  // The cell's record; a cell without one gets r = 0, theta = 0.
  PolarData polarData(CCIndex c) const;
  Vector<2, double> polarCoords(CCIndex c) const;
  void computePos(CCIndex c);
  void computeNormal(CCIndex c);
  // Moves a cell off the apex along the profile by dt x table[r / ds] x F(x x in multiplier) x out
  // multiplier, then recomputes its position and normal.
  void growPoint(CCIndex c, double dt, double x);

  // A cell bound for many growth steps: its two records, the cosines and sines of its angle and
  // of the angle a difference step either side (taken again when the angle changed), and where
  // its arc length was last found on the profile.
  struct GrowthCell {
    PolarData* polar = nullptr;
    CCIndexData* index = nullptr;
    double theta = std::numeric_limits<double>::quiet_NaN();
    double cosine[3] = {0, 0, 0};  // of theta, theta + DifferenceStep, theta - DifferenceStep
    double sine[3] = {0, 0, 0};
    std::size_t hint = 1;
  };
  // The bound cells' records in this surface's maps (made when missing, as growPoint does).
  std::vector<GrowthCell> growthCells(const CellNeighbors& cells) const;
  // growPoint on a bound cell, with the same results to the last bit.
  void growPoint(GrowthCell& cell, double dt, double x) const;
  // Finds r for v (starting from w's coordinates) whose surface point meets the target, theta from
  // the target's direction; false, with a report, when the root search does not converge.
  bool setPoint(CCIndex v, CCIndex w, const Vector<3, double>& target);

  const Contour& contour() const { return _contour; }
  const std::vector<double>& growthTable() const { return _growthTable; }
  double arcLengthStep() const { return _ds; }

protected:
  PolarAttr* _polarAttr = nullptr;
  AttrMap<CCIndex, CCIndexData>* _indexAttr = nullptr;

private:
  PolarData& record(CCIndex c) const;
  // Places each cell of the list; failures are reported with the text.
  void placeAll(const std::vector<CCIndex>& cells, const char* failure);

  Function _growthScaleFunc;
  double _ds = 0.0;
  std::vector<double> _growthTable;
  int _growthType = 0;
  Contour _contour;
  double _surfaceScale = 1.0;
  QString _arcLengthGrowthFile;
  QString _growthScaleFuncFile;
  double _growthScaleInMult = 1.0;
  double _growthScaleOutMult = 1.0;
  int _rootSearchMaxSteps = 0;
  mutable std::mutex _tableLock;
};

extern template class Attributes::Attribute<CCIndex, PolarSurface2D::PolarData>;

} // namespace vlt

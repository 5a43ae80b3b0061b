#pragma once

// The processes that prepare a mesh for a FEM run: reference shapes and directions of the
// elements, loads and fixed components, materials and growth, and the growth step itself. Each
// does its work in typed run operations over maps and cells; model plug-ins construct the
// processes, give them their parameters and call the typed runs from their own run(). Refusals
// are thrown QStrings that begin with the process name; progress lines go to standard error.

#include "ElasticTetra4.h"
#include "ElasticTriangle3.h"
#include "ElasticWedge6.h"
#include "FemConditions.h"
#include "FemGrowth.h"
#include "FemMaterial.h"

#include "core/Process.h"

#include <QString>

#include <vector>

namespace vlt {
class Mesh;
}

namespace vlt::fem {

using CellList = std::vector<CCIndex>;
using TriangleAttr = AttrMap<CCIndex, ElasticTriangle3>;
using DoubleAttr = AttrMap<CCIndex, double>;

// A process of this family: constructed from its parent, with its own typed runs beside run().
class FemSetupProcess : public Process {
public:
  explicit FemSetupProcess(const Process& parent) : Process(parent) {}
  using Process::run;
};

// ---------------------------------------------------------------------------------------------
// Reference configuration and directions. Direction kinds: 0 E2 (fibre), 1 KPar (growth),
// 2 KPer (second growth direction, tetrahedra only).

// The current shape of the chosen cells becomes their elements' reference shape; membranes also
// take the "Thickness" parameter.
class SetRefCfg : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  // The selected faces (membranes) or volumes, or all of that dimension when none is selected.
  bool run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
           bool setPreGrowth);
  bool run(Mesh& mesh, CCStructure& cs, const CellList& cells, const QString& elementType,
           const QString& attributeName, bool setPreGrowth);
};

class SetAnisoDir : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
           const CellList& cells, const Point3d& direction, int kind, int mode, double tolerance);
};

// The direction from the gradient of the sum of up to three per-vertex morphogen signals.
class SetAnisoDirMorphogens : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
           const CellList& cells, const QString& morphogen1, const QString& morphogen2, const QString& morphogen3,
           int mode, int kind, double tolerance);
};

// Selects the active cells whose stored direction of that kind is not set.
class DisplayFailedAnisotropyPropagation : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName, int kind);
};

// Pushes the stored E2 and KPar directions of every element into the current configuration.
class ComputeCurrentDirections : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const QString& elementType, const QString& attributeName, double tolerance);
};

// ---------------------------------------------------------------------------------------------
// Loads and boundary conditions. In a 3-D complex a face value is signed by the orientation of
// the face in its only volume; faces of two volumes or none take no single value. The overloads
// with a triangle map give every loaded face its membrane element with its vertices.

class SetPressure : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  // A negative label keeps the stored ones.
  bool run(const CCStructure& cs, AttrMap<CCIndex, Pressure>& pressure, const CellList& faces, double value,
           int label);
  bool run(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements, AttrMap<CCIndex, Pressure>& pressure,
           const CellList& faces, double value, int label);
};

// The value on every selected volume.
class Set3DCellPressure : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(CCStructure cs, const IndexAttr& indexAttr, DoubleAttr& volumePressure, double value);
};

// The net pressure on each selected wall: the signed sum of its volumes' pressures.
class SetFacePressureFromVolumes : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements, AttrMap<CCIndex, Pressure>& pressure,
           const DoubleAttr& volumePressure);
};

// "Pressure Edge" and "Pressure Edge Label" on the selected faces.
class SetEdgePressure : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements,
           AttrMap<CCIndex, PressureEdge>& pressure);
};

// Marks the selected boundary faces as the indenter's contact faces ("Indenter Label").
class SetFacesForIndenter : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements,
           AttrMap<CCIndex, Indentation>& indentation);
};

// Fixes the coordinates of the selected vertices: a flag >= 0 replaces the stored one.
class SetDirichlet : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CCStructure& cs, const IndexAttr& indexAttr, AttrMap<CCIndex, Dirichlet>& dirichlet,
           const Point3i& flags);
};

// "Direction", "Amount" and "Neumann Label" on the given faces.
class SetNeumann : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CCStructure& cs, IndexAttr& indexAttr, const CellList& faces, TriangleAttr& elements,
           AttrMap<CCIndex, Neumann>& neumann);
};

// ---------------------------------------------------------------------------------------------
// Materials.

class SetTransIsoMaterial : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CellList& cells, AttrMap<CCIndex, TransIsoMaterial>& material, double youngE1E3, double youngE2,
           double poisson, int label);
};

class SetNeoHookeanMaterial : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CellList& cells, AttrMap<CCIndex, NeoHookeanMaterial>& material, double c1, double c2, int label);
};

// Raises the moduli by amounts that follow per-cell signals over their range ("Positive" or
// "Negative"), with the parameters "Poisson", "Material Label" and the two scaling factors.
class SetTransIsoMaterialMorphogens : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const CellList& cells, AttrMap<CCIndex, TransIsoMaterial>& material,
           const QString& signalE1E3, const QString& signalE2, const QString& proportionality);
};

class SetTransIsoMaterialMorphogensFaces : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const CellList& cells, AttrMap<CCIndex, TransIsoMaterial>& material,
           const QString& signalE1E3, const QString& signalE2, const QString& proportionality);
};

// Each face takes the record of the cell it bounds, or the two cells' records combined by
// "Sum", "Average", "Min" or "Max".
class CellsToFacesTransIsoMaterial : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CCStructure& cs, const CellList& faces, AttrMap<CCIndex, TransIsoMaterial>& material,
           const QString& method);
};

// ---------------------------------------------------------------------------------------------
// Growth.

class SetGrowth : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CellList& cells, AttrMap<CCIndex, Growth>& growth, double kPar, double kPer, double kIso,
           double kParStrain, double kPerStrain, double kIsoStrain, double kParStrainThresh, double kPerStrainThresh,
           double kIsoStrainThresh, int label);
};

// The growth parameters of SetGrowthExt.
class GrowthExtParms : public virtual ProcessParms {
public:
  // "KPar" ... "KIso Strain Thresh" and "Growth Label" as one record; a text that is not a number
  // throws.
  GrowthExt growthParms() const;
};

// One extended growth record for a list of cells. run() reads the record and resolves "Stack",
// "CC Name", "Dimension", "Element Type" and "Growth Ext Attribute" and calls the typed run.
class SetGrowthExt : public Process, public GrowthExtParms {
public:
  explicit SetGrowthExt(const Process& parent) : Process(parent) {}
  bool run() override;
  virtual bool run(const CellList& cells, AttrMap<CCIndex, GrowthExt>& growth, GrowthExt parms,
                   const QString& elementType);
};

// Increments of the growth rates driven by up to three per-cell morphogen signals; the factors
// and thresholds are parameters.
class SetGrowthMorphogens : public FemSetupProcess {
public:
  enum FunctionEnum { Exponential = 0, DecreasingCubic = 1 };
  using FemSetupProcess::FemSetupProcess;
  bool runBase(Mesh& mesh, const CellList& cells, AttrMap<CCIndex, Growth>& growth, const QString& morphogen1,
               const QString& morphogen2, const QString& morphogen3, const FunctionEnum& function,
               const Point3d& exponents);
};

class SetGrowthMorphogensExt : public FemSetupProcess {
public:
  enum FunctionEnum { Exponential = 0, DecreasingCubic = 1 };
  using FemSetupProcess::FemSetupProcess;
  bool runBase(Mesh& mesh, const CellList& cells, AttrMap<CCIndex, GrowthExt>& growth, const QString& morphogen1,
               const QString& morphogen2, const QString& morphogen3, const FunctionEnum& function,
               const Point3d& exponents);
};

class SetGrowthMorphogensFaces : public FemSetupProcess {
public:
  enum FunctionEnum { IncreasingCubic = 0, Linear = 1 };
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const CellList& cells, AttrMap<CCIndex, Growth>& growth, const QString& morphogen1,
           const QString& morphogen2, const QString& morphogen3, const FunctionEnum& function);
};

class CellsToFacesGrowth : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(const CCStructure& cs, const CellList& faces, AttrMap<CCIndex, Growth>& growth, const QString& method);
};

// One growth step of every element that has a growth record: triangles and wedges.
class Grow : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
           const AttrMap<CCIndex, Growth>& growth, double dt, double tolerance);
  // The element walk over the cells of the element's dimension.
  template <typename Map>
  void run(const CCStructure& cs, IndexAttr& indexAttr, Map& elements, const AttrMap<CCIndex, Growth>& growth,
           double dt, double tolerance);
};

// The same with extended records, also for tetrahedra.
class GrowExt : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
           const AttrMap<CCIndex, GrowthExt>& growth, double dt, double tolerance);
  template <typename Map>
  void run(const CCStructure& cs, IndexAttr& indexAttr, Map& elements, const AttrMap<CCIndex, GrowthExt>& growth,
           double dt, double tolerance);
};

extern template void Grow::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticTriangle3>&,
                               const AttrMap<CCIndex, Growth>&, double, double);
extern template void Grow::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticWedge6>&,
                               const AttrMap<CCIndex, Growth>&, double, double);
extern template void GrowExt::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticTriangle3>&,
                                  const AttrMap<CCIndex, GrowthExt>&, double, double);
extern template void GrowExt::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticWedge6>&,
                                  const AttrMap<CCIndex, GrowthExt>&, double, double);
extern template void GrowExt::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticTetra4>&,
                                  const AttrMap<CCIndex, GrowthExt>&, double, double);

}

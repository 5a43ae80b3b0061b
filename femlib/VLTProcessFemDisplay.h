#pragma once

// The processes that show FEM records and results: growth, pressure, material and fixed
// components as signals and vertex attributes, element directions and projected tensors as
// axes, stress, strain and cumulative growth as per-cell values and tensors, and the element
// vectors drawn as line cells. Model plug-ins construct them and call the typed runs (VectorRender
// is complete: it reads its own parameters).

#include "VLTProcessFemSetup.h"

#include "geom/SymmetricTensor.h"

namespace vlt::fem {

using TensorAttr = AttrMap<CCIndex, SymmetricTensor>;

// Display bounds of a signal: its (min, max), widened from a single value to (0, max) or (min, 1).
Vector<2, double> calcBoundsVis(const DoubleAttr& map);

// One field of each growth record ("KPar", ..., "KIso Thresh") and the labels.
class VisGrowth : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const AttrMap<CCIndex, Growth>& growth, const QString& choice, const QString& signalName,
           const QString& labelName);
};

// The same with the KOrt fields too.
class VisGrowthExt : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const AttrMap<CCIndex, GrowthExt>& growth, const QString& choice, const QString& signalName,
           const QString& labelName);
};

class VisPressure : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const AttrMap<CCIndex, Pressure>& pressure, const QString& signalName,
           const QString& labelName);
};

// "Young E1E3", "Young E2" or "Poisson"; membranes without a fibre direction show the mean modulus.
class VisTransIsoMaterial : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const AttrMap<CCIndex, TransIsoMaterial>& material, const QString& elementType,
           const QString& elementAttrName, const QString& choice, const QString& signalName, const QString& labelName);
};

// The flags of one direction choice ("X", ..., "XYZ", "AnyDir", "Clear") as the custom vertex
// attribute "Dirichlet <choice>" of a cell complex.
class VisDirichlet : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const QString& ccName, const AttrMap<CCIndex, Dirichlet>& dirichlet, const QString& choice);
};

// The current E2 and KPar directions of every element as axes of the given length.
class VisDirections : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const QString& elementType, const QString& elementAttrName, double tolerance, TensorAttr& e2Out,
           TensorAttr& kParOut, double length);
  // The direction loop over one element map.
  template <typename Map>
  void run(const IndexAttr& indexAttr, Map& elements, double tolerance, TensorAttr& e2Out, TensorAttr& kParOut,
           double length);
};

extern template void VisDirections::run(const IndexAttr&, AttrMap<CCIndex, ElasticTetra4>&, double, TensorAttr&,
                                        TensorAttr&, double);

// The component of each active element's tensor along the gradient of a scalar field.
class DisplaySymmTensorAlongField : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& elementAttrName,
           TensorAttr& tensors, const DoubleAttr& field, TensorAttr& projected, DoubleAttr& values, double threshold);
};

// Cauchy stress and Green strain of every element at the current positions, kept in the element
// records and spread into the outputs (each optional: null where not wanted). Tensors go to cells whose index is a multiple of the
// stride (at least 1).
class StressStrain : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const QString& elementType, const QString& elementAttrName, const QString& materialType,
           const QString& materialAttrName, DoubleAttr* stressTrace, DoubleAttr* strainTrace, DoubleAttr* stress1,
           DoubleAttr* stress2, DoubleAttr* stress3, DoubleAttr* strain1, DoubleAttr* strain2, DoubleAttr* strain3,
           DoubleAttr* normalStress, DoubleAttr* normalStrain, DoubleAttr* vonMises, TensorAttr* stressTensor,
           TensorAttr* strainTensor, int tensorStride, bool biot);
};

// sqrt(((s1 - s2)^2 + (s2 - s3)^2 + (s3 - s1)^2) / 2).
double vonMisesStress(const Point3d& principal);

// The growth strain accumulated since the original configuration, the current strain and the
// principal stretches of every element.
class CumulativeGrowthStrain : public FemSetupProcess {
public:
  using FemSetupProcess::FemSetupProcess;
  using FemSetupProcess::run;
  bool run(Mesh& mesh, const QString& elementType, const QString& elementAttrName, DoubleAttr& growthTrace,
           DoubleAttr& strainTrace, DoubleAttr& stretchSum, TensorAttr& growthTensor, TensorAttr& strainTensor,
           TensorAttr& stretchTensor, int tensorStride);
};

// Draws a direction, stress or strain of every membrane element as segments of the cell complex
// "Output CC", from its parameters ("Draw Type", "Draw Vector", "Size", "Width", "Offset",
// "Element Attribute").
class VectorRender : public Process {
public:
  explicit VectorRender(const Process& parent) : Process(parent) {}
  bool run() override;
};

}

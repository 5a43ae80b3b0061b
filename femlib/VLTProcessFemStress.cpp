// Stress, strain and cumulative growth strain of the elements as per-cell values and tensors.

#include "FemAttrLookup.h"
#include "FemSetupCommon.h"
#include "VLTProcessFemDisplay.h"

#include "data/Mesh.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace vlt::fem {

// Turns the state of FEM elements into per-cell scalars and tensors for display. Both run methods
// check the tensor stride, bind one element map by type and name, and walk its elements, with
// small overloads hiding how membranes and volume elements store their tensors. Scalars are
// written for each element of the map, tensors only for cells whose index falls on the stride. The
// output maps are not emptied here, so entries of other cells stay as they were. What tetrahedra
// cannot give is reported once, after the walk.
double vonMisesStress(const Point3d& s)
{
  // Only differences of principal stresses count: (3, 0, 0) gives sqrt(0.5 * (9 + 0 + 9)) = 3,
  // while equal values such as (5, 5, 5) give 0.
  const double a = s[0] - s[1], b = s[1] - s[2], c = s[2] - s[0];
  return std::sqrt(0.5 * (a * a + b * b + c * c));
}

namespace {

// Element tensors as the display's tensors: membranes keep theirs, volume elements keep the two
// directions and the values as the rows of a matrix.
const SymmetricTensor& asTensor(const SymmetricTensor& t) { return t; }
// Rows 0 and 1 are the directions and row 2 the values. With this overload one generic loop can
// serve membranes and volume elements alike.
SymmetricTensor asTensor(const Matrix3d& m) { return SymmetricTensor(m[0], m[1], m[2]); }

// Must run before onStride, which takes a remainder by the stride: 0 would divide by zero, and a
// negative stride would turn into a huge unsigned number.
void checkStride(const Process& p, int stride)
{
  if(stride < 1)
    throw QString("%1::run Invalid tensor stride %2, it must be at least 1").arg(p.name()).arg(stride);
}

// The tetra elements of the bound map: the tetra gives no Biot strain, face-normal values or
// cumulative growth strain for any of them, which the displays say once per run.
std::size_t tetraCount(const ElasticElementAttr& attr) { return attr.tetraAttr ? attr.tetraAttr->size() : 0; }

// Chosen by the cell's index, not its place in the map, so the same cells carry tensors on each
// run. With stride 10, cells 20 and 30 pass and 25 does not; stride 1 passes all.
bool onStride(CCIndex c, int stride) { return std::uint64_t(c.value) % std::uint64_t(stride) == 0; }

// A null map means the caller does not want that output.
void put(DoubleAttr* map, CCIndex c, double v)
{
  if(map)
    (*map)[c] = v;
}

}

bool StressStrain::run(Mesh& mesh, const QString& elementType, const QString& elementAttrName,
                       const QString& materialType, const QString& materialAttrName, DoubleAttr* stressTrace,
                       DoubleAttr* strainTrace, DoubleAttr* stress1, DoubleAttr* stress2, DoubleAttr* stress3,
                       DoubleAttr* strain1, DoubleAttr* strain2, DoubleAttr* strain3, DoubleAttr* normalStress,
                       DoubleAttr* normalStrain, DoubleAttr* vonMises, TensorAttr* stressTensor,
                       TensorAttr* strainTensor, int tensorStride, bool biot)
{
  checkStride(*this, tensorStride);
  IndexAttr& indexAttr = mesh.indexAttr();
  ElasticElementStandIns none;
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, elementAttrName, name(), &none);
  // The name only picks the type of material record; whether Biot strain is used follows from the
  // biot argument.
  const bool transIso = materialType == "StVK TransIso" || materialType == "StVK TransIso Biot";
  const bool neoHookean = materialType == "NeoHookean Iso";
  if(materialAttrName.isEmpty() || (!transIso && !neoHookean))
    throw QString("%1::run Invalid material type %2 or name %3").arg(name(), materialType, materialAttrName);
  // Neo-Hookean materials are evaluated for wedges alone, and the branch below dereferences
  // wedgeAttr without a further test.
  if(neoHookean && !attr.wedgeAttr)
    throw QString("%1 and %2::run Invalid element type or material type or their combination")
        .arg(name(), materialType);

  // Every element of the map against its cell's material (the map's default where it has none).
  auto evaluate = [&](auto& elements, const auto& materials, bool useBiot) {
    for(auto& entry : elements) {
      const CCIndex c = entry.first;
      auto& e = entry.second;
      // Looked up with find, so a cell without a material does not gain a record.
      const auto m = materials.find(c);
      const auto& material = m == materials.end() ? materials.defaultVal() : m->second;
      // Writes stress and strain into the element itself; the next lines read them from there, so
      // this call has to come first.
      calcStressStrain(indexAttr, e, material, useBiot);
      const SymmetricTensor stress = asTensor(e.stress), strain = asTensor(e.strain);
      const Point3d& s = stress.evals();
      const Point3d& g = strain.evals();
      put(stressTrace, c, s[0] + s[1] + s[2]);
      put(strainTrace, c, g[0] + g[1] + g[2]);
      put(stress1, c, s[0]);
      put(stress2, c, s[1]);
      put(stress3, c, s[2]);
      put(strain1, c, g[0]);
      put(strain2, c, g[1]);
      put(strain3, c, g[2]);
      put(vonMises, c, vonMisesStress(s));
      // The face-normal values need a calculation of their own, so it is skipped unless at least
      // one of the two maps is wanted.
      if(normalStress || normalStrain) {
        double tol = 1e-12;
        const std::pair<double, double> n = calcNormalStressStrainToElemeFace(indexAttr, e, material, tol);
        put(normalStress, c, n.first);
        put(normalStrain, c, n.second);
      }
      if(onStride(c, tensorStride)) {
        if(stressTensor)
          (*stressTensor)[c] = stress;
        if(strainTensor)
          (*strainTensor)[c] = strain;
      }
    }
  };
  // The material maps have different record types, hence two branches. The neo-Hookean one passes
  // false for useBiot whatever the caller asked for.
  if(neoHookean) {
    AttrMap<CCIndex, NeoHookeanMaterial> noMaterial;
    evaluate(*attr.wedgeAttr, *attrMapOr(mesh.attributes, materialAttrName, noMaterial), false);
  } else {
    // Fallback for a missing attribute: being empty, it gives each cell the default material. It
    // has to stay alive until evaluate is done.
    AttrMap<CCIndex, TransIsoMaterial> noMaterial;
    const auto& materials = *attrMapOr(mesh.attributes, materialAttrName, noMaterial);
    withElementMap(attr, [&](auto& elements) { evaluate(elements, materials, biot); });
  }
  if(const std::size_t n = tetraCount(attr)) {
    if(biot)
      setStatus(QString("%1::run Biot strain is not implemented for tetrahedra: %2 elements keep their earlier "
                        "stress and strain")
                  .arg(name())
                  .arg(n));
    if(normalStress || normalStrain)
      setStatus(QString("%1::run Normal stress and strain are not available for tetrahedra: NaN for %2 elements")
                  .arg(name())
                  .arg(n));
  }
  return true;
}

bool CumulativeGrowthStrain::run(Mesh& mesh, const QString& elementType, const QString& elementAttrName,
                                 DoubleAttr& growthTrace, DoubleAttr& strainTrace, DoubleAttr& stretchSum,
                                 TensorAttr& growthTensor, TensorAttr& strainTensor, TensorAttr& stretchTensor,
                                 int tensorStride)
{
  checkStride(*this, tensorStride);
  IndexAttr& indexAttr = mesh.indexAttr();
  ElasticElementStandIns none;
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, elementAttrName, name(), &none);
  withElementMap(attr, [&](auto& elements) {
    for(auto& entry : elements) {
      const CCIndex c = entry.first;
      Matrix3d G, E;
      calcCumulativeGrowthStrain(indexAttr, entry.second, G, E);
      // Membranes give their principal strains in columns (directions, then values): as rows here.
      if constexpr(std::is_same_v<std::decay_t<decltype(entry.second)>, ElasticTriangle3>) {
        G = G.transpose();
        E = E.transpose();
      }
      // Row 2 holds the values only after the transposes above; for a membrane the order of these
      // steps matters.
      const Point3d g = G[2], e = E[2];
      Point3d stretch;
      // Principal stretch from Green strain, e = (stretch^2 - 1) / 2: e = 0.22 gives sqrt(1.44) =
      // 1.2, and e = 0 gives 1. Where 1 + 2e is not positive the root has no meaning and 0 is
      // stored.
      for(int i = 0; i < 3; ++i)
        stretch[i] = 1 + 2 * e[i] > 0 ? std::sqrt(1 + 2 * e[i]) : 0.0;
      growthTrace[c] = g[0] + g[1] + g[2];
      strainTrace[c] = e[0] + e[1] + e[2];
      stretchSum[c] = stretch[0] + stretch[1] + stretch[2];
      if(onStride(c, tensorStride)) {
        growthTensor[c] = asTensor(G);
        strainTensor[c] = asTensor(E);
        // Stretch shares the principal directions of the strain, so only the values are replaced.
        stretchTensor[c] = SymmetricTensor(E[0], E[1], stretch);
      }
    }
  });
  if(const std::size_t n = tetraCount(attr))
    setStatus(QString("%1::run Cumulative growth strain is not available for tetrahedra: zero for %2 elements")
                .arg(name())
                .arg(n));
  return true;
}

}

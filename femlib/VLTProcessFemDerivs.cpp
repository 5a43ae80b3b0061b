// The provider base, the element mechanics provider and the Dirichlet provider.

#include "FemAttrLookup.h"
#include "FemAttributes.h"
#include "VLTProcessFem.h"

#include "base/StringParsers.h"
#include "data/Mesh.h"
#include "solver/ParallelBlocks.hpp"

#include <atomic>
#include <cmath>
#include <iostream>
#include <string>
#include <type_traits>

namespace vlt::fem {

// ---------------------------------------------------------------------------------------------
// ElasticElementAttr

bool ElasticElementAttr::getAttr(Mesh& mesh, const QString& elementType, const QString& attrName)
{
  return bindElementMap(*this, &ElasticElementAttr::triangleAttr, &ElasticElementAttr::wedgeAttr,
                        &ElasticElementAttr::tetraAttr, elementType, attrName, [&](auto tag) {
                          return &mesh.attributes.attrMap<CCIndex, TagRecord<decltype(tag)>>(attrName, true);
                        });
}

bool ElasticElementAttr::findAttr(Mesh& mesh, const QString& elementType, const QString& attrName,
                                  ElasticElementStandIns& standIn)
{
  return bindElementMap(*this, &ElasticElementAttr::triangleAttr, &ElasticElementAttr::wedgeAttr,
                        &ElasticElementAttr::tetraAttr, elementType, attrName,
                        [&](auto tag) { return attrMapOr(mesh.attributes, attrName, standIn.of(tag)); });
}

// ---------------------------------------------------------------------------------------------
// FemSolverDerivs

bool FemSolverDerivs::initialize(Mesh&) { return true; }

bool FemSolverDerivs::step()
{
  throw QString("%1::step This process defines derivatives, please run solver process").arg(name());
}

double FemSolverDerivs::numDelta() const
{
  bool ok = false;
  const double d = parm("Delta").toDouble(&ok);
  // Written as !(d > 0) rather than d <= 0 so that a NaN is refused along with zero and negative
  // steps.
  if(!ok || !(d > 0))
    throw QString("%1::calcJacobian: Invalid delta %2").arg(name(), parm("Delta"));
  return d;
}

// With no map bound, the message is printed and value keeps what the caller put there.
void FemSolverDerivs::getIndexValue(const AttrMap<CCIndex, CCIndexData>* indexAttr, CCIndex v, Point3d& value) const
{
  if(!indexAttr) {
    std::cerr << name().toStdString() << "::setValues CCIndex Attribute map not set" << std::endl;
    return;
  }
  value = const_cast<AttrMap<CCIndex, CCIndexData>&>(*indexAttr)[v].pos;
}

void FemSolverDerivs::setIndexValue(AttrMap<CCIndex, CCIndexData>* indexAttr, CCIndex v, const Point3d& value) const
{
  if(!indexAttr) {
    std::cerr << name().toStdString() << "::setValues CCIndex Attribute map not set" << std::endl;
    return;
  }
  (*indexAttr)[v].pos = value;
}

// ---------------------------------------------------------------------------------------------
// PositionDerivs

void PositionDerivs::setValues(const Solver3&, CCIndex v, const Point3d& value) { setIndexValue(indexAttr, v, value); }
void PositionDerivs::getValues(const Solver3&, CCIndex v, Point3d& value) { getIndexValue(indexAttr, v, value); }

void PositionDerivs::bindPositions(Mesh& mesh)
{
  indexAttr = &mesh.indexAttr();
  // Forgetting the map makes the next positions() call collect its record pointers again, even
  // when the new index map has the same address as the old one.
  positionMap = nullptr;
}

// Returns one record pointer per solver vertex, cached between calls. The cache is rebuilt when
// the index map or the solver graph has changed; the reference is good until then. Before
// bindPositions it yields an empty list.
const std::vector<CCIndexData*>& PositionDerivs::positions(const Solver3& solver)
{
  static const std::vector<CCIndexData*> none;
  if(!indexAttr)
    return none;
  if(positionMap != indexAttr || !positionVertices.current(solver.graph)) {
    positionVertices.bind(solver.graph, 0, {});
    // Needs the vertices bound just above, as the pointers are collected in their order.
    positionRecords = positionVertices.records(*indexAttr);
    positionMap = indexAttr;
  }
  return positionRecords;
}

// Fast path over the cached record pointers. When forBoundRecords declines, the base class does
// the whole transfer instead. setValues works the same way in the other direction.
void PositionDerivs::getValues(const Solver3& solver, VertexAttr& vertexData)
{
  if(!forBoundRecords(solver, vertexData, positions(solver),
                      [](Solver3::SolverVertexData& d, const CCIndexData& r) { d.x = r.pos; }))
    SolverDerivs3::getValues(solver, vertexData);
}

void PositionDerivs::setValues(const Solver3& solver, VertexAttr& vertexData)
{
  if(!forBoundRecords(solver, vertexData, positions(solver),
                      [](const Solver3::SolverVertexData& d, CCIndexData& r) { r.pos = d.x; }))
    SolverDerivs3::setValues(solver, vertexData);
}

namespace {

template <typename Element> bool bindElement(Solver3& solver, Element& element) { return element.initCache(solver); }

// Chosen over the template for wedges, which add edges of their own to the solver; this comes
// before initCache so that the cache is set up with those edges present.
bool bindElement(Solver3& solver, ElasticWedge6& element)
{
  element.addEdges(solver);
  return element.initCache(solver);
}

}

// Rebuilds the list that the later loops index by place. An element whose vertices are not set is
// reported and left out, so it takes no part in the evaluation and is not counted among the
// elements there.
template <typename Map> void FemSolverDerivs::initDerivsT(Solver3& solver, Map& elementMap)
{
  elements.clear();
  // Drops record pointers collected for the previous list; place i may now mean another cell.
  elementRecords = BoundRecords();
  for(auto& entry : elementMap) {
    if(!entry.second.verticesSet()) {
      std::cerr << name().toStdString() << "::initDerivs: Uninitialized element found (cell):" << entry.first
                << std::endl;
      continue;
    }
    bindElement(solver, entry.second);
    elements.push_back(entry.first);
  }
}

// Runs kernel(i) over the places of `elements` on all threads in contiguous blocks. A thrown QString stops the
// loop and reaches the caller; kernels that refuse an element (false) are counted, and any refusal
// fails the evaluation once the loop is done, so that no force or tangent is dropped unnoticed.
template <typename F> void FemSolverDerivs::forElements(const char* operation, F&& kernel)
{
  std::atomic<std::size_t> refused{0};
  parallelBlocks(elements.size(), solverThreads(), [&](std::size_t i) {
    if(!kernel(i))
      refused.fetch_add(1, std::memory_order_relaxed);
    // A refusal goes into the counter and not into this result, so the remaining elements are
    // still evaluated and the message can give the full count.
    return true;
  });
  if(refused > 0)
    throw QString("%1::%2: %3 of %4 elements refused by the element kernel")
        .arg(name(), operation)
        .arg(refused.load())
        .arg(elements.size());
}

namespace {

template <typename Element> bool derivsKernel(const Element& e, const TransIsoMaterial& m) { return calcDerivs(e, m); }
// The wedge is the one element with a neo-Hookean kernel. Pairing that material with another
// element finds no overload and fails to compile, so withPair must not offer such a pair.
bool derivsKernel(const ElasticWedge6& e, const NeoHookeanMaterial& m) { return calcDerivs(e, m); }

template <typename Element>
bool jacKernel(const Element& e, const TransIsoMaterial& m, double delta, bool analytic)
{
  return calcJac(e, m, delta, analytic);
}
bool jacKernel(const ElasticWedge6& e, const NeoHookeanMaterial& m, double delta, bool analytic)
{
  return calcJac(e, m, delta, analytic);
}

// Why an element cannot be solved, or an empty text.
template <typename Element> QString elementProblem(const Element& e)
{
  return hasReferenceShape(e) ? referenceShapeProblem(e)
                              : QString("no reference shape (set the reference configuration first)");
}
// A membrane also needs a usable thickness. Testing isfinite as well as > 0 turns away NaN and
// infinity together with 0 and negative values.
QString elementProblem(const ElasticTriangle3& e)
{
  if(!hasReferenceShape(e))
    return "no reference shape (set the reference configuration first)";
  if(!(std::isfinite(e.thickness) && e.thickness > 0))
    return QString("thickness must be a finite number above 0, got %1").arg(e.thickness);
  return referenceShapeProblem(e);
}

// The material map of an argument: a map itself, or the Biot marker around one.
template <typename Material> Material& materialMap(Material& m) { return m; }
AttrMap<CCIndex, TransIsoMaterial>& materialMap(TransIsoBiotMaterialAttr& m) { return *m.transIsoAttr; }

// The kernels of an element type and a material argument (the Biot marker selects the Biot ones).
template <typename Element, typename Material> struct Kernels {
  template <typename Record> static bool derivs(const Element& e, const Record& m) { return derivsKernel(e, m); }
  template <typename Record> static bool jac(const Element& e, const Record& m, double d, bool a)
  {
    return jacKernel(e, m, d, a);
  }
};
// Selected by the material argument and not by the record: plain and Biot runs both read
// TransIsoMaterial records, so overloading on the record type could not tell them apart.
template <> struct Kernels<ElasticTriangle3, TransIsoBiotMaterialAttr> {
  static bool derivs(const ElasticTriangle3& e, const TransIsoMaterial& m) { return calcDerivsBiotStrain(e, m); }
  static bool jac(const ElasticTriangle3& e, const TransIsoMaterial& m, double d, bool a)
  {
    return calcJacBiotStrain(e, m, d, a);
  }
};

}

// Collects pointers so that e[i] and m[i] belong to elements[i], which spares the kernels two map
// lookups per element. The null pointers passed to of() carry a type and are not read through.
template <typename Map, typename Materials> void FemSolverDerivs::bindRecords(Map& elementMap, Materials& materials)
{
  auto& e = elementRecords.of(static_cast<const typename Map::mapped_type*>(nullptr));
  auto& m = elementRecords.of(static_cast<const typename Materials::mapped_type*>(nullptr));
  const BoundRecords& r = elementRecords;
  // The pointers are kept while both maps are the same objects with the same number of records and
  // the lists fit. Added or removed records change a count and force a new collection.
  if(r.elementMap == &elementMap && r.materialMap == &materials && r.elementCount == elementMap.size()
     && r.materialCount == materials.size() && e.size() == elements.size() && m.size() == elements.size())
    return;
  // Sized before the parallel loop, so that a thread writes to its own place and the vectors do
  // not grow under it.
  e.assign(elements.size(), nullptr);
  m.assign(elements.size(), nullptr);
  // An element without a material record reads the default one, inserted as the loops did before.
  parallelBlocks(elements.size(), solverThreads(), [&](std::size_t i) {
    e[i] = &elementMap[elements[i]];
    m[i] = &materials[elements[i]];
    return true;
  });
  elementRecords.elementMap = &elementMap;
  elementRecords.materialMap = &materials;
  // Counts are taken after the loop because it may have inserted materials. With 10 elements and 8
  // material records the map ends at 10; a stored 8 would not match on the next call and the
  // pointers would be collected again.
  elementRecords.elementCount = elementMap.size();
  elementRecords.materialCount = materials.size();
}

// Material may be the Biot marker, which selects the kernel, while the records come from the map
// that materialMap unwraps from it. bindRecords has to run first, since the kernels go through its
// pointers.
template <typename Map, typename Material> void FemSolverDerivs::calcDerivativesT(Map& elementMap, Material& material)
{
  using Element = typename Map::mapped_type;
  auto& materials = materialMap(material);
  bindRecords(elementMap, materials);
  using Record = typename std::decay_t<decltype(materials)>::mapped_type;
  const auto& e = elementRecords.of(static_cast<const Element*>(nullptr));
  const auto& m = elementRecords.of(static_cast<const Record*>(nullptr));
  forElements("calcDerivatives", [&](std::size_t i) { return Kernels<Element, Material>::derivs(*e[i], *m[i]); });
}

template <typename Map, typename Material>
void FemSolverDerivs::calcJacobianT(Map& elementMap, Material& material, double delta, bool analytic)
{
  using Element = typename Map::mapped_type;
  auto& materials = materialMap(material);
  bindRecords(elementMap, materials);
  using Record = typename std::decay_t<decltype(materials)>::mapped_type;
  const auto& e = elementRecords.of(static_cast<const Element*>(nullptr));
  const auto& m = elementRecords.of(static_cast<const Record*>(nullptr));
  forElements("calcJacobian",
              [&](std::size_t i) { return Kernels<Element, Material>::jac(*e[i], *m[i], delta, analytic); });
}

// ---------------------------------------------------------------------------------------------
// ElementDerivs

bool ElementDerivs::initialize(Mesh& mesh)
{
  bindPositions(mesh);
  const QString elementType = parm("Element Type"), materialType = parm("Material Type");
  // The pairs that withPair can serve. A new combination needs a line here, a branch there and
  // kernels for it; tetrahedra with "NeoHookean Iso", for instance, are turned away at this point.
  const bool known = (elementType == "Linear Triangle" &&
                      (materialType == "StVK TransIso" || materialType == "StVK TransIso Biot")) ||
                     (elementType == "Linear Wedge" &&
                      (materialType == "StVK TransIso" || materialType == "NeoHookean Iso")) ||
                     (elementType == "Linear Tetra" && materialType == "StVK TransIso");
  if(!known)
    throw QString("%1::initialize: Element %2 does not suppport material %3.").arg(name(), elementType, materialType);
  if(!elementAttr.findAttr(mesh, elementType, parm("Element Attribute"), noElements))
    throw QString("%1::initialize: Invalid element type %2 or name %3")
        .arg(name(), elementType, parm("Element Attribute"));

  // Both are cleared because withPair chooses by which pointer is set. A neo-Hookean map left from
  // an earlier run would win over a new TransIso one for wedges.
  transIsoAttr = nullptr;
  neoHookeanAttr = nullptr;
  const QString materialName = parm("Material Attribute");
  if(materialType.isEmpty() || materialName.isEmpty())
    throw QString("%1::initialize: Invalid material type %2 or name %3").arg(name(), materialType, materialName);
  if(materialType == "NeoHookean Iso")
    neoHookeanAttr = attrMapOr(mesh.attributes, materialName, noNeoHookean);
  else
    transIsoAttr = attrMapOr(mesh.attributes, materialName, noTransIso);
  // Kept for takeMaterials, which may have to fetch the real map later, when no mesh is passed in.
  materialMesh = &mesh;
  this->materialName = materialName;
  return true;
}

void ElementDerivs::takeMaterials()
{
  if(transIsoAttr == &noTransIso)
    transIsoAttr = &materialMesh->attributes.attrMap<CCIndex, TransIsoMaterial>(materialName, true);
  if(neoHookeanAttr == &noNeoHookean)
    neoHookeanAttr = &materialMesh->attributes.attrMap<CCIndex, NeoHookeanMaterial>(materialName, true);
}


void ElementDerivs::initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr&)
{
  SolverDerivs3::getValues(solver, vertexData);
  if(elementAttr.triangleAttr)
    initDerivsT(solver, *elementAttr.triangleAttr);
  else if(elementAttr.wedgeAttr)
    initDerivsT(solver, *elementAttr.wedgeAttr);
  else if(elementAttr.tetraAttr)
    initDerivsT(solver, *elementAttr.tetraAttr);
  else
    throw QString("%1::initDerivs: Invalid element type").arg(name());
  // Comes after initDerivsT, whose list of usable elements is what gets checked here.
  withPair([&](auto& elementMap, auto& material) { refuseUnsolvable(elementMap, materialMap(material)); });
}

// Goes through the whole list before throwing, so the message has the total and the first reason.
// The material is looked at when the element itself has passed, which gives one reason per
// element.
template <typename Map, typename Materials> void ElementDerivs::refuseUnsolvable(Map& elementMap, Materials& materials)
{
  std::size_t refused = 0;
  QString first;
  for(const CCIndex& cell : elements) {
    QString why = elementProblem(elementMap[cell]);
    if(why.isEmpty()) {
      // A cell without a material record is solved with a new record's values; none is added here.
      const auto m = materials.find(cell);
      why = unsolvable(m == materials.end() ? typename Materials::mapped_type() : m->second);
    }
    if(why.isEmpty())
      continue;
    if(refused++ == 0)
      first = QString("element %1: %2").arg(QString::fromStdString(to_string(cell)), why);
  }
  if(refused > 0)
    throw QString("%1::initDerivs %2 of %3 elements cannot be solved; %4")
        .arg(name())
        .arg(refused)
        .arg(elements.size())
        .arg(first);
}

// Calls f with the typed element and material maps that are bound, or returns false without
// calling it. f is compiled for each branch, so a generic lambda must accept the five
// combinations.
template <typename F> bool ElementDerivs::withPair(F&& f)
{
  if(elementAttr.triangleAttr && transIsoAttr) {
    // Plain and Biot membranes use the same two maps, so the parameter has to decide. The marker
    // is a local that ends with the call; f must not keep a reference to it.
    if(parm("Material Type") == "StVK TransIso Biot") {
      TransIsoBiotMaterialAttr biot{transIsoAttr};
      f(*elementAttr.triangleAttr, biot);
    } else {
      f(*elementAttr.triangleAttr, *transIsoAttr);
    }
  } else if(elementAttr.wedgeAttr && neoHookeanAttr) {
    f(*elementAttr.wedgeAttr, *neoHookeanAttr);
  } else if(elementAttr.wedgeAttr && transIsoAttr) {
    f(*elementAttr.wedgeAttr, *transIsoAttr);
  } else if(elementAttr.tetraAttr && transIsoAttr) {
    f(*elementAttr.tetraAttr, *transIsoAttr);
  } else {
    return false;
  }
  return true;
}

void ElementDerivs::calcDerivatives(const Solver3&, VertexAttr&)
{
  // Must precede withPair, which hands out whatever map the pointers hold at that moment.
  takeMaterials();
  if(!withPair([&](auto& elementMap, auto& material) { calcDerivativesT(elementMap, material); }))
    throw QString("%1::calcDerivatives: Invalid element or material type").arg(name());
}

void ElementDerivs::calcJacobian(const Solver3&, VertexAttr&, EdgeAttr&)
{
  // A trial call with an empty function: an unsupported pair is thrown before the parameters are
  // read and before takeMaterials touches the mesh.
  if(!withPair([](auto&, auto&) {}))
    throw QString("%1::calcJacobian: Invalid element or material type").arg(name());
  const bool analytic = stringToBool(parm("Analytic Jacobian"));
  // "Delta" is read for the numeric tangent alone, so an invalid one does not stop an analytic
  // run.
  const double delta = analytic ? 0.0 : numDelta();
  takeMaterials();
  withPair([&](auto& elementMap, auto& material) { calcJacobianT(elementMap, material, delta, analytic); });
}

// ---------------------------------------------------------------------------------------------
// DirichletDerivs

bool DirichletDerivs::initialize(Mesh& mesh)
{
  dirichletAttr = attrMapOr(mesh.attributes, parm("Dirichlet Attribute"), noDirichlet);
  return true;
}

AttrMap<CCIndex, Dirichlet>& DirichletDerivs::writableRecords(Mesh& mesh)
{
  if(dirichletAttr == &noDirichlet)
    dirichletAttr = &mesh.attributes.attrMap<CCIndex, Dirichlet>(parm("Dirichlet Attribute"), true);
  return *dirichletAttr;
}

void DirichletDerivs::initDerivs(Solver3&, VertexAttr& vertexData, EdgeAttr&)
{
  if(!dirichletAttr)
    throw QString("%1::initDerivs Dirichlet attribute empty").arg(name());
  for(auto& entry : vertexData) {
    const auto it = dirichletAttr->find(entry.first);
    if(it == dirichletAttr->end())
      continue;
    // Zero flags are not copied, so components fixed elsewhere stay fixed: (1, 0, 0) in the solver
    // and (0, 0, 1) in the record give (1, 0, 1). Vertices without a record are passed over.
    for(int c = 0; c < 3; ++c)
      if(it->second.fixed[c] != 0)
        entry.second.dirichlet[c] = it->second.fixed[c];
  }
}

}

// The morphogen solver process and its providers.

#include "VLTProcessFemMorphogen.h"

#include "DerivsProcesses.hpp"
#include "FemAttrLookup.h"
#include "DiffusionTetra4.h"
#include "DiffusionTriangle3.h"

#include "base/Environment.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "data/Mesh.h"

#include <algorithm>
#include <iostream>
#include <type_traits>

namespace vlt::fem {

namespace {

// Marks the solver records of the vertices that the Dirichlet attribute holds as fixed; a mark
// once set stays, so the providers that mark may come in any order.
void holdMarked(const MorphogenDirichletAttr& dirichlet, SolverDerivs1::VertexAttr& vertexData)
{
  // The walk goes over the solver's records, not over the attribute, so marked vertices outside
  // the solver's graph are passed by and no solver record is made for them.
  for(auto& entry : vertexData) {
    // find keeps the attribute from gaining records for the vertices that are not held.
    const auto it = dirichlet.find(entry.first);
    if(it != dirichlet.end() && it->second.dirichlet != 0)
      entry.second.dirichlet[0] = int(it->second.dirichlet);
  }
}

}

// ---------------------------------------------------------------------------------------------
// FemMorphogenSolverDerivs

bool FemMorphogenSolverDerivs::initialize(Mesh&) { return true; }

bool FemMorphogenSolverDerivs::step()
{
  throw QString("%1::step This process defines derivatives, please run solver process").arg(name());
}

// ---------------------------------------------------------------------------------------------
// MorphogenDiffusionDerivs

bool MorphogenDiffusionDerivs::initialize(Mesh& mesh)
{
  // A negative constant makes diffusion concentrate the field: time stepping grows without
  // bound and the direct solve oscillates. Refused before anything is bound or made.
  const double constant = parmDouble("Diffusion Constant");
  // Zero passes, which leaves production and decay acting on each vertex without spreading.
  if(constant < 0)
    throw QString("%1::initialize Diffusion Constant must be 0 or above, got %2")
        .arg(name(), parm("Diffusion Constant"));
  // These hold addresses of records in the maps of the mesh bound before. They are dropped before
  // another mesh is bound, and initDerivs fills them again.
  boundTriangles.clear();
  boundTetras.clear();
  boundValues.clear();
  nodes.clear();
  nodeRecords.clear();
  indexAttr = &mesh.indexAttr();
  // The concentrations are the result of the solve, so their map is made when missing. The
  // Dirichlet and element maps are just read, and a mistyped name for them adds nothing to the
  // mesh.
  morphogenAttr = &mesh.attributes.attrMap<CCIndex, MorphogenData>(parm("Morphogen Attribute"), true);
  dirichletAttr = attrMapOrNone<CCIndex, MorphogenDirichlet>(mesh.attributes, parm("Dirichlet Attribute"));
  const QString elementType = parm("Element Type"), elementName = parm("Element Attribute");
  if(!elementAttr.findAttr(mesh, elementType, elementName))
    throw QString("%1::initialize Invalid element type %2 or name %3").arg(name(), elementType, elementName);
  // The constants are copied here, so a changed parameter takes effect at the next initialize.
  // "Solver Method", by contrast, is read again when derivatives are computed.
  diffusion = constant;
  production = parmDouble("Production Constant");
  if(DEBUG)
    std::cerr << "prod coeff " << production << std::endl;
  decay = parmDouble("Decay Constant");
  return true;
}

void MorphogenDiffusionDerivs::getValues(const Solver1&, CCIndex v, Point1d& value)
{
  // Before initialize there is no map: the call reports this and leaves value as the caller passed
  // it.
  if(!morphogenAttr) {
    std::cerr << QString("%1::setValues Morphogen attribute map not set").arg(name()).toStdString() << std::endl;
    return;
  }
  value[0] = (*morphogenAttr)[v].value;
}

void MorphogenDiffusionDerivs::setValues(const Solver1&, CCIndex v, const Point1d& value)
{
  if(!morphogenAttr) {
    std::cerr << QString("%1::setValues Morphogen attribute map not set").arg(name()).toStdString() << std::endl;
    return;
  }
  (*morphogenAttr)[v].value = value[0];
}

void MorphogenDiffusionDerivs::getValues(const Solver1& solver, VertexAttr& vertexData)
{
  // nodeRecords lines up with the solver's vertices only while `nodes` still describes its graph,
  // so that is tested first. When it does not, or the bound records cannot be used, the base class
  // takes the values vertex by vertex.
  if(!nodes.current(solver.graph)
     || !forBoundRecords(solver, vertexData, nodeRecords,
                         [](Solver1::SolverVertexData& d, const MorphogenData& r) { d.x[0] = r.value; }))
    SolverDerivs1::getValues(solver, vertexData);
}

void MorphogenDiffusionDerivs::setValues(const Solver1& solver, VertexAttr& vertexData)
{
  // The way back, with the same test: writing through records bound for another graph would put
  // values on the wrong vertices.
  if(!nodes.current(solver.graph)
     || !forBoundRecords(solver, vertexData, nodeRecords,
                         [](const Solver1::SolverVertexData& d, MorphogenData& r) { r.value = d.x[0]; }))
    SolverDerivs1::setValues(solver, vertexData);
}

template <typename Map, typename Element>
void MorphogenDiffusionDerivs::bindElements(Solver1& solver, Map& elementMap, std::vector<const Element*>& bound)
{
  if(!indexAttr)
    throw QString("%1::initDerivs Index attribute empty").arg(name());
  // What was derived from the former elements is dropped together. Resetting `unassembled` also
  // gives a refused assembly a new chance with the new elements.
  elements.clear();
  bound.clear();
  boundValues.clear();
  assembled.clear();
  assembledDx.clear();
  unassembled = false;
  // records() and position() below answer for the graph bound here, so this must come before them.
  nodes.bind(solver.graph, 0, {});
  // Without a concentration map nothing is bound: the loops refuse to run then.
  static const MorphogenAttr none;
  const MorphogenAttr& morphogen = morphogenAttr ? *morphogenAttr : none;
  nodeRecords.clear();
  if(morphogenAttr)
    nodeRecords = nodes.records(*morphogenAttr);
  // A vector of pointers does not convert to a vector of pointers to const, so the entries are
  // copied. Entry p is the record of the vertex at position p of the graph.
  const std::vector<const MorphogenData*> nodeValues =
      morphogenAttr ? std::vector<const MorphogenData*>(nodeRecords.begin(), nodeRecords.end()) : nodes.records(none);
  for(auto& entry : elementMap) {
    // An element without vertices is reported and left out, not treated as an error. If that
    // happens to them all, `elements` stays empty, hasWork turns false, and a solver with no other
    // working provider refuses to start.
    if(!entry.second.verticesSet()) {
      std::cerr << name().toStdString() << "::initDerivs Uninitialized element found (cell):" << entry.first
                << std::endl;
      continue;
    }
    entry.second.initCache(solver);
    for(std::size_t i = 0; i < Element::nodeCount; ++i) {
      const CCIndex v = entry.second.vertices[i];
      // The kernels reach a node's index data through this address and need no look-up. It belongs
      // to the mesh bound at initialize, which is why it is set at each binding.
      entry.second.indexData[i] = &(*indexAttr)[v];
      const CellNeighbors::Position at = nodes.position(v);
      // Node i of element k lands at k * nodeCount + i, the layout calcDerivatives relies on. A
      // node outside the graph has no position and is read from the map directly.
      boundValues.push_back(at == CellNeighbors::None ? &morphogen[v] : nodeValues[at]);
    }
    // `elements`, `bound` and boundValues grow for accepted elements only. The test for unset
    // vertices has to stay ahead of these additions, or the lists would no longer match.
    elements.push_back(entry.first);
    bound.push_back(&entry.second);
  }
  // The loops visit the elements by their first node in the graph, so that neighbouring elements
  // touch neighbouring records (the map's order is scattered); `elements` keeps the map's order.
  std::vector<std::uint32_t> order(bound.size());
  std::vector<CellNeighbors::Position> first(bound.size());
  for(std::size_t k = 0; k < bound.size(); ++k) {
    order[k] = std::uint32_t(k);
    first[k] = nodes.position(bound[k]->vertices[0]);
  }
  // Sorting indices lets two lists be rearranged alike. First nodes at positions 7, 2, 7 give the
  // order 1, 0, 2: the sort is stable, so elements with the same first node keep the map's order.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return first[a] < first[b]; });
  std::vector<const Element*> sorted(bound.size());
  std::vector<const MorphogenData*> values(boundValues.size());
  // A block of nodeCount values moves with its element. In that example, with three nodes, place 0
  // receives element 1 and the values 3 to 5 go to 0 to 2.
  for(std::size_t k = 0; k < order.size(); ++k) {
    sorted[k] = bound[order[k]];
    for(std::size_t i = 0; i < Element::nodeCount; ++i)
      values[k * Element::nodeCount + i] = boundValues[order[k] * Element::nodeCount + i];
  }
  // From here on bound[k] and elements[k] may be different cells, so one index must not be used
  // for both.
  bound.swap(sorted);
  boundValues.swap(values);
}

void MorphogenDiffusionDerivs::initDerivs(Solver1& solver, VertexAttr& vertexData, EdgeAttr&)
{
  // The base class's version is named on purpose: the override would go through records bound for
  // an earlier graph, and bindElements has not run yet. This pass also makes the vertex records
  // that holdMarked walks below.
  SolverDerivs1::getValues(solver, vertexData);
  // At most one pointer is set. A wedge map is accepted by initialize but ends in the throw here,
  // since there is no binding for it.
  if(elementAttr.triangles)
    bindElements(solver, *elementAttr.triangles, boundTriangles);
  else if(elementAttr.tetras)
    bindElements(solver, *elementAttr.tetras, boundTetras);
  else
    throw QString("%1::initDerivs Invalid element type, only triangular membranes currently accepted").arg(name());
  // The direct solve's right side takes the held values across: the held vertices are no
  // unknowns then, whether a Dirichlet provider follows, comes first or is not listed.
  if(parm("Solver Method") == "Diffusion Direct")
    holdMarked(*dirichletAttr, vertexData);
}

template <typename F>
void MorphogenDiffusionDerivs::forElements(const char* operation, const char* loopName, F&& kernel)
{
  // These tests catch a call made before initialize, or with an element type that has no bound
  // list, before a thread is started.
  if(!elementAttr.triangles && !elementAttr.tetras)
    throw QString("%1::%2 Invalid element type, currently only triangular membranes are accepted")
        .arg(name(), operation);
  if(!indexAttr)
    throw QString("%1::%2 Index attribute empty").arg(name(), loopName);
  if(!morphogenAttr)
    throw QString("%1::%2 Morphogen attribute empty").arg(name(), loopName);
  // Elements of shared vertices add into the same entries with the kernels' atomic additions. The
  // kernel takes the element, or the element and its place among the bound ones.
  auto over = [&](const auto& bound) {
    parallelBlocks(bound.size(), solverThreads(), [&](std::size_t i) {
      // The choice is made at compile time, since a kernel of one argument could not even be
      // compiled with two. The place i is what leads a kernel to its element's block in
      // boundValues.
      if constexpr(std::is_invocable_v<F, decltype(*bound[i]), std::size_t>)
        return kernel(*bound[i], i);
      else
        return kernel(*bound[i]);
    });
  };
  if(elementAttr.triangles)
    over(boundTriangles);
  else
    over(boundTetras);
}

// Makes the assembled operator ready for the solver's present graph, or answers false, on which
// calcDerivatives visits the elements. A false answer is thus slower, not an error.
bool MorphogenDiffusionDerivs::timeOperator(const Solver1& solver)
{
  Solver1::SolverVertexData* const* records = solver.boundOf(solver.vertexAttr);
  // records and nodeRecords are used side by side with boundVertices, entry i for the same vertex,
  // so their lengths and the graph must agree before an assembled form can be used.
  if(unassembled || !indexAttr || !morphogenAttr || !records || nodeRecords.size() != solver.boundVertices.size()
     || !nodes.current(solver.graph))
    return false;
  // The usual way out during time stepping: what was assembled before still fits and is used
  // again.
  if(assembled.current(solver.boundVertices, nodeRecords))
    return true;
  const bool made = elementAttr.triangles ? assembled.assemble(boundTriangles, solver.boundVertices, *indexAttr)
                                          : assembled.assemble(boundTetras, solver.boundVertices, *indexAttr);
  // The refusal is remembered, so that later evaluations do not repeat a vain assembly. The next
  // bindElements clears it.
  if(!made) {
    unassembled = true;
    return false;
  }
  // apply writes derivatives straight through these addresses. They are taken anew with each
  // assembly because the solver may hold other records by then.
  assembledDx.resize(solver.boundVertices.size());
  for(std::size_t i = 0; i < assembledDx.size(); ++i)
    assembledDx[i] = &records[i]->dx[0];
  // A fresh operator has to pass the same test as a kept one before it may be applied.
  return assembled.current(solver.boundVertices, nodeRecords);
}

void MorphogenDiffusionDerivs::calcDerivatives(const Solver1& solver, VertexAttr&)
{
  // The direct form fills the slots with a right-hand side that depends on the held values, which
  // the assembled time derivative knows nothing of. It therefore goes through the elements and
  // returns early.
  if(parm("Solver Method") == "Diffusion Direct") {
    forElements("calcDerivs", "calcDerivatives", [&](const auto& e) {
      return calcDiffusionProdDecayDerivativesDirect(e, indexAttr, morphogenAttr, dirichletAttr, diffusion, production,
                                                     decay);
    });
    return;
  }
  // The type is tested first because timeOperator takes the tetras whenever there are no
  // triangles. With neither set, control falls to forElements, which throws the proper message.
  if((elementAttr.triangles || elementAttr.tetras) && timeOperator(solver)) {
    // The three constants are handed over at the call and are no part of the assembled operator,
    // so a change of them does not require a new assembly.
    assembled.apply(assembledDx, diffusion, production, decay);
    return;
  }
  // The element-by-element form of the same derivative. Element k starts at k * nodeCount in
  // boundValues, so the fifth triangle, k = 4, reads entries 12 to 14.
  forElements("calcDerivs", "calcDerivatives", [&](const auto& e, std::size_t k) {
    return calcDiffusionProdDecayDerivatives(e, *indexAttr, &boundValues[k * e.nodeCount], diffusion, production,
                                             decay);
  });
}

void MorphogenDiffusionDerivs::calcJacobian(const Solver1&, VertexAttr&, EdgeAttr&)
{
  // Production is not passed: its term does not depend on the concentration, so it drops out of
  // the Jacobian. The same matrix kernel serves time stepping and the direct solve.
  forElements("calcJacobian", "calcJacobian", [&](const auto& e) {
    return calcDiffusionProdDecayJacobian(e, indexAttr, morphogenAttr, diffusion, decay);
  });
}

// ---------------------------------------------------------------------------------------------
// MorphogenDirichletDerivs

bool MorphogenDirichletDerivs::step()
{
  throw QString("MorphogenDirichletDerivs::step This process defines derivatives, please run solver process");
}

bool MorphogenDirichletDerivs::initialize(Mesh& mesh)
{
  // Both maps come from this provider's own parameters, not from the diffusion provider's. The
  // marks act on the concentrations being solved only if the two are given matching names.
  morphogenAttr = &mesh.attributes.attrMap<CCIndex, MorphogenData>(parm("Morphogen Attribute"), true);
  dirichletAttr = attrMapOrNone<CCIndex, MorphogenDirichlet>(mesh.attributes, parm("Dirichlet Attribute"));
  return true;
}

void MorphogenDirichletDerivs::getValues(const Solver1&, CCIndex v, Point1d& value)
{
  // As in the diffusion provider, a missing map is reported and value is left alone. The solver's
  // exchange of whole vertex sets skips this provider, whose versions of those calls are empty.
  if(!morphogenAttr) {
    std::cerr << QString("%1::setValues VertexDiffusion Attribute map not set").arg(name()).toStdString()
              << std::endl;
    return;
  }
  value[0] = (*morphogenAttr)[v].value;
}

void MorphogenDirichletDerivs::setValues(const Solver1&, CCIndex v, const Point1d& value)
{
  if(!morphogenAttr) {
    std::cerr << QString("%1::setValues Morphogen ttribute map not set").arg(name()).toStdString() << std::endl;
    return;
  }
  (*morphogenAttr)[v].value = value[0];
}

void MorphogenDirichletDerivs::initDerivs(Solver1&, VertexAttr& vertexData, EdgeAttr&)
{
  // Both pointers are null until initialize has run; a name the mesh does not hold still yields an
  // empty map and passes, fixing no vertex.
  if(!morphogenAttr)
    throw QString("%1::initDerivs Morphogen attribute empty").arg(name());
  if(!dirichletAttr)
    throw QString("%1::initDerivs Morphogen Dirichlet attribute empty").arg(name());
  // Only the records the solver holds now: a provider listed earlier made them.
  holdMarked(*dirichletAttr, vertexData);
}

// ---------------------------------------------------------------------------------------------
// FemMorphogenSolver

bool FemMorphogenSolver::initialize(QWidget*)
{
  // Cleared first, so that a failure further down leaves the solver unable to step, even if an
  // earlier initialize had succeeded.
  ready = false;
  if(parm("Method") != "Diffusion Direct")
    parmDouble("Converge Threshold");  // refused here already, before any provider is bound
  mesh = currentMesh();
  if(!mesh)
    throw QString("%1::initialize Invalid mesh").arg(name());
  ccName = mesh->ccName();
  if(ccName.isEmpty())
    throw QString("%1::initialize Invalid cell complex").arg(name());
  if(!mesh->exists(ccName))
    throw QString("%1::initialize Failed to get cell complex").arg(name());
  cs = &mesh->ccStructure(ccName);

  // The providers may make maps in the mesh while binding, so the binding is done inside the
  // watched call, from which the put-back of a failed run starts.
  watchedInitialize(*this, *mesh, [&] {
    // The method is compared before the provider is initialized, so a mismatch stops before that
    // provider binds its maps. Providers that do not declare the parameter are not compared.
    const auto take = [&](FemMorphogenSolverDerivs& provider) {
      // A provider that declares "Solver Method" must be written for the solver's method.
      if(provider.parmNames().contains("Solver Method") && provider.parm("Solver Method") != parm("Method")) {
        std::cerr << provider.parm("Solver Method").toStdString() << " VS " << parm("Method").toStdString()
                  << std::endl;
        throw QString("%1::initialize Solver method needs to coincide with Solver Method specified in Derivatives")
            .arg(name());
      }
      provider.initialize(*mesh);
    };
    // Entries that gave no provider are kept for the message below and do not by themselves stop
    // the run at this point.
    const std::vector<MissingDerivs> missing = derivsProcesses(*this, providers, take);

    // Reset first, so that an empty name leaves no visualiser from an earlier initialize; step
    // takes null to mean that nothing is shown.
    visualize = nullptr;
    const QString visualizeName = parm("Visualize Process");
    if(!visualizeName.isEmpty() && !getProcess(visualizeName, visualize))
      throw QString("%1::initialize Unable to make visualize: %2").arg(name(), visualizeName);

    // The list keeps the order of "Derivs", on which it depends that the diffusion provider makes
    // the vertex records before the Dirichlet provider marks them.
    derivs.assign(providers.begin(), providers.end());
    // This has to come before the two tests below: the providers' element lists and the solver's
    // knowledge of held vertices exist only after it.
    initSolver(cs);
    const auto working = [](const FemMorphogenSolverDerivs* d) { return d->hasWork(); };
    // none_of is also true for an empty list, so a solver without providers ends here too.
    if(std::none_of(providers.begin(), providers.end(), working)) {
      // Tells the message whether an element provider was listed but found no elements, or was not
      // listed.
      const bool elementProvider =
        std::any_of(providers.begin(), providers.end(), [](const FemMorphogenSolverDerivs* d) {
          return dynamic_cast<const MorphogenDiffusionDerivs*>(d) != nullptr;
        });
      throw nothingToSolveText(*this, missing, elementProvider, "no element in " + ccName);
    }
    // Without a fixed value or decay the steady state is determined only up to a constant: the
    // direct solve would drift along it and take wherever it stopped as the answer.
    if(method == DiffusionDirect && !hasDirichlet) {
      // A provider with decay but without elements adds nothing to the system, so both are asked.
      // With decay above zero a constant shift of the field is no longer a solution, and the
      // direct solve has one answer.
      const bool decays = std::any_of(providers.begin(), providers.end(), [](const FemMorphogenSolverDerivs* d) {
        const auto* diffusion = dynamic_cast<const MorphogenDiffusionDerivs*>(d);
        return diffusion && diffusion->hasWork() && diffusion->decay > 0;
      });
      if(!decays)
        throw QString("%1::initialize Diffusion Direct has no fixed value: no vertex of %2 is held by a Dirichlet "
                      "condition (set some in the diffusion provider's \"Dirichlet Attribute\"), and without decay "
                      "the steady state is not determined")
            .arg(name(), ccName);
    }
  });
  // Reached only when the watched part has passed all its tests.
  ready = true;
  return true;
}

void FemMorphogenSolver::show()
{
  // The names of the field, signal, axis and elements come from the visualiser's parameters, not
  // from the solver's, so the field shown is the one named there.
  const QString attrName = visualize->parm("Morphogen Attribute");
  if(attrName.isEmpty())
    throw QString("%1::run Morphogen attribute empty").arg(name());
  const MorphogenAttr& morphogen = mesh->attributes.attrMap<CCIndex, MorphogenData>(attrName, true);
  AttrMap<CCIndex, double>* signal = nullptr;
  const QString signalName = visualize->parm("Morphogen Signal");
  if(!signalName.isEmpty()) {
    signal = &mesh->signalAttr<double>(signalName);
    // Cleared before it is filled again, so that cells the visualiser no longer covers do not keep
    // values from an earlier step.
    signal->clear();
  }
  AttrMap<CCIndex, SymmetricTensor>* axis = nullptr;
  const QString axisName = visualize->parm("Morphogen Axis");
  // Axes are kept per cell complex, so without the name of a current complex there is nowhere to
  // put them.
  if(!axisName.isEmpty() && !mesh->ccName().isEmpty()) {
    axis = &mesh->axisAttr(mesh->ccName(), axisName);
    axis->clear();
  }
  if(!signal && !axis)
    return;
  mesh->updateProperties();
  const QString elementType = visualize->parm("Element Type"), elementAttr = visualize->parm("Element Attribute");
  if(DEBUG)
    std::cerr << "Element type:" << elementType.toStdString() << std::endl
              << "Element attr:" << elementAttr.toStdString() << std::endl;
  visualize->run(*mesh, elementType, elementAttr, morphogen, signal, axis,
                 visualize->parm("Copy signal from Face to Volume"));
}

bool FemMorphogenSolver::step()
{
  if(!mesh)
    throw QString("FemDiffusionSolver::run Invalid mesh");
  // finalize released the solver's matrix and vectors: only a new initialize makes it steppable.
  if(!ready)
    throw QString("%1::step Solver not initialized, run initialize first").arg(name());

  const bool direct = parm("Method") == "Diffusion Direct";
  // The direct solve makes no convergence test, so its threshold parameter is not even read.
  const double threshold = direct ? 0 : parmDouble("Converge Threshold");
  try {
    const auto [xNorm, dxNorm] = solveAndMeasure();  // nothing unless "Dt" and "Step" are above 0
    if(visualize)
      show();
    mesh->updateProperties(ccName);
    // A stopped time-stepping run does not call putBackRun here, unlike the direct solve. The
    // exception is thrown inside the try block and so passes through the handler below.
    if(!progressAdvance(0, 1000)) {
      // The direct solve is the whole run: stopped, it leaves the values as they were.
      if(direct)
        putBackRun();
      throw UserCancelException();
    }
    // True asks for another step. The direct solve ends after one, without reaching
    // convergenceTest; time stepping goes on until that test answers false.
    return !direct && convergenceTest(threshold, xNorm, dxNorm);
  } catch(...) {
    // The field may have changed; a diverging run (also one that blew up by the end of its
    // steps) has put back the mesh it began with.
    if(putBackAndDrawn(*this, *mesh))
      ready = false;
    mesh->updateProperties(ccName);
    // The bare throw passes on the original exception with its type, so a user's cancel can still
    // be told from a failure.
    throw;
  }
}

bool FemMorphogenSolver::finalize(QWidget*)
{
  // The mesh pointer survives finalize, so it is `ready` that makes a later step fail. The
  // providers belong to the registry: the list is emptied and nothing is deleted.
  endRun();
  deallocateDistObjects();
  providers.clear();
  ready = false;
  return true;
}

} // namespace vlt::fem

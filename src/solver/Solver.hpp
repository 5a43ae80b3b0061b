#pragma once

// The time-stepping solver of per-vertex systems on a cell complex. It advances one vector of N
// state variables per vertex (V = Vector<N,double>); the values, time derivatives and Jacobian
// blocks come from derivative providers (SolverDerivs<V>), called in the order of `derivs`.
//
// A process that owns a solver derives from Process and Solver<V>, which share one parameter list
// (the solver's settings come with SolverParms). In its initialisation it fills `derivs` and calls
// initSolver with the complex to work on; in each step it calls solve(). The solver works on its
// own graph: the vertices and edges of that complex plus the edges that providers add.
//
// Header template: libvltBase instances N = 1 and 2 (solver/Instances.hpp), the finite-element
// library its own.

#include "algo/CellNeighbors.h"
#include "algo/VectorOps.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "cc/CCConvert.h"
#include "cc/CCStructure.h"
#include "data/AttrCheckpoint.h"
#include "data/AttrMap.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"
#include "solver/DistAlgebra.hpp"
#include "solver/DistEdge.hpp"
#include "solver/DistNhbd.hpp"
#include "solver/DistVertex.hpp"
#include "solver/Krylov.hpp"
#include "solver/ParallelBlocks.hpp"
#include "solver/SolverDivergence.hpp"
#include "solver/SolverParms.hpp"

#include <QLocale>
#include <QString>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vlt {

template <typename V> class SolverDerivs;

template <typename V> class Solver : public SolverParms {
public:
  static constexpr std::size_t N = V::size();
  using Block = Matrix<N, N, double>;
  using Nhbd = DistNhbd<CCStructure>;
  using OrientedEdge = ccf::OrientedObject<CCIndex>;

  // The record of one graph vertex.
  struct SolverVertexData {
    V x;                      // values, from the providers' getValues
    V dx;                     // time derivative: the sum of the providers' contributions
    V increment;              // the change of x in the last step (of the implicit methods: solved for)
    V dirichletDx;            // the derivative taken away at fixed components (0 at free ones)
    Vector<N, int> dirichlet; // per component, nonzero = fixed
    Block jacobian;           // d dx / d x of the vertex itself
  };
  // The record of one direction v -> n of a graph edge, kept under graph.orientedEdge(v, n).
  struct SolverEdgeData {
    Block jacobian;  // d dx(v) / d x(n)
  };
  using VertexAttr = AttrMap<CCIndex, SolverVertexData>;
  using EdgeAttr = AttrMap<OrientedEdge, SolverEdgeData>;
  using DVec = DVector<Nhbd, Block, V, double>;
  using DMat = DMatrix<Nhbd, Block, V, double>;

  // Codes of "Method" and "Solver Type".
  enum MethodCode {
    Euler = 0,
    AdaptiveEuler = 1,
    BackwardEuler = 2,
    BackwardEulerNewton = 3,
    Newton = 4,
    DiffusionDirect = 5,
    Trapezoidal = 6
  };
  enum SolverTypeCode { ConjugateGradient = 0, PreconditionedCG = 1, BiCGStabilized = 2, PreconditionedBiCGStab = 3 };

  Solver() = default;
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;
  virtual ~Solver() { deallocateDistObjects(); }

  // Dirichlet handling of fixed components (nothing while no component is fixed). The derivative
  // forms move dx of every fixed component into dirichletDx; the Jacobian form also makes each
  // fixed row of the vertex's block a unit row and clears that row in its outgoing edge blocks.
  virtual void calcDirichletDeriv(VertexAttr& vertexData);
  virtual void calcDirichletDeriv() { calcDirichletDeriv(vertexAttr); }
  virtual void calcDirichletJac();

  // Reads the fourteen solver parameters into the members. Throws for a "Method" or "Solver Type"
  // that is none of the choices, and for a "Decrease Dt" of 1 or more with "Backward Euler" or
  // "Newton", whose rejected steps would otherwise never shrink to "Min Dt".
  void processParms();
  static int stringToMethod(const QString& text);
  static int stringToSolverType(const QString& text);

  // Reads the parameters, rebuilds the graph from source (may be null), clears all records, lets
  // every provider initialise (the only time addEdge is allowed), notes whether any component is
  // fixed, and for the methods that solve linear systems makes the distributed objects afresh.
  void initSolver(const CCStructure* source);
  // Joins two vertices in the graph (adding them when missing) unless an edge joins them already.
  void addEdge(CCIndex a, CCIndex b);
  void deallocateDistObjects();
  void setBoundaryFlags();

  // Advances the providers' values by "Step" (at most "Max Steps" sub-steps) with "Method".
  // Nothing happens unless "Dt" and "Step" are above 0 (solves()) and the graph has vertices.
  void solve();
  bool solves() const { return dt > 0 && step > 0; }
  void solveEuler();
  void solveAdaptiveEuler();
  // Backward Euler, or with `newton` the Newton iteration J dx = -f.
  void solveBackwardEuler(bool newton = false);
  void solveBackwardNewton();
  // One linear solve of (-J) x = f, whose solution replaces the free values; a solve that does not
  // reach "CG Tolerance" throws "<name>::step not converged ..." and changes nothing.
  void DirectSolver();
  void solveTrapezoidal();

  // 0.5 x (mean + largest) of the per-vertex Euclidean norms of a vector field of the records;
  // fixed components count as 0 (and are reported when they are more than round-off).
  double calcNorm(V SolverVertexData::*member);

  // A run of steps towards convergence gives up after this many steps in a row that did not bring
  // the residual norm below the lowest one of the run.
  static constexpr unsigned stallSteps = SolverResidualRun::stallSteps;
  // The end of a solver process's step towards convergence (threshold above the residual norm
  // dxNorm): the line "Converged, X Norm:<x> Dx Norm:<dx>" or "Not converged, ..." on standard
  // error; true while not converged. A step that was solved but changed nothing (xNorm 0) leaves
  // the residual where it is for good: it throws "<name>::step cannot converge ..." naming that
  // floor at once. Once stallSteps steps in a row made no progress it throws "<name>::step did not
  // converge in N steps ...". A run that ends either way with its norm far above the lowest it
  // reached has blown up (SolverResidualRun::blewUp) and ends through diverged() instead. initSolver
  // and a converged step begin a new run.
  bool convergenceTest(double threshold, double xNorm, double dxNorm);
  // Hands the providers back the values they had when the first solve() since initSolver began,
  // puts back the attribute store the run watches (watchRun), so that a diverging run moves
  // nothing, and throws "<name>::step The solution diverged (<cause>); <advice>" with the advice
  // of divergenceAdvice().
  [[noreturn]] void diverged(const QString& cause = SolverValueRange<V>::notANumber());
  // What diverged() puts back, without the throw: for a run stopped after its step changed the
  // values (a direct solve is all of its run, so one stopped keeps nothing of it).
  void putBackRun();
  // What may help a run of the method that diverged: a smaller "Dt" for the methods that step by
  // it (Backward Euler steps in "BackwardEuler-Newton"), a smaller "Max Dt" for "Adaptive Euler",
  // whose step grows from "Dt" up to it, while a Newton step and a direct solve take no "Dt".
  QString divergenceAdvice() const;
  // With boundPositions the values of the source complex's vertices are positions, held to the
  // range of the mesh the run began as (SolverValueRange).
  bool boundPositions = false;
  // A solver process opens the watch of the mesh's attributes at the start of its initialize,
  // before its providers look up their maps, and ends it at its finalize or when initialize
  // fails. Every map the run asks for meanwhile is copied at the first request (AttrCheckpoint),
  // except those named in skip, which the providers' values restore; a diverging run puts the
  // copies back and erases the names the run made.
  void watchRun(Attributes& store, const QStringList& skip)
  {
    runStart = std::make_unique<AttrCheckpoint>(store, skip);
    putBack = false;
  }
  void endRun() { runStart.reset(); }
  // Whether diverged() put the watched store back: maps the providers bound may be gone, so the
  // process must initialize again before it steps, and the mesh must be drawn anew.
  bool runPutBack() const { return putBack; }
  // solve() and the norms of its change and of the derivative after it (X Norm, Dx Norm); a norm
  // that is no number ends the run through diverged().
  std::pair<double, double> solveAndMeasure();

  CCStructure graph{2};
  std::unique_ptr<Nhbd> nhbd;
  VertexAttr vertexAttr;
  // The graph's vertices with their neighbour rows and their records in vertexAttr, bound by
  // initSolver once the providers are initialised (the graph and the records stay until the next
  // initSolver): positions follow graph.cellsOfDimension(0).
  CellNeighbors boundVertices;
  std::vector<SolverVertexData*> boundRecords;
  // The bound records of `records` when it is vertexAttr and bound, else null.
  SolverVertexData* const* boundOf(const VertexAttr& records) const
  {
    return &records == &vertexAttr && !boundRecords.empty() && boundRecords.size() == graph.cellsOfDimension(0).size()
             ? boundRecords.data()
             : nullptr;
  }
  EdgeAttr edgeAttr;
  // With the methods that solve linear systems, the records of the graph's edges v -> n in
  // edgeAttr, along boundVertices' rows (bound with them).
  std::vector<SolverEdgeData*> boundEdgeRecords;
  // The bound edge records of `records` when it is edgeAttr and bound, else null.
  SolverEdgeData* const* boundEdgesOf(const EdgeAttr& records) const
  {
    return &records == &edgeAttr && !boundEdgeRecords.empty() && boundEdgeRecords.size() == boundVertices.entries()
               && boundOf(vertexAttr)
             ? boundEdgeRecords.data()
             : nullptr;
  }
  std::unique_ptr<DistVertexAttr<Nhbd, SolverVertexData, Block>> jacVertexAttr;
  std::unique_ptr<DistEdgeAttr<Nhbd, SolverEdgeData, Block>> jacEdgeAttr;
  std::unique_ptr<DMat> jacMatrix;
  std::unique_ptr<DistVertexAttr<Nhbd, SolverVertexData, V>> incVertexAttr;
  std::unique_ptr<DistVertexAttr<Nhbd, SolverVertexData, V>> dxVertexAttr;
  std::unique_ptr<DVec> incVector;
  std::unique_ptr<DVec> dxVector;
  std::vector<SolverDerivs<V>*> derivs;  // not owned

  double step = 0;
  double dt = 0;
  double minDt = 0;
  double maxDt = 0;
  double increaseDt = 1.1;
  double decreaseDt = 0.7;
  double maxNorm = 0;
  unsigned int maxSteps = 0;
  double maxNewtonStep = 0;
  int method = 0;
  int solverType = 0;
  unsigned int cgMaxIter = 100;
  double cgTolerance = 1e-6;
  std::atomic<bool> hasDirichlet{false};
  bool printStats = true;
  bool inInitDerivs = false;

protected:
  // f(v) for every graph vertex, in parallel.
  template <typename F> void forVertices(F&& f);
  // f(i, v, record) for the i-th graph vertex v and its record in `records`, in parallel.
  template <typename F> void forRecords(VertexAttr& records, F&& f);
  template <typename F> void forRecords(F&& f) { forRecords(vertexAttr, std::forward<F>(f)); }
  // f(record) for the edgeAttr record of every graph edge v -> n from v, the i-th graph vertex.
  template <typename F> void forEdges(std::size_t i, CCIndex v, F&& f)
  {
    if(SolverEdgeData* const* bound = boundEdgesOf(edgeAttr)) {
      const auto p = CellNeighbors::Position(i);
      for(std::size_t k = boundVertices.rowBegin(p); k < boundVertices.rowEnd(p); ++k)
        f(*bound[k]);
      return;
    }
    for(const CCIndex& n : graph.neighbors(v))
      f(edgeAttr[graph.orientedEdge(v, n)]);
  }
  // h = dt, or the rest of "Step" when dt would pass it (then `truncated` is set) or leave no
  // more than round-off of it (the sums of the sub-steps rarely hit "Step" exactly).
  double cutStep(double t, bool& truncated) const;
  // Whether the sub-steps that ended at elapsed time t have covered "Step".
  bool stepDone(double t) const { return step - t <= stepTolerance * step; }
  // The share of "Step" below which what remains of it is round-off.
  static constexpr double stepTolerance = 1e-9;
  // Every provider in turn: getValues, then calcDerivatives, on the given records.
  void evaluate(VertexAttr& vertexData);
  void getValuesAll(VertexAttr& vertexData);
  void setValuesAll(VertexAttr& vertexData);
  // "(truncated to h) " after a step cut to end at "Step", for the statistics lines.
  static void printTruncation(bool truncated, double h)
  {
    if(truncated)
      std::cerr << "(truncated to " << h << ") ";
  }
  // Whether the values of some record left the run's range (SolverValueRange::sane).
  bool valuesLeftRange();
  // Ends the run through diverged() once the values of some record left the run's range, naming
  // the cause: values that are no numbers, or the farthest coordinate the positions reached.
  void divergeIfValuesLeftRange();
  static std::string shortest(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest).toStdString(); }

  // Building blocks of the implicit methods (solver/SolverImplicit.hpp).
  void prepareDistObjects();
  void clearSystem();
  // Evaluates the providers with their Jacobians, fixes the Dirichlet rows and uploads the system;
  // a derivative that is not finite ends the solve as diverged.
  void assembleSystem();
  // Solves the system on the device into incVector and reads it back; the iteration count, and the
  // residual measure the Krylov solver ended at through `measure` when given.
  int linearSolve(double* measure = nullptr);
  void scaleRhs(double s);
  void scaleMatrix(double s);
  void shiftDiagonal(double s);
  // Turns (I - hJ, h f) on the device into (I - hNew J, hNew f).
  void rescaleStep(double h, double hNew);
  // For every free component x += s increment (or x = increment with `replace`); with `check`, a
  // fixed component keeps its value and an increment there beyond round-off is reported, any
  // increment there cleared. Values that are not sane end the solve as diverged.
  void applyIncrement(double s, bool replace, bool check, const char* dirichletMessage);
  // The largest absolute component of a member over the graph.
  double largestComponent(V SolverVertexData::*member);
  // Whether a value left on a fixed component is round-off of a solve whose largest component is
  // `scale` (the block Jacobi preconditioner leaves a few ulps of the free components there).
  static bool roundOff(double value, double scale) { return std::fabs(value) <= 1e-10 * scale; }

private:
  // The values at the start of the first solve() since initSolver, in graph vertex order.
  std::vector<V> startValues;
  // The range of the values, from startValues: the first rangeVertices graph vertices are those
  // of the source complex (none without boundPositions), whose values are positions.
  std::size_t rangeVertices = 0;
  SolverValueRange<V> range;
  // Set by diverged(), so that solve() passes its failure on as it is.
  bool divergedNow = false;
  std::unique_ptr<AttrCheckpoint> runStart;
  bool putBack = false;
  // The run of convergenceTest.
  SolverResidualRun residuals;

  // Open while providers may add edges.
  struct InitWindow {
    bool& flag;
    explicit InitWindow(bool& f) : flag(f) { flag = true; }
    ~InitWindow() { flag = false; }
  };
};

template <typename V> template <typename F> void Solver<V>::forVertices(F&& f)
{
  const std::vector<CCIndex>& vertices = graph.cellsOfDimension(0);
  parallelBlocks(vertices.size(), solverThreads(), [&](std::size_t i) {
    f(vertices[i]);
    return true;
  });
}

template <typename V> template <typename F> void Solver<V>::forRecords(VertexAttr& records, F&& f)
{
  const std::vector<CCIndex>& vertices = graph.cellsOfDimension(0);
  SolverVertexData* const* bound = boundOf(records);
  parallelBlocks(vertices.size(), solverThreads(), [&](std::size_t i) {
    f(i, vertices[i], bound ? *bound[i] : records[vertices[i]]);
    return true;
  });
}

template <typename V> int Solver<V>::stringToMethod(const QString& text)
{
  static const char* const names[] = {"Euler",  "Adaptive Euler",   "Backward Euler", "BackwardEuler-Newton",
                                      "Newton", "Diffusion Direct", "Trapezoidal"};
  for(int i = 0; i < 7; ++i)
    if(text == QLatin1String(names[i]))
      return i;
  throw QString("Solver::stringToMethod Bad solver method %1").arg(text);
}

template <typename V> int Solver<V>::stringToSolverType(const QString& text)
{
  static const char* const names[] = {"Conjugate Gradient", "Preconditioned Conjugate Gradient",
                                      "Bi-conjugate Gradient Stabilized",
                                      "Preconditioned Bi-conjugate Gradient Stabilized"};
  for(int i = 0; i < 4; ++i)
    if(text == QLatin1String(names[i]))
      return i;
  throw QString("Solver::stringToSolverType Bad solver type %1").arg(text);
}

template <typename V> void Solver<V>::processParms()
{
  step = parmDouble("Step");
  dt = parmDouble("Dt");
  minDt = parmDouble("Min Dt");
  maxDt = parmDouble("Max Dt");
  increaseDt = parmDouble("Increase Dt");
  decreaseDt = parmDouble("Decrease Dt");
  maxNorm = parmDouble("Max Norm");
  maxSteps = parmUInt("Max Steps");
  maxNewtonStep = parmDouble("Max Newton Step");
  method = stringToMethod(parm("Method"));
  solverType = stringToSolverType(parm("Solver Type"));
  cgMaxIter = parmUInt("CG Max Iter");
  cgTolerance = parmDouble("CG Tolerance");
  printStats = stringToBool(parm("Print Stats"));
  if((method == BackwardEuler || method == Newton) && decreaseDt >= 1)
    throw QString("Solver::processParms Decrease Dt must be below 1 for method %1, it is %2")
        .arg(parm("Method"), parm("Decrease Dt"));
  // The trapezoidal error estimate treats anything below 1e-10 as no error at all.
  if(method == Trapezoidal && maxNorm <= 1e-10)
    throw QString("Solver::processParms Max Norm must be above 1e-10 for method %1, it is %2")
        .arg(parm("Method"), parm("Max Norm"));
}

template <typename V> void Solver<V>::initSolver(const CCStructure* source)
{
  processParms();
  residuals.begin();
  lastNorm = std::numeric_limits<double>::quiet_NaN();
  startValues.clear();
  range.clear();

  graph = CCStructure(2);
  ccf::CellStructure& cells = ensureCCF(graph);
  if(source) {
    if(confirmCCF(*source)) {
      // Vertices and edges in the source's order, with the edges' flips; faces stay behind.
      cells.dimensionMap().load({source->cellsOfDimension(0), source->cellsOfDimension(1)});
      for(const ccf::Flip& f : source->matchV(ccf::Flip(CCIndex::BOTTOM, CCIndex::Q, CCIndex::Q, CCIndex::Q)))
        cells.flipTable().insert(f);
    } else {
      InitWindow window(inInitDerivs);
      for(const CCIndex& e : source->cellsOfDimension(1)) {
        const auto ends = source->edgeBounds(e);
        addEdge(ends.first, ends.second);
      }
    }
  }
  // The providers' own vertices (an indenter's multiplier, say) come after the source's.
  rangeVertices = boundPositions ? graph.cellsOfDimension(0).size() : 0;

  boundVertices.clear();
  boundRecords.clear();
  boundEdgeRecords.clear();
  vertexAttr.clear();
  edgeAttr.clear();

  {
    InitWindow window(inInitDerivs);
    for(SolverDerivs<V>* d : derivs) {
      d->delta = d->parmDouble("Delta");
      d->ompGetSet = stringToBool(d->parm("OMP Get Set"));
      d->ompDerivs = stringToBool(d->parm("OMP Derivs"));
      d->ompJacDiag = stringToBool(d->parm("OMP Jac Diag"));
      d->ompJacNhbs = stringToBool(d->parm("OMP Jac Nhbs"));
      d->initDerivs(*this, vertexAttr, edgeAttr);
    }
    setBoundaryFlags();
  }
  boundVertices.bind(graph, 0);
  boundRecords = boundVertices.records(vertexAttr);
  if(method >= BackwardEuler && method <= Trapezoidal) {
    boundEdgeRecords.resize(boundVertices.entries());
    CellNeighbors::forEach(boundVertices.size(), [&](std::size_t i) {
      const auto p = CellNeighbors::Position(i);
      const CCIndex v = boundVertices.cell(p);
      const auto row = boundVertices.neighbors(p);
      for(std::size_t k = 0; k < row.size(); ++k)
        boundEdgeRecords[boundVertices.rowBegin(p) + k] = &edgeAttr[graph.orientedEdge(v, boundVertices.cell(row[k]))];
    });
  }

  if(method >= BackwardEuler && method <= Trapezoidal) {
    deallocateDistObjects();
    nhbd = std::make_unique<Nhbd>(&graph);
    jacVertexAttr = std::make_unique<DistVertexAttr<Nhbd, SolverVertexData, Block>>(nhbd.get(), &vertexAttr,
                                                                                     &SolverVertexData::jacobian);
    jacEdgeAttr = std::make_unique<DistEdgeAttr<Nhbd, SolverEdgeData, Block>>(nhbd.get(), &edgeAttr,
                                                                               &SolverEdgeData::jacobian);
    jacMatrix = std::make_unique<DMat>(nhbd.get(), jacVertexAttr.get(), jacEdgeAttr.get());
    incVertexAttr = std::make_unique<DistVertexAttr<Nhbd, SolverVertexData, V>>(nhbd.get(), &vertexAttr,
                                                                                 &SolverVertexData::increment);
    dxVertexAttr = std::make_unique<DistVertexAttr<Nhbd, SolverVertexData, V>>(nhbd.get(), &vertexAttr,
                                                                                &SolverVertexData::dx);
    incVector = std::make_unique<DVec>(nhbd.get(), incVertexAttr.get());
    dxVector = std::make_unique<DVec>(nhbd.get(), dxVertexAttr.get());
  }
}

template <typename V> void Solver<V>::addEdge(CCIndex a, CCIndex b)
{
  if(!inInitDerivs)
    throw QString("Solver::addEdge called outside of SolverDerivs::initDerivs");
  if(graph.matchFirst(ccf::Flip(CCIndex::BOTTOM, a, b, CCIndex::Q)).isDefined())
    return;
  if(!graph.hasCell(a))
    graph.addCell(a, ccf::OrientedSet());
  if(!graph.hasCell(b))
    graph.addCell(b, ccf::OrientedSet());
  const CCIndex e = CCIndexFactory.getIndex();
  // The edge from a to b: a negative, b positive in its boundary.
  ccf::OrientedSet boundary;
  boundary.insert(ccf::OrientedObject<CCIndex>(a, ccf::NEG));
  boundary.insert(ccf::OrientedObject<CCIndex>(b, ccf::POS));
  if(!graph.addCell(e, boundary, ccf::POS))
    throw QString("Solver::addEdge: Could not add edge in solver graph from %1 to %2")
        .arg(QString::fromStdString(to_string(a)), QString::fromStdString(to_string(b)));
}

template <typename V> void Solver<V>::deallocateDistObjects()
{
  nhbd.reset();
  jacVertexAttr.reset();
  jacEdgeAttr.reset();
  jacMatrix.reset();
  incVertexAttr.reset();
  dxVertexAttr.reset();
  incVector.reset();
  dxVector.reset();
}

template <typename V> void Solver<V>::setBoundaryFlags()
{
  hasDirichlet = false;
  const std::vector<CCIndex>& vertices = graph.cellsOfDimension(0);
  parallelBlocks(vertices.size(), solverThreads(), [&](std::size_t i) {
    const Vector<N, int>& fixed = vertexAttr[vertices[i]].dirichlet;
    for(std::size_t c = 0; c < N; ++c)
      if(fixed[c] != 0) {
        hasDirichlet = true;
        return false;
      }
    return true;
  });
}

template <typename V> void Solver<V>::calcDirichletDeriv(VertexAttr& vertexData)
{
  if(!hasDirichlet)
    return;
  forRecords(vertexData, [&](std::size_t, CCIndex, SolverVertexData& d) {
    for(std::size_t c = 0; c < N; ++c)
      if(d.dirichlet[c] != 0) {
        d.dirichletDx[c] = d.dx[c];
        d.dx[c] = 0;
      } else
        d.dirichletDx[c] = 0;
  });
}

template <typename V> void Solver<V>::calcDirichletJac()
{
  if(!hasDirichlet)
    return;
  forRecords([&](std::size_t i, CCIndex v, SolverVertexData& d) {
    bool anyFixed = false;
    for(std::size_t c = 0; c < N; ++c)
      if(d.dirichlet[c] != 0) {
        d.dirichletDx[c] = d.dx[c];
        d.dx[c] = 0;
        d.jacobian[c] = Vector<N, double>();
        d.jacobian(c, c) = 1;
        anyFixed = true;
      } else
        d.dirichletDx[c] = 0;
    if(!anyFixed)
      return;
    forEdges(i, v, [&](SolverEdgeData& e) {
      for(std::size_t c = 0; c < N; ++c)
        if(d.dirichlet[c] != 0)
          e.jacobian[c] = Vector<N, double>();
    });
  });
}

template <typename V> double Solver<V>::calcNorm(V SolverVertexData::*member)
{
  const std::vector<CCIndex>& vertices = graph.cellsOfDimension(0);
  const int threads = solverThreads();
  std::vector<double> sums(std::size_t(threads), 0.0);
  std::vector<double> largest(std::size_t(threads), -std::numeric_limits<double>::infinity());
  const bool checkFixed = hasDirichlet;
  const double scale = checkFixed ? largestComponent(member) : 0;
  SolverVertexData* const* bound = boundOf(vertexAttr);
  parallelBlocks(vertices.size(), threads, [&](std::size_t i) {
    const SolverVertexData& d = bound ? *bound[i] : vertexAttr[vertices[i]];
    V value = d.*member;
    if(checkFixed)
      for(std::size_t c = 0; c < N; ++c)
        if(d.dirichlet[c] != 0 && value[c] != 0) {
          if(!roundOff(value[c], scale))
            std::cerr << ("Solver::calcNorm Non zero value found on dirichlet node (" + shortest(value[c]) + ")\n");
          value[c] = 0;
        }
    const double n = norm(value);
    const auto t = std::size_t(omp_get_thread_num());
    sums[t] += n;
    largest[t] = std::max(largest[t], n);
    return true;
  });
  double sum = 0, most = -std::numeric_limits<double>::infinity();
  for(int t = 0; t < threads; ++t) {
    sum += sums[std::size_t(t)];
    most = std::max(most, largest[std::size_t(t)]);
  }
  return 0.5 * (sum / double(vertices.size()) + most);
}

template <typename V> double Solver<V>::largestComponent(V SolverVertexData::*member)
{
  const std::vector<CCIndex>& vertices = graph.cellsOfDimension(0);
  std::vector<double> largest(std::size_t(solverThreads()), 0.0);
  SolverVertexData* const* bound = boundOf(vertexAttr);
  parallelBlocks(vertices.size(), solverThreads(), [&](std::size_t i) {
    const V& value = (bound ? *bound[i] : vertexAttr[vertices[i]]).*member;
    double& most = largest[std::size_t(omp_get_thread_num())];
    for(std::size_t c = 0; c < N; ++c)
      most = std::max(most, std::fabs(value[c]));
    return true;
  });
  return *std::max_element(largest.begin(), largest.end());
}

template <typename V> bool Solver<V>::convergenceTest(double threshold, double xNorm, double dxNorm)
{
  const bool converged = threshold > dxNorm;
  lastNorm = dxNorm;
  std::cerr << (converged ? "Converged, X Norm:" : "Not converged, X Norm:") << xNorm << " Dx Norm:" << dxNorm
            << std::endl;
  residuals.note(dxNorm);
  if(converged) {
    residuals.begin();
    return false;
  }
  // The values did not move, so every further step would repeat this one.
  const bool floor = xNorm == 0 && solves() && maxSteps > 0;
  if(!floor && !residuals.stalledOut())
    return true;
  // The run ends here, unconverged.
  if(residuals.blewUp(dxNorm))
    diverged(residuals.blowUpCause(dxNorm));
  if(floor) {
    QString text = QString("%1::step cannot converge: the step changed nothing (X Norm 0), so the residual norm "
                           "stays at %2, the lowest this run reaches")
                       .arg(name(), QString::fromStdString(shortest(dxNorm)));
    if(method >= BackwardEuler)
      text += QString(" with CG Tolerance %1 and CG Max Iter %2")
                  .arg(QString::fromStdString(shortest(cgTolerance)))
                  .arg(cgMaxIter);
    throw text + QString("; the threshold %1 is not above it").arg(QString::fromStdString(shortest(threshold)));
  }
  throw QString("%1::step did not converge in %2 steps: for the last %3 the residual norm stayed at %4 or above, "
                "the threshold is %5")
      .arg(name())
      .arg(residuals.steps())
      .arg(residuals.stalled())
      .arg(QString::fromStdString(shortest(residuals.lowest())), QString::fromStdString(shortest(threshold)));
}

template <typename V> void Solver<V>::diverged(const QString& cause)
{
  putBackRun();
  divergedNow = true;
  throw QString("%1::step The solution diverged (%2); %3").arg(name(), cause, divergenceAdvice());
}

template <typename V> void Solver<V>::putBackRun()
{
  const std::vector<CCIndex>& vertices = graph.cellsOfDimension(0);
  if(startValues.size() == vertices.size()) {
    forRecords([&](std::size_t i, CCIndex, SolverVertexData& d) { d.x = startValues[i]; });
    setValuesAll(vertexAttr);
  }
  // After the values: the store's put-back may erase maps that the providers write them into.
  if(runStart) {
    putBack = runStart->restore();
    runStart.reset();
  }
}

template <typename V> QString Solver<V>::divergenceAdvice() const
{
  switch(method) {
  case AdaptiveEuler: return QStringLiteral("try a smaller Max Dt");
  case Newton: return QStringLiteral("a Newton step does not depend on Dt: try Method \"BackwardEuler-Newton\"");
  case DiffusionDirect: return QStringLiteral("a direct solve does not depend on Dt: try another Solver Type");
  default: return QStringLiteral("try a smaller Dt");
  }
}

template <typename V> bool Solver<V>::valuesLeftRange()
{
  std::atomic<bool> left{false};
  forRecords([&](std::size_t i, CCIndex, SolverVertexData& d) {
    if(!range.sane(i, d.x))
      left = true;
  });
  return left;
}

template <typename V> void Solver<V>::divergeIfValuesLeftRange()
{
  if(!valuesLeftRange())
    return;
  SolverVertexData* const* bound = boundOf(vertexAttr);
  const std::vector<CCIndex>& vertices = graph.cellsOfDimension(0);
  diverged(range.cause(vertices.size(), [&](std::size_t i) -> const V& {
    return (bound ? *bound[i] : vertexAttr[vertices[i]]).x;
  }));
}

template <typename V> std::pair<double, double> Solver<V>::solveAndMeasure()
{
  solve();
  const double xNorm = calcNorm(&SolverVertexData::increment);
  const double dxNorm = calcNorm(&SolverVertexData::dx);
  if(!std::isfinite(xNorm) || !std::isfinite(dxNorm))
    diverged();
  return {xNorm, dxNorm};
}

template <typename V> void Solver<V>::solve()
{
  const std::vector<CCIndex>& vertices = graph.cellsOfDimension(0);
  if(!solves() || vertices.empty())
    return;
  // Kept for the run that initSolver began, so that a diverging run can give the providers the
  // values they had before it.
  if(startValues.size() != vertices.size()) {
    getValuesAll(vertexAttr);
    startValues.resize(vertices.size());
    forRecords([&](std::size_t i, CCIndex, SolverVertexData& d) { startValues[i] = d.x; });
    range.begin(startValues, rangeVertices);
  }
  divergedNow = false;
  try {
    switch(method) {
    case Euler: solveEuler(); break;
    case AdaptiveEuler: solveAdaptiveEuler(); break;
    case BackwardEuler: solveBackwardEuler(false); break;
    case BackwardEulerNewton: solveBackwardNewton(); break;
    case Newton: solveBackwardEuler(true); break;
    case DiffusionDirect: DirectSolver(); break;
    case Trapezoidal: solveTrapezoidal(); break;
    default: throw QString("Solver::solve Invalid solver method %1").arg(method);
    }
  } catch(const QString& error) {
    // A provider that failed on values the run drove out of range failed because the run
    // diverged.
    if(!divergedNow && valuesLeftRange())
      diverged(error);
    throw;
  }
}

template <typename V> double Solver<V>::cutStep(double t, bool& truncated) const
{
  double h = dt;
  if(step < t + h) {
    h = step - t;
    truncated = true;
  } else if(stepDone(t + h))
    h = step - t;
  return h;
}

template <typename V> void Solver<V>::evaluate(VertexAttr& vertexData)
{
  for(SolverDerivs<V>* d : derivs) {
    d->getValues(*this, vertexData);
    d->calcDerivatives(*this, vertexData);
  }
}

template <typename V> void Solver<V>::getValuesAll(VertexAttr& vertexData)
{
  for(SolverDerivs<V>* d : derivs)
    d->getValues(*this, vertexData);
}

template <typename V> void Solver<V>::setValuesAll(VertexAttr& vertexData)
{
  for(SolverDerivs<V>* d : derivs)
    d->setValues(*this, vertexData);
}

template <typename V> void Solver<V>::solveEuler()
{
  double t = 0;
  unsigned int steps = 0;
  bool truncated = false;
  while(steps < maxSteps) {
    const double h = cutStep(t, truncated);
    forRecords([&](std::size_t, CCIndex, SolverVertexData& d) { d.dx = V(); });
    evaluate(vertexAttr);
    calcDirichletDeriv();
    forRecords([&](std::size_t, CCIndex, SolverVertexData& d) {
      d.increment = d.dx * h;
      d.x += d.increment;
    });
    divergeIfValuesLeftRange();
    t += h;
    ++steps;
    setValuesAll(vertexAttr);
    if(stepDone(t))
      break;
  }
  if(printStats)
    std::cerr << "Solver steps: " << steps << " Elapsed time: " << t << " Norm:" << calcNorm(&SolverVertexData::dx)
              << std::endl;
}

template <typename V> void Solver<V>::solveAdaptiveEuler()
{
  // Heun's predictor-corrector. The providers work on the solver's own records (those that cache
  // pointers into them see no other map); the start of a step is kept aside in vertex order.
  const std::vector<CCIndex>& vertices = graph.cellsOfDimension(0);
  std::vector<V> startX(vertices.size()), startDx(vertices.size());
  double t = 0, h = 0, err = 0;
  unsigned int steps = 0;
  bool truncated = false;
  const int threads = solverThreads();
  while(steps < maxSteps) {
    h = cutStep(t, truncated);
    forRecords([&](std::size_t, CCIndex, SolverVertexData& d) { d.dx = V(); });
    evaluate(vertexAttr);
    calcDirichletDeriv(vertexAttr);
    forRecords([&](std::size_t i, CCIndex, SolverVertexData& d) {
      startX[i] = d.x;
      startDx[i] = d.dx;
      d.x += d.dx * h;  // the predictor
      d.dx = V();
    });
    for(SolverDerivs<V>* d : derivs) {
      d->setValues(*this, vertexAttr);
      d->calcDerivatives(*this, vertexAttr);
    }
    calcDirichletDeriv(vertexAttr);

    std::vector<double> partial(std::size_t(threads), 0.0);
    forRecords([&](std::size_t i, CCIndex, SolverVertexData& d) {
      const V predictedDx = d.dx;
      d.dx = (startDx[i] + predictedDx) * 0.5;
      d.increment = d.dx * h;
      d.x = startX[i] + d.increment;
      partial[std::size_t(omp_get_thread_num())] += norm((predictedDx - startDx[i]) * (0.5 * h));
    });
    divergeIfValuesLeftRange();
    err = 0;
    for(double p : partial)
      err += p;
    setValuesAll(vertexAttr);
    t += h;
    ++steps;

    if(!truncated) {
      const double g = maxNorm / err;
      const double factor = g < 1.0 / 3.0 ? 0.3 : (g > 2 ? 1.8 : 0.9 * g);
      dt = minDt < maxDt ? std::min(std::max(dt * factor, minDt), maxDt) : maxDt;
    }
    if(stepDone(t))
      break;
  }
  if(printStats) {
    std::cerr << "Solver steps: " << steps << " Elapsed time: " << t << " Final Dt: " << dt << " ";
    printTruncation(truncated, h);
    std::cerr << "Est. error:" << err << std::endl;
  }
}

}

#include "solver/SolverDerivs.hpp"
#include "solver/SolverImplicit.hpp"

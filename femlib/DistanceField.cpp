/*
 * Computes distances over a triangle mesh with the heat method, along with the linear solves it is
 * built from. Hodge values come first: one map holds face areas, vertex dual areas and cotangent
 * edge weights, and the solvers read the last two. The distance run lets heat flow briefly from
 * the source vertices, turns its gradient into a unit field, and solves a Poisson equation for the
 * potential whose gradient fits that field. The solvers fill per-vertex and per-edge records and
 * hand them to one shared routine; separate processes exchange results through named attributes.
 */
#include "DistanceField.h"

#include "DistanceFieldRun.h"
#include "FemAttrLookup.h"
#include "FemSolverInstances.h"

#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "cc/CellTupleG.h"
#include "data/Mesh.h"
#include "solver/ParallelBlocks.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <vector>

namespace vlt {

using distance::flagParm;
using distance::forEach;
using distance::numberParm;
using distance::runTarget;

namespace {

using V1 = Vector<1, double>;
using M11 = Matrix<1, 1, double>;
using P3 = Vector<3, double>;
using Nhbd = DistNhbd<CCStructure>;
using DVec = Solver<V1>::DVec;
using DMat = Solver<V1>::DMat;
using OrientedEdge = ccf::OrientedObject<CCIndex>;
using VertexRecords = AttrMap<CCIndex, VertexData>;

// Starting value of the minimum search and, negated, of the maximum search.
constexpr double Largest = std::numeric_limits<double>::max();

// The smallest and largest value of f(i) over [0, n).
template <typename F> std::pair<double, double> bounds(std::size_t n, F&& f)
{
  // With n = 0 these come back unchanged, so the minimum is then larger than the maximum. A NaN
  // fails both comparisons and is skipped, which is why the distance run tests for NaN separately.
  double lo = Largest, hi = -Largest;
  const std::int64_t count = std::int64_t(n);
#pragma omp parallel for num_threads(blockThreads(n)) schedule(static) reduction(min : lo) reduction(max : hi)
  for(std::int64_t i = 0; i < count; ++i) {
    // f runs on several threads at once but exactly once per index, so it may write to entries
    // that belong to its own index; storeSolution relies on this.
    const double value = f(std::size_t(i));
    lo = std::min(lo, value);
    hi = std::max(hi, value);
  }
  return {lo, hi};
}

// The sum of the edge weights at vertex v.
double weightSum(const CCStructure& cs, CCIndex v, CCIndexDoubleAttr& hodge)
{
  // For a cotangent Laplacian this is the diagonal entry. A border edge counts with the half
  // cotangent of its single face.
  double sum = 0;
  for(CCIndex e : cs.cobounds(v))
    sum += hodge[e];
  return sum;
}

// Solves the assembled system A x = b of one typed run: b from `rhs`, the start from `solution`
// (useInitial) or 0, the diagonal from `diagonal` and the off-diagonal part from the edge records
// bound by OffDiagonal. The solution is left in `solution` of the vertex records; the result is the
// iteration count.
template <typename OffDiagonal, typename EdgeRecords, typename Routine>
int solveSystem(const CCStructure& cs, VertexRecords& vertexData, EdgeRecords& edgeData, bool useInitial,
                Routine&& routine)
{
  // The neighbourhood is set up and written first because every vector and matrix part below
  // refers to it.
  Nhbd nhbd(&cs);
  nhbd.write();
  DistVertexAttr<Nhbd, VertexData, V1> b(&nhbd, &vertexData, &VertexData::rhs);
  DistVertexAttr<Nhbd, VertexData, V1> x(&nhbd, &vertexData, &VertexData::solution);
  DistVertexAttr<Nhbd, VertexData, M11> diagonal(&nhbd, &vertexData, &VertexData::diagonal);
  OffDiagonal offDiagonal(&nhbd, &edgeData, &EdgeData::offDiagonal);
  b.write();
  if(useInitial)
    x.write();
  else {
    // Allocation alone does not define the contents, so the zero start has to be filled in on the
    // device; the solution records are not sent in this case.
    x.alloc();
    fillGPU(0, x.deviceData.get());
  }
  diagonal.write();
  offDiagonal.write();
  DVec bVec(&nhbd, &b), xVec(&nhbd, &x);
  DMat A(&nhbd, &diagonal, &offDiagonal);
  const int iterations = routine(A, xVec, bVec);
  // Brings the result back into the vertex records. Callers take the solution from there, so this
  // has to come before the return.
  x.read();
  return iterations;
}

// Writes the solved records into the solution attribute; returns the bounds of the solution.
std::pair<double, double> storeSolution(const std::vector<CCIndex>& vertices, VertexRecords& vertexData,
                                        CCIndexDoubleAttr& solution)
{
  return bounds(vertices.size(), [&](std::size_t i) {
    const double u = vertexData[vertices[i]].solution[0];
    solution[vertices[i]] = u;
    return u;
  });
}

// The heat and both Poisson solves: a symmetric system with one coefficient per edge,
//   diagonal = mass A(v) + k sum w,  off-diagonal = -k w,  rhs = f(v) (times A(v) when weighted),
// solved by conjugate gradients from 0.
struct SymmetricSystem {
  // Factor of the dual area on the diagonal: 1 for the heat step, 0 for the Poisson solves, whose
  // rows then sum to zero and fix the solution only up to a constant.
  double mass;
  // Factor of the edge weights. With -1 each row reads: sum of w (u_neighbour - u_v) = right-hand
  // side.
  double k;
  // True when the input is a density per unit area, false when it is already integrated over the
  // vertex's dual area.
  bool weighted;
  double tolerance;
  const char* equation;  // "<n> CG iterations on <equation>."
  const char* solution;  // "<solution> has bounds (min,max)"
};

void solveSymmetric(const CCStructure& cs, const SymmetricSystem& sys, CCIndexDoubleAttr& hodge,
                    CCIndexDoubleAttr& input, CCIndexDoubleAttr& solution)
{
  VertexRecords vertexData;
  AttrMap<CCIndex, EdgeData> edgeData;
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  forEach(vertices.size(), [&](std::size_t i) {
    const CCIndex v = vertices[i];
    VertexData& d = vertexData[v];
    // With mass 1, k 0.5, area 2 and four edges of weight 1, the diagonal is 2 + 0.5 * 4 = 4 and
    // each neighbour gets -0.5. The row sums to 2, the area, so a constant input is its own
    // solution.
    d.diagonal(0, 0) = sys.mass * hodge[v] + sys.k * weightSum(cs, v, hodge);
    d.rhs[0] = sys.weighted ? input[v] * hodge[v] : input[v];
  });
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  // One record per unoriented edge serves both of its rows, which makes the matrix symmetric as
  // conjugate gradients require.
  forEach(edges.size(), [&](std::size_t j) { edgeData[edges[j]].offDiagonal(0, 0) = -sys.k * hodge[edges[j]]; });

  const int iterations = solveSystem<DistEdgeSymmetricAttr<Nhbd, EdgeData, M11>>(
      cs, vertexData, edgeData, false,
      [&](DMat& A, DVec& x, DVec& b) { return CG(A, x, b, sys.tolerance, 1000, 1e100, 1); });
  // Input and weights were copied into the records before this point, so the solution may be
  // written to the same map as the input.
  const auto range = storeSolution(vertices, vertexData, solution);
  std::cerr << iterations << " CG iterations on " << sys.equation << "." << std::endl;
  std::cerr << sys.solution << " has bounds (" << range.first << "," << range.second << ")" << std::endl;
}

// The attribute maps named by the parameters, in the order given: the run reads all but the last,
// which it writes (made when new). Throws "<title>: Attribute names are needed." when a name is
// empty and "<title>: No attribute named: <name>" for a map it reads that the mesh lacks, before
// any map is made.
template <std::size_t N>
std::array<CCIndexDoubleAttr*, N> namedMaps(const Process& p, Mesh& mesh, const char* const (&names)[N],
                                           const char* title)
{
  // All names are checked in a first pass, so an empty output name is reported before any lookup.
  QString values[N];
  for(std::size_t i = 0; i < N; ++i) {
    values[i] = p.parm(names[i]);
    if(values[i].isEmpty())
      throw QString("%1: Attribute names are needed.").arg(title);
  }
  std::array<CCIndexDoubleAttr*, N> maps;
  for(std::size_t i = 0; i + 1 < N; ++i) {
    maps[i] = fem::findAttrMap<CCIndex, double>(mesh.attributes, values[i]);
    if(!maps[i])
      throw QString("%1: No attribute named: %2").arg(title, values[i]);
  }
  // The output map is fetched last: a run that fails on a missing input leaves no new attribute
  // behind.
  maps[N - 1] = &mesh.attributes.attrMap<CCIndex, double>(values[N - 1], true);
  return maps;
}

// The order matters: callers take maps[0] as the weights, maps[1] as the input and maps[2] as the
// solution, and namedMaps creates only the last.
const char* const SolverMaps[] = {"Hodge Attribute", "Input Attribute", "Solution Attribute"};

// The parameters of the heat and diffusion processes: the same names, descriptions and order, with
// these defaults of their own.
struct TimeSolverDefaults {
  // The defaults are text because the parameters are added as strings and turned into numbers when
  // a process runs.
  const char* decay;
  const char* useInitial;
  const char* inputDescription;
  const char* input;
  const char* solution;
};

void addTimeSolverParms(Process& p, const TimeSolverDefaults& d)
{
  p.addParm("Complex Name", "Name of mesh", "");
  p.addParm("Diffusion Constant", "Diffusion constant", "0.1");
  p.addParm("Decay Constant", "Decay constant", d.decay);
  p.addParm("Use initial", "Use an initial guess", d.useInitial);
  p.addParm("Max iteration", "Maximum solver iteration", "5000.0");
  p.addParm("Solve error", "Error threshold for solving", "1e-20");
  p.addParm("Hodge Attribute", "Name of double-valued attribute containing computed Hodge values", "Hodge Values");
  p.addParm("Input Attribute", d.inputDescription, d.input);
  p.addParm("Solution Attribute", "Name of double-valued attribute containing solution values", d.solution);
}

// The cotangent of the angle at c of the triangle (a, b, c).
double cotangentAt(const P3& a, const P3& b, const P3& c)
{
  // Both vectors point towards c, and the two reversals cancel in the dot product. The value is
  // cosine over sine: 0 at a right angle, about 0.577 at 60 degrees, negative beyond 90. A
  // triangle without area divides by zero, and the non-finite weight is caught later in
  // DistanceField::run.
  const P3 u = c - b, w = c - a;
  return (u * w) / norm(u ^ w);
}

} // namespace

// ---- Initial set --------------------------------------------------------------------------------

InitializeFromVertexSelection::InitializeFromVertexSelection(const Process& parent) : Process(parent)
{
  setName("Distance Field/01 Initialize attribute from selected vertices");
  addParm("Complex Name", "Name of cell complex", "");
  addParm("Attribute", "Name of double-valued attribute to set", "Initial Set");
}

bool InitializeFromVertexSelection::run()
{
  const auto target = runTarget(*this, "Initialize from Vertex Selection");
  const QString name = parm("Attribute");
  if(name.isEmpty())
    throw QString("Initialize from Vertex Selection: An attribute name is needed.");
  CCIndexDoubleAttr& output = target.mesh.attributes.attrMap<CCIndex, double>(name, true);
  return run<double>(target.mesh.ccStructure(target.ccName), target.mesh.indexAttr(), output);
}

template <typename T>
bool InitializeFromVertexSelection::run(const CCStructure& cs, const CCIndexDataAttr& indexAttr,
                                        AttrMap<CCIndex, T>& output)
{
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  // Every vertex is written, so marks from an earlier selection are replaced rather than added to.
  forEach(vertices.size(), [&](std::size_t i) { output[vertices[i]] = indexAttr[vertices[i]].selected ? 1 : 0; });
  return true;
}

// The template's body is in this source file, so each value type used elsewhere needs an
// instantiation here.
template bool InitializeFromVertexSelection::run<double>(const CCStructure&, const CCIndexDataAttr&,
                                                         AttrMap<CCIndex, double>&);

// ---- Hodge values -------------------------------------------------------------------------------

Compute2DHodgeValues::Compute2DHodgeValues(const Process& parent) : Process(parent)
{
  setName("Distance Field/Compute 2D Hodge Values");
  addParm("Complex Name", "Name of triangular mesh", "");
  addParm("Attribute", "Name of double-valued attribute to fill", "Hodge Values");
}

bool Compute2DHodgeValues::run()
{
  const auto target = runTarget(*this, "Compute 2D Hodge Values");
  CCStructure& cs = target.mesh.ccStructure(target.ccName);
  // Tested before the attribute map is requested, so a complex without faces does not gain an
  // empty attribute.
  if(cs.maxDimension() < 2)
    throw QString("Compute 2D Hodge Values: Cell complex %1 is %2-dimensional.")
        .arg(target.ccName)
        .arg(cs.maxDimension());
  CCIndexDataAttr& indexAttr = target.mesh.indexAttr();
  const QString name = parm("Attribute");
  if(name.isEmpty())
    throw QString("Compute 2D Hodge Values: An attribute name is needed.");
  return run(cs, indexAttr, target.mesh.attributes.attrMap<CCIndex, double>(name, true));
}

bool Compute2DHodgeValues::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, CCIndexDoubleAttr& hodge) const
{
  // The areas read below are the faces' stored measures, so the geometry is refreshed first; if
  // that fails, no weight has been written.
  if(!updateFaceGeometry(cs, indexAttr))
    return false;
  // Reading through a const reference selects the map's const lookup inside the parallel loops.
  const CCIndexDataAttr& ia = indexAttr;
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  forEach(faces.size(), [&](std::size_t i) { hodge[faces[i]] = ia[faces[i]].measure; });

  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  // Needs the face areas written just above. Each triangle gives a third of its area to each
  // corner: a vertex amid six faces of area 0.5 gets 3 / 3 = 1.
  forEach(vertices.size(), [&](std::size_t i) {
    double sum = 0;
    for(CCIndex f : cs.incidentCells(vertices[i], 2))
      sum += hodge[f];
    hodge[vertices[i]] = sum / 3.0;
  });

  // Each face beside the edge adds half the cotangent of its angle opposite the edge; the tuple's
  // vertex flip of dimension 1 reaches the face's third corner.
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  forEach(edges.size(), [&](std::size_t i) {
    ccf::CellTupleG t(cs, edges[i]);
    const P3& p0 = ia[t.cell(0)].pos;
    const P3& p1 = ia[t.other(0)].pos;
    // The second flip undoes the first, so the tuple is back on the edge being measured when the
    // lambda returns. The caller depends on that when it crosses to the other face.
    const auto third = [&]() {
      t.flip(1);
      const double cot = cotangentAt(p1, p0, ia[t.other(0)].pos);
      t.flip(1);
      return cot;
    };
    // INFTY marks the outside, which adds nothing; a border edge therefore keeps only its one
    // face's half cotangent. This must be evaluated before the flip below moves the tuple to the
    // opposite face.
    const double c1 = t.cell(2) != CCIndex::INFTY ? third() : 0.0;
    t.flip(2);
    const double c2 = t.cell(2) != CCIndex::INFTY ? third() : 0.0;
    // An inner edge between two equilateral triangles gets 0.5 * (0.577 + 0.577) = 0.577. The
    // diagonal of a square gets 0, since both opposite angles are right angles. Obtuse angles can
    // make the weight negative.
    hodge[edges[i]] = 0.5 * (c1 + c2);
  });
  return true;
}

// ---- Heat and Poisson ---------------------------------------------------------------------------

SolveHeatEquation::SolveHeatEquation(const Process& parent) : Process(parent)
{
  setName("Distance Field/03 Solve Heat Equation");
  addTimeSolverParms(*this, {"0.0", "0.0", "Name of double-valued attribute containing source values", "Heat RHS",
                             "Heat Solution"});
}

bool SolveHeatEquation::run()
{
  const auto target = runTarget(*this, "Solve Heat Equation");
  const double diffusion = numberParm(*this, "Diffusion Constant", 0.1);
  const auto maps = namedMaps(*this, target.mesh, SolverMaps, "Solve Heat Equation");
  return run(target.mesh.ccStructure(target.ccName), diffusion, *maps[0], *maps[1], *maps[2]);
}

bool SolveHeatEquation::run(const CCStructure& cs, double diffusion, CCIndexDoubleAttr& hodge,
                            CCIndexDoubleAttr& input, CCIndexDoubleAttr& solution)
{
  // This is one implicit time step, (A + k L) u = A f, where the diffusion argument plays the part
  // of constant times duration. The input is weighted by dual area, so the result does not depend
  // on how finely a region is meshed in the way raw vertex sums would.
  solveSymmetric(cs, {1.0, diffusion, true, 1e-30, "heat equation", "Heat equation solution"}, hodge, input,
                 solution);
  return true;
}

bool SolvePoissonEquation::run(const CCStructure& cs, CCIndexDoubleAttr& hodge, CCIndexDoubleAttr& input,
                               CCIndexDoubleAttr& solution)
{
  // The input is a density here and is multiplied by the dual area, unlike in the symmetric
  // variant below.
  solveSymmetric(cs, {0.0, -1.0, true, 1e-30, "Poisson equation", "Poisson solution"}, hodge, input, solution);
  return true;
}

SolveSymmetricPoissonEquation::SolveSymmetricPoissonEquation(const Process& parent) : Process(parent)
{
  setName("Distance Field/02b Solve Symmetric Poisson Equation");
  addParm("Complex Name", "Name of mesh", "");
  addParm("Hodge Attribute", "Name of double-valued attribute containing computed Hodge values", "Hodge Values");
  addParm("Input Attribute", "Name of double-valued attribute containing input values", "Poisson RHS");
  addParm("Solution Attribute", "Name of double-valued attribute containing solution values", "Poisson Solution");
}

bool SolveSymmetricPoissonEquation::run()
{
  const auto target = runTarget(*this, "Solve Symmetric Poisson Equation");
  const auto maps = namedMaps(*this, target.mesh, SolverMaps, "Solve Symmetric Poisson Equation");
  return run(target.mesh.ccStructure(target.ccName), *maps[0], *maps[1], *maps[2]);
}

bool SolveSymmetricPoissonEquation::run(const CCStructure& cs, CCIndexDoubleAttr& hodge, CCIndexDoubleAttr& input,
                                        CCIndexDoubleAttr& solution)
{
  // The input goes in unweighted because it is taken as already integrated around each vertex,
  // which is the form in which the distance run delivers its divergence.
  solveSymmetric(cs, {0.0, -1.0, false, 1e-9, "symmetric Poisson equation", "Symmetric Poisson solution"}, hodge,
                 input, solution);
  return true;
}

// ---- Diffusion ----------------------------------------------------------------------------------

SolveDiffusionEquation::SolveDiffusionEquation(const Process& parent) : Process(parent)
{
  setName("Distance Field/04 Solve Diffusion Equation");
  addTimeSolverParms(*this, {"0.1", "1.0",
                             "Name of double-valued attribute containing source values; nonzero values will be held "
                             "constant",
                             "Diffusion RHS", "Diffusion Solution"});
}

bool SolveDiffusionEquation::run()
{
  const auto target = runTarget(*this, "Solve Diffusion Equation");
  const double diffusion = numberParm(*this, "Diffusion Constant", 0.1);
  const double decay = numberParm(*this, "Decay Constant", 0.1);
  // When set, the values already in the solution attribute become the solver's start.
  const bool useInitial = flagParm(*this, "Use initial");
  const double maxIterations = numberParm(*this, "Max iteration", 5000);
  const double solveError = numberParm(*this, "Solve error", 1e-20);
  const auto maps = namedMaps(*this, target.mesh, SolverMaps, "Solve Diffusion Equation");
  return run(target.mesh.ccStructure(target.ccName), diffusion, decay, maxIterations, solveError, useInitial,
             *maps[0], *maps[1], *maps[2]);
}

bool SolveDiffusionEquation::run(const CCStructure& cs, double diffusion, double decay, double maxIterations,
                                 double solveError, bool useInitial, CCIndexDoubleAttr& hodge,
                                 CCIndexDoubleAttr& input, CCIndexDoubleAttr& solution)
{
  // Finds a steady state: at free vertices decay and diffusion balance, and at vertices of nonzero
  // input the value is held. Zero means free, so a vertex cannot be held at zero through the
  // input.
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  if(DEBUG) {
    std::cout << "Solving heat equation with: " << diffusion << " diff, and " << decay << " decay" << std::endl;
    std::cout << "Numerical parameters are: " << maxIterations << " maxIt, and " << solveError << " solveError"
              << std::endl;
    std::cout << vertices.size() << " " << input.size() << std::endl;
    if(useInitial)
      std::cout << "Using initial guess" << std::endl;
  }

  // A vertex of nonzero input (NaN included) is a row x(v) = f(v).
  VertexRecords vertexData;
  forEach(vertices.size(), [&](std::size_t i) {
    const CCIndex v = vertices[i];
    VertexData& d = vertexData[v];
    const double f = input[v];
    d.rhs[0] = f;
    // A held row has diagonal 1, right-hand side f and no coupling, so it yields f itself. A free
    // row has right-hand side 0, since its f is zero.
    d.diagonal(0, 0) = f != 0 ? 1.0 : decay * hodge[v] + diffusion * weightSum(cs, v, hodge);
    if(useInitial)
      d.solution[0] = solution[v];
  });
  // Keyed by oriented edge because the two directions can differ: a held vertex ignores its
  // neighbour while the neighbour still sees the held value.
  AttrMap<OrientedEdge, EdgeData> edgeData;
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  forEach(edges.size(), [&](std::size_t j) {
    const CCIndex e = edges[j];
    const auto ab = cs.edgeBounds(e);
    const double coupling = -diffusion * hodge[e];
    // The positive orientation carries the row of the edge's first vertex, the negative that of
    // the second. With diffusion 0.1, weight 0.5 and only the first vertex held, the entries are 0
    // and -0.05.
    edgeData[OrientedEdge(e, ccf::POS)].offDiagonal(0, 0) = input[ab.first] != 0 ? 0.0 : coupling;
    edgeData[OrientedEdge(e, ccf::NEG)].offDiagonal(0, 0) = input[ab.second] != 0 ? 0.0 : coupling;
  });

  // The limit is truncated to an unsigned count; one that is not a positive number allows none.
  const unsigned limit = maxIterations >= double(UINT_MAX) ? UINT_MAX
                         : maxIterations > 0            ? unsigned(maxIterations)
                                                        : 0u;
  // Clearing the held rows but not the matching columns makes the matrix unsymmetric, hence
  // BiCGStab in place of the conjugate gradients used above.
  const int iterations = solveSystem<DistEdgeAttr<Nhbd, EdgeData, M11>>(
      cs, vertexData, edgeData, useInitial,
      [&](DMat& A, DVec& x, DVec& b) { return BiCGStab(A, x, b, solveError, limit, 1e100, 1); });
  const auto range = storeSolution(vertices, vertexData, solution);
  std::cerr << iterations << " CG iterations on diffusion equation." << std::endl;
  std::cerr << "Diffusion solution has bounds (" << range.first << "," << range.second << ")" << std::endl;
  // Reaching the limit counts as failure: with 5000, a run of 4999 iterations passes and one of
  // 5000 does not. The last iterate has already been stored by then and stays in the solution
  // attribute.
  if(double(iterations) >= maxIterations) {
    std::cerr << "Diffusion equation did not converge: max iterations reached" << std::endl;
    return false;
  }
  return true;
}

// ---- Distance field -----------------------------------------------------------------------------

DistanceField::DistanceField(const Process& parent) : Process(parent)
{
  setName("Distance Field/05 Compute Distance Field");
  addParm("Complex Name", "Name of mesh", "");
  addParm("Diffusion Scale", "Spatial scale for initial diffusion", "10");
  addParm("Hodge Attribute", "Name of double-valued attribute containing computed Hodge values", "Hodge Values");
  addParm("Source Attribute", "Name of double-valued attribute containing source points", "Initial Set");
  addParm("Solution Attribute", "Name of double-valued attribute containing computed distance field",
          "Distance solution");
}

bool DistanceField::run()
{
  const auto target = runTarget(*this, "Compute Distance Field");
  const CCStructure& cs = target.mesh.ccStructure(target.ccName);
  const CCIndexDataAttr& indexAttr = target.mesh.indexAttr();
  const char* const names[] = {"Hodge Attribute", "Source Attribute", "Solution Attribute"};
  const double scale = numberParm(*this, "Diffusion Scale", 1.0);
  const auto maps = namedMaps(*this, target.mesh, names, "Compute Distance Field");
  target.mesh.updateProperties(target.ccName);
  return run(cs, scale, indexAttr, *maps[0], *maps[1], *maps[2]);
}

bool DistanceField::run(const CCStructure& cs, double scale, const CCIndexDataAttr& indexAttr,
                        CCIndexDoubleAttr& hodge, CCIndexDoubleAttr& source, CCIndexDoubleAttr& solution)
{
  const std::vector<CCIndex> vertices = cs.cellsOfDimension(0);
  const std::vector<CCIndex> edges = cs.cellsOfDimension(1);
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  const auto pos = [&](CCIndex v) -> const P3& { return indexAttr[v].pos; };

  // The heat flows for the square of the mean edge length, times the scale.
  double lengthSum = 0;
  const std::int64_t ne = std::int64_t(edges.size());
#pragma omp parallel for num_threads(blockThreads(edges.size())) schedule(static) reduction(+ : lengthSum)
  // The summation is a reduction over threads, so the last digits of the mean may vary with the
  // thread count.
  for(std::int64_t j = 0; j < ne; ++j) {
    const auto ab = cs.edgeBounds(edges[std::size_t(j)]);
    lengthSum += norm(pos(ab.first) - pos(ab.second));
  }
  const double h = lengthSum / double(edges.size());
  CCIndexDoubleAttr heat;
  // Squaring the mean edge length makes the flow time follow the mesh's units: h = 0.5 with scale
  // 10 gives 2.5. The typed run is called directly, so the heat stays in a local map and no
  // attribute is made for it.
  SolveHeatEquation(*this).run(cs, scale * h * h, hodge, source, heat);

  // A vertex the heat has not reached has no usable gradient around it. This only warns; the
  // computation goes on.
  const double coldest = bounds(vertices.size(), [&](std::size_t i) { return heat[vertices[i]]; }).first;
  if(coldest <= 0)
    std::cerr << "DistanceField: Diffusion may not have reached the entire mesh; "
              << "try increasing the diffusion scale parameter." << std::endl;

  // The unit field against the heat gradient; the gradient's factor 1 / (2 area) is left out, only
  // its direction counts.
  AttrMap<CCIndex, P3> field;
  forEach(faces.size(), [&](std::size_t i) {
    const P3& n = indexAttr[faces[i]].nrml;
    const std::vector<CCIndex> c = cs.faceVertices(faces[i]);
    P3 g;
    // Each corner's heat multiplies the normal crossed with the edge opposite it: for j = 0 that
    // is corner 2 and the edge from corner 0 to 1. A face with fewer than three corners leaves g
    // at zero.
    for(std::size_t j = 0; j < 3 && c.size() >= 3; ++j)
      g += heat[c[(j + 2) % 3]] * (n ^ (pos(c[(j + 1) % 3]) - pos(c[j])));
    const double length = norm(g);
    // Heat falls with distance, so the minus sign makes the field point away from the source.
    // Where the gradient is zero or NaN the test fails and the field is zero instead of the result
    // of a bad division.
    field[faces[i]] = length > 0 ? g * (-1.0 / length) : P3();
  });

  // Its integrated divergence at every vertex, by a walk of the faces around the vertex; at the
  // border the walk passes the outside through the vertex's two border edges.
  CCIndexDoubleAttr divergence;
  forEach(vertices.size(), [&](std::size_t i) {
    const CCIndex v = vertices[i];
    const P3& p = pos(v);
    ccf::CellTupleG t(cs, v);
    // Starts the walk on a real face where the first tuple lies outside.
    if(t.cell(2) == CCIndex::INFTY)
      t.flip(2);
    // The walk is complete when this edge comes round again. The test stands at the end of the
    // loop because it already holds before the first step.
    const CCIndex first = t.cell(1);
    double d = 0;
    do {
      const CCIndex f = t.cell(2);
      if(f > CCIndex::INFTY) {
        // The far end of the current edge has to be read before the flip, which moves the tuple to
        // the face's other edge at v.
        const P3 e1 = pos(t.other(0)) - p;
        t.flip(1);
        const P3 e2 = pos(t.other(0)) - p;
        const P3 side = e2 - e1;
        // cot1 belongs to the angle at the end of e1, which lies opposite e2, and cot2 to the one
        // opposite e1; that is why the products below are crossed.
        const double cot1 = -(side * e1) / norm(side ^ e1);
        const double cot2 = (side * e2) / norm(side ^ e2);
        const P3& X = field[f];
        d += cot1 * (X * e2) + cot2 * (X * e1);
        // Crosses the edge just reached into the next face, so each pass moves on by one edge.
        t.flip(2);
      } else
        t.flip(1).flip(2);
    } while(t.cell(1) != first);
    // The half matches the half in the edge weights, giving both sides of the Poisson equation the
    // same scale.
    divergence[v] = 0.5 * d;
  });

  CCIndexDoubleAttr phi;
  // Solves for the potential whose gradient best matches the unit field. Its additive constant is
  // arbitrary and is removed at the end.
  SolveSymmetricPoissonEquation(*this).run(cs, hodge, divergence, phi);
  // A weight or dual area that is not finite (a triangle without area) makes the solvers' start
  // residual NaN: they stop at once and leave zeros, which are no distance either.
  bool finite = true;
  // Gathered over all edges first, so a single bad weight rejects the whole result at the first
  // vertex below.
  for(const CCIndex& e : edges)
    finite = finite && std::isfinite(hodge[e]);
  for(const CCIndex& v : vertices)
    if(!finite || std::isnan(phi[v]) || !std::isfinite(hodge[v]) || std::isnan(divergence[v]))
      throw QString("DistanceField: Solved distance is NaN; try different scale parameter.");

  // Shifting by the minimum puts the smallest distance at zero: potentials from -1.2 to 3 become 0
  // to 4.2. The solution is written only here, after the checks, so a throw leaves its earlier
  // values in place.
  const auto range = bounds(vertices.size(), [&](std::size_t i) { return phi[vertices[i]]; });
  forEach(vertices.size(), [&](std::size_t i) { solution[vertices[i]] = phi[vertices[i]] - range.first; });
  std::cerr << "Distance computation has bounds (0," << range.second - range.first << ")" << std::endl;
  return true;
}

// ---- Rescaling ----------------------------------------------------------------------------------

bool rescaleSignal(const CCStructure& cs, const CCIndexDataAttr&, CCIndexDoubleAttr& signal, const QString& mode,
                   const QString& maxValue, const QString& minValue, const QString& cutoff)
{
  const bool positive = mode == "Positive";
  // The mode is compared exactly, upper and lower case included, and refused before the signal is
  // touched.
  if(!positive && mode != "Negative")
    throw distance::rescaleModeError();
  const double maxV = maxValue.toDouble(), minV = minValue.toDouble();
  // Negative when the maximum is below the minimum, in which case the mapping simply runs the
  // other way.
  const double range = maxV - minV;
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  double sMin = 1e20, sMax = -1e20;
  const std::int64_t n = std::int64_t(vertices.size());
#pragma omp parallel for num_threads(blockThreads(vertices.size())) schedule(static) reduction(min : sMin) reduction(max : sMax)
  for(std::int64_t i = 0; i < n; ++i) {
    const double s = signal[vertices[std::size_t(i)]];
    sMin = std::min(sMin, s);
    sMax = std::max(sMax, s);
  }

  // "Positive" measures up from the lower bound, "Negative" down from the upper one; values past
  // the bound, and every value of an empty range, go to minV.
  const double bound = cutoff == "None" ? (positive ? sMin : sMax) : cutoff.toDouble();
  // The far end is the signal's extreme, so no offset exceeds the span and results stay between
  // minV and maxV.
  const double span = positive ? sMax - bound : bound - sMin;
  forEach(vertices.size(), [&](std::size_t i) {
    double& s = signal[vertices[i]];
    const double offset = positive ? s - bound : bound - s;
    // For a signal from 2 to 6 rescaled to 0..1 without cutoff, the value 3 becomes 1/4 in
    // "Positive" mode and 3/4 in "Negative". Writing the test as !(span > 0) also covers a NaN
    // span, and it keeps the division from running with zero.
    s = offset < 0 || !(span > 0) ? minV : offset * range / span + minV;
  });
  return true;
}

}

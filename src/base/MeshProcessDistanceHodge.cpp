/*
 * Computes an approximate surface distance on a triangle mesh with the heat method: heat spreads
 * briefly from source vertices, its normalised gradient gives a direction field, and a Poisson
 * solve turns that field into a distance. Data passes between steps in signals keyed by cell,
 * where faces and vertices hold areas and edges hold cotangent weights. Those weights must match
 * the present geometry before a solve reads them. The heat solve and both Poisson solves describe
 * their system in one small struct and share one assembler. The full run chains source marking,
 * weights and distance field; the steps also run singly on named mesh signals.
 */
#include "MeshProcessDistance.hpp"

#include "algo/CellSets.h"
#include "algo/FaceAttr.h"
#include "algo/SetSignal.h"
#include "algo/UpdateGeometry.h"
#include "base/Units.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "solver/Instances.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <utility>

namespace vlt {

namespace {

using V1 = Vector<1, double>;
using M11 = Matrix<1, 1, double>;
using P3 = Vector<3, double>;
using Nhbd = DistNhbd<CCStructure>;

// Start value for the minimum searches, and negated for the maximum searches, so that the first
// value seen replaces it. With no vertices the bounds keep these extremes.
constexpr double Largest = std::numeric_limits<double>::max();

// OpenMP needs a positive thread count, so a setting of zero or less falls back to one thread.
int threads() { return std::max(1, vltOmpNumThreads); }

// The cotangent of the angle at c between the directions to a and b; not finite when the three
// points are on one line.
double cotangent(const P3& a, const P3& b, const P3& c)
{
  // The dot product carries the cosine and the cross product the sine, so the lengths of d1 and d2
  // cancel. With c at the origin, a = (1,0,0) and b = (1,1,0), both are 1 and the result is 1, the
  // cotangent of 45 degrees. An angle above 90 degrees gives a negative value.
  const P3 d1 = a - c, d2 = b - c;
  return (d1 * d2) / norm(d1 ^ d2);
}

// The faces of a complex as rows, read from the complex once so that the loops over cells make no
// query of their own: the vertices of each face in ascending order, and the faces at each vertex
// (in the order of the face list).
struct FaceTable {
  // Both lists are references into the complex, so a table is valid only while that complex lives
  // and its cells stay unchanged.
  const std::vector<CCIndex>& vertices;
  const std::vector<CCIndex>& faces;
  std::vector<std::size_t> cornerStart;  // face i: corners[cornerStart[i] .. cornerStart[i + 1])
  std::vector<CCIndex> corners;
  std::vector<std::size_t> faceStart;  // vertex row r: faceRows[faceStart[r] .. faceStart[r + 1])
  std::vector<std::uint32_t> faceRows;

  explicit FaceTable(const CCStructure& cs) : vertices(cs.cellsOfDimension(0)), faces(cs.cellsOfDimension(2))
  {
    // The queries run in parallel into one list per face. Joining them is serial, because where a
    // face's corners start depends on the counts of the faces before it.
    std::vector<std::vector<CCIndex>> of(faces.size());
    parallelCells(faces.size(), [&](std::size_t i) {
      const CCStructure::CellSet c = cs.incidentCells(faces[i], 0);
      of[i].assign(c.begin(), c.end());
    });
    // Faces with 3, 3 and 4 corners give the starts 0, 3, 6, 10. The extra last entry lets
    // cornerCount treat the last face like the others.
    cornerStart.assign(faces.size() + 1, 0);
    for(std::size_t i = 0; i < faces.size(); ++i)
      cornerStart[i + 1] = cornerStart[i] + of[i].size();
    corners.reserve(cornerStart.back());
    for(const auto& c : of)
      corners.insert(corners.end(), c.begin(), c.end());

    // A corner that is no vertex of the complex is not listed at any vertex.
    std::vector<std::size_t> row(corners.size());
    parallelCells(corners.size(), [&](std::size_t k) { row[k] = rowOf(cs, corners[k]); });
    // Counts go in two places ahead of their row, so that after the running sum faceStart[r + 1]
    // is where row r begins and can serve as its write cursor. For two vertices with 2 and 1 faces
    // the array is 0, 0, 2, 1 after counting and 0, 0, 2, 3 after summing.
    faceStart.assign(vertices.size() + 2, 0);
    for(std::size_t r : row)
      if(r < vertices.size())
        ++faceStart[r + 2];
    for(std::size_t r = 2; r < faceStart.size(); ++r)
      faceStart[r] += faceStart[r - 1];
    faceRows.resize(faceStart[vertices.size() + 1]);
    // Filling moves the cursor of row r to the end of that row, which is the start of row r + 1;
    // the example becomes 0, 2, 3, 3. The loop is serial since faces share cursors, and it leaves
    // the faces of a vertex in ascending row order.
    for(std::size_t i = 0; i < faces.size(); ++i)
      for(std::size_t k = cornerStart[i]; k < cornerStart[i + 1]; ++k)
        if(row[k] < vertices.size())
          faceRows[faceStart[row[k] + 1]++] = std::uint32_t(i);
    // The spare cursor slot has done its work; what remains is one start per vertex and the
    // closing end, 0, 2, 3 in the example.
    faceStart.pop_back();
  }

  // The row of vertex v, or the number of vertices when v is none of them.
  std::size_t rowOf(const CCStructure& cs, CCIndex v) const
  {
    // The index is checked against the size before the list is read, and the cell found there is
    // compared with v. An edge, a face or a cell foreign to the complex therefore gets the
    // out-of-range row, which callers must test for before using it as an index.
    const auto& di = cs.cellDimensionIndex(v);
    return di.first == 0 && di.second < vertices.size() && vertices[di.second] == v ? di.second : vertices.size();
  }
  std::size_t cornerCount(std::size_t face) const { return cornerStart[face + 1] - cornerStart[face]; }
  const CCIndex* cornersOf(std::size_t face) const { return corners.data() + cornerStart[face]; }
  // The rows of the faces at vertex row r.
  const std::uint32_t* facesBegin(std::size_t r) const { return faceRows.data() + faceStart[r]; }
  // This reads the start of the next row, so r must be a true vertex row; the value rowOf gives
  // for a missing vertex is one too far.
  const std::uint32_t* facesEnd(std::size_t r) const { return faceRows.data() + faceStart[r + 1]; }
  // The rows of the faces at vertex row r that also have vertex b.
  std::vector<std::uint32_t> facesWith(std::size_t r, CCIndex b) const
  {
    // When r and b are the two ends of an edge, these are the faces on that edge: two inside a
    // surface, one on its rim. The search is linear, but covers just the few faces at one vertex.
    std::vector<std::uint32_t> out;
    for(const std::uint32_t* f = facesBegin(r); f != facesEnd(r); ++f)
      if(std::find(cornersOf(*f), cornersOf(*f) + cornerCount(*f), b) != cornersOf(*f) + cornerCount(*f))
        out.push_back(*f);
    return out;
  }
};

// The signal parameter, or its default when left empty.
QString signalParm(const Process& p, const char* name, const QString& fallback)
{
  const QString value = p.parm(name);
  return value.isEmpty() ? fallback : value;
}

// One system of the cotangent operator over the vertices of a complex, with S_v the sum of the
// weights of the edges at v:  diag[v] = mass hodge[v] + k S_v,  off[e] = -k hodge[e],
// b[v] = (hodge[v] when weighted, else 1) input[v].
struct HodgeSystem {
  // With mass 1, k 0.1, hodge 2 and edge weights 0.5 and 1, the diagonal is 2 + 0.1 * 1.5 = 2.15
  // and the off-diagonals are -0.05 and -0.1. The row adds up to mass * hodge[v]. With mass 0 it
  // adds up to 0, so such a system fixes its solution only up to a constant.
  double mass;
  double k;
  // Set when the input is a value per unit area that still needs the vertex's area; clear when the
  // input is already integrated over that area, since multiplying again would count the area
  // twice.
  bool weighted;
  // Chooses between CGPreCond and CG; the matrix and right-hand side are the same for both.
  bool preconditioned;
  double tolerance;
  const char* what;    // "<n> CG iterations on <what>."
  const char* bounds;  // "<bounds> solution has bounds (min,max)"
};

// Assembles the system, solves it from x = 0 and writes the solution into the vertex entries of
// output.
void solveHodgeSystem(const CCStructure& cs, const CellSignal& hodge, const CellSignal& input, const HodgeSystem& sys,
                      CellSignal& output)
{
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  // The neighbourhood has to be written before assembly, because the vertex loop below takes its
  // row layout from deviceNhbd.
  Nhbd nhbd(&cs);
  nhbd.write();

  // Row r of the neighbourhood holds a pair (column, entry) for every edge at vertex r; entry k
  // belongs to edge k / 2.
  std::vector<double> weight(edges.size());
  // Weights are copied into an array by edge position, so that the vertex loop can reach them
  // directly from the entry numbers in the neighbourhood.
  parallelCells(edges.size(), [&](std::size_t j) { weight[j] = hodge[edges[j]]; });
  const unsigned* words = nhbd.deviceNhbd->data();
  AttrMap<CCIndex, VertexData> vertexData;
  AttrMap<CCIndex, EdgeData> edgeData;
  parallelCells(vertices.size(), [&](std::size_t r) {
    double sum = 0;
    // The step of 2 passes over the column and entry pairs. Entries 6 and 7 both lead to
    // weight[3], so the two ends of an edge add the same weight to their diagonals.
    for(unsigned p = words[r]; p < words[r + 1]; p += 2)
      sum += weight[words[p + 1] / 2];
    const CCIndex v = vertices[r];
    VertexData& d = vertexData[v];
    d.b[0] = (sys.weighted ? hodge[v] : 1.0) * input[v];
    d.diag(0, 0) = sys.mass * hodge[v] + sys.k * sum;
  });
  // One value per edge serves both directions, which keeps the matrix symmetric as conjugate
  // gradients require.
  parallelCells(edges.size(), [&](std::size_t j) { edgeData[edges[j]].offDiag(0, 0) = -sys.k * weight[j]; });

  DistVertexAttr<Nhbd, VertexData, V1> b(&nhbd, &vertexData, &VertexData::b), x(&nhbd, &vertexData, &VertexData::x);
  DistVertexAttr<Nhbd, VertexData, M11> diag(&nhbd, &vertexData, &VertexData::diag);
  DistEdgeSymmetricAttr<Nhbd, EdgeData, M11> offDiag(&nhbd, &edgeData, &EdgeData::offDiag);
  // The right-hand side and matrix go to the device here, so the assembly loops must be finished
  // by now. The solution has nothing to send: it is allocated there and filled with zeros as the
  // starting guess.
  b.write();
  x.alloc();
  fillGPU(0, x.deviceData.get());
  diag.write();
  offDiag.write();
  Solver<V1>::DVec bVec(&nhbd, &b), xVec(&nhbd, &x);
  Solver<V1>::DMat A(&nhbd, &diag, &offDiag);
  const int n = sys.preconditioned ? CGPreCond(A, xVec, bVec, sys.tolerance, 1000, 1e100, 1)
                                   : CG(A, xVec, bVec, sys.tolerance, 1000, 1e100, 1);
  // Fetches the solution into the x fields of vertexData, which the loop below reads; until then
  // the host holds no result.
  x.read();

  double lo = Largest, hi = -Largest;
  const std::int64_t count = std::int64_t(vertices.size());
  const AttrMap<CCIndex, VertexData>& solved = vertexData;
#pragma omp parallel for num_threads(threads()) schedule(static) reduction(min : lo) reduction(max : hi)
  // Each iteration writes the entry of its own vertex, and the reductions merge the bounds found
  // by the threads.
  for(std::int64_t i = 0; i < count; ++i) {
    const double u = solved[vertices[std::size_t(i)]].x[0];
    output[vertices[std::size_t(i)]] = u;
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  std::cerr << n << " CG iterations on " << sys.what << "." << std::endl;
  std::cerr << sys.bounds << " solution has bounds (" << lo << "," << hi << ")" << std::endl;
}

// A signal the run reads: one the mesh lacks is refused, not made.
void readSignalName(const Process& p, const Mesh& mesh, const QString& name)
{
  if(!mesh.signalExists(name))
    throw QString("%1::run No signal named: %2").arg(p.name(), name);
}

// The Hodge and input signals of a solve, which must exist, and its output signal (made when
// new), named by "Hodge Signal", "Input Signal" and the output parameter, each with its default
// when left empty.
struct SolveSignals {
  // References into the mesh's signals: the struct owns nothing and must not outlive the mesh.
  CellSignal& hodge;
  CellSignal& input;
  CellSignal& output;
};
SolveSignals solveSignals(const Process& p, Mesh& mesh, const char* inputDefault, const char* output)
{
  // Derives the default from the parameter's name, so "Heat Signal" gives "Heat Solution".
  // addSolveParms uses the same replacement, and the two must stay in step or an emptied parameter
  // would lead to another signal than the default shown.
  const QString outputDefault = QString(output).replace(" Signal", " Solution");
  const QString hodge = signalParm(p, "Hodge Signal", "Hodge Values"), input = signalParm(p, "Input Signal", inputDefault);
  // Both names are checked before any signal is fetched, so a refused run does not leave a new,
  // empty output signal in the mesh.
  readSignalName(p, mesh, hodge);
  readSignalName(p, mesh, input);
  return {mesh.signalAttr<double>(hodge), mesh.signalAttr<double>(input),
          mesh.signalAttr<double>(signalParm(p, output, outputDefault))};
}

// The input default given here has to be the one that the process later passes to solveSignals,
// because nothing links the two strings.
void addSolveParms(Process& p, const char* input, const char* output, const char* outputDesc)
{
  p.addParm("Stack", "Stack name, empty for current", "");
  p.addParm("CC Name", "Cell complex name, empty for current", "");
  p.addParm("Hodge Signal", "Name of the signal to use for Hodge values", "Hodge Values");
  p.addParm("Input Signal", "Name of the signal to use for Hodge initialization", input);
  p.addParm(output, outputDesc, QString(output).replace(" Signal", " Solution"));
}

} // namespace

// ---- Hodge Init ---------------------------------------------------------------------------------

HodgeInit::HodgeInit(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Hodge/Hodge Init");
  setDesc("Initialize Hodge from selected vertices");
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Init Signal", "Name of the signal to use for Hodge initialization", "Hodge Init");
}

HodgeInit::~HodgeInit() = default;

bool HodgeInit::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  // No existence check here, unlike for the signals a solve reads: this one is an output and is
  // filled completely for the vertices of the complex.
  CellSignal& signal = mesh.signalAttr<double>(signalParm(*this, "Init Signal", "Hodge Init"));
  mesh.updateProperties(cc);
  return run(mesh.ccStructure(cc), mesh.indexAttr(), signal);
}

bool HodgeInit::run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, CellSignal& signal)
{
  // Dimension 0 asks for selected vertices. With nothing selected the signal becomes zero
  // everywhere, which leaves a later heat solve without a source.
  return run(cs, indexAttr, selectedCells(cs, indexAttr, 0), signal);
}

bool HodgeInit::run(const CCStructure& cs, const CCIndexDataAttr&, const std::vector<CCIndex>& vertices,
                    CellSignal& signal)
{
  const std::vector<CCIndex>& all = cs.cellsOfDimension(0);
  // Clearing must be finished before the sources are marked, otherwise a source could be set back
  // to 0. It also removes the marks of an earlier run with other sources.
  parallelCells(all.size(), [&](std::size_t i) { signal[all[i]] = 0.0; });
  // A vertex listed twice is written twice with the same value.
  parallelCells(vertices.size(), [&](std::size_t i) { signal[vertices[i]] = 1.0; });
  return true;
}

// ---- Hodge Values -------------------------------------------------------------------------------

HodgeValues::HodgeValues(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Hodge/Hodge Values");
  setDesc("Compute the 2D Hodge values for a triangle mesh");
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Hodge Signal", "Name of the signal to put Hodge values", "Hodge Values");
}

HodgeValues::~HodgeValues() = default;

bool HodgeValues::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  CellSignal& hodge = mesh.signalAttr<double>(signalParm(*this, "Hodge Signal", "Hodge Values"));
  mesh.updateProperties(cc);
  return run(mesh.ccStructure(cc), mesh.indexAttr(), hodge);
}

bool HodgeValues::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, CellSignal& hodge)
{
  // Refreshes the face measures that are read just below, which is why indexAttr is not const. On
  // failure the hodge signal has not been touched.
  if(!updateFaceGeometry(cs, indexAttr))
    return setErrorMessage(errorText("A face has fewer than three vertices"));
  const CCIndexDataAttr& ia = indexAttr;
  const FaceTable table(cs);
  const std::vector<CCIndex>& faces = table.faces;
  std::vector<double> area(faces.size());
  // The area goes into the signal as the face's value and into a plain array by face row, which
  // the vertex loop then indexes through the table.
  parallelCells(faces.size(), [&](std::size_t i) { hodge[faces[i]] = area[i] = ia[faces[i]].measure; });
  // Written as a negated test so that an area that is not a number is reported as well as a zero
  // one.
  for(std::size_t i = 0; i < faces.size(); ++i)
    if(!(area[i] > 0))
      std::cerr << "HodgeValues: face " << faces[i] << " has no area; it adds 0 to the weights of its edges" << std::endl;

  const std::vector<CCIndex>& vertices = table.vertices;
  // A third of the area of each adjoining face belongs to the vertex. A right triangle with legs
  // of 1 has area 0.5 and gives each corner 1/6, so on a triangle mesh the vertex values add up to
  // the whole area. A vertex without faces gets 0.
  parallelCells(vertices.size(), [&](std::size_t r) {
    double sum = 0;
    for(const std::uint32_t* f = table.facesBegin(r); f != table.facesEnd(r); ++f)
      sum += area[*f];
    hodge[vertices[r]] = sum / 3.0;
  });

  // Messages are written after the loop, in the complex's order.
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  // Starts at 1, which counts as normal, so that an edge has to record its count only when it is
  // odd. Each iteration writes its own slot, and the messages can wait for the serial loop.
  std::vector<std::size_t> faceCount(edges.size(), 1);
  parallelCells(edges.size(), [&](std::size_t i) {
    const CCIndex e = edges[i];
    const auto ab = cs.edgeBounds(e);
    // The faces on the edge are those at its first end that also have its second end. An end that
    // is no vertex of the complex gives an empty list and so counts as zero faces.
    const std::size_t ra = table.rowOf(cs, ab.first);
    const std::vector<std::uint32_t> onEdge = ra < vertices.size() ? table.facesWith(ra, ab.second) : std::vector<std::uint32_t>();
    // An edge with no face or with three or more gets weight 0, so it couples its two ends in none
    // of the solves; the run itself goes on.
    if(onEdge.empty() || onEdge.size() > 2) {
      faceCount[i] = onEdge.size();
      hodge[e] = 0;
      return;
    }
    double w = 0;
    for(const std::uint32_t f : onEdge) {
      // The face's lowest vertex off the edge sees it under the angle whose cotangent counts.
      CCIndex c = CCIndex::UNDEF;
      // Corners are stored in ascending order, so the first one off the edge is the lowest. In a
      // triangle it is the one corner opposite the edge.
      for(std::size_t k = 0; k < table.cornerCount(f) && c == CCIndex::UNDEF; ++k)
        if(table.cornersOf(f)[k] != ab.first && table.cornersOf(f)[k] != ab.second)
          c = table.cornersOf(f)[k];
      if(c == CCIndex::UNDEF)
        continue;
      // The angle of a face without area has no cotangent: the face adds nothing.
      const double cot = cotangent(ia[ab.first].pos, ia[ab.second].pos, ia[c].pos);
      if(std::isfinite(cot))
        w += cot;
    }
    // In a unit square cut by a diagonal, both triangles see the diagonal under 90 degrees, so its
    // weight is 0; a side is seen once under 45 degrees and gets 0.5. The weight turns negative
    // when the two angles add up to more than 180 degrees.
    hodge[e] = 0.5 * w;
  });
  for(std::size_t i = 0; i < edges.size(); ++i)
    if(faceCount[i] != 1 && faceCount[i] != 2)
      std::cerr << "edge " << edges[i] << " has " << faceCount[i] << " incident faces" << std::endl;
  return true;
}

// ---- Heat and Poisson solves --------------------------------------------------------------------

HodgeSolveHeat::HodgeSolveHeat(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Hodge/Solve Heat");
  setDesc("Solve the heat equation using Hodge values");
  addSolveParms(*this, "Heat Input", "Heat Signal", "Name of the signal to use for Hodge heat solution");
  addParm("Diffusion Constant", "Diffusion constant", "0.1");
}

HodgeSolveHeat::~HodgeSolveHeat() = default;

bool HodgeSolveHeat::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const double t = parmDouble("Diffusion Constant");
  // Tested before the signals are looked up, so a bad value makes no output signal. The negated
  // form also turns away a value that is not a number.
  if(!(t > 0))
    throw errorText("Diffusion constant must be > 0");
  const SolveSignals s = solveSignals(*this, mesh, "Heat Input", "Heat Signal");
  mesh.updateProperties(cc);
  return run(mesh.ccStructure(cc), t, s.hodge, s.input, s.output);
}

bool HodgeSolveHeat::run(const CCStructure& cs, double t, const CellSignal& hodge, const CellSignal& input,
                         CellSignal& output)
{
  // One implicit time step of length t: (M + t L) u = M input, with M the vertex areas and L the
  // cotangent operator. Since rows add up to the vertex area, an input of 1 everywhere comes back
  // as 1.
  solveHodgeSystem(cs, hodge, input, {1.0, t, true, true, 1e-30, "heat equation", "Heat equation"}, output);
  return true;
}

HodgeSolvePoisson::HodgeSolvePoisson(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Hodge/Solve Poisson");
  setDesc("Solve Poisson equation using Hodge values");
  addSolveParms(*this, "Poisson Input", "Poisson Signal", "Name of the signal to use for Hodge Poisson solution");
}

HodgeSolvePoisson::~HodgeSolvePoisson() = default;

bool HodgeSolvePoisson::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const SolveSignals s = solveSignals(*this, mesh, "Poisson Input", "Poisson Signal");
  mesh.updateProperties(cc);
  return run(mesh.ccStructure(cc), s.hodge, s.input, s.output);
}

bool HodgeSolvePoisson::run(const CCStructure& cs, const CellSignal& hodge, const CellSignal& input, CellSignal& output)
{
  // With mass 0 and k = -1 the row for v reads: the sum over its edges of weight * (u[neighbour] -
  // u[v]) equals hodge[v] * input[v]. The input is thus taken as a density per unit area.
  solveHodgeSystem(cs, hodge, input, {0.0, -1.0, true, false, 1e-30, "Poisson equation", "Poisson"}, output);
  return true;
}

HodgeSolveSymmetricPoisson::HodgeSolveSymmetricPoisson(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Hodge/Solve Symmetric Poisson");
  setDesc("Solve symmetric Poisson equation using Hodge values");
  addSolveParms(*this, "Poisson Input", "Poisson Signal", "Name of the signal to use for Hodge Poisson solution");
}

HodgeSolveSymmetricPoisson::~HodgeSolveSymmetricPoisson() = default;

bool HodgeSolveSymmetricPoisson::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const SolveSignals s = solveSignals(*this, mesh, "Poisson Input", "Poisson Signal");
  mesh.updateProperties(cc);
  return run(mesh.ccStructure(cc), s.hodge, s.input, s.output);
}

bool HodgeSolveSymmetricPoisson::run(const CCStructure& cs, const CellSignal& hodge, const CellSignal& input,
                                     CellSignal& output)
{
  // Same matrix as the plain Poisson solve, but the input goes in unscaled. The distance field
  // relies on this, because its divergence is already summed over the area around each vertex.
  solveHodgeSystem(cs, hodge, input, {0.0, -1.0, false, false, 1e-9, "symmetric Poisson equation", "Symmetric Poisson"},
                   output);
  return true;
}

// ---- Distance field -----------------------------------------------------------------------------

HodgeDistanceField::HodgeDistanceField(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Hodge/Distance Field");
  setDesc("Compute the distance field using Hodge values");
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Hodge Signal", "Name of the signal to use for Hodge values", "Hodge Values");
  addParm("Init Signal", "Name of the signal to use for Hodge initialization", "Distance Init");
  addParm("Distance Signal", "Name of the signal to use for Hodge distance solution", "Distance Solution");
  addParm("Diffusion Scale", "Spatial scale for initial diffusion", "10");
}

HodgeDistanceField::~HodgeDistanceField() = default;

bool HodgeDistanceField::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString hodgeName = signalParm(*this, "Hodge Signal", "Hodge Values");
  const QString initName = signalParm(*this, "Init Signal", "Distance Init");
  const QString outputName = signalParm(*this, "Distance Signal", "Distance Solution");
  const double scale = parmDouble("Diffusion Scale");
  // Zero is refused here; the automatic scale belongs to HodgeDistance, which replaces 0 before it
  // calls the overload below.
  if(!(scale > 0))
    throw errorText("Diffusion Scale must be > 0");
  readSignalName(*this, mesh, hodgeName);
  readSignalName(*this, mesh, initName);
  const CellSignal& hodge = mesh.signalAttr<double>(hodgeName);
  const CellSignal& init = mesh.signalAttr<double>(initName);
  CellSignal& output = mesh.signalAttr<double>(outputName);
  mesh.updateProperties(cc);
  return run(mesh.ccStructure(cc), mesh.indexAttr(), scale, hodge, init, output);
}

bool HodgeDistanceField::run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, double scale,
                             const CellSignal& hodge, const CellSignal& init, CellSignal& output)
{
  // Positions and face normals are read as they stand and not refreshed, so hodge, normals and
  // positions must belong to the same shape of the mesh. HodgeValues is the step to run before
  // this one.
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  const std::int64_t nv = std::int64_t(vertices.size()), ne = std::int64_t(edges.size());
  const auto pos = [&](CCIndex v) -> const P3& { return indexAttr[v].pos; };

  // The heat flows for the square of the mean edge length, times the scale.
  double lengthSum = 0;
#pragma omp parallel for num_threads(threads()) schedule(static) reduction(+ : lengthSum)
  for(std::int64_t i = 0; i < ne; ++i) {
    const auto ab = cs.edgeBounds(edges[std::size_t(i)]);
    lengthSum += norm(pos(ab.first) - pos(ab.second));
  }
  // Tying the time to the squared edge length makes the spread follow the mesh resolution: a mean
  // length of 0.5 with scale 10 gives a time of 2.5.
  const double h = lengthSum / double(edges.size());
  CellSignal heat(0.0);
  // The solver is called with explicit arguments, so its own parameters, "Diffusion Constant"
  // among them, play no part here. The heat stays in a local signal.
  HodgeSolveHeat(*this).run(cs, scale * h * h, hodge, init, heat);

  double coldest = Largest;
#pragma omp parallel for num_threads(threads()) schedule(static) reduction(min : coldest)
  for(std::int64_t i = 0; i < nv; ++i)
    coldest = std::min(coldest, heat[vertices[std::size_t(i)]]);
  // Where heat is not above zero, the gradient may carry no usable direction. This is just a
  // warning; the run goes on with the field it gets.
  if(!(coldest > 0))
    std::cerr << "DistanceField: Diffusion may not have reached the entire mesh; "
              << "mesh may have bad triangles or try increasing the diffusion scale parameter." << std::endl;

  // The unit field against the heat gradient. The gradient's factor 1 / (2 area) is left out: only
  // its direction counts.
  const FaceTable table(cs);
  std::vector<P3> field(faces.size());
  parallelCells(faces.size(), [&](std::size_t i) {
    const P3& n = indexAttr[faces[i]].nrml;
    // The first three corners in the face's own turn: a triangle's turn is the one its normal
    // shows, other faces ask the complex.
    std::vector<CCIndex> c(table.cornersOf(i), table.cornersOf(i) + table.cornerCount(i));
    if(c.size() == 3) {
      // The table lists corners in ascending cell order, which says nothing about their turn. If
      // the cross product points against the normal, swapping two corners reverses the turn;
      // without this the gradient would come out with the wrong sign.
      if(((pos(c[1]) - pos(c[0])) ^ (pos(c[2]) - pos(c[0]))) * n < 0)
        std::swap(c[1], c[2]);
    } else if(c.size() > 3)
      c = cs.faceVertices(faces[i]);
    P3 g;
    if(c.size() >= 3)
      for(int k = 0; k < 3; ++k)
        g += heat[c[std::size_t((k + 2) % 3)]] * (n ^ (pos(c[std::size_t((k + 1) % 3)]) - pos(c[std::size_t(k)])));
    const double length = norm(g);
    // The minus sign makes the field point away from the sources, so that the potential grows with
    // distance. Even heat has no direction, and testing the length avoids a division by zero.
    field[i] = length > 0 ? g * (-1.0 / length) : P3();
  });

  // Its integrated divergence at each vertex. The angles of a face without area have no
  // cotangent; such a face has no gradient either, and adds nothing.
  CellSignal divergence(0.0);
  // One list per vertex row lets the parallel loop note faces without locking. A face with four
  // vertices is noted at each of them, so its message appears four times.
  std::vector<std::vector<std::uint32_t>> skipped(vertices.size());
  parallelCells(vertices.size(), [&](std::size_t r) {
    const CCIndex v = vertices[r];
    const P3& p = pos(v);
    double d = 0;
    for(const std::uint32_t* f = table.facesBegin(r); f != table.facesEnd(r); ++f) {
      if(table.cornerCount(*f) != 3) {
        skipped[r].push_back(*f);
        continue;
      }
      // The two other corners, in ascending cell order as the table lists them.
      CCIndex others[2];
      int k = 0;
      for(int j = 0; j < 3; ++j)
        if(table.cornersOf(*f)[j] != v && k < 2)
          others[k++] = table.cornersOf(*f)[j];
      if(k < 2)
        continue;
      const P3 &pa = pos(others[0]), &pb = pos(others[1]);
      const P3& X = field[*f];
      const double cotA = cotangent(p, pb, pa), cotB = cotangent(p, pa, pb);
      // Each cotangent goes with the edge from p that lies opposite its angle: the one at a with p
      // to b, the one at b with p to a. For p = (0,0), a = (1,0), b = (0,1) and X = (1,0) both
      // cotangents are 1 and the face adds 0 + 1, or 0.5 after halving. Flow away from p counts as
      // positive.
      if(std::isfinite(cotA) && std::isfinite(cotB))
        d += cotA * ((pb - p) * X) + cotB * ((pa - p) * X);
    }
    divergence[v] = 0.5 * d;
  });
  for(const auto& atVertex : skipped)
    for(const std::uint32_t f : atVertex)
      std::cerr << "face " << faces[f] << " has " << table.cornerCount(f) << " vertices" << std::endl;

  CellSignal potential(0.0);
  // Finds the potential whose gradient fits the unit field best. It needs the edge weights in
  // hodge, but not the vertex areas.
  HodgeSolveSymmetricPoisson(*this).run(cs, hodge, divergence, potential);
  // Kept serial because an exception must not leave an OpenMP loop. It comes before output is
  // written, so a failed solve leaves the values there as they were.
  for(const CCIndex& v : vertices)
    if(std::isnan(potential[v]))
      throw QString("DistanceField: Solved distance is NaN; try different scale parameter.");

  double lo = Largest, hi = -Largest;
#pragma omp parallel for num_threads(threads()) schedule(static) reduction(min : lo) reduction(max : hi)
  for(std::int64_t i = 0; i < nv; ++i) {
    const double phi = potential[vertices[std::size_t(i)]];
    lo = std::min(lo, phi);
    hi = std::max(hi, phi);
  }
  // The solve fixes the potential only up to a constant, so the lowest value is moved to 0.
  // Potentials from -3 to 5 become distances from 0 to 8.
  parallelCells(vertices.size(), [&](std::size_t i) { output[vertices[i]] = potential[vertices[i]] - lo; });
  std::cerr << "Distance computation has bounds (0," << hi - lo << ")" << std::endl;
  return true;
}

// ---- Hodge distance -----------------------------------------------------------------------------

HodgeDistance::HodgeDistance(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Hodge Distance");
  setDesc("Compute hodge distance from selected vertices");
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Hodge Signal", "Name of the signal to use for Hodge values, empty for none", "");
  addParm("Init Signal", "Name of the signal to use for Hodge initialization, empty for none", "");
  addParm("Distance Signal", "Name of the signal to use for Hodge solution", "Hodge Distance");
  addParm("Diffusion Scale", "Spatial scale for initial diffusion, 0 for automatic", "0.0");
  addParm("Color Map", "Set the color map", "Warm Helix");
}

HodgeDistance::~HodgeDistance() = default;

bool HodgeDistance::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString hodgeName = parm("Hodge Signal"), initName = parm("Init Signal");
  const QString outputName = signalParm(*this, "Distance Signal", "Hodge Distance");
  const double scale = parmDouble("Diffusion Scale");
  // Zero passes this test, because it asks for the automatic scale worked out in the last
  // overload.
  if(scale < 0)
    throw errorText("Diffusion Scale must be >= 0");
  const QString colorMap = parm("Color Map");

  const CCStructure& cs = mesh.ccStructure(cc);
  // Stand in for signals left unnamed and vanish with the call. A named signal is overwritten by
  // the run, since both are results of its steps and not inputs.
  CellSignal localHodge(0.0), localInit(0.0);
  CellSignal& hodge = hodgeName.isEmpty() ? localHodge : mesh.signalAttr<double>(hodgeName);
  CellSignal& init = initName.isEmpty() ? localInit : mesh.signalAttr<double>(initName);
  CellSignal& output = mesh.signalAttr<double>(outputName);
  // On failure the run ends before the display is changed, and the message set by the failing step
  // remains.
  if(!run(cs, mesh.indexAttr(), scale, hodge, init, output))
    return false;
  // The solve writes vertices only, so the face values are derived from them before the signal is
  // shown.
  faceAttrFromVertices(cs, output, cs.cellsOfDimension(2));
  setSignal(mesh, cc, outputName, true, UM_1, colorMap);
  return true;
}

bool HodgeDistance::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double scale, CellSignal& hodge,
                        CellSignal& init, CellSignal& output)
{
  return run(cs, indexAttr, selectedCells(cs, indexAttr, 0), scale, hodge, init, output);
}

bool HodgeDistance::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& sources,
                        double scale, CellSignal& hodge, CellSignal& init, CellSignal& output)
{
  // A step that fails ends the run with the step's own reason.
  const auto fail = [this](const char* step, const Process& p) {
    return setErrorMessage(errorText(QString("%1 failed: %2").arg(step, p.errorMessage())));
  };
  HodgeInit initStep(*this);
  // The order matters: the field step reads the source marks from init and the weights from hodge,
  // and the values step refreshes the face geometry in indexAttr beforehand.
  if(!initStep.run(cs, indexAttr, sources, init))
    return fail("HodgeInit", initStep);
  HodgeValues valuesStep(*this);
  if(!valuesStep.run(cs, indexAttr, hodge))
    return fail("HodgeValues", valuesStep);
  if(!(scale > 0)) {
    // Twice the diagonal of the vertices' bounding box.
    P3 lo(Largest, Largest, Largest), hi(-Largest, -Largest, -Largest);
    const CCIndexDataAttr& ia = indexAttr;
    for(const CCIndex& v : cs.cellsOfDimension(0))
      for(std::size_t k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], ia[v].pos[k]);
        hi[k] = std::max(hi[k], ia[v].pos[k]);
      }
    // Vertices filling a box of 3 by 4 by 0 have a diagonal of 5 and get a scale of 10. The field
    // step multiplies this by the squared mean edge length, so larger meshes diffuse for longer.
    scale = 2 * norm(hi - lo);
  }
  HodgeDistanceField fieldStep(*this);
  if(!fieldStep.run(cs, indexAttr, scale, hodge, init, output))
    return fail("HodgeDistanceField", fieldStep);
  return true;
}

} // namespace vlt

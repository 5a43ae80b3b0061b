// Reference configurations and stored directions of the elements.

#include "FemSetupCommon.h"
#include "VLTProcessFemSetup.h"

#include "algo/CellSets.h"
#include "data/Mesh.h"

#include <atomic>
#include <cmath>
#include <type_traits>
#include <vector>

namespace vlt::fem {

namespace {

// The "Thickness" of membranes; 0, negative, infinite or unreadable text is refused.
double membraneThickness(const Process& p)
{
  const double t = p.parmDouble("Thickness");
  // The test is written so that NaN is refused as well: isfinite(NaN) is false, while a lone "t <=
  // 0" check would let it through.
  if(!(std::isfinite(t) && t > 0))
    throw QString("%1::run Invalid or undefined thickness %2").arg(p.name()).arg(t);
  return t;
}

// Whether the element type is that of membranes; refuses an unknown type or an empty name without
// adding a map to the mesh.
bool membraneType(Mesh& mesh, const QString& elementType, const QString& attributeName, const QString& process)
{
  ElasticElementStandIns none;
  return elementMapOrThrow(mesh, elementType, attributeName, process, &none).triangleAttr != nullptr;
}

// The elements of the cells with their reference set to the current shape, made aside from the
// map (an element the map holds keeps its other fields and its node order). Cells whose shape
// cannot be solved are refused before anything is written:
// "<process>::run <n> of <m> elements cannot be solved; element <cell>: <why>".
template <typename Map>
std::vector<typename Map::mapped_type> referencesOf(const QString& process, const CCStructure& cs,
                                                    IndexAttr& indexAttr, const Map& existing, const CellList& cells,
                                                    bool setPreGrowth, double thickness)
{
  using Element = typename Map::mapped_type;
  // Both vectors have one slot per cell, in the order of the cell list. Task i writes only slot i,
  // so the parallel loop needs no lock and made[i] still belongs to cells[i] afterwards.
  std::vector<Element> made(cells.size());
  std::vector<QString> problems(cells.size());
  parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
    Element& e = made[i];
    const auto it = existing.find(cells[i]);
    // The stored element is copied whole before its vertices and reference are set. A cell without
    // an entry in the map starts from a default-constructed element.
    if(it != existing.end())
      e = it->second;
    const bool bound = e.setVertices(cs, indexAttr, cells[i]);
    if(e.setRefCfgToCurrent(indexAttr, setPreGrowth) && bound)
      problems[i] = referenceShapeProblem(e);
    // Set after the copy above, so the new thickness replaces the stored one. For other element
    // types the parameter is unused; both run methods pass 0 for them.
    if constexpr(std::is_same_v<Element, ElasticTriangle3>)
      e.thickness = thickness;
    return true;
  });
  // Comes after the loop has visited all cells, so the refusal can count every problem and not
  // just the first one met.
  refuseElements(process, cells, problems, "cannot be solved");
  return made;
}

// The element map is made (when missing) once there is a cell to write.
void setRefCfgOf(Mesh& mesh, const QString& elementType, const QString& attributeName, const QString& process,
                 CCStructure& cs, const CellList& cells, bool setPreGrowth, double thickness)
{
  if(cells.empty())
    return;
  IndexAttr& indexAttr = mesh.indexAttr();
  ElasticElementStandIns none;
  withElementMap(elementMapOrThrow(mesh, elementType, attributeName, process, &none), [&](auto& existing) {
    using Element = typename std::decay_t<decltype(existing)>::mapped_type;
    std::vector<Element> made = referencesOf(process, cs, indexAttr, existing, cells, setPreGrowth, thickness);
    withElementMap(elementMapOrThrow(mesh, elementType, attributeName, process), [&](auto& elements) {
      // The inner lambda is compiled for each map type paired with each outer one. The check drops
      // the pairs whose element types differ; at run time both lookups use the same type and name,
      // so the matching pair runs.
      if constexpr(std::is_same_v<typename std::decay_t<decltype(elements)>::mapped_type, Element>)
        parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
          elements[cells[i]] = std::move(made[i]);
          return true;
        });
    });
  });
}

QString refCfgLine(bool membranes, std::size_t n)
{
  // For 12 membranes this gives "SetRefCfg::run: Reference configurations set for 12 faces."
  return QString("SetRefCfg::run: Reference configurations set for %1 %2.").arg(n).arg(membranes ? "faces" : "volumes");
}

// The direction setter of a kind; false (a failure) for kinds other than 0, 1, 2.
template <typename Element, typename... Args> bool setDirection(Element& e, int kind, const Args&... args)
{
  // An unknown kind does not throw. It fails once per cell, so setDirections would report all the
  // cells as failures.
  switch(kind) {
  case 0: return e.setE2Dir(args...);
  case 1: return e.setKParDir(args...);
  case 2: return e.setKPerDir(args...);
  default: return false;
  }
}

// Uses the same numbering of kinds as setDirection, so a kind added to one needs adding to the
// other.
template <typename Element, typename... Args> bool setDirectionMorphogens(Element& e, int kind, const Args&... args)
{
  switch(kind) {
  case 0: return e.setE2DirMorphogens(args...);
  case 1: return e.setKParDirMorphogens(args...);
  case 2: return e.setKPerDirMorphogens(args...);
  default: return false;
  }
}

// Sets up every cell's element and calls setter(element); reports the failures and the count.
template <typename Setter>
void setDirections(const Process& p, Mesh& mesh, CCStructure& cs, const ElasticElementAttr& attr,
                   const CellList& cells, const QString& doneLine, Setter&& setter)
{
  IndexAttr& indexAttr = mesh.indexAttr();
  // Atomic so that the callbacks of forCells may count concurrently. Relaxed order is enough: the
  // counter guards no other data and is read only once the loop is done.
  std::atomic<int> failures{0};
  withElementMap(attr, [&](auto& elements) {
    forCells(cells, [&](CCIndex c) {
      auto& e = elements[c];
      // Comes before the setter so that it works on an element already given the vertices of its
      // cell.
      e.setVertices(cs, indexAttr, c);
      if(!setter(e, indexAttr))
        failures.fetch_add(1, std::memory_order_relaxed);
    });
  });
  if(failures > 0)
    reportLine(QString("%1::run %2 failed anisotropy projection and are assigned isotropic material properties")
                   .arg(p.name())
                   .arg(failures.load()));
  // The count is that of the cells handled, failures included: 10 cells with 3 failures report 3
  // failed and then 10 updated.
  reportLine(doneLine.arg(cells.size()));
}

}

// Picks the cells from the selection. For membranes, 3 selected faces and no volumes give those 3
// faces, an empty selection gives all faces of the complex, and any selected volume throws.
// Volumes mirror this. A mismatch is thrown before any element is written.
bool SetRefCfg::run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
                    bool setPreGrowth)
{
  const bool membranes = membraneType(mesh, elementType, attributeName, name());
  // The parameter is read only for membranes, so a bad "Thickness" does not stop a run on volumes.
  const double thickness = membranes ? membraneThickness(*this) : 0;
  IndexAttr& indexAttr = mesh.indexAttr();
  const CellList faces = selectedCells(cs, indexAttr, 2);
  const CellList volumes = selectedCells(cs, indexAttr, 3);
  const QString mismatch = QString("%1::run mismatch between element type and selection, make up your mind").arg(name());
  CellList cells;
  if(membranes) {
    if(faces.empty() && volumes.empty())
      cells = cs.cellsOfDimension(2);
    else if(!volumes.empty())
      throw mismatch;
    else
      cells = faces;
  } else {
    if(!faces.empty())
      throw mismatch;
    cells = volumes.empty() ? cs.cellsOfDimension(3) : volumes;
  }
  setRefCfgOf(mesh, elementType, attributeName, name(), cs, cells, setPreGrowth, thickness);
  reportLine(refCfgLine(membranes, cells.size()));
  return true;
}

// Works on the cells it is given, with no fallback to the whole complex: an empty list writes
// nothing and reports 0. One cell of the wrong dimension refuses the whole list before anything is
// written.
bool SetRefCfg::run(Mesh& mesh, CCStructure& cs, const CellList& cells, const QString& elementType,
                    const QString& attributeName, bool setPreGrowth)
{
  const bool membranes = membraneType(mesh, elementType, attributeName, name());
  const double thickness = membranes ? membraneThickness(*this) : 0;
  const unsigned short dim = membranes ? 2 : 3;
  // Starts true and is only ever lowered to false, so the order in which cells are checked does
  // not matter.
  std::atomic<bool> allOfDim{true};
  forCells(cells, [&](CCIndex c) {
    if(cs.dimensionOf(c) != dim)
      allOfDim.store(false, std::memory_order_relaxed);
  });
  if(!allOfDim)
    throw QString("%1::run: Supplied cells are not %2-dimensional but elementType is %3")
        .arg(name(), membranes ? "two" : "three", elementType);
  setRefCfgOf(mesh, elementType, attributeName, name(), cs, cells, setPreGrowth, thickness);
  reportLine(refCfgLine(membranes, cells.size()));
  return true;
}

bool SetAnisoDir::run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
                      const CellList& cells, const Point3d& direction, int kind, int mode, double tolerance)
{
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, attributeName, name());
  // The "%1" stays open in the text passed here; setDirections fills it with the number of cells.
  setDirections(*this, mesh, cs, attr, cells, name() + "::run %1 elements updated",
                [&](auto& e, const IndexAttr& ia) { return setDirection(e, kind, ia, direction, mode, tolerance); });
  return true;
}

// Here mode comes before kind, while SetAnisoDir::run takes kind before mode. Both are int, so
// swapped arguments would still compile.
bool SetAnisoDirMorphogens::run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
                                const CellList& cells, const QString& morphogen1, const QString& morphogen2,
                                const QString& morphogen3, int mode, int kind, double tolerance)
{
  // The names are checked ahead of the map lookup and of the signalAttr calls below.
  requireInputSignals(*this, mesh, {morphogen1, morphogen2, morphogen3});
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, attributeName, name());
  auto signal = [&](const QString& n) -> const DoubleAttr* {
    // An empty name becomes a null pointer, so the element setters can receive null for any of the
    // three signals.
    return n.isEmpty() ? nullptr : &mesh.signalAttr<double>(n);
  };
  const DoubleAttr* m1 = signal(morphogen1);
  const DoubleAttr* m2 = signal(morphogen2);
  const DoubleAttr* m3 = signal(morphogen3);
  setDirections(*this, mesh, cs, attr, cells, "SetAnisoDirMorphogens::run %1 elements updated",
                [&](auto& e, const IndexAttr& ia) {
                  return setDirectionMorphogens(e, kind, ia, m1, m2, m3, mode, tolerance);
                });
  return true;
}

namespace {

// True for the zero vector; a direction counts as set whatever its length, so (0, 0, 0.001) is
// set. A NaN component makes the comparison false and also counts as set.
template <std::size_t N> bool directionUnset(const Vector<N, double>& d) { return norm(d) <= 0; }

}

// Adds the cells with a zero direction to the selection. Flags that are already set are not
// cleared, so earlier selected cells stay selected.
bool DisplayFailedAnisotropyPropagation::run(Mesh& mesh, CCStructure& cs, const QString& elementType,
                                             const QString& attributeName, int kind)
{
  ElasticElementStandIns none;
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, attributeName, name(), &none);
  IndexAttr& indexAttr = mesh.indexAttr();
  const CellList cells = attr.triangleAttr ? activeFaces(cs, indexAttr) : activeVolumes(cs, indexAttr);
  const QString problem = QString("%1::run Problem with propagation of material anisotropy direction").arg(name());
  withElementMap(attr, [&](auto& elements) {
    forCells(cells, [&](CCIndex c) {
      const auto& e = elements[c];
      // Only E2 (0) and KPar (1) are looked at; with another kind no cell is marked.
      if(kind != 0 && kind != 1)
        return;
      if(directionUnset(kind == 0 ? e.e2Dir : e.kParDir)) {
        indexAttr[c].selected = true;
        // Printed once per cell found, without naming the cell: 5 such cells give 5 equal lines.
        reportLine(problem);
      }
    });
  });
  // Called once, after all the flags are set.
  mesh.updateSelect();
  return true;
}

// Goes through all the elements of the map, whatever is selected. Failures are counted and
// reported, but the run still returns true.
bool ComputeCurrentDirections::run(Mesh& mesh, const QString& elementType, const QString& attributeName,
                                   double tolerance)
{
  ElasticElementStandIns none;
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, attributeName, name(), &none);
  const IndexAttr& indexAttr = mesh.indexAttr();
  int e2Failures = 0, kParFailures = 0;
  withElementMap(attr, [&](auto& elements) {
    // A serial loop, which lets the two counters be plain ints; running it in parallel would need
    // atomics as in setDirections.
    for(auto& entry : elements) {
      computeE2OnCurrent(entry.second, indexAttr, e2Failures, tolerance);
      // Runs even when the E2 step failed for this element, so one element can count in both
      // totals.
      computeKParOnCurrent(entry.second, indexAttr, kParFailures, tolerance);
    }
  });
  if(e2Failures > 0)
    reportLine(QString("%1::run %2 failed compute E2 on current configuration on %2 elements").arg(name()).arg(e2Failures));
  if(kParFailures > 0)
    reportLine(
        QString("%1::run %2 failed compute KPar on current configuration on %2 elements").arg(name()).arg(kParFailures));
  return true;
}

}

// Growth records (from parameters and from morphogen signals), faces that take the growth of
// the cells they bound, and the growth step that enlarges the elements' reference shapes.

#include "FemAttributes.h"
#include "FemSetupCommon.h"
#include "VLTProcessFemSetup.h"

#include "algo/CellSets.h"
#include "data/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace vlt::fem {

bool SetGrowth::run(const CellList& cells, AttrMap<CCIndex, Growth>& growth, double kPar, double kPer, double kIso,
                    double kParStrain, double kPerStrain, double kIsoStrain, double kParStrainThresh,
                    double kPerStrainThresh, double kIsoStrainThresh, int label)
{
  // One record is filled and then assigned whole, so whatever a cell held before is replaced,
  // including increments added by a morphogen run.
  Growth g;
  g.kPar = kPar;
  g.kPer = kPer;
  g.kIso = kIso;
  g.kParStrain = kParStrain;
  g.kPerStrain = kPerStrain;
  g.kIsoStrain = kIsoStrain;
  g.kParStrainThresh = kParStrainThresh;
  g.kPerStrainThresh = kPerStrainThresh;
  g.kIsoStrainThresh = kIsoStrainThresh;
  g.label = label;
  forCells(cells, [&](CCIndex c) { growth[c] = g; });
  reportLine(QString("%1::run Growth parameters for %2 cells set").arg(name()).arg(cells.size()));
  return true;
}

GrowthExt GrowthExtParms::growthParms() const
{
  auto number = [this](const char* n) { return parmDouble(n); };
  GrowthExt g;
  g.kPar = number("KPar");
  g.kPer = number("KPer");
  g.kOrt = number("KOrt");
  g.kIso = number("KIso");
  g.kParStrain = number("KPar Strain");
  g.kPerStrain = number("KPer Strain");
  g.kOrtStrain = number("KOrt Strain");
  g.kIsoStrain = number("KIso Strain");
  g.kParStrainThresh = number("KPar Strain Thresh");
  g.kPerStrainThresh = number("KPer Strain Thresh");
  g.kOrtStrainThresh = number("KOrt Strain Thresh");
  g.kIsoStrainThresh = number("KIso Strain Thresh");
  g.label = parmInt("Growth Label");
  return g;
}

// g is taken by value, so clearing its KOrt rates below does not reach the caller's record.
bool SetGrowthExt::run(const CellList& cells, AttrMap<CCIndex, GrowthExt>& growth, GrowthExt g,
                       const QString& elementType)
{
  // !(x == 0) is also true for a NaN, which is thereby reset to 0 like any other KOrt rate that
  // does not belong on this element.
  if(elementType != "Linear Tetra" && (!(g.kOrt == 0) || !(g.kOrtStrain == 0))) {
    reportLine("SetGrowthExt::run kOrt can not be assigned to element different than tetra, for the other elements such "
               "growth parameters will  be set to 0.0");
    g.kOrt = 0;
    g.kOrtStrain = 0;
  }
  forCells(cells, [&](CCIndex c) { growth[c] = g; });
  reportLine(QString("%1::run Growth parameters for %2 cells set").arg(name()).arg(cells.size()));
  return true;
}

namespace {

// Case does not matter, so "Faces" and "faces" both give 2. A text it does not know gives 0, which
// the caller has to refuse.
int dimensionOfText(const QString& text)
{
  const QString t = text.toLower();
  if(t == "edges")
    return 1;
  if(t == "faces")
    return 2;
  if(t == "volumes")
    return 3;
  return 0;
}

int elementDimension(const QString& elementType)
{
  if(elementType == "Linear Triangle")
    return 2;
  if(elementType == "Linear Wedge" || elementType == "Linear Tetra")
    return 3;
  return 0;
}

}

bool SetGrowthExt::run()
{
  Mesh* mesh = &parmMesh();
  const QString ccName = parmCCName(*mesh);
  const CCStructure& cs = mesh->ccStructure(ccName);
  if(cs.cellsOfDimension(2).empty())
    throw QString("%1::run No faces in cell complex: %2").arg(name(), ccName);
  const int dim = dimensionOfText(parm("Dimension"));
  // An unknown element type has no dimension: refused whatever the dimension, so that no growth
  // lands on vertices or edges.
  const int elementDim = elementDimension(parm("Element Type"));
  // Comparing alone is not enough: an unknown dimension and an unknown element type both give 0
  // and would match. "Edges" gives 1, which no element type has, so it is refused as well.
  if(dim != elementDim || elementDim == 0)
    throw QString("%1::run mismatch between Element type dimension and user specified dimension: %2")
        .arg(name(), parm("Dimension"));
  const GrowthExt parms = growthParms();
  const CellList cells = activeCells(cs, mesh->indexAttr(), dim);
  auto& growth = mesh->attributes.attrMap<CCIndex, GrowthExt>(parm("Growth Ext Attribute"), true);
  return run(cells, growth, parms, parm("Element Type"));
}

// ---------------------------------------------------------------------------------------------
// Morphogen-driven growth

namespace {

// The transform of a signal into working values.
enum class Transform { Power, DecreasingCubic, IncreasingCubic, Identity };

// (1 - x)^2 (9 - 4x) / 9 in its evaluation order.
double decreasingCubic(double x)
{
  // Falls from 1 at x = 0 to 0 at x = 1, with about 0.194 at x = 0.5. Callers pass a signal
  // divided by its largest value, which keeps non-negative signals within that range.
  return 1 + x * (x * (-0.4444444444444444 * x + 1.8888888888888888) - 2.4444444444444446);
}
// One minus the decreasing curve: 0 at x = 0, about 0.806 at x = 0.5 and 1 at x = 1.
double increasingCubic(double x)
{
  return -x * (x * (-0.4444444444444444 * x + 1.8888888888888888) - 2.4444444444444446);
}

// max(d, 0), with a NaN as 0.
double positivePart(double d) { return d > 0 ? d : 0; }

// An empty name marks an unused slot, which growByMorphogens skips. An exponent of 1 means that no
// power is taken.
struct Morphogen {
  QString name;
  double exponent = 1;
  double kPar = 0, kPer = 0, kIso = 0, kIsoStrain = 0, kOrt = 0;  // the factors
};

// Subtracted from the contribution of one morphogen at a time, not from their sum. The strain rate
// kIsoStrain has no threshold.
struct Thresholds {
  double kPar = 0, kPer = 0, kIso = 0, kOrt = 0;
};

// The working values of one morphogen over the cells.
std::vector<double> workingValues(Mesh& mesh, const CellList& cells, const Morphogen& m, Transform t)
{
  // Works in two passes, because the cubic curves need the largest signal over the given cells
  // before the first value can be scaled. A cell without a signal entry reads as 0.
  const DoubleAttr& signal = mesh.signalAttr<double>(m.name);
  std::vector<double> s(cells.size());
  // Starts below zero; if no signal is above 0, the cubic branches are skipped, which avoids
  // dividing by zero, and the raw values are used.
  double top = -1;
  const long n = long(cells.size());
#pragma omp parallel for num_threads(blockThreads(cells.size())) schedule(static) reduction(max : top)
  for(long i = 0; i < n; ++i) {
    const auto it = signal.find(cells[std::size_t(i)]);
    s[std::size_t(i)] = it == signal.end() ? 0.0 : it->second;
    top = std::max(top, s[std::size_t(i)]);
  }
  std::vector<double> w(cells.size());
  parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
    const double v = s[i];
    // The exponent is applied to the raw signal: 4 with exponent 0.5 gives 2. Negative signals are
    // cut to 0 first, since pow of a negative base with a fractional exponent is NaN.
    if(m.exponent != 1)
      w[i] = std::pow(v > 0 ? v : 0.0, m.exponent);
    else if(t == Transform::DecreasingCubic && top > 0)
      w[i] = decreasingCubic(v / top);
    else if(t == Transform::IncreasingCubic && top > 0)
      w[i] = increasingCubic(v / top);
    else
      w[i] = v;
    return true;
  });
  return w;
}

// Adds the increments of every named morphogen to the records. Exponents other than 1 need the
// power transform: every morphogen is checked before any record changes.
template <typename Record>
void growByMorphogens(const Process& p, Mesh& mesh, const CellList& cells, AttrMap<CCIndex, Record>& growth,
                      const std::vector<Morphogen>& morphogens, const Thresholds& thresh, Transform t)
{
  for(std::size_t k = 0; k < morphogens.size(); ++k)
    if(!morphogens[k].name.isEmpty() && morphogens[k].exponent != 1 && t != Transform::Power)
      throw QString("SetGrowthMorphogensFaces::run can't have exponent for Morphogen %1 != 1 and function type != "
                    "Exponential")
          .arg(k + 1);
  // A loop of its own, ahead of the growth, so that a signal refused for the third morphogen is
  // refused before the first has changed a record.
  for(const Morphogen& m : morphogens)
    requireInputSignals(p, mesh, {m.name});
  for(const Morphogen& m : morphogens) {
    if(m.name.isEmpty())
      continue;
    const std::vector<double> w = workingValues(mesh, cells, m, t);
    parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
      Record& g = growth[cells[i]];
      // Increments are added to what the record holds, so a second run adds them again. The
      // threshold counts per morphogen: two contributions of 0.3 with threshold 0.2 add 0.1 each,
      // 0.2 together and not 0.4.
      g.kPar += positivePart(m.kPar * w[i] - thresh.kPar);
      g.kPer += positivePart(m.kPer * w[i] - thresh.kPer);
      g.kIso += positivePart(m.kIso * w[i] - thresh.kIso);
      // Added without threshold or cut-off, so a negative factor lowers the strain rate.
      g.kIsoStrain += m.kIsoStrain * w[i];
      // Decided at compile time: for plain Growth records the line is dropped, and the KOrt factor
      // has no effect.
      if constexpr(std::is_same_v<Record, GrowthExt>)
        g.kOrt += positivePart(m.kOrt * w[i] - thresh.kOrt);
      return true;
    });
  }
  reportLine(QString("%1::run Growth parameters for %2 cells set").arg(p.name()).arg(cells.size()));
}

// The factors of the three morphogens. `ownThird` gives morphogen 3 its own KPar, KPer and KIso
// factors; otherwise it is scaled by morphogen 2's. Its KIso Strain and KOrt factors are always
// morphogen 2's.
std::vector<Morphogen> morphogenFactors(const Process& p, const QString names[3], const Point3d& exponents,
                                        bool ownThird)
{
  auto factor = [&p](const char* rate, int k) { return p.parmDouble(QString("%1 scaling factor %2").arg(rate).arg(k)); };
  std::vector<Morphogen> ms(3);
  for(int k = 0; k < 3; ++k) {
    Morphogen& m = ms[std::size_t(k)];
    m.name = names[k];
    m.exponent = exponents[k];
    // For slots 0, 1 and 2 this gives 1, 2 and 2, or 1, 2 and 3 with ownThird, so the third
    // morphogen reads "KPar scaling factor 2" or "KPar scaling factor 3".
    const int rateIndex = k == 2 && !ownThird ? 2 : k + 1;
    const int sharedIndex = k == 2 ? 2 : k + 1;
    m.kPar = factor("KPar", rateIndex);
    m.kPer = factor("KPer", rateIndex);
    m.kIso = factor("KIso", rateIndex);
    m.kIsoStrain = factor("KStrainIso", sharedIndex);
    m.kOrt = factor("KOrt", sharedIndex);
  }
  return ms;
}

// Reads "KOrt Thresh" whatever the record type is, just as morphogenFactors reads the KOrt
// factors, so processes on plain Growth records look these parameters up too.
Thresholds growthThresholds(const Process& p)
{
  Thresholds t;
  t.kPar = p.parmDouble("KPar Thresh");
  t.kPer = p.parmDouble("KPer Thresh");
  t.kIso = p.parmDouble("KIso Thresh");
  t.kOrt = p.parmDouble("KOrt Thresh");
  return t;
}

}

namespace {

// The morphogen growth of the three processes: their factors, thresholds and transform.
template <typename Record>
void growFromMorphogens(const Process& p, Mesh& mesh, const CellList& cells, AttrMap<CCIndex, Record>& growth,
                        const QString& m1, const QString& m2, const QString& m3, const Point3d& exponents,
                        bool ownThird, Transform t)
{
  const QString names[3] = {m1, m2, m3};
  growByMorphogens(p, mesh, cells, growth, morphogenFactors(p, names, exponents, ownThird), growthThresholds(p), t);
}

}

bool SetGrowthMorphogens::runBase(Mesh& mesh, const CellList& cells, AttrMap<CCIndex, Growth>& growth,
                                  const QString& morphogen1, const QString& morphogen2, const QString& morphogen3,
                                  const FunctionEnum& function, const Point3d& exponents)
{
  // Any function other than Exponential means the decreasing cubic here, and exponents other than
  // 1 are then refused. The false lets the third morphogen share the factors of the second.
  growFromMorphogens(*this, mesh, cells, growth, morphogen1, morphogen2, morphogen3, exponents, false,
                     function == Exponential ? Transform::Power : Transform::DecreasingCubic);
  return true;
}

bool SetGrowthMorphogensExt::runBase(Mesh& mesh, const CellList& cells, AttrMap<CCIndex, GrowthExt>& growth,
                                     const QString& morphogen1, const QString& morphogen2, const QString& morphogen3,
                                     const FunctionEnum& function, const Point3d& exponents)
{
  growFromMorphogens(*this, mesh, cells, growth, morphogen1, morphogen2, morphogen3, exponents, false,
                     function == Exponential ? Transform::Power : Transform::DecreasingCubic);
  return true;
}

bool SetGrowthMorphogensFaces::run(Mesh& mesh, const CellList& cells, AttrMap<CCIndex, Growth>& growth,
                                   const QString& morphogen1, const QString& morphogen2, const QString& morphogen3,
                                   const FunctionEnum& function)
{
  // Exponents are fixed at 1 because neither transform used here is the power one, and
  // growByMorphogens would refuse others. A function other than IncreasingCubic uses the raw
  // signal.
  growFromMorphogens(*this, mesh, cells, growth, morphogen1, morphogen2, morphogen3, Point3d(1, 1, 1), true,
                     function == IncreasingCubic ? Transform::IncreasingCubic : Transform::Identity);
  return true;
}

bool CellsToFacesGrowth::run(const CCStructure& cs, const CellList& faces, AttrMap<CCIndex, Growth>& growth,
                             const QString& method)
{
  // The lambda merges two records field by field with the chosen method. A field added to Growth
  // has to be added here too, or the merged record keeps its default value for it.
  combineFromCells(cs, faces, growth, method, Growth(), name(), [](const Growth& a, const Growth& b, CombineMethod m) {
    Growth r;
    r.kPar = combineValues(a.kPar, b.kPar, m);
    r.kPer = combineValues(a.kPer, b.kPer, m);
    r.kIso = combineValues(a.kIso, b.kIso, m);
    r.kParStrain = combineValues(a.kParStrain, b.kParStrain, m);
    r.kPerStrain = combineValues(a.kPerStrain, b.kPerStrain, m);
    r.kIsoStrain = combineValues(a.kIsoStrain, b.kIsoStrain, m);
    r.kParStrainThresh = combineValues(a.kParStrainThresh, b.kParStrainThresh, m);
    r.kPerStrainThresh = combineValues(a.kPerStrainThresh, b.kPerStrainThresh, m);
    r.kIsoStrainThresh = combineValues(a.kIsoStrainThresh, b.kIsoStrainThresh, m);
    r.label = combineLabels(a.label, b.label, m);
    return r;
  });
  return true;
}

// ---------------------------------------------------------------------------------------------
// The growth step

namespace {

// Why the step would spoil the rest shape of the element (bound to its vertices), or an empty
// text: a growth tensor that does not stretch every direction, or a sound rest shape left
// degenerate. The element is grown as a copy.
template <typename Element, typename Record>
QString growthProblem(Element e, const Record& growth, const IndexAttr& indexAttr, double dt, double tolerance)
{
  // Has to be asked before the growth changes e. A shape that was already degenerate is not blamed
  // on this step, so just the result of growElement can refuse it.
  const bool sound = referenceShapeProblem(e).isEmpty();
  int e2 = 0, kPar = 0;
  if(!growElement(e, growth, indexAttr, dt, e2, kPar, tolerance))
    return QString("growth over Dt %1 shrinks its rest shape to zero or turns it inside out").arg(dt);
  const QString after = sound ? referenceShapeProblem(e) : QString();
  return after.isEmpty() ? after : QString("growth over Dt %1 leaves a %2").arg(dt).arg(after);
}

// Grows every cell of the element's dimension that has both an element and a growth record.
// An element whose vertices cannot be set is skipped. Every element is grown aside first: a step
// that would spoil any rest shape is refused before one changes, naming the first element with the
// count. Returns the number grown.
template <typename Map, typename Record>
std::size_t growElements(const Process& p, const CCStructure& cs, IndexAttr& indexAttr, Map& elements,
                         const AttrMap<CCIndex, Record>& growth, double dt, double tolerance, const char* kParWord,
                         std::size_t& cellCount)
{
  using Element = std::decay_t<decltype(elements.begin()->second)>;
  // Membranes live on faces, wedges and tetrahedra on volumes; the dimension picks the cells that
  // are looked up in the element map.
  const unsigned short dim = std::is_same_v<Element, ElasticTriangle3> ? 2 : 3;
  const CellList& cells = cs.cellsOfDimension(dim);
  // Counts the cells of that dimension, with or without records, so it can be larger than the
  // number returned.
  cellCount = cells.size();
  // The element and the growth record of cell i; none when either is missing.
  auto recordsOf = [&](std::size_t i) -> std::pair<Element*, const Record*> {
    // Looked up with find, so that neither pass adds a record to a map.
    const auto e = elements.find(cells[i]);
    const auto g = growth.find(cells[i]);
    if(e == elements.end() || g == growth.end())
      return {nullptr, nullptr};
    return {&e->second, &g->second};
  };
  // One slot per cell lets the threads write without a lock and keeps the reasons in cell order,
  // whichever thread finds them.
  std::vector<QString> problems(cells.size());
  parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
    const auto [element, g] = recordsOf(i);
    if(!element)
      return true;
    Element e = *element;
    // The copy must be bound to its vertices before it can be grown. If that fails no problem is
    // noted, and the second pass skips the element for the same reason.
    if(e.setVertices(cs, indexAttr, cells[i]))
      problems[i] = growthProblem(std::move(e), *g, indexAttr, dt, tolerance);
    return true;
  });
  // Has to stand between the two passes: up to here just copies have been grown, so a refusal
  // leaves the rest shapes as they were.
  refuseElements(p.name(), cells, problems, "cannot grow, nothing was grown");

  // Shared by the threads of the second pass and read after it, so relaxed additions are enough.
  std::atomic<int> e2Failures{0}, kParFailures{0};
  std::atomic<std::size_t> updated{0};
  parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
    const auto [e, g] = recordsOf(i);
    if(!e || !e->setVertices(cs, indexAttr, cells[i]))
      return true;
    int e2 = 0, kPar = 0;
    // The result is not looked at again: the first pass grew a copy with the same record, step and
    // tolerance and would have refused a failure. e2 and kPar come back as failure counts for the
    // two directions.
    growElement(*e, *g, indexAttr, dt, e2, kPar, tolerance);
    e2Failures.fetch_add(e2, std::memory_order_relaxed);
    kParFailures.fetch_add(kPar, std::memory_order_relaxed);
    updated.fetch_add(1, std::memory_order_relaxed);
    return true;
  });
  // A direction that could not be carried along is reported but does not undo the growth, and the
  // element still counts as updated.
  if(e2Failures > 0)
    reportLine(QString("%1 failed to propagate E2 during growth for %2 elements").arg(p.name()).arg(e2Failures.load()));
  if(kParFailures > 0)
    reportLine(QString("%1 failed to propagate %2 during growth for %3 elements")
                   .arg(p.name(), kParWord)
                   .arg(kParFailures.load()));
  return updated.load();
}

}

template <typename Map>
void Grow::run(const CCStructure& cs, IndexAttr& indexAttr, Map& elements, const AttrMap<CCIndex, Growth>& growth,
               double dt, double tolerance)
{
  std::size_t cells = 0;
  const std::size_t updated = growElements(*this, cs, indexAttr, elements, growth, dt, tolerance, "kPar", cells);
  // The two numbers differ when cells lack an element or growth record or cannot be bound: 50
  // faces of which 40 have both records give "40 of 50".
  reportLine(QString("%1::run %2 of %3 elements updated").arg(name()).arg(updated).arg(cells));
}

template <typename Map>
void GrowExt::run(const CCStructure& cs, IndexAttr& indexAttr, Map& elements, const AttrMap<CCIndex, GrowthExt>& growth,
                  double dt, double tolerance)
{
  std::size_t cells = 0;
  growElements(*this, cs, indexAttr, elements, growth, dt, tolerance, "Kpar", cells);
  reportLine(QString("%1::run %2 elements updated").arg(name()).arg(cells));
}

// The template bodies are in a source file, so the element types wanted elsewhere have to be
// instantiated here. Grow has membranes and wedges; GrowExt below adds tetrahedra.
template void Grow::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticTriangle3>&,
                        const AttrMap<CCIndex, Growth>&, double, double);
template void Grow::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticWedge6>&,
                        const AttrMap<CCIndex, Growth>&, double, double);
template void GrowExt::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticTriangle3>&,
                           const AttrMap<CCIndex, GrowthExt>&, double, double);
template void GrowExt::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticWedge6>&,
                           const AttrMap<CCIndex, GrowthExt>&, double, double);
template void GrowExt::run(const CCStructure&, IndexAttr&, AttrMap<CCIndex, ElasticTetra4>&,
                           const AttrMap<CCIndex, GrowthExt>&, double, double);

bool Grow::run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
               const AttrMap<CCIndex, Growth>& growth, double dt, double tolerance)
{
  // Refused up front because Grow has no tetra instantiation, and the else branch below would
  // follow a wedge pointer that is not set for this type.
  if(elementType == "Linear Tetra")
    throw QString("%1::if you have tetra element, use GrowExt").arg(name());
  ElasticElementStandIns none;
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, attributeName, name(), &none);
  if(attr.triangleAttr)
    run(cs, mesh.indexAttr(), *attr.triangleAttr, growth, dt, tolerance);
  else
    run(cs, mesh.indexAttr(), *attr.wedgeAttr, growth, dt, tolerance);
  return true;
}

bool GrowExt::run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attributeName,
                  const AttrMap<CCIndex, GrowthExt>& growth, double dt, double tolerance)
{
  ElasticElementStandIns none;
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, attributeName, name(), &none);
  // The generic lambda lets the compiler pick the run instantiation for whichever of the three
  // maps is bound, so tetrahedra need no special case here.
  withElementMap(attr, [&](auto& elements) { run(cs, mesh.indexAttr(), elements, growth, dt, tolerance); });
  return true;
}

}

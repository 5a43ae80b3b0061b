// Material records: one material for many cells, moduli raised by morphogen signals, and faces
// that take the materials of the cells they bound.

#include "FemSetupCommon.h"
#include "VLTProcessFemSetup.h"

#include "data/Mesh.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace vlt::fem {

namespace {

// Throws "<process>::run <why>" for a material the solver could not solve.
template <typename Material> void refuseUnsolvable(const QString& process, const Material& record)
{
  // An empty text from unsolvable means the record can be solved. The setters below call this
  // before their first write, so a throw leaves the material map as it was.
  const QString why = unsolvable(record);
  if(!why.isEmpty())
    throw QString("%1::run %2").arg(process, why);
}

// The records of `cells` made by make(cell) are written only when every one can be solved; else
// throws "<process>::run <n> of <m> cells would get a material that cannot be solved: <why>".
template <typename Make>
void writeSolvable(const QString& process, const CellList& cells, AttrMap<CCIndex, TransIsoMaterial>& material,
                   Make&& make)
{
  // The new records wait here, slot i for cells[i], until the whole list has been judged. Threads
  // fill separate slots, so this vector needs no lock.
  std::vector<TransIsoMaterial> records(cells.size());
  // Several threads may count a refusal at once, hence the atomic. Relaxed order is enough because
  // the total is read after the loop and orders no other data.
  std::atomic<std::size_t> refused{0};
  parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
    // While make runs, nothing of this call has been written, so a record computed from other
    // records of the same map does not depend on which thread came first.
    records[i] = make(cells[i]);
    // A refusal is counted and the body still returns true, so the message can tell how many of
    // the cells are affected and not just name the first.
    if(!unsolvable(records[i]).isEmpty())
      refused.fetch_add(1, std::memory_order_relaxed);
    return true;
  });
  if(refused > 0) {
    // The search runs in list order, so the reason given is that of the first bad cell in `cells`,
    // however the threads were scheduled.
    const auto bad = std::find_if(records.begin(), records.end(),
                                  [](const TransIsoMaterial& m) { return !unsolvable(m).isEmpty(); });
    throw QString("%1::run %2 of %3 cells would get a material that cannot be solved: %4")
        .arg(process)
        .arg(refused.load())
        .arg(cells.size())
        .arg(unsolvable(*bad));
  }
  // Writing starts after the test above has passed, which makes the call all or nothing: with 3
  // bad cells out of 200, the 197 good records are dropped too.
  parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
    material[cells[i]] = records[i];
    return true;
  });
}

}

// One record is built, judged once and copied to the cells. Both refusals stand before the first
// write, and an empty list still has its values judged before 0 cells are reported.
bool SetTransIsoMaterial::run(const CellList& cells, AttrMap<CCIndex, TransIsoMaterial>& material, double youngE1E3,
                              double youngE2, double poisson, int label)
{
  // With a Poisson ratio above zero, youngE1E3 may equal youngE2 but not exceed it: 300, 100 and
  // 0.3 is refused, while 100, 100 and 0.3 or 300, 100 and 0 goes on to the general test below.
  if(youngE1E3 > youngE2 && poisson > 0)
    throw QString("%1::run the fiber young modulus has to be higher than the iso Young modulus\nunless Poisson ratio is "
                  "zero. Otherwhise there are inconsistency issues")
        .arg(name());
  const TransIsoMaterial record(youngE1E3, youngE2, poisson, label);
  refuseUnsolvable(name(), record);
  forCells(cells, [&](CCIndex c) { material[c] = record; });
  reportLine(QString("SetTransIsoMaterial::run Material properties for %1 cells set").arg(cells.size()));
  return true;
}

// Works as the setter above, but c1 and c2 are not compared with each other here: unsolvable alone
// decides whether the pair is accepted.
bool SetNeoHookeanMaterial::run(const CellList& cells, AttrMap<CCIndex, NeoHookeanMaterial>& material, double c1,
                                double c2, int label)
{
  const NeoHookeanMaterial record(c1, c2, label);
  refuseUnsolvable(name(), record);
  forCells(cells, [&](CCIndex c) { material[c] = record; });
  reportLine(QString("SetNeoHookeanMaterial::run Material properties for %1 cells set").arg(cells.size()));
  return true;
}

namespace {

// A cell's value of a signal, 0 without one. It inserts nothing: the threads of a loop share the map.
double signalValue(const DoubleAttr& signal, CCIndex c)
{
  const auto it = signal.find(c);
  return it == signal.end() ? 0.0 : it->second;
}

// The range of a signal over the cells, widened to hold 0; cells without a value get 0.
struct SignalRange {
  const DoubleAttr* signal = nullptr;
  double lo = 0, hi = 0;
  // True without a signal or when the range has no width. Callers must ask this before rangeShare,
  // which dereferences the signal and divides by hi - lo.
  bool flat() const { return !signal || !(hi > lo); }
};

SignalRange signalRange(Mesh& mesh, const QString& signalName, const CellList& cells)
{
  SignalRange r;
  if(signalName.isEmpty())
    return r;
  // The map is fetched once before the parallel loop, so the threads do nothing but look up values
  // in it.
  r.signal = &mesh.signalAttr<double>(signalName);
  // Starting both ends at 0 is what widens the range: values from 2 to 8 give 0 to 8, and values
  // from -3 to -1 give -3 to 0. A signal of 5 on each cell is therefore not flat.
  double lo = 0, hi = 0;
  const long n = long(cells.size());
#pragma omp parallel for num_threads(blockThreads(cells.size())) schedule(static) reduction(min : lo) reduction(max : hi)
  for(long i = 0; i < n; ++i) {
    const double s = signalValue(*r.signal, cells[std::size_t(i)]);
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  // The reduction works on plain local variables, since its clause cannot name members of r; the
  // results are copied over afterwards.
  r.lo = lo;
  r.hi = hi;
  return r;
}

// The share of the factor a cell's value earns under "Positive" (from the bottom) or not.
double rangeShare(const SignalRange& r, CCIndex c, bool positive)
{
  // The share lies between 0 and 1 for the cells the range was taken over. With a range of 0 to 8,
  // a value of 2 earns 0.25 when positive and 0.75 otherwise.
  const double s = signalValue(*r.signal, c);
  return positive ? (s - r.lo) / (r.hi - r.lo) : (r.hi - s) / (r.hi - r.lo);
}

// The moduli raised by the signals' shares, Poisson ratio and label set. prefix names the messages.
void scaleMaterial(const Process& p, Mesh& mesh, const CellList& cells, AttrMap<CCIndex, TransIsoMaterial>& material,
                   const QString& signalE1E3, const QString& signalE2, const QString& proportionality,
                   double poisson, const QString& prefix)
{
  const int label = p.parmInt("Material Label");
  const double f1 = p.parmDouble("Young E1E3 scaling factor");
  const double f2 = p.parmDouble("Young E2 scaling factor");
  if(proportionality != "Positive" && proportionality != "Negative")
    throw QString("%1::run proportionality type not correctly specified").arg(prefix);
  const bool positive = proportionality == "Positive";
  // The ranges cover the given cells alone, so the same cell can earn another share when a
  // different selection is passed.
  const SignalRange r1 = signalRange(mesh, signalE1E3, cells);
  const SignalRange r2 = signalRange(mesh, signalE2, cells);
  // The increase is added to the stored modulus: youngE2 of 100 with a factor of 50 and a share of
  // 0.25 becomes 112.5, and a second run makes it 125.
  writeSolvable(prefix, cells, material, [&](CCIndex c) {
    TransIsoMaterial m = std::as_const(material)[c];  // read without inserting
    // A missing or flat signal leaves its modulus as stored; Poisson ratio and label are set
    // regardless.
    if(!r2.flat())
      m.youngE2 += f2 * rangeShare(r2, c, positive);
    if(!r1.flat())
      m.youngE1E3 += f1 * rangeShare(r1, c, positive);
    m.poisson = poisson;
    m.label = label;
    return m;
  });
  reportLine(QString("%1::run Material properties for %2 cells set").arg(prefix).arg(cells.size()));
}

}

bool SetTransIsoMaterialMorphogens::run(Mesh& mesh, const CellList& cells, AttrMap<CCIndex, TransIsoMaterial>& material,
                                        const QString& signalE1E3, const QString& signalE2,
                                        const QString& proportionality)
{
  const QString prefix = "SetTransIsoMaterialMorphogensFaces";
  bool ok = false;
  // The flag tells a text that is no number from a real 0. The test precedes the exit for missing
  // signals, so such a text fails the run even when nothing would be scaled.
  const double poisson = parm("Poisson").toDouble(&ok);
  if(!ok)
    throw QString("%1::run Poisson ratio does not contain any meaningful value").arg(prefix);
  // Without signals the records stay untouched, Poisson ratio and label included. The run below
  // has no such exit and still sets those two.
  if(signalE1E3.isEmpty() && signalE2.isEmpty()) {
    reportLine(prefix + "::run No E2 and EIso scaling was specified, no rescaling based on morphogen signal performed");
    return true;
  }
  if(signalE1E3.isEmpty())
    reportLine(prefix + "::run EIso morphogen signal missing,  Only the E2 material properties will be rescaled based "
                        "on morphogen signal");
  else if(signalE2.isEmpty())
    reportLine(prefix + "::run E2 morphogen signal,  Only the isotropic material properties will be rescaled based on "
                        "morphogen signal");
  else
    reportLine(" I am in the both positive case ");
  scaleMaterial(*this, mesh, cells, material, signalE1E3, signalE2, proportionality, poisson, prefix);
  return true;
}

bool SetTransIsoMaterialMorphogensFaces::run(Mesh& mesh, const CellList& cells,
                                             AttrMap<CCIndex, TransIsoMaterial>& material, const QString& signalE1E3,
                                             const QString& signalE2, const QString& proportionality)
{
  scaleMaterial(*this, mesh, cells, material, signalE1E3, signalE2, proportionality, parmDouble("Poisson"),
                "SetTransIsoMaterialMorphogensCells");
  return true;
}

bool CellsToFacesTransIsoMaterial::run(const CCStructure& cs, const CellList& faces,
                                       AttrMap<CCIndex, TransIsoMaterial>& material, const QString& method)
{
  const QString prefix = "CellsToFaceTranIsoMaterial";
  // The three moduli go through combineValues and the label through combineLabels, under the same
  // method, so a change to the record's fields has to be followed here.
  auto combine = [](const TransIsoMaterial& a, const TransIsoMaterial& b, CombineMethod m) {
    TransIsoMaterial r;
    r.youngE1E3 = combineValues(a.youngE1E3, b.youngE1E3, m);
    r.youngE2 = combineValues(a.youngE2, b.youngE2, m);
    r.poisson = combineValues(a.poisson, b.poisson, m);
    r.label = combineLabels(a.label, b.label, m);
    return r;
  };
  // The cells' records are read from the same map that receives the faces' records. writeSolvable
  // finishes the reading before it writes, so a combination cannot pick up a record made in this
  // run.
  writeSolvable(prefix, faces, material, [&](CCIndex f) {
    return combinedRecord(cs, f, material, method, TransIsoMaterial(), prefix, combine);
  });
  return true;
}

}

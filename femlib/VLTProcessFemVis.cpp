// Displays of the FEM records: signals of growth, pressure and material, the fixed components
// as vertex attributes, element directions and tensors projected on a field gradient.

#include "FemSetupCommon.h"
#include "VLTProcessFemDisplay.h"

#include "algo/CellSets.h"
#include "data/CalcBounds.h"
#include "data/ColorMapLookup.h"
#include "data/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>

namespace vlt::fem {

// Shows FEM records by copying them into signals, labels, vertex attributes and tensors that the
// mesh can draw. Growth, pressure and material displays all pass through showSignal, which checks
// the names, empties the targets, asks a callback for each record's value and then sets unit and
// bounds. The Dirichlet display picks a rule from a table and applies it to each vertex's three
// flags. The direction and projection displays bind an element map first and work element by
// element.
Vector<2, double> calcBoundsVis(const DoubleAttr& map)
{
  // Equal bounds would leave the colour scale no width, so it is stretched: all values 3 give (0,
  // 3), all 0 give (0, 1), and all -2 give (-2, 1).
  const Vector<2, double> b = calcBounds(map);
  if(b[0] == b[1])
    return b[1] > 0 ? Vector<2, double>(0, b[1]) : Vector<2, double>(b[0], 1);
  return b;
}

namespace {

// How a signal display names and colours its output.
struct SignalDisplay {
  // Used in the progress lines only.
  const char* record;   // "Growth", "Pressure", "Material"
  // Applied only when the signal's colour map has no colours yet, so colours chosen earlier are
  // kept.
  const char* preset;   // colour scheme of the signal
};

// The common frame of the signal displays: the checks, the emptied targets, the values by
// value(record) (empty when the choice is not one of the display's), unit and bounds. `bind` runs
// after the targets are emptied.
template <typename Record, typename Value>
bool showSignal(const Process& p, Mesh& mesh, const AttrMap<CCIndex, Record>& records, const SignalDisplay& d,
                const QString* choice, const QString& signalName, const QString& labelName, const QString& unit,
                Value&& value)
{
  // No records is not an error: it returns before the names are checked and before any target is
  // touched, so an earlier display stays.
  if(records.size() == 0) {
    reportLine(QString("%1::run %2 attribute is empty").arg(p.name(), d.record));
    return true;
  }
  // A null choice marks a display that offers none, such as pressure; an empty text is a choice
  // left unset and is refused.
  if(choice && choice->isEmpty())
    throw QString("%1::run Visualize choice is empty").arg(p.name());
  if(signalName.isEmpty())
    throw QString("%1::run Signal name is empty").arg(p.name());
  if(labelName.isEmpty())
    throw QString("%1::run Labels name is empty").arg(p.name());
  DoubleAttr& signal = mesh.signalAttr<double>(signalName);
  AttrMap<CCIndex, int>& labels = mesh.signalAttr<int>(labelName);
  ColorMap& signalColors = mesh.signalColorMap(signalName);
  if(signalColors.colors.empty())
    setColors(signalColors, d.preset, 0);
  ColorMap& labelColors = mesh.signalColorMap(labelName);
  // Label colours and the (0, 0) label bounds are set together, only the first time; later runs
  // leave both alone.
  if(labelColors.colors.empty()) {
    setColors(labelColors, "Labels", 0);
    mesh.setSignalBounds(Vector<2, double>(0, 0), labelName);
  }
  // Emptied so that cells which no longer have a record do not keep an old value. This happens
  // before the first call of value, so if that call throws, the targets are already empty.
  signal.clear();
  labels.clear();
  for(const auto& entry : records) {
    // An empty result means the choice is unknown, not that the cell has no value: it ends the
    // whole run with an exception.
    const std::optional<double> v = value(entry.first, entry.second);
    if(!v)
      throw QString("%1::run Invalid visualize choice %2").arg(p.name(), choice ? *choice : QString());
    signal[entry.first] = *v;
    labels[entry.first] = entry.second.label;
  }
  // An empty unit leaves the signal's present unit unchanged.
  if(!unit.isEmpty())
    mesh.setSignalUnit(unit, signalName);
  // Needs the filled signal, so it comes after the loop.
  mesh.setSignalBounds(calcBoundsVis(signal), signalName);
  reportLine(QString("%1::run %2 attribute visualized for %3 cells").arg(p.name(), d.record).arg(records.size()));
  return true;
}

// The field of a growth record a choice names; KOrt fields only for extended records.
template <typename Record> const double* growthField(const Record& g, const QString& choice)
{
  // Returns a pointer into the record instead of a number, so that null can mean an unknown choice
  // while a stored 0 remains a valid value. The pointer is good only as long as the record is.
  if(choice == "KPar")
    return &g.kPar;
  if(choice == "KPer")
    return &g.kPer;
  // Decided at compile time: for a plain Growth record this branch is dropped, and "KOrt" falls
  // through to the null at the end.
  if constexpr(std::is_same_v<Record, GrowthExt>)
    if(choice == "KOrt")
      return &g.kOrt;
  if(choice == "KIso")
    return &g.kIso;
  if(choice == "KPar Strain")
    return &g.kParStrain;
  if(choice == "KPer Strain")
    return &g.kPerStrain;
  if constexpr(std::is_same_v<Record, GrowthExt>)
    if(choice == "KOrt Strain")
      return &g.kOrtStrain;
  if(choice == "KIso Strain")
    return &g.kIsoStrain;
  // The choice texts for thresholds are shorter than the field names: "KPar Thresh" reads
  // kParStrainThresh.
  if(choice == "KPar Thresh")
    return &g.kParStrainThresh;
  if(choice == "KPer Thresh")
    return &g.kPerStrainThresh;
  if constexpr(std::is_same_v<Record, GrowthExt>)
    if(choice == "KOrt Thresh")
      return &g.kOrtStrainThresh;
  if(choice == "KIso Thresh")
    return &g.kIsoStrainThresh;
  return nullptr;
}

// Shared by plain and extended records. The choice text also serves as the signal's unit.
template <typename Record>
bool showGrowth(const Process& p, Mesh& mesh, const AttrMap<CCIndex, Record>& growth, const QString& choice,
                const QString& signalName, const QString& labelName)
{
  return showSignal(p, mesh, growth, {"Growth", "Jet"}, &choice, signalName, labelName, choice,
                    [&](CCIndex, const Record& g) -> std::optional<double> {
                      // Turns the null of an unknown choice into an empty optional, which
                      // showSignal reports together with the choice text.
                      const double* f = growthField(g, choice);
                      return f ? std::optional<double>(*f) : std::nullopt;
                    });
}

}

bool VisGrowth::run(Mesh& mesh, const AttrMap<CCIndex, Growth>& growth, const QString& choice,
                    const QString& signalName, const QString& labelName)
{
  return showGrowth(*this, mesh, growth, choice, signalName, labelName);
}

bool VisGrowthExt::run(Mesh& mesh, const AttrMap<CCIndex, GrowthExt>& growth, const QString& choice,
                       const QString& signalName, const QString& labelName)
{
  return showGrowth(*this, mesh, growth, choice, signalName, labelName);
}

// There is no choice and no unit, and the callback gives a value for each record, so the
// invalid-choice exception cannot arise here.
bool VisPressure::run(Mesh& mesh, const AttrMap<CCIndex, Pressure>& pressure, const QString& signalName,
                      const QString& labelName)
{
  return showSignal(*this, mesh, pressure, {"Pressure", "Cool Helix"}, nullptr, signalName, labelName, QString(),
                    [](CCIndex, const Pressure& r) -> std::optional<double> { return r.value; });
}

// The choice is decoded once, ahead of the loop over the records. An unknown text stays Invalid
// and is refused inside the callback, after showSignal has made its own checks.
bool VisTransIsoMaterial::run(Mesh& mesh, const AttrMap<CCIndex, TransIsoMaterial>& material,
                              const QString& elementType, const QString& elementAttrName, const QString& choice,
                              const QString& signalName, const QString& labelName)
{
  enum { E1E3, E2, Poisson, Invalid } which = Invalid;
  QString unit;
  if(choice == "Young E1E3") {
    which = E1E3;
    unit = "Young E1E3 MPa";
  } else if(choice == "Young E2") {
    which = E2;
    unit = "Young E2 MPa";
  } else if(choice == "Poisson") {
    which = Poisson;
    unit = "Poisson";
  }
  const TriangleAttr* membranes = nullptr;
  // Kept outside the callback, like membranes and bound, because the pointer found at the first
  // record is used again for the later ones.
  ElasticElementStandIns none;
  bool bound = false;
  return showSignal(
      *this, mesh, material, {"Material", "Warm Helix"}, &choice, signalName, labelName, unit,
      [&](CCIndex c, const TransIsoMaterial& m) -> std::optional<double> {
        // The element map is looked up at the first record only. With no material records it is
        // never looked up, so a wrong element name then raises no error.
        if(!bound) {
          membranes = elementMapOrThrow(mesh, elementType, elementAttrName, name(), &none).triangleAttr;
          bound = true;
        }
        if(which == Invalid)
          return std::nullopt;
        // Tested before the membrane case, because Poisson's ratio is shown as stored and must not
        // be replaced by a mean modulus.
        if(which == Poisson)
          return m.poisson;
        // A membrane cell without a fibre direction (or without an element) is isotropic.
        if(membranes) {
          // Both modulus choices show the same mean for such a cell: 200 for E1E3 and 100 for E2
          // give 150. Membranes is null for volume elements, which go straight to the stored
          // modulus.
          const auto e = membranes->find(c);
          if(e == membranes->end() || norm(e->second.e2Dir) <= 1e-6)
            return (m.youngE1E3 + m.youngE2) / 2;
        }
        return which == E1E3 ? m.youngE1E3 : m.youngE2;
      });
}

bool VisDirichlet::run(Mesh& mesh, const QString& ccName, const AttrMap<CCIndex, Dirichlet>& dirichlet,
                       const QString& choice)
{
  // As in the signal displays, no records means a report and success, before the names are
  // checked.
  if(dirichlet.size() == 0) {
    reportLine(QString("%1::run Dirichlet attribute is empty").arg(name()));
    return true;
  }
  if(ccName.isEmpty())
    throw QString("%1::run No cell complex selected").arg(name());
  if(choice.isEmpty())
    throw QString("%1::run Visualize choice is empty").arg(name());
  // Each choice has its own vertex attribute and colour map, so showing "X" does not overwrite
  // "XY".
  const QString attrName = "Dirichlet " + choice;
  AttrMap<CCIndex, int>& shown = mesh.customVertexAttr<int>(ccName, attrName);
  ColorMap& colors = mesh.customVertexColorMap(ccName, attrName);
  // A map that already has two or more colours is kept.
  if(colors.colors.size() <= 1 && choice != "Clear")
    setColors(colors, "Vertex Index", 0);
  shown.clear();
  if(choice == "Clear") {
    reportLine(QString("%1::run Dirichlet attribute visualization cleared").arg(name()));
    setColors(colors, "Single Cyan", 0);
    return true;
  }
  // The value a vertex with flags (x, y, z) shows, or none.
  using Rule = std::optional<int> (*)(int, int, int);
  // Combined choices need equal, nonzero flags in all the directions they name. Flags (2, 2, 0)
  // show 2 for "X", "Y" and "XY", and nothing for "Z", "XZ", "YZ" or "XYZ". The lambdas capture
  // nothing, so they convert to the plain function pointer Rule.
  const std::pair<const char*, Rule> rules[] = {
      {"X", [](int x, int, int) { return x != 0 ? std::optional<int>(x) : std::nullopt; }},
      {"Y", [](int, int y, int) { return y != 0 ? std::optional<int>(y) : std::nullopt; }},
      {"Z", [](int, int, int z) { return z != 0 ? std::optional<int>(z) : std::nullopt; }},
      {"XY", [](int x, int y, int) { return x != 0 && x == y ? std::optional<int>(x) : std::nullopt; }},
      {"XZ", [](int x, int, int z) { return x != 0 && x == z ? std::optional<int>(x) : std::nullopt; }},
      {"YZ", [](int, int y, int z) { return y != 0 && y == z ? std::optional<int>(y) : std::nullopt; }},
      {"XYZ", [](int x, int y, int z) { return x != 0 && x == y && y == z ? std::optional<int>(x) : std::nullopt; }},
      {"AnyDir",
       [](int x, int y, int z) {
         if(x == 0 && y == 0 && z == 0)
           return std::optional<int>();
         // Compared as unsigned numbers, a negative flag ranks above any positive one: (-1, 3, 0)
         // shows -1, and (1, 3, 0) shows 3.
         return std::optional<int>(int(std::max({std::uint32_t(x), std::uint32_t(y), std::uint32_t(z)})));
       }},
  };
  Rule rule = nullptr;
  for(const auto& r : rules)
    if(choice == r.first)
      rule = r.second;
  if(!rule)
    throw QString("%1::run Invalid visualize choice %2").arg(name(), choice);
  // A vertex for which the rule gives nothing gets no entry, which differs from an entry of 0.
  for(const auto& entry : dirichlet) {
    const Point3i& f = entry.second.fixed;
    if(const std::optional<int> v = rule(f[0], f[1], f[2]))
      shown[entry.first] = *v;
  }
  mesh.updateDrawChoices();
  reportLine(QString("%1::run Dirichlet attribute visualized for %2 cells").arg(name()).arg(dirichlet.size()));
  return true;
}

// Besides filling the two outputs, this updates the current directions stored in the elements, so
// the map it is given is changed.
template <typename Map>
void VisDirections::run(const IndexAttr& indexAttr, Map& elements, double tolerance, TensorAttr& e2Out,
                        TensorAttr& kParOut, double length)
{
  int e2Failures = 0, kParFailures = 0;
  // Only the first principal value is nonzero, so each tensor stands for one direction with the
  // given length. The second axis, (1, 0, 0), carries the value 0.
  const Point3d values(length, 0, 0);
  for(auto& entry : elements) {
    auto& e = entry.second;
    // The counters are raised through references. A failure does not stop the loop: the element's
    // tensor is written all the same, and the totals are reported at the end.
    computeE2OnCurrent(e, indexAttr, e2Failures, tolerance);
    computeKParOnCurrent(e, indexAttr, kParFailures, tolerance);
    e2Out[entry.first] = SymmetricTensor(e.e2DirCurrent, Point3d(1, 0, 0), values);
    kParOut[entry.first] = SymmetricTensor(e.kParDirCurrent, Point3d(1, 0, 0), values);
  }
  if(e2Failures > 0)
    reportLine(QString("%1::run %2 failed compute E2 on current configuration on %2 elements").arg(name()).arg(e2Failures));
  if(kParFailures > 0)
    reportLine(
        QString("%1::run %2 failed compute KPar on current configuration on %2 elements").arg(name()).arg(kParFailures));
}

// The template's body is in this source file, so code elsewhere that calls it with a tetra map can
// link only through this instantiation.
template void VisDirections::run(const IndexAttr&, AttrMap<CCIndex, ElasticTetra4>&, double, TensorAttr&, TensorAttr&,
                                 double);

bool VisDirections::run(Mesh& mesh, const QString& elementType, const QString& elementAttrName, double tolerance,
                        TensorAttr& e2Out, TensorAttr& kParOut, double length)
{
  ElasticElementStandIns none;
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, elementAttrName, name(), &none);
  // The generic lambda picks the template above for whichever element map is bound.
  withElementMap(attr, [&](auto& elements) { run(mesh.indexAttr(), elements, tolerance, e2Out, kParOut, length); });
  mesh.updateDrawChoices();
  return true;
}

bool DisplaySymmTensorAlongField::run(Mesh& mesh, CCStructure& cs, const QString& elementType,
                                      const QString& elementAttrName, TensorAttr& tensors, const DoubleAttr& field,
                                      TensorAttr& projected, DoubleAttr& values, double threshold)
{
  ElasticElementStandIns none;
  const ElasticElementAttr attr = elementMapOrThrow(mesh, elementType, elementAttrName, name(), &none);
  const IndexAttr& indexAttr = mesh.indexAttr();
  // The cells must have the dimension of the elements: faces for membranes, volumes for wedges and
  // tetrahedra.
  const CellList cells = attr.triangleAttr ? activeFaces(cs, indexAttr) : activeVolumes(cs, indexAttr);
  // Atomic so that the callback may count from several threads; relaxed order is enough because
  // only the total matters, and it is read after the walk.
  std::atomic<int> failures{0};
  withElementMap(attr, [&](auto& elements) {
    forCells(cells, [&](CCIndex c) {
      const auto e = elements.find(c);
      if(e == elements.end())
        return;
      const auto given = tensors.find(c);
      // Works on a copy, so the stored tensor is not altered. A cell without one takes the map's
      // default.
      SymmetricTensor t = given == tensors.end() ? tensors.defaultVal() : given->second;
      // Indexing with [] gives the cell an entry in both outputs even when the projection fails.
      if(!findProjTensor2FieldGrad(e->second, indexAttr, t, field, projected[c], values[c], threshold))
        failures.fetch_add(1, std::memory_order_relaxed);
    });
  });
  if(failures > 0)
    reportLine(QString("%1 failed to find a projection along the vector field for the tensor").arg(name()));
  reportLine(QString("%1::run %2 elements updated").arg(name()).arg(cells.size()));
  return true;
}

}

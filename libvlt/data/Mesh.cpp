/*
 * Keeps a mesh's cell complexes, the draw state of each, and its attributes, where signals, heat
 * maps, axes, labelings and colour maps share one table under names built from a prefix,
 * qualifiers such as type or labeling, and the plain name. The list and type queries take those
 * names apart again, so building and parsing must agree. Display ranges, units and fitted marks
 * live beside the table under keys without the type. The update methods set change bits in the
 * draw states, and updateCC later emits updateCCData for each complex with pending bits.
 */
#include "data/Mesh.h"

#include "algo/Labels.h"
#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "data/ColorMapLookup.h"
#include "data/Stack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vlt {

namespace {

const QString ColorMapsName = QStringLiteral("#ColorMaps#");
const QString SignalPrefix = QStringLiteral("#Signal#");
const QString HeatPrefix = QStringLiteral("#Heat#");
const QString LabelingPrefix = QStringLiteral("#Labeling#");
const QString LabelNamePrefix = QStringLiteral("#LabelName#");
const QString AxisPrefix = QStringLiteral("#Axis#");
const QString CellAxisPrefix = QStringLiteral("#CellAxis#");
const QString CellAxisCNPrefix = QStringLiteral("#CellAxisCN#");
const QString PolarityPrefix = QStringLiteral("#Polarity#");
const QString CustomVertexPrefix = QStringLiteral("#CustomVertex#");
const QString DrawSizesName = QStringLiteral("#DrawSizes#");
// The order matters: typeOf returns the first type that exists, and the heat and colour map code
// picks entries 0 and 3 by index, so a new type belongs at the end.
const QString SignalTypes[] = {QStringLiteral("Double"), QStringLiteral("Int"), QStringLiteral("Point2d"),
                               QStringLiteral("Point3d"), QStringLiteral("Colorb")};

// The attribute names that start with prefix, without it, in name order.
QStringList namesAfter(const Attributes& attributes, const QString& prefix)
{
  QStringList names;
  for(const QString& name : attributes.attrList())
    if(name.startsWith(prefix))
      names << name.mid(prefix.size());
  names.sort();
  return names;
}

bool hasAttr(const Attributes& attributes, const QString& name)
{
  return attributes.attrObjects.count(name) > 0;
}

// The names of the attributes "<prefix><Type>#<name>", each once, in name order.
QStringList typedNames(const Attributes& attributes, const QString& prefix)
{
  QStringList names;
  for(const QString& rest : namesAfter(attributes, prefix)) {
    // After the prefix "#Signal#", "Double#Area" gives the name "Area". Only the first '#' splits,
    // so the name itself may contain more of them; a rest without a type in front is skipped.
    const int hash = rest.indexOf('#');
    if(hash > 0 && !names.contains(rest.mid(hash + 1)))
      names << rest.mid(hash + 1);
  }
  // The first pass is ordered by type before name ("Double#b" comes before "Int#a"), so the bare
  // names need sorting again.
  names.sort();
  return names;
}

// The first of the value types for which "<prefix><Type>#<name>" exists, or "".
QString typeOf(const Attributes& attributes, const QString& prefix, const QString& name)
{
  for(const QString& type : SignalTypes)
    if(hasAttr(attributes, prefix + type + '#' + name))
      return type;
  return QString();
}

// The value type is left out, so one name has one range, unit and fitted mark whatever types exist
// under it.
QString signalKey(const QString& name) { return SignalPrefix + name; }
// The labeling is part of the key: a heat map of the same name under two labelings has two ranges.
QString heatKey(const QString& name, const QString& labeling) { return HeatPrefix + labeling + '#' + name; }

}

Mesh::Mesh(const QString& name, QObject* parent) : QObject(parent), _name(name) {}

Mesh::~Mesh() = default;

// An attached stack's name wins; the name given at construction counts only without a stack.
QString Mesh::name() const { return _stack ? _stack->name() : _name; }

// A reference into the attribute table, so writing through it changes the stored flag. Do not hold
// it across reset or takeContent, which clear the table.
bool& Mesh::hasImgTex()
{
  return attributes.attrMap<QString, bool>(QStringLiteral("HasImageTex"), true)[QStringLiteral("HasImageTex")];
}

void Mesh::clearImgTex()
{
  ownImgTex = false;
  attributes.attrMap<QString, QByteArray>(QStringLiteral("ImageTex"), true).erase(QStringLiteral("ImageTex"));
  imgTex = QImage();
}

// Empties the mesh but keeps its name and its stack.
void Mesh::reset()
{
  _ccs.clear();
  _drawParms.clear();
  _scratchDrawParms = CCDrawParms();
  _ccAttrs.clear();
  attributes.clear();
  _ccName.clear();
  _signal.clear();
  _heat.clear();
  _labeling.clear();
  _bounds.clear();
  _fittedBounds.clear();
  _units.clear();
  _file.clear();
  labelCounter = 0;
  scaled = transformed = false;
  imgTex = QImage();
  ownImgTex = false;
  _modified = false;
  _unsaved = false;
  _fileComplex.clear();
  _lastError.clear();
  // The versions are static members of Attributes, so this resets them for all meshes, not for
  // this one alone.
  Attributes::majorVersion = 0;
  Attributes::minorVersion = 0;
  // Emitted last, so that a directly connected receiver that queries the mesh finds it fully
  // emptied.
  Q_EMIT ccNamesChanged();
}

// Reserves count consecutive labels and returns the first. With the counter at 7 and a count of 3
// it returns 8 and leaves the counter at 10. A negative counter is taken as 0, so the labels given
// out start at 1 or above.
int Mesh::newLabels(std::size_t count)
{
  // The labels of a file read are decoded on first use: the counter covers them from then on.
  indexAttr();
  // Throws before the counter moves, so a refused request changes nothing here, and the new
  // counter below is known to fit an int.
  requireFreeLabels(count);
  const std::int64_t last = std::max(labelCounter, 0);
  labelCounter = int(last + std::int64_t(count));
  return int(last + 1);
}

void Mesh::requireFreeLabels(std::size_t count) const { requireLabelsAbove(labelCounter, count); }

void requireLabelsAbove(int label, std::size_t count)
{
  const std::int64_t last = std::max(label, 0);
  // With label 2147483645 two labels are left up to the largest int, so a count of 2 passes and a
  // count of 3 throws.
  const std::uint64_t left = std::uint64_t(std::numeric_limits<int>::max() - last);
  // A count of 0 passes this test and the next, even when no label is left.
  if(count > 0 && left == 0)
    throw QString("No free label left: the mesh holds label %1").arg(label);
  if(left < count)
    throw QString("Only %1 free labels left above label %2, %3 needed").arg(left).arg(last).arg(count);
}

// Replaces this mesh's complexes, attributes and current choices with those of the other mesh,
// which is left empty. Names, stacks and files of both stay as they are.
void Mesh::takeContent(Mesh& other)
{
  // Taking from itself would run into the clear calls below and lose the content.
  if(&other == this)
    return;
  _ccs = std::move(other._ccs);
  _drawParms = std::move(other._drawParms);
  _ccAttrs = std::move(other._ccAttrs);
  // A moved-from container or string is valid but its content is unspecified, so the other mesh's
  // members are cleared explicitly to make it truly empty.
  other._ccs.clear();
  other._drawParms.clear();
  other._ccAttrs.clear();
  // Own attributes go first; otherwise those with names the other mesh lacks would survive among
  // its data.
  attributes.clear();
  for(auto& entry : other.attributes.attrObjects)
    attributes.attrObjects[entry.first] = std::move(entry.second);
  for(auto& entry : other.attributes.attrBytes)
    attributes.attrBytes[entry.first] = std::move(entry.second);
  for(const auto& entry : other.attributes.saveRequired)
    attributes.saveRequired[entry.first] = entry.second;
  other.attributes.clear();
  _ccName = std::move(other._ccName);
  _signal = std::move(other._signal);
  _heat = std::move(other._heat);
  _labeling = std::move(other._labeling);
  _bounds = std::move(other._bounds);
  _fittedBounds = std::move(other._fittedBounds);
  _units = std::move(other._units);
  other._ccName.clear();
  other._signal.clear();
  other._heat.clear();
  other._labeling.clear();
  other._bounds.clear();
  other._fittedBounds.clear();
  other._units.clear();
  // The counter has to come along with the cells, or newLabels could give out labels they already
  // use.
  labelCounter = other.labelCounter;
  scaled = other.scaled;
  transformed = other.transformed;
  imgTex = std::move(other.imgTex);
  ownImgTex = other.ownImgTex;
  other.labelCounter = 0;
  other.scaled = other.transformed = other.ownImgTex = false;
  other.imgTex = QImage();
  _modified = true;
  _unsaved = true;
  Q_EMIT ccNamesChanged();
}

QStringList Mesh::ccNames() const
{
  QStringList names;
  for(const auto& entry : _ccs)
    names << entry.first;
  return names;
}

// An empty argument stands for the current complex. Unless allowNew is set, a name without a
// complex gives an empty string, so callers need to test only for emptiness.
QString Mesh::getCCName(const QString& name, bool allowNew) const
{
  const QString n = name.isEmpty() ? _ccName : name;
  if(n.isEmpty())
    return QString();
  return (allowNew || exists(n)) ? n : QString();
}

// Creates the complex when the name is unknown, so a mere lookup of a misspelt name adds one. The
// structure sits behind a pointer: the reference survives the adding of other complexes and ends
// when this one is erased.
CCStructure& Mesh::ccStructure(const QString& name)
{
  // The lookup itself adds an empty slot, which is filled before the signal goes out, because
  // other methods follow the pointer of each complex without a test.
  std::unique_ptr<CCStructure>& slot = _ccs[name];
  if(!slot) {
    slot = std::make_unique<CCStructure>(2);
    Q_EMIT ccNamesChanged();
  }
  return *slot;
}

bool Mesh::erase(const QString& name)
{
  const bool had = _ccs.erase(name) > 0;
  // Draw state and per-complex attributes go too, so that a later complex of the same name does
  // not inherit them.
  _drawParms.erase(name);
  _ccAttrs.erase(name);
  if(had) {
    _unsaved = true;
    Q_EMIT ccNamesChanged();
  }
  return had;
}

// An empty name gets a scratch state that starts afresh at every such call, so what is written to
// it does not last. Any other name gets its own entry, created on demand even when no such complex
// exists.
CCDrawParms& Mesh::drawParms(const QString& name)
{
  if(name.isEmpty()) {
    _scratchDrawParms = CCDrawParms();
    return _scratchDrawParms;
  }
  return _drawParms[name];
}

AttrMap<CCIndex, CCIndexData>& Mesh::indexAttr()
{
  // A save leaves out the records that hold only the default. Decoded from a file, each vertex of
  // the complexes gets such a record back, so that every vertex has one, as it had when saved.
  // A file's counter may lie below labels it holds (its volumes' among them): the counter is
  // raised to every label decoded, before anyone sees one.
  return attributes.attrMap<CCIndex, CCIndexData>(indexAttrName(), true, [this](AttrMap<CCIndex, CCIndexData>& records) {
    for(const auto& entry : _ccs) {
      // Records are added from several threads, so the map's emplace must allow concurrent calls.
      // It must also leave an existing record alone, or data read from the file would give way to
      // the default.
      const std::vector<CCIndex>& vertices = entry.second->cellsOfDimension(0);
      const std::int64_t n = std::int64_t(vertices.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
      for(std::int64_t i = 0; i < n; ++i)
        records.emplace(vertices[std::size_t(i)], records.defaultVal());
    }
    // Runs after the parallel loop, on one thread, because all records raise the same counter.
    for(const auto& entry : records)
      raiseLabelCounter(entry.second.label);
  });
}

QString Mesh::indexAttrName() { return QStringLiteral("CCIndexData"); }

QString Mesh::signalAttrName(const QString& name, const QString& type) { return SignalPrefix + type + '#' + name; }

// The labeling comes before the type, as in "#Heat#Labels#Double#Area", so the heat maps of one
// labeling share a prefix and typedNames can read what follows as type and name.
QString Mesh::heatAttrName(const QString& name, const QString& labeling, const QString& type)
{
  return HeatPrefix + labeling + '#' + type + '#' + name;
}

QStringList Mesh::signalAttrList() const
{
  return typedNames(attributes, SignalPrefix);
}

QString Mesh::signalType(const QString& name) const
{
  if(name.isEmpty())
    return QString();
  return typeOf(attributes, SignalPrefix, name);
}

// Removes the name under every value type. Range, fitted mark and unit go even when no values were
// found, so a later signal of that name starts without them; the result tells only whether values
// were removed.
bool Mesh::signalErase(const QString& name)
{
  bool erased = false;
  for(const QString& type : SignalTypes) {
    const QString attr = signalAttrName(name, type);
    if(hasAttr(attributes, attr)) {
      attributes.erase(attr);
      erased = true;
    }
  }
  _bounds.erase(signalKey(name));
  _fittedBounds.erase(signalKey(name));
  _units.erase(signalKey(name));
  return erased;
}

// A missing range reads as (0, 0), which a stored range may also be; hasSignalBounds tells the two
// apart.
Vector<2, double> Mesh::signalBounds(const QString& name) const
{
  const auto it = _bounds.find(signalKey(name));
  return it == _bounds.end() ? Vector<2, double>(0.0, 0.0) : it->second;
}

bool Mesh::hasSignalBounds(const QString& name) const { return _bounds.count(signalKey(name)) > 0; }

void Mesh::setSignalBounds(const Vector<2, double>& bounds, const QString& name)
{
  _bounds[signalKey(name)] = bounds;
  // A range that arrives this way counts as chosen, so the mark of an earlier fit must not outlive
  // it.
  _fittedBounds.erase(signalKey(name));
  showSignalRange(name);
}

void Mesh::fitSignalBounds(const Vector<2, double>& bounds, const QString& name)
{
  setSignalBounds(bounds, name);
  // Inserted after setSignalBounds, which erases the mark; in the other order the range would pass
  // for a chosen one.
  _fittedBounds.insert(signalKey(name));
}

bool Mesh::signalBoundsFitted(const QString& name) const { return _fittedBounds.count(signalKey(name)) > 0; }

void Mesh::showSignalRange(const QString& name)
{
  const QString type = signalType(name);
  // A signal without values yet is treated as one of doubles, so its range can be shown before the
  // values exist. Signals of the other types are passed over.
  if(!name.isEmpty() && (type.isEmpty() || type == SignalTypes[0]))
    showValueRange(signalColorMap(name), signalBounds(name), name, signalUnit(name));
}

QString Mesh::signalUnit(const QString& name) const
{
  const auto it = _units.find(signalKey(name));
  return it == _units.end() ? QString() : it->second;
}

bool Mesh::setSignalUnit(const QString& unit, const QString& name)
{
  if(name.isEmpty())
    return false;
  _units[signalKey(name)] = unit;
  // Without a stored range signalBounds would return (0, 0) and that would be shown as if someone
  // had set it. The unit is kept and goes along when a range is set.
  if(_bounds.count(signalKey(name)))
    showSignalRange(name);
  return true;
}

// The key holds the value type, Double while there are no values, so a signal filled later with
// another type uses another colour map.
QString Mesh::signalColorMapName(const QString& name) const
{
  const QString type = signalType(name);
  return signalAttrName(name, type.isEmpty() ? SignalTypes[0] : type);
}

ColorMap& Mesh::signalColorMap(const QString& name)
{
  return attributes.attrMap<QString, ColorMap>(ColorMapsName, true)[signalColorMapName(name)];
}

// Looks for Double first, then Point3d; a heat map stored under another type is reported as having
// none.
QString Mesh::heatType(const QString& name, const QString& labeling) const
{
  if(name.isEmpty())
    return QString();
  for(const QString& type : {SignalTypes[0], SignalTypes[3]})
    if(hasAttr(attributes, heatAttrName(name, labeling, type)))
      return type;
  return QString();
}

QStringList Mesh::heatAttrList(const QString& labeling) const
{
  return typedNames(attributes, HeatPrefix + labeling + '#');
}

// With the type in the prefix the remainder is the plain name, so nothing has to be split off.
QStringList Mesh::heatAttrList(const QString& labeling, const QString& type) const
{
  return namesAfter(attributes, HeatPrefix + labeling + '#' + type + '#');
}

// Works within one labeling: a heat map of the same name under another labeling keeps its values,
// range and unit.
bool Mesh::heatErase(const QString& name, const QString& labeling)
{
  bool erased = false;
  for(const QString& type : {SignalTypes[0], SignalTypes[3]}) {
    const QString attr = heatAttrName(name, labeling, type);
    if(hasAttr(attributes, attr)) {
      attributes.erase(attr);
      erased = true;
    }
  }
  _bounds.erase(heatKey(name, labeling));
  _fittedBounds.erase(heatKey(name, labeling));
  _units.erase(heatKey(name, labeling));
  return erased;
}

Vector<2, double> Mesh::heatBounds(const QString& name, const QString& labeling) const
{
  const auto it = _bounds.find(heatKey(name, labeling));
  return it == _bounds.end() ? Vector<2, double>(0.0, 0.0) : it->second;
}

bool Mesh::hasHeatBounds(const QString& name, const QString& labeling) const
{
  return _bounds.count(heatKey(name, labeling)) > 0;
}

void Mesh::setHeatBounds(const Vector<2, double>& bounds, const QString& name, const QString& labeling)
{
  _bounds[heatKey(name, labeling)] = bounds;
  _fittedBounds.erase(heatKey(name, labeling));
  showHeatRange(name, labeling);
}

void Mesh::fitHeatBounds(const Vector<2, double>& bounds, const QString& name, const QString& labeling)
{
  setHeatBounds(bounds, name, labeling);
  // As with signals, setHeatBounds drops the mark, so it goes in last.
  _fittedBounds.insert(heatKey(name, labeling));
}

bool Mesh::heatBoundsFitted(const QString& name, const QString& labeling) const
{
  return _fittedBounds.count(heatKey(name, labeling)) > 0;
}

void Mesh::showHeatRange(const QString& name, const QString& labeling)
{
  const QString type = heatType(name, labeling);
  if(!name.isEmpty() && (type.isEmpty() || type == SignalTypes[0]))
    showValueRange(heatColorMap(name, labeling), heatBounds(name, labeling), name, heatUnit(name, labeling));
}

QString Mesh::heatUnit(const QString& name, const QString& labeling) const
{
  const auto it = _units.find(heatKey(name, labeling));
  return it == _units.end() ? QString() : it->second;
}

bool Mesh::setHeatUnit(const QString& unit, const QString& name, const QString& labeling)
{
  if(name.isEmpty())
    return false;
  _units[heatKey(name, labeling)] = unit;
  if(_bounds.count(heatKey(name, labeling)))
    showHeatRange(name, labeling);
  return true;
}

QString Mesh::heatColorMapName(const QString& name, const QString& labeling) const
{
  const QString type = heatType(name, labeling);
  return heatAttrName(name, labeling, type.isEmpty() ? SignalTypes[0] : type);
}

ColorMap& Mesh::heatColorMap(const QString& name, const QString& labeling)
{
  return attributes.attrMap<QString, ColorMap>(ColorMapsName, true)[heatColorMapName(name, labeling)];
}

// An empty name stands for the current labeling. "Labels" is accepted without a map, as labelMap
// has none for it; another name needs a map, which is added when create is set, and gives an empty
// string otherwise.
QString Mesh::getLabeling(const QString& name, bool create)
{
  const QString n = name.isEmpty() ? _labeling : name;
  if(n.isEmpty())
    return QString();
  if(n == QLatin1String("Labels") || labelingExists(n))
    return n;
  if(!create)
    return QString();
  labelMap(n, true);
  return n;
}

QStringList Mesh::labelingAttrList() const { return namesAfter(attributes, LabelingPrefix); }

bool Mesh::labelingExists(const QString& name) const
{
  return !name.isEmpty() && hasAttr(attributes, LabelingPrefix + name);
}

// Null stands both for the plain labels, whatever create says, and for a labeling that does not
// exist when create is false. Callers must test the pointer before use.
AttrMap<int, int>* Mesh::labelMap(const QString& name, bool create)
{
  if(name.isEmpty() || name == QLatin1String("Labels"))
    return nullptr;
  if(!create && !labelingExists(name))
    return nullptr;
  // Reached only when the map exists or the caller asked for it, so a plain query adds no
  // labeling.
  return &attributes.attrMap<int, int>(LabelingPrefix + name, true);
}

// Names are stored apart from the label map, so a labeling may exist while this returns null.
AttrMap<int, QString>* Mesh::labelName(const QString& name, bool create)
{
  if(name.isEmpty() || name == QLatin1String("Labels"))
    return nullptr;
  if(!create && !hasAttr(attributes, LabelNamePrefix + name))
    return nullptr;
  return &attributes.attrMap<int, QString>(LabelNamePrefix + name, true);
}

// The qualifier is needed because this member hides the function of the same name. Without a
// current labeling the function gets a null map.
int Mesh::getLabel(int label) { return vlt::getLabel(label, labelMap(_labeling, false)); }

// The '#' after the complex ends its name: without it the axes of a complex "leaf2" would be
// listed for "leaf" too.
QStringList Mesh::axisAttrList(const QString& cc) const { return namesAfter(attributes, AxisPrefix + cc + '#'); }

AttrMap<CCIndex, SymmetricTensor>& Mesh::axisAttr(const QString& cc, const QString& name)
{
  return attributes.attrMap<CCIndex, SymmetricTensor>(AxisPrefix + cc + '#' + name, true);
}

bool Mesh::axisExists(const QString& cc, const QString& name) const
{
  return hasAttr(attributes, AxisPrefix + cc + '#' + name);
}

QStringList Mesh::cellAxisAttrList(const QString& cc, const QString& labeling) const
{
  return namesAfter(attributes, CellAxisPrefix + cc + '#' + labeling + '#');
}

AttrMap<int, SymmetricTensor>& Mesh::cellAxisAttr(const QString& cc, const QString& name, const QString& labeling)
{
  return attributes.attrMap<int, SymmetricTensor>(CellAxisPrefix + cc + '#' + labeling + '#' + name, true);
}

bool Mesh::cellAxisExists(const QString& cc, const QString& name, const QString& labeling) const
{
  return hasAttr(attributes, CellAxisPrefix + cc + '#' + labeling + '#' + name);
}

// The key holds no axis name, so all cell axes of one complex and labeling share these entries.
AttrMap<int, Matrix<2, 3, double>>& Mesh::cellAxisCentersNormals(const QString& cc, const QString& labeling)
{
  return attributes.attrMap<int, Matrix<2, 3, double>>(CellAxisCNPrefix + cc + '#' + labeling, true);
}

double Mesh::drawSize(const QString& attrName, double def)
{
  const AttrMap<QString, double>& sizes = attributes.attrMap<QString, double>(DrawSizesName, true);
  // Searching instead of indexing keeps the default out of the map, so only sizes that were set
  // are stored.
  const auto it = sizes.find(attrName);
  return it == sizes.end() ? def : it->second;
}

bool Mesh::setDrawSize(const QString& attrName, double size)
{
  // The negated comparison refuses NaN along with zero and negative sizes; infinity passes it and
  // needs the second test. A refused size leaves the old one in place.
  if(!(size > 0) || !std::isfinite(size))
    return false;
  attributes.attrMap<QString, double>(DrawSizesName, true)[attrName] = size;
  return true;
}

// Equal to the name axisAttr stores the tensors under, so values, colour map and line width of an
// axis share one key.
QString Mesh::axisColorMapName(const QString& cc, const QString& name) const { return AxisPrefix + cc + '#' + name; }

ColorMap& Mesh::axisColorMap(const QString& cc, const QString& name)
{
  return attributes.attrMap<QString, ColorMap>(ColorMapsName, true)[axisColorMapName(cc, name)];
}

double Mesh::axisLineWidth(const QString& cc, const QString& name) { return drawSize(axisColorMapName(cc, name), 1.0); }

bool Mesh::axisSetLineWidth(const QString& cc, const QString& name, double width)
{
  return setDrawSize(axisColorMapName(cc, name), width);
}

// Writing through the reference changes the stored range but sets no change bit; updateAxis does
// that.
Vector<2, double>& Mesh::axisBounds(const QString& cc, const QString& name, unsigned component)
{
  return channelMap(axisColorMap(cc, name), component).bounds;
}

void Mesh::cellAxisSetBounds(const QString& cc, const QString& name, const QString& labeling, unsigned component,
                             const Vector<2, double>& bounds)
{
  channelMap(cellAxisColorMap(cc, name, labeling), component).bounds = bounds;
}

QString Mesh::cellAxisColorMapName(const QString& cc, const QString& name, const QString& labeling) const
{
  return CellAxisPrefix + cc + '#' + labeling + '#' + name;
}

ColorMap& Mesh::cellAxisColorMap(const QString& cc, const QString& name, const QString& labeling)
{
  return attributes.attrMap<QString, ColorMap>(ColorMapsName, true)[cellAxisColorMapName(cc, name, labeling)];
}

double Mesh::cellAxisLineWidth(const QString& cc, const QString& name, const QString& labeling)
{
  return drawSize(cellAxisColorMapName(cc, name, labeling), 1.0);
}

bool Mesh::cellAxisSetLineWidth(const QString& cc, const QString& name, const QString& labeling, double width)
{
  return setDrawSize(cellAxisColorMapName(cc, name, labeling), width);
}

// Follows the scheme of the signal names with another prefix, so typedNames and typeOf serve both.
QString Mesh::polaritySignalAttrName(const QString& name, const QString& type)
{
  return PolarityPrefix + type + '#' + name;
}

QStringList Mesh::polaritySignalAttrList() const
{
  return typedNames(attributes, PolarityPrefix);
}

QString Mesh::polaritySignalType(const QString& name) const
{
  if(name.isEmpty())
    return QString();
  return typeOf(attributes, PolarityPrefix, name);
}

QString Mesh::polaritySignalColorMapName(const QString& name) const
{
  const QString type = polaritySignalType(name);
  return polaritySignalAttrName(name, type.isEmpty() ? SignalTypes[0] : type);
}

ColorMap& Mesh::polaritySignalColorMap(const QString& name)
{
  return attributes.attrMap<QString, ColorMap>(ColorMapsName, true)[polaritySignalColorMapName(name)];
}

// Holds the complex but no value type, which is why the list below uses namesAfter. The same
// string keys the colour map and the point size.
QString Mesh::customVertexAttrName(const QString& cc, const QString& name)
{
  return CustomVertexPrefix + cc + '#' + name;
}

QStringList Mesh::customVertexAttrList(const QString& cc) const
{
  return namesAfter(attributes, CustomVertexPrefix + cc + '#');
}

QString Mesh::customVertexColorMapName(const QString& cc, const QString& name) const
{
  return customVertexAttrName(cc, name);
}

ColorMap& Mesh::customVertexColorMap(const QString& cc, const QString& name)
{
  return attributes.attrMap<QString, ColorMap>(ColorMapsName, true)[customVertexColorMapName(cc, name)];
}

double Mesh::customVertexPointSize(const QString& cc, const QString& name)
{
  return drawSize(customVertexAttrName(cc, name), 2.0);
}

bool Mesh::customVertexSetPointSize(const QString& cc, const QString& name, double size)
{
  return setDrawSize(customVertexAttrName(cc, name), size);
}

void Mesh::updateAxis()
{
  // The call may add entries to the draw states, but the loop runs over the complexes, so its
  // iterators stay valid.
  for(const auto& entry : _ccs)
    updateAxis(entry.first);
}

void Mesh::updateAxis(const QString& cc)
{
  // Without this test drawParms would create a draw state for a name that has no complex. The
  // other updates of a single complex are guarded the same way.
  if(!exists(cc))
    return;
  drawParms(cc).changed(CCDrawParms::Axis);
  // Updates of values, positions and properties mark the mesh unsaved; those of selection, draw
  // choices, custom vertices and cell edges set change bits only.
  _unsaved = true;
}

void Mesh::updateCellAxis()
{
  for(const auto& entry : _ccs)
    updateCellAxis(entry.first);
}

void Mesh::updateCellAxis(const QString& cc)
{
  if(!exists(cc))
    return;
  drawParms(cc).changed(CCDrawParms::CellAxis);
  _unsaved = true;
}

void Mesh::updatePolaritySignal()
{
  for(const auto& entry : _ccs)
    updatePolaritySignal(entry.first);
}

void Mesh::updatePolaritySignal(const QString& cc)
{
  if(!exists(cc))
    return;
  drawParms(cc).changed(CCDrawParms::PolaritySignal);
  _unsaved = true;
}

void Mesh::updateCustomVertex(const QString& cc)
{
  if(exists(cc))
    drawParms(cc).changed(CCDrawParms::CustomVertex);
}

namespace {
// Draw choices are left out, because updateAll adds them only on request.
const std::uint32_t AllBits = CCDrawParms::Properties | CCDrawParms::Positions | CCDrawParms::Topology;
}

void Mesh::updateAll(bool drawChoices)
{
  for(const auto& entry : _ccs)
    updateAll(entry.first, drawChoices);
}

void Mesh::updateAll(const QString& cc, bool drawChoices)
{
  if(!exists(cc))
    return;
  drawParms(cc).changed(AllBits | (drawChoices ? CCDrawParms::DrawChoices : 0u));
  // Of the update methods only this one raises _modified; the narrower ones leave it as it is.
  _modified = true;
  _unsaved = true;
}

void Mesh::updatePositions()
{
  for(const auto& entry : _ccs)
    updatePositions(entry.first);
}

void Mesh::updatePositions(const QString& cc)
{
  if(!exists(cc))
    return;
  drawParms(cc).changed(CCDrawParms::Positions);
  _unsaved = true;
}

void Mesh::updateProperties()
{
  for(const auto& entry : _ccs)
    updateProperties(entry.first);
}

void Mesh::updateProperties(const QString& cc)
{
  if(!exists(cc))
    return;
  drawParms(cc).changed(CCDrawParms::Properties);
  _unsaved = true;
}

void Mesh::updateSignal(const QString& cc)
{
  if(!exists(cc))
    return;
  drawParms(cc).changed(CCDrawParms::Signal);
  _unsaved = true;
}

void Mesh::updateHeat()
{
  for(const auto& entry : _ccs)
    updateHeat(entry.first);
}

void Mesh::updateHeat(const QString& cc)
{
  if(!exists(cc))
    return;
  drawParms(cc).changed(CCDrawParms::Heat);
  _unsaved = true;
}

void Mesh::updateDrawChoices()
{
  // The names come from the complexes themselves, so no test for existence is needed before
  // drawParms.
  for(const auto& entry : _ccs)
    drawParms(entry.first).changed(CCDrawParms::DrawChoices);
}

void Mesh::updateSelect()
{
  for(const auto& entry : _ccs)
    updateSelect(entry.first);
}

void Mesh::updateSelect(const QString& cc)
{
  // The three bits are set together, so this serves a change that may touch vertices, faces and
  // volumes at once.
  if(exists(cc))
    drawParms(cc).changed(CCDrawParms::VertexSelect | CCDrawParms::FaceSelect | CCDrawParms::VolumeSelect);
}

void Mesh::updateVertexSelect()
{
  for(const auto& entry : _ccs)
    updateVertexSelect(entry.first);
}

void Mesh::updateVertexSelect(const QString& cc)
{
  if(exists(cc))
    drawParms(cc).changed(CCDrawParms::VertexSelect);
}

void Mesh::updateFaceSelect()
{
  for(const auto& entry : _ccs)
    updateFaceSelect(entry.first);
}

void Mesh::updateFaceSelect(const QString& cc)
{
  if(exists(cc))
    drawParms(cc).changed(CCDrawParms::FaceSelect);
}

void Mesh::updateVolumeSelect()
{
  for(const auto& entry : _ccs)
    updateVolumeSelect(entry.first);
}

void Mesh::updateVolumeSelect(const QString& cc)
{
  if(exists(cc))
    drawParms(cc).changed(CCDrawParms::VolumeSelect);
}

void Mesh::updateSelectPositions()
{
  for(const auto& entry : _ccs)
    drawParms(entry.first).changed(CCDrawParms::SelectPositions);
}

void Mesh::updateCellEdges(const QString& cc)
{
  if(exists(cc))
    drawParms(cc).changed(CCDrawParms::CellEdges);
}

// A draw state can exist for a name without a complex, since drawParms creates one for any name.
// Its changes do not count here, or this would announce work that updateCC passes over.
bool Mesh::updateCCRequired() const
{
  for(const auto& entry : _drawParms)
    if(entry.second.changes() != 0 && exists(entry.first))
      return true;
  return false;
}

// Does not clear the change bits itself: until a receiver does, each further call emits again for
// the same complexes.
void Mesh::updateCC()
{
  for(const auto& entry : _drawParms)
    if(entry.second.changes() != 0 && exists(entry.first))
      Q_EMIT updateCCData(entry.first);
}

}

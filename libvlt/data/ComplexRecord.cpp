/*
 * Remembers how a set of meshes stood before a run, then finds what the run added or rewrote and
 * makes it current. The constructor takes the snapshot: names, current choices and hashed samples
 * of the values. Afterwards makeNewCurrent picks a complex and showNewValues a signal and a heat
 * map; the latter works on the mesh's current complex, so a complex picked by makeNewCurrent
 * counts only if that ran first. Signals and heat maps share the same templates through two small
 * adaptors with matching methods.
 */
#include "data/ComplexRecord.h"

#include "cc/CCStructure.h"
#include "data/AttrLookup.h"
#include "data/Attributes.h"
#include "data/CCDrawParms.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace vlt {

namespace {

// The highest dimension that holds cells, -1 for an empty complex.
int topDimension(const CCStructure& cs)
{
  for(int d = cs.maxDimension(); d >= 0; --d)
    if(!cs.cellsOfDimension(d).empty())
      return d;
  return -1;
}

std::uint64_t mix(std::uint64_t x)
{
  // Every step can be undone, so two different words never give the same result. For values of at
  // most 8 bytes, such as a double, hashOf therefore tells all different byte patterns apart.
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// A hash of a value's bytes.
template <typename T> std::uint64_t hashOf(const T& value)
{
  static_assert(std::is_trivially_copyable<T>::value, "hashed by its bytes");
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  std::uint64_t h = sizeof(T);
  // Eight bytes at a time, the last word filled up with zeros: 12 bytes make one full word and one
  // half-filled. Since bytes are compared and not values, an unchanged NaN counts as the same,
  // while 0.0 and -0.0 differ.
  for(std::size_t i = 0; i < sizeof(T); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, std::min<std::size_t>(8, sizeof(T) - i));
    h = mix(h ^ word);
  }
  return h;
}

// How many entries of a signal or heat map the record keeps to tell whether a run wrote it anew.
constexpr std::size_t SampleSize = 1024;

// A key as a number, and back.
template <typename K> std::uint64_t keyNumber(const K& key)
{
  // Widened with its sign, so a label of -1 comes back as -1 from keyOf.
  if constexpr(std::is_same<K, int>::value)
    return std::uint64_t(std::int64_t(key));
  else
    return std::uint64_t(key.value);
}
template <typename K> K keyOf(std::uint64_t number)
{
  if constexpr(std::is_same<K, int>::value)
    return int(std::int64_t(number));
  else
    return K(typename K::value_type(number));
}

// Whether a signal has values on vertices of the complex and on none of its faces.
template <typename V> bool onVerticesOnly(const AttrMap<CCIndex, V>& values, const CCStructure& cs)
{
  const auto has = [&values](CCIndex c) { return values.count(c) > 0; };
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  // A single face value is enough to say no, and so is a signal without any vertex value.
  return std::none_of(faces.begin(), faces.end(), has) && std::any_of(vertices.begin(), vertices.end(), has);
}

// The signals, keyed by cell.
struct Signals {
  using Key = CCIndex;
  // The methods are const and still change the mesh, because only the reference belongs to the
  // adaptor. Their names must match those of Heats, as the templates below call either.
  Mesh& mesh;

  QStringList names() const { return mesh.signalAttrList(); }
  QString type(const QString& name) const { return mesh.signalType(name); }
  QString attrName(const QString& name) const { return Mesh::signalAttrName(name, type(name)); }
  bool exists(const QString& name) const { return mesh.signalExists(name); }
  QString current() const { return mesh.signal(); }
  void setCurrent(const QString& name) const { mesh.setSignal(name); }
  bool hasBounds(const QString& name) const { return mesh.hasSignalBounds(name); }
  Vector<2, double> bounds(const QString& name) const { return mesh.signalBounds(name); }
  bool boundsFitted(const QString& name) const { return mesh.signalBoundsFitted(name); }
  void fitBounds(const Vector<2, double>& bounds, const QString& name) const { mesh.fitSignalBounds(bounds, name); }
  AttrMap<Key, double>& doubles(const QString& name) const { return mesh.signalAttr<double>(name); }
  void update(const QString& cc) const { mesh.updateSignal(cc); }
};

// The heat maps of one labeling, keyed by label.
struct Heats {
  using Key = int;
  Mesh& mesh;
  // Copied when the adaptor is made, so lookups by name stay with this labeling.
  QString labeling;

  QStringList names() const { return mesh.heatAttrList(labeling); }
  QString type(const QString& name) const { return mesh.heatType(name, labeling); }
  QString attrName(const QString& name) const { return Mesh::heatAttrName(name, labeling, type(name)); }
  bool exists(const QString& name) const { return mesh.heatExists(name, labeling); }
  QString current() const { return mesh.heat(); }
  void setCurrent(const QString& name) const { mesh.setHeat(name); }
  bool hasBounds(const QString& name) const { return mesh.hasHeatBounds(name, labeling); }
  Vector<2, double> bounds(const QString& name) const { return mesh.heatBounds(name, labeling); }
  bool boundsFitted(const QString& name) const { return mesh.heatBoundsFitted(name, labeling); }
  void fitBounds(const Vector<2, double>& bounds, const QString& name) const
  {
    mesh.fitHeatBounds(bounds, name, labeling);
  }
  AttrMap<Key, double>& doubles(const QString& name) const { return mesh.heatAttr<double>(name, labeling); }
  void update(const QString& cc) const { mesh.updateHeat(cc); }
};

// Only attributes of this type get a display range fitted here.
const QString Doubles = AttrTypeName<double>::name();

}

QString signalFaceChoice(Mesh& mesh, const QString& cc, const QString& signal)
{
  // A complex that is absent or null leaves the signal's plain name as the choice.
  const auto found = mesh.ccStructures().find(cc);
  if(found == mesh.ccStructures().end() || !found->second)
    return signal;
  bool vertexOnly = false;
  withValueType(mesh.signalType(signal), [&](auto tag) {
    using V = typename decltype(tag)::Type;
    // The lambda runs with the signal's stored value type; if it does not run, vertexOnly stays
    // false and the plain name is returned.
    vertexOnly = onVerticesOnly(mesh.signalAttr<V>(signal), *found->second);
  });
  return vertexOnly ? "Vertex " + signal : signal;
}

namespace {

// What the record keeps of the values of an attribute.
template <typename K, typename V, typename Values> void describe(const AttrMap<K, V>& map, Values& v)
{
  v.empty = map.empty();
  v.sample.clear();
  // At most SampleSize entries are hashed, in the map's own order; their keys are kept so that the
  // same entries can be looked up after the run.
  for(auto it = map.begin(); it != map.end() && v.sample.size() < SampleSize; ++it)
    v.sample.emplace_back(keyNumber(it->first), hashOf(it->second));
  // Reads hasBounds and bounds, which must therefore be set first. Values from 2 to 7 with a range
  // of (2, 7) count as fitted; with (0, 10) the range was chosen by someone.
  if constexpr(std::is_same<V, double>::value)
    v.fitted = v.hasBounds && !map.empty() && calcBounds(map) == v.bounds;
  v.known = true;
  // The bytes are no longer needed once the summary stands, and the known flag keeps know from
  // decoding again.
  v.payload.clear();
}

// The same for values that waited as a payload when the run began, read from it now.
template <typename K, typename V, typename Values> void know(const QString& attr, Values& v)
{
  if(v.known)
    return;
  // A local attribute is filled from the bytes kept before the run, so the mesh's own values,
  // perhaps changed since, are neither used nor touched.
  Attributes::Attribute<K, V> old(attr);
  old.read(v.payload, false, attr);
  describe(old.attrMap(), v);
}

}

template <typename Family> void ComplexRecord::record(const Family& family, Before& b)
{
  using K = typename Family::Key;
  const Attributes& attributes = family.mesh.attributes;
  for(const QString& name : family.names()) {
    const QString attr = family.attrName(name);
    Values& v = b.values[attr];
    v.type = family.type(name);
    v.hasBounds = family.hasBounds(name);
    v.bounds = family.bounds(name);
    // Values still waiting as bytes are kept that way, so taking the record decodes nothing; the
    // copied QByteArray shares its data. They are decoded by know only when a later question needs
    // them.
    if(const QByteArray* payload = pendingPayload(attributes, attr)) {
      v.payload = *payload;
      continue;
    }
    withValueType(v.type, [&](auto tag) {
      using V = typename decltype(tag)::Type;
      // Without a decoded map the attribute is recorded as empty, so any value found later counts
      // as new.
      if(const AttrMap<K, V>* map = decodedMap<K, V>(attributes, attr))
        describe(*map, v);
      else
        describe(AttrMap<K, V>(), v);
    });
  }
}

template <typename Family> QString ComplexRecord::rewritten(const Family& family, Before& b)
{
  using K = typename Family::Key;
  const Attributes& attributes = family.mesh.attributes;
  // The first changed name in the family's order is returned, an empty string if none changed.
  // Names missing from the record are skipped, as newValue deals with those.
  for(const QString& name : family.names()) {
    const auto it = b.values.find(family.attrName(name));
    // Still waiting to be decoded: nobody asked for the values.
    if(it == b.values.end() || pendingPayload(attributes, it->first))
      continue;
    bool changed = false;
    withValueType(it->second.type, [&](auto tag) {
      using V = typename decltype(tag)::Type;
      if(const AttrMap<K, V>* now = decodedMap<K, V>(attributes, it->first)) {
        know<K, V>(it->first, it->second);
        const Values& v = it->second;
        // Only a key that is still there with another hash counts. Entries that were removed do
        // not by themselves make the values look rewritten.
        const auto differs = [now](const std::pair<std::uint64_t, std::uint64_t>& entry) {
          const auto found = now->find(keyOf<K>(entry.first));
          return found != now->end() && hashOf(found->second) != entry.second;
        };
        // A map that was empty has no sample to compare, so there any entry at all is a change.
        changed = v.empty ? !now->empty() : std::any_of(v.sample.begin(), v.sample.end(), differs);
      }
    });
    if(changed)
      return name;
  }
  return QString();
}

template <typename Family> bool ComplexRecord::fitted(const Family& family, Before& b, const QString& name)
{
  if(family.type(name) != Doubles)
    return false;
  // A range the program fitted stays its own, however the run that fitted it ended (its last
  // values may lie past the last fit); setting a range undoes the mark.
  if(!family.hasBounds(name) || family.boundsFitted(name))
    return true;
  // A range the run set, or one other than that of the values before the run, was chosen, not fitted.
  const auto it = b.values.find(family.attrName(name));
  // Also the way out for a name the record does not know: with a range on it and no mark of
  // fitting, that range came from the run.
  if(it == b.values.end() || it->second.type != Doubles || !it->second.hasBounds
     || it->second.bounds != family.bounds(name))
    return false;
  // The range has not moved since the snapshot, so the old values decide: if they filled it
  // exactly, it may follow the new ones. Waiting bytes are decoded here at the latest.
  know<typename Family::Key, double>(it->first, it->second);
  return it->second.fitted;
}

template <typename Family>
bool ComplexRecord::follow(const Family& family, const QString& was, const QStringList& old, Before& b, Shown& shown,
                           const QString& cc)
{
  // A value the run selected or added comes first. Rewritten values are searched for only while
  // there is no such name and this record has shown nothing yet; what is shown then stays until
  // newValue gives another name.
  QString name = newValue(family.current(), was, family.exists(family.current()), family.names(), old);
  if(name.isEmpty() && shown.name.isEmpty())
    name = rewritten(family, b);
  const bool chosen = !name.isEmpty() && name != shown.name;
  if(chosen) {
    // Whether the range may be refitted is settled at the moment of choice and kept in shown,
    // because the fit below replaces the very range that fitted() examines.
    shown = {name, fitted(family, b, name)};
    family.setCurrent(name);
  }
  // Runs on each call and not just on a new choice, so the range keeps up when values grow between
  // calls: fitted to (0, 5), it becomes (0, 8) once an 8 appears.
  if(shown.fitted && family.type(shown.name) == Doubles) {
    const AttrMap<typename Family::Key, double>& values = family.doubles(shown.name);
    // An empty map would set the range to (0, 0), so the old one is left standing.
    if(!values.empty()) {
      family.fitBounds(calcBounds(values), shown.name);
      family.update(cc);
    }
  }
  // Tells only whether another name was selected; a refitted range alone gives false.
  return chosen;
}

ComplexRecord::ComplexRecord(const QMap<QString, Mesh*>& meshes)
{
  for(Mesh* mesh : meshes) {
    if(!mesh)
      continue;
    Before& b = _before[mesh];
    b.complexes = mesh->ccNames();
    b.current = mesh->ccName();
    b.signalNames = mesh->signalAttrList();
    b.heatNames = mesh->heatAttrList(mesh->labeling());
    b.signal = mesh->signal();
    b.heat = mesh->heat();
    // The render choice is read only for a complex that exists; otherwise faces keeps its default.
    if(mesh->exists(b.current))
      b.faces = mesh->drawParms(b.current).currentRenderChoice("Faces");
    record(Signals{*mesh}, b);
    record(Heats{*mesh, mesh->labeling()}, b);
  }
}

const ComplexRecord::Before& ComplexRecord::before(const Mesh* mesh) const
{
  // A mesh that was not recorded gets an empty record, so all its complexes count as new. Being
  // static, it outlives the returned reference.
  static const Before none;
  const auto it = _before.find(mesh);
  return it == _before.end() ? none : it->second;
}

void ComplexRecord::makeNewCurrent(const QMap<QString, Mesh*>& meshes) const
{
  for(Mesh* mesh : meshes) {
    if(!mesh)
      continue;
    const Before& b = before(mesh);
    const QString current = mesh->ccName();
    const bool hasCurrent = !current.isEmpty() && mesh->exists(current);
    // The run itself moved to another existing complex, and that choice stands.
    if(current != b.current && hasCurrent)
      continue;
    // The best made complex by (top dimension, cell count).
    QString best;
    // Below every real rank, so the first complex that qualifies is taken.
    std::tuple<int, unsigned> bestRank(-1, 0u);
    for(const auto& entry : mesh->ccStructures()) {
      if(b.complexes.contains(entry.first) || !entry.second)
        continue;
      const CCStructure& cs = *entry.second;
      const int top = topDimension(cs);
      // Complexes without cells never qualify. Those with only points or lines do so just when the
      // mesh has no valid current complex, and thus never displace one.
      if(top < 0 || (top < 2 && hasCurrent))
        continue;
      const std::tuple<int, unsigned> rank(top, cs.cellCount());
      // Dimension is compared before cell count: a surface of 500 cells beats a curve of 9000. On
      // a tie the one met first stays.
      if(rank > bestRank) {
        bestRank = rank;
        best = entry.first;
      }
    }
    if(!best.isEmpty())
      mesh->setCCName(best);
  }
}

QString ComplexRecord::grownMesh(const QMap<QString, Mesh*>& meshes) const
{
  // Goes through the meshes in key order and returns the first key with a new complex that holds
  // cells; an empty string means none has grown.
  for(auto it = meshes.cbegin(); it != meshes.cend(); ++it) {
    if(!it.value())
      continue;
    const Before& b = before(it.value());
    for(const auto& entry : it.value()->ccStructures())
      if(!b.complexes.contains(entry.first) && entry.second && topDimension(*entry.second) >= 0)
        return it.key();
  }
  return QString();
}

QString ComplexRecord::newValue(const QString& current, const QString& was, bool exists, const QStringList& names,
                                const QStringList& old)
{
  // The run's own selection wins if it exists. Otherwise the first name absent before is taken, so
  // a run that adds two shows the one listed first.
  if(exists && current != was)
    return current;
  for(const QString& name : names)
    if(!old.contains(name))
      return name;
  return QString();
}

void ComplexRecord::showNewValues(const QMap<QString, Mesh*>& meshes)
{
  for(Mesh* mesh : meshes) {
    if(!mesh)
      continue;
    // A mesh the run added holds only new values.
    Before& b = _before[mesh];
    const QString cc = mesh->ccName();
    // Without a current complex dp is null; signals and heat maps are still selected, but no
    // render choice is made.
    CCDrawParms* dp = !cc.isEmpty() && mesh->exists(cc) ? &mesh->drawParms(cc) : nullptr;
    // The faces of a complex the run made, or whose render choice it set, keep what the run
    // chose (an opened mesh its labels); what it made is offered all the same.
    const bool facesFree =
      dp && cc == b.current && b.complexes.contains(cc) && dp->currentRenderChoice("Faces") == b.faces;
    // Both calls below use the facesFree worked out beforehand, so showing the signal does not
    // change the answer for the heat map.
    const auto show = [&](const QString& choice, bool onFaces) {
      if(!dp)
        return;
      if(onFaces && facesFree)
        dp->showChoice("Faces", choice);
      else
        dp->changed(CCDrawParms::DrawChoices);
    };

    Shown& signal = _signals[mesh];
    // The signal must be handled before the heat map, which looks at signal.name to see whether
    // the faces are taken.
    if(follow(Signals{*mesh}, b.signal, b.signalNames, b, signal, cc))
      show(signalFaceChoice(*mesh, cc, signal.name), true);
    Shown& heat = _heats[mesh];
    // The heat map goes onto the faces only if this record has shown no signal for the mesh, in
    // this call or an earlier one.
    if(follow(Heats{*mesh, mesh->labeling()}, b.heat, b.heatNames, b, heat, cc))
      show(heat.name, signal.name.isEmpty());
  }
}

}

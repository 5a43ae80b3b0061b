#pragma once

#include "geom/Vector.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace vlt {

class Mesh;

// The render choice of the faces of complex cc that shows the signal: its vertex choice when it
// has values on the complex's vertices and none on its faces.
QString signalFaceChoice(Mesh& mesh, const QString& cc, const QString& signal);

// What the meshes held before a run (their cell complexes, signals and heat maps), so that what the
// run made becomes current: the complex for the next process to act on, the values to be seen.
class ComplexRecord {
public:
  explicit ComplexRecord(const QMap<QString, Mesh*>& meshes);

  // In each mesh whose current complex the run left as it was (an opened file that names its own
  // counts as chosen), a complex the run made becomes current: of those that hold faces or volumes
  // the one with cells of the highest dimension, then the most cells. Complexes of points or edges
  // only (outlines, arrows, point clouds) become current only in a mesh without a current complex.
  // Complexes that the run filled anew under an old name change nothing.
  void makeNewCurrent(const QMap<QString, Mesh*>& meshes) const;

  // The key of the first mesh (in key order) in which the run made a complex with cells; empty
  // when it made none.
  QString grownMesh(const QMap<QString, Mesh*>& meshes) const;

  // A signal or heat map of the current labeling that the run made current, else made, else wrote
  // anew (the first by name) becomes the mesh's current one, offered in the render choices, and is
  // drawn on the faces of the current complex once, when that complex was current before the run
  // and its faces show what they showed then; a signal with values on the complex's vertices and
  // none on its faces is drawn through its vertex choice. One of doubles whose display range was
  // fitted (it had none, one the program fitted, or one equal to the range of its values before
  // the run, and the run set none) is shown through its range map over its values, which follows
  // the values at every call; a range set otherwise is kept. Called during a run of steps and at
  // its end, also of a stopped run.
  void showNewValues(const QMap<QString, Mesh*>& meshes);

private:
  // A signal or heat map as the run found it: whether it was empty, a sample of its entries (the
  // first in the map's order, which follows the keys' hashes) as the key's number and a hash of the
  // value, and whether its display range was the range of its values. A payload still waiting to
  // be decoded is kept as it is (shared, not copied) and read only when the record needs it.
  struct Values {
    QString type;
    bool hasBounds = false;
    Vector<2, double> bounds;
    QByteArray payload;
    bool known = false;  // empty, sample and fitted hold
    bool empty = true;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sample;
    bool fitted = false;
  };
  struct Before {
    QStringList complexes;
    QString current;
    QStringList signalNames, heatNames;
    QString signal, heat;
    QString faces;  // the current complex's render choice for its faces
    // By attribute name: the signals and the heat maps of the labeling then current.
    std::map<QString, Values> values;
  };
  // A value the record made current, and whether it fits its range.
  struct Shown {
    QString name;
    bool fitted = false;
  };
  const Before& before(const Mesh* mesh) const;
  // The value to show: the one the run made current, else its first new one.
  static QString newValue(const QString& current, const QString& was, bool exists, const QStringList& names,
                          const QStringList& old);
  // Family: the signals, or the heat maps of one labeling (ComplexRecord.cpp).
  template <typename Family> static void record(const Family& family, Before& b);
  // The first value of the family, by name, that the run wrote anew: one that was empty holds
  // values, or an entry of its sample holds another value. Entries added or removed alone (cells
  // that divide or go) do not count.
  template <typename Family> static QString rewritten(const Family& family, Before& b);
  // Whether the record fits the display range of the value it shows.
  template <typename Family> static bool fitted(const Family& family, Before& b, const QString& name);
  // Makes the value to show current and fits its range; true when it chose another value to show.
  template <typename Family>
  static bool follow(const Family& family, const QString& was, const QStringList& old, Before& b, Shown& shown,
                     const QString& cc);

  std::map<const Mesh*, Before> _before;
  std::map<const Mesh*, Shown> _signals, _heats;
};

}

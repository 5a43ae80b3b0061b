#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>

namespace vlt {

class Mesh;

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

  // A signal or heat map of the current labeling that the run made (the one it made current, else
  // the first by name) becomes the mesh's current one, offered in the render choices, and is drawn
  // on the faces of the current complex once, when that complex was current before the run and its
  // faces show what they showed then; one of doubles without a display range of its own is shown through its range
  // map over its values, which follows the values at every call. Called during a run of steps and
  // at its end.
  void showNewValues(const QMap<QString, Mesh*>& meshes);

private:
  struct Before {
    QStringList complexes;
    QString current;
    QStringList signalNames, heatNames;
    QString signal, heat;
    QString faces;  // the current complex's render choice for its faces
  };
  // A value the record made current, and whether it set its range.
  struct Shown {
    QString name;
    bool fitted = false;
  };
  Before before(const Mesh* mesh) const;
  // The value to show: the one the run made current, else its first new one.
  static QString newValue(const QString& current, const QString& was, bool exists, const QStringList& names,
                          const QStringList& old);

  std::map<const Mesh*, Before> _before;
  std::map<const Mesh*, Shown> _signals, _heats;
};

}

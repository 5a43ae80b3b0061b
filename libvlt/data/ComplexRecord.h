#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>

namespace vlt {

class Mesh;

// The cell complexes of the meshes before a run, so that the complex the run made becomes the
// current one of its mesh and the next process acts on it.
class ComplexRecord {
public:
  explicit ComplexRecord(const QMap<QString, Mesh*>& meshes);

  // In each mesh whose current complex the run left as it was (an opened file that names its own
  // counts as chosen), a complex the run made becomes current: of those that hold faces or volumes
  // the one with cells of the highest dimension, then the most cells. Complexes of points or edges
  // only (outlines, arrows, point clouds) become current only in a mesh without a current complex.
  // Complexes that the run filled anew under an old name change nothing.
  void makeNewCurrent(const QMap<QString, Mesh*>& meshes) const;

private:
  struct Complexes {
    QStringList names;
    QString current;
  };
  std::map<const Mesh*, Complexes> _before;
};

}

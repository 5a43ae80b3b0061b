#pragma once

// What a model's run leaves of the attribute names it adds to a mesh. A run that fails (throws
// or returns false) keeps none of them, and a run that succeeds keeps none of the maps it was to
// write but left empty: a set-up that refuses, or finds nothing to set, leaves no empty map to be
// saved with the mesh.

#include "data/Mesh.h"

#include <QString>
#include <QStringList>

namespace vlt::fem::test {

class NewAttributes {
public:
  // Notes the names the mesh holds now; a null mesh is not watched.
  explicit NewAttributes(Mesh* mesh) : mesh(mesh)
  {
    if(mesh)
      before = mesh->attributes.attrList();
  }
  NewAttributes(const NewAttributes&) = delete;
  NewAttributes& operator=(const NewAttributes&) = delete;
  // A run that ends by an exception failed.
  ~NewAttributes()
  {
    if(!finished)
      drop(false);
  }

  // The name of a map the run writes.
  void writes(const QString& name) { written << name; }
  // The run's result, after the new names it may not leave are dropped.
  bool finish(bool ok)
  {
    finished = true;
    drop(ok);
    return ok;
  }

private:
  void drop(bool ok)
  {
    if(!mesh)
      return;
    Attributes& attributes = mesh->attributes;
    for(const QString& name : attributes.attrList())
      if(!before.contains(name) && (!ok || (written.contains(name) && attributes.size(name) == 0)))
        attributes.erase(name);
  }

  Mesh* mesh;
  QStringList before;
  QStringList written;
  bool finished = false;
};

}

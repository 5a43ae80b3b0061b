#pragma once

#include "data/Mesh.h"

#include <QString>

namespace vlt {

// The complex a run fills. One that the run made is erased again unless the run keeps it, so a
// refused or failed run leaves the mesh's complexes as they were.
class OutputComplex {
public:
  OutputComplex(Mesh& mesh, const QString& name) : _mesh(mesh), _name(name), _made(!mesh.exists(name)) {}
  ~OutputComplex()
  {
    if(_made && !_kept)
      _mesh.erase(_name);
  }
  OutputComplex(const OutputComplex&) = delete;
  OutputComplex& operator=(const OutputComplex&) = delete;

  CCStructure& cs() { return _mesh.ccStructure(_name); }
  void keep() { _kept = true; }

private:
  Mesh& _mesh;
  QString _name;
  bool _made;
  bool _kept = false;
};

}

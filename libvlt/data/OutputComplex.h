#pragma once

#include "data/Mesh.h"

#include <QString>

namespace vlt {

// The index records a run makes: those of the cells numbered after the guard was made. Unless the
// run keeps them they are erased at the end (the index map too when the run made it), so that a
// refused, failed or cancelled run leaves the mesh's index map as it found it.
class NewIndexRecords {
public:
  explicit NewIndexRecords(Mesh& mesh);
  ~NewIndexRecords();
  NewIndexRecords(const NewIndexRecords&) = delete;
  NewIndexRecords& operator=(const NewIndexRecords&) = delete;

  void keep() { _kept = true; }

private:
  Mesh& _mesh;
  unsigned long _mark;  // the last cell index handed out before the run
  bool _hadMap;
  bool _kept = false;
};

// The complex a run fills. One that the run made is erased again unless the run keeps it, and so
// are the index records the run made, so a refused or failed run leaves the mesh's complexes and
// its index map as they were.
class OutputComplex {
public:
  OutputComplex(Mesh& mesh, const QString& name) : _mesh(mesh), _name(name), _made(!mesh.exists(name)), _records(mesh)
  {
  }
  ~OutputComplex()
  {
    if(_made && !_kept)
      _mesh.erase(_name);
  }
  OutputComplex(const OutputComplex&) = delete;
  OutputComplex& operator=(const OutputComplex&) = delete;

  CCStructure& cs() { return _mesh.ccStructure(_name); }
  void keep()
  {
    _kept = true;
    _records.keep();
  }

private:
  Mesh& _mesh;
  QString _name;
  bool _made;
  bool _kept = false;
  NewIndexRecords _records;
};

}

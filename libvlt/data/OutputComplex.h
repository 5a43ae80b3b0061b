#pragma once

#include "base/UndoUnlessKept.h"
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
  OutputComplex(Mesh& mesh, const QString& name) : _mesh(mesh), _name(name), _records(mesh)
  {
    if(!mesh.exists(name))
      _made.made([&mesh, name] { mesh.erase(name); });
  }
  OutputComplex(const OutputComplex&) = delete;
  OutputComplex& operator=(const OutputComplex&) = delete;

  CCStructure& cs() { return _mesh.ccStructure(_name); }
  void keep()
  {
    _made.keep();
    _records.keep();
  }

private:
  Mesh& _mesh;
  QString _name;
  NewIndexRecords _records;
  // Declared after the records: the complex is erased before its index records are.
  UndoUnlessKept _made;
};

}

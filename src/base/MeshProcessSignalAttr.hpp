#pragma once

// Management of mesh signals as attributes: erasing the selected cells' values, deleting,
// renaming, units, transfers between faces and vertices, and signals from an axis attribute.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"

#include <QString>

namespace vlt {

class Mesh;
class SymmetricTensor;
template <typename K, typename V> class AttrMap;

// "Mesh/Signal/Erase Signal": removes the current signal's values of the selected cells.
class MeshEraseSignal : public SignalProcess {
  Q_OBJECT
public:
  MeshEraseSignal(const Process& parent);
  ~MeshEraseSignal() override;

  bool run() override;
  // Cells of every dimension take part; throws when the signal does not exist.
  bool run(Mesh& mesh, const QString& signalName);
};

// "Mesh/Signal/Rename Signal": gives a signal a new name, asked for in a dialog before the run;
// its values, display range, unit and colour map go with it, and the current signal follows.
class MeshRenameSignal : public SignalProcess {
  Q_OBJECT
public:
  MeshRenameSignal(const Process& parent);
  ~MeshRenameSignal() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // Throws (changing nothing) when the signal does not exist, the new name is empty or taken by
  // another signal. The same name leaves the mesh as it is.
  bool run(Mesh& mesh, const QString& signalName, const QString& newName);

  const QString& newName() const { return _newName; }
  void setNewName(const QString& name) { _newName = name; }

private:
  QString _newName;
};

// "Mesh/Signal/Set Signal Unit".
class MeshSetSignalUnit : public SignalProcess {
  Q_OBJECT
public:
  MeshSetSignalUnit(const Process& parent);
  ~MeshSetSignalUnit() override;

  bool run() override;
};

// "Mesh/Signal/Delete Signal": removes a whole signal.
class MeshDeleteSignal : public SignalProcess {
  Q_OBJECT
public:
  MeshDeleteSignal(const Process& parent);
  ~MeshDeleteSignal() override;

  bool run() override;
  // Throws when the signal does not exist.
  bool run(Mesh& mesh, const QString& signalName);
};

// "Mesh/Signal/From Axis": the first or second principal value of an axis attribute of the
// current complex as a signal.
class MeshSignalFromAxis : public SignalProcess {
  Q_OBJECT
public:
  MeshSignalFromAxis(const Process& parent);
  ~MeshSignalFromAxis() override;

  bool run() override;
  // signal[c] = eigenvalue 1 ("first") or 2 ("second", any case) of each cell's tensor; other
  // entries of the signal stay. "aniso" and unknown types throw.
  bool run(const AttrMap<CCIndex, SymmetricTensor>& axis, const QString& signalType, AttrMap<CCIndex, double>& signal);
};

// "Mesh/Signal/Face Signal from Vertices": each active face gets the mean of its vertices.
class MeshFaceSignalFromVertices : public SignalProcess {
  Q_OBJECT
public:
  MeshFaceSignalFromVertices(const Process& parent);
  ~MeshFaceSignalFromVertices() override;

  bool run() override;
};

// "Mesh/Signal/Face Signal to Vertices": each active vertex gets the mean of the faces around it.
class MeshFaceSignalToVertices : public SignalProcess {
  Q_OBJECT
public:
  MeshFaceSignalToVertices(const Process& parent);
  ~MeshFaceSignalToVertices() override;

  bool run() override;
};

} // namespace vlt

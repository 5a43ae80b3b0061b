#pragma once

// The processes that put a polar surface to work on a mesh. The surface process ties a
// PolarSurface2D to a cell complex of the current mesh ("CC Name") and a polar attribute saved
// with it ("Polar Attribute"), and places every vertex and face on the surface. The growth process
// finds a surface process by its name ("Surface Process") and at every step grows the vertices,
// then the faces, of its complex by "Dt". A model derives from them, names them and declares their
// parameters; nothing here registers a process.

#include "PolarSurface.hpp"

#include "algo/CellNeighbors.h"
#include "cc/CCIndex.h"
#include "core/Process.h"

#include <QString>

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;

class PolarSurface2DParms : public Process, public PolarSurface2D {
public:
  explicit PolarSurface2DParms(const Process& parent) : Process(parent) {}

  using PolarSurface2D::initialize;
  // Reads the surface's parameters, ties it to the current mesh and places all cells.
  bool initialize(QWidget* parent) override;
  // A surface process has nothing to step.
  bool step() override { return false; }

  Mesh* mesh() const { return _mesh; }
  const QString& ccName() const { return _ccName; }
  PolarAttr& polarAttr() const;

private:
  Mesh* _mesh = nullptr;
  AttrMap<CCIndex, CCIndexData>* _meshIndexAttr = nullptr;
  CCStructure* _cs = nullptr;
  QString _ccName;
  PolarAttr* _meshPolarAttr = nullptr;
};

class PolarSurface2DGrowth : public Process {
public:
  explicit PolarSurface2DGrowth(const Process& parent) : Process(parent) {}

  // Reads "Dt" and "Surface Process".
  bool processParms();
  // Finds and initializes the surface process and takes its mesh, complex and attributes.
  bool initialize(QWidget* parent) override;
  // Grows every vertex, then every face, by one time step; true, so a run keeps growing. The
  // cells and their records are bound at the first step and again after the complex's cells or
  // the records changed.
  bool step() override;

  PolarSurface2DParms* surfaceProcess() const { return _surface; }

private:
  Mesh* _mesh = nullptr;
  CCStructure* _cs = nullptr;
  AttrMap<CCIndex, CCIndexData>* _indexAttr = nullptr;
  PolarSurface2D::PolarAttr* _polarAttr = nullptr;
  QString _surfaceName;
  PolarSurface2DParms* _surface = nullptr;
  double _dt = 0.0;

  // Binds the vertices and faces unless they and the record maps are as at the last binding.
  void bind();
  CellNeighbors _cells[2];  // vertices, faces
  std::vector<PolarSurface2D::GrowthCell> _growth[2];
  std::size_t _recordCounts[2] = {0, 0};  // of the polar and the index attribute after binding
};

} // namespace vlt

/*
 * Ties a polar surface and its growth to the mesh. The first process looks up the cell complex and
 * the index and polar maps and hands them to the surface; the second moves the points by one time
 * step per call. The growth process initializes the surface process itself and takes mesh, complex
 * and maps from it, so both work on the same data.
 */
#include "VLTProcessPolarSurface.hpp"

#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vlt {

bool PolarSurface2DParms::initialize(QWidget*)
{
  _mesh = currentMesh();
  if(!_mesh)
    throw QString(" PolarSurface2DParms::initialize No current mesh");
  PolarSurface2D::processParms();

  _ccName = parm("CC Name");
  if(_ccName.isEmpty())
    throw QString("%1::initialize: Cell complex name empty").arg(name());
  _cs = &_mesh->ccStructure(_ccName);
  _meshIndexAttr = &_mesh->indexAttr();

  const QString polarName = parm("Polar Attribute");
  if(polarName.isEmpty())
    throw QString("%1::initialize: Polar attribute name is empty").arg(name());
  _meshPolarAttr = &_mesh->attributes.attrMap<CCIndex, PolarData>(polarName, true);

  PolarSurface2D::initialize(*_cs, _meshPolarAttr, _meshIndexAttr);
  return true;
}

PolarSurface2D::PolarAttr& PolarSurface2DParms::polarAttr() const
{
  if(!_meshPolarAttr)
    throw QString("PolarSurface2DParms::polarAttr Not initialized");
  return *_meshPolarAttr;
}

bool PolarSurface2DGrowth::processParms()
{
  _dt = parmDouble("Dt");
  _surfaceName = parm("Surface Process");
  return true;
}

bool PolarSurface2DGrowth::initialize(QWidget* parent)
{
  processParms();
  if(!getProcess(_surfaceName, _surface))
    throw QString("%1::initialize: Unable to create surface process").arg(name());
  _surface->initialize(parent);

  _mesh = _surface->mesh();
  if(!_mesh)
    throw QString("%1::initialize: Unable to get mesh from surface process").arg(name());
  _polarAttr = &_surface->polarAttr();
  _cs = &_mesh->ccStructure(_surface->ccName());
  _indexAttr = &_mesh->indexAttr();
  // Bindings to an earlier complex are dropped here, and step makes new ones.
  for(CellNeighbors& cells : _cells)
    cells.clear();
  return true;
}

void PolarSurface2DGrowth::bind()
{
  // The prepared growth cells are reused while both cell lists and the sizes of both maps are
  // unchanged.
  if(_cells[0].current(*_cs) && _cells[1].current(*_cs) && _recordCounts[0] == _polarAttr->size()
     && _recordCounts[1] == _indexAttr->size())
    return;
  for(int k = 0; k < 2; ++k) {
    // Slot 0 holds the vertices and slot 1 the faces; step relies on this order when it walks
    // _growth.
    _cells[k].bind(*_cs, k == 0 ? 0 : 2, {});
    _growth[k] = _surface->growthCells(_cells[k]);
  }
  // Counted after growthCells, so that entries it may add do not force a new binding at the next
  // step.
  _recordCounts[0] = _polarAttr->size();
  _recordCounts[1] = _indexAttr->size();
}

bool PolarSurface2DGrowth::step()
{
  if(!_mesh)
    throw QString("%1::step Invalid mesh").arg(name());
  if(!_cs)
    throw QString("%1::step Invalid cell complex").arg(name());

  bind();
  // Faces after all vertices.
  for(std::vector<PolarSurface2D::GrowthCell>& cells : _growth)
    CellNeighbors::forEach(cells.size(), [&](std::size_t i) { _surface->growPoint(cells[i], _dt, 0.0); });
  // Announced once, after all points have moved, rather than for each point.
  _mesh->updatePositions(_surface->ccName());
  return true;
}

} // namespace vlt

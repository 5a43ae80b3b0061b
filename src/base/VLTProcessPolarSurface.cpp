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
  return true;
}

bool PolarSurface2DGrowth::step()
{
  if(!_mesh)
    throw QString("%1::step Invalid mesh").arg(name());
  if(!_cs)
    throw QString("%1::step Invalid cell complex").arg(name());

  // Faces after all vertices.
  for(unsigned short dim : {0, 2}) {
    const std::vector<CCIndex>& cells = _cs->cellsOfDimension(dim);
    const std::int64_t n = std::int64_t(cells.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
    for(std::int64_t i = 0; i < n; ++i)
      _surface->growPoint(cells[std::size_t(i)], _dt, 0.0);
  }
  _mesh->updatePositions(_surface->ccName());
  return true;
}

} // namespace vlt

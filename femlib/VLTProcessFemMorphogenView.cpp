// The display of the morphogen field: signals of vertices and elements, gradient axes, and the
// copy of a surface's values up through layers of wedges.

#include "VLTProcessFemMorphogen.h"

#include "FemTetra.h"
#include "FemTriangle.h"

#include "cc/CellTupleG.h"
#include "data/Mesh.h"

#include <cmath>
#include <stdexcept>

namespace vlt::fem {

namespace {

// The gradient as the tensor's first axis and value; a zero gradient (a uniform field) gives a
// zero direction.
void setGradient(SymmetricTensor& t, const Point3d& g)
{
  const double length = norm(g);
  t.ev1() = length > 0 ? g / length : Point3d();
  t.evals()[0] = length;
}

// Writes the concentration of each node that has one, and their mean to the element's cell;
// false when no node had one.
template <typename Element>
bool elementSignal(const Element& e, CCIndex cell, const MorphogenAttr& morphogen, AttrMap<CCIndex, double>& signal)
{
  double sum = 0;
  int count = 0;
  for(const CCIndex& v : e.vertices) {
    const auto it = morphogen.find(v);
    if(it == morphogen.end())
      continue;
    signal[v] = it->second.value;
    sum += it->second.value;
    ++count;
  }
  if(count > 0)
    signal[cell] = sum / count;
  return count > 0;
}

template <typename Element>
void nodes(const Element& e, IndexAttr& indexAttr, const MorphogenAttr& morphogen, std::vector<Point3d>& positions,
           std::vector<double>& values)
{
  positions.clear();
  values.clear();
  for(const CCIndex& v : e.vertices) {
    positions.push_back(indexAttr[v].pos);
    values.push_back(morphogen[v].value);
  }
}

} // namespace

void MorphogenVisualize::copyThroughWedges(const CCStructure& cs, CCIndex face, AttrMap<CCIndex, double>& signal)
{
  const auto volumes = cs.incidentCells(face, 3);
  if(volumes.size() > 1)
    throw QString("%1::run surface mesh not suitable to copy morphogen signal to volumes, otherwise pick the "
                  "outermost or innermost wedge layers")
        .arg(name());
  const int layers = parmInt("Numbers of layers of wedges to copy signal");
  if(layers <= 0 || volumes.empty())
    return;
  const double faceSignal = signal[face];
  ccf::CellTupleG T(cs, face, *volumes.begin());
  try {
    for(int layer = 0; layer < layers; ++layer) {
      ccf::CellTupleG U(cs, T[2], T[3]);
      signal[T[3]] = faceSignal;
      // Around the layer's triangle: each vertex passes its value along its side edge.
      const CCIndex start = U.vertex();
      do {
        U.flip(2, 1);
        signal[U.other(0)] = signal[U.vertex()];
        U.flip(1, 2, 0).flip(1);
      } while(U.vertex() != start);
      // Across the wedge to its opposite triangle, then into the next layer's volume; the walk
      // stops at the complex's boundary.
      T.flip(2, 1, 0).flip(1, 2);
      const CCIndex next = T.other(3);
      if(!next.isCell())
        return;
      T.flip(3);
    }
  } catch(const std::domain_error&) {
    // a cell of the walk is missing: no wedge to copy into
  }
}

bool MorphogenVisualize::run(Mesh& mesh, const QString& elementType, const QString& elementAttr,
                             const MorphogenAttr& morphogen, AttrMap<CCIndex, double>* signal,
                             AttrMap<CCIndex, SymmetricTensor>* axis, const QString&)
{
  const QString ccName = mesh.ccName();
  if(ccName.isEmpty())
    throw QString("%1::initialize Invalid cell complex").arg(name());
  if(!mesh.exists(ccName))
    throw QString("%1::initialize Failed to get cell complex").arg(name());
  const CCStructure& cs = mesh.ccStructure(ccName);
  ElementAttr attr;
  if(!attr.findAttr(mesh, elementType, elementAttr))
    throw QString("%1::run Invalid element type %2 or name %3").arg(name(), elementType, elementAttr);
  if(!attr.triangles && !attr.tetras)
    throw QString("%1::run Invalid element type").arg(name());
  if(!signal && !axis)
    return true;

  IndexAttr& indexAttr = mesh.indexAttr();
  std::vector<Point3d> positions;
  std::vector<double> values;
  if(attr.triangles) {
    const bool copy = parm("Copy signal from Face to Volume") == "True";
    for(const auto& entry : *attr.triangles) {
      const CCIndex f = entry.first;
      nodes(entry.second, indexAttr, morphogen, positions, values);
      if(signal && elementSignal(entry.second, f, morphogen, *signal) && copy)
        copyThroughWedges(cs, f, *signal);
      if(axis) {
        double tol = 1e-12;
        setGradient((*axis)[f], triangleGradient(positions, values, tol));
        if(copy) {
          const auto volumes = cs.incidentCells(f, 3);
          if(volumes.size() != 1)
            throw QString("%1::run surface mesh not suitable to copy morphogen gradient signal to volumes").arg(name());
          (*axis)[*volumes.begin()] = (*axis)[f];
        }
      }
    }
  } else {
    for(const auto& entry : *attr.tetras) {
      nodes(entry.second, indexAttr, morphogen, positions, values);
      if(signal)
        elementSignal(entry.second, entry.first, morphogen, *signal);
      if(axis)
        setGradient((*axis)[entry.first], tetraGradient(positions, values, 1e-12));
    }
  }
  return true;
}

} // namespace vlt::fem

/*
 * Finds the active vertices whose signal is the smallest in their radius neighbourhood and gives
 * each a new label, which spreads to the faces around it. run() resolves the current mesh and
 * signal and hands over to the typed run, which chains minima() and seeds(). The search runs in
 * parallel, with one flag per vertex, and writes no label. The labelling follows on the calling
 * thread in list order, so the search must be complete before labels are taken from the mesh's
 * counter.
 */
#include "MeshProcessSignalSeeding.hpp"
#include "MeshProcessSignalFilters.hpp"

#include "algo/CellSets.h"
#include "algo/LabelPropagation.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <cstdint>

namespace vlt {

MeshLocalMinimaOp::MeshLocalMinimaOp(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                                     const AttrMap<CCIndex, double>& signal, const std::vector<CCIndex>& vertices,
                                     double radius, std::vector<char>& minima)
  : _cs(cs), _indexAttr(indexAttr), _signal(signal), _vertices(vertices), _radius(radius), _minima(minima)
{
}

void MeshLocalMinimaOp::operator()(int i) const
{
  const CCIndex v = _vertices[std::size_t(i)];
  // The neighbourhood holds v itself, so equality means that nothing around v is smaller. With the
  // values 4, 6 and 9 in reach of each other, only the vertex with 4 is flagged.
  _minima[std::size_t(i)] = _signal[v] == neighbourhoodMinimum(_cs, _indexAttr, _signal, v, _radius);
}

MeshLocalMinima::MeshLocalMinima(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Auto Seeding");
  setDesc("Put a seed at local minima of mesh signal.");
  setIcon(QIcon(":/images/LocalMinima.png"));
  addParm("Radius", "Size of neighborhood in microns used for local minima.", "3.0");
  addParm("Signal", "Name of the signal to find local minima, empty for current", "");
}

MeshLocalMinima::~MeshLocalMinima() = default;

bool MeshLocalMinima::run()
{
  const SignalTarget t = requireCurrentTarget();
  const double radius = double(parmFloat("Radius"));
  CCStructure& cs = t.cs();
  AttrMap<CCIndex, CCIndexData>& indexAttr = t.indexAttr();
  const AttrMap<CCIndex, double>& signal = t.values();
  t.mesh->updateProperties(t.cc);
  return run(*t.mesh, cs, indexAttr, signal, radius);
}

bool MeshLocalMinima::run(Mesh& mesh, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                          const AttrMap<CCIndex, double>& signal, double radius)
{
  return seeds(mesh, cs, indexAttr, minima(cs, indexAttr, signal, radius));
}

std::vector<CCIndex> MeshLocalMinima::minima(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                                             const AttrMap<CCIndex, double>& signal, double radius)
{
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  std::vector<char> minimum(vertices.size(), 0);
  // The flags are chars because std::vector<bool> packs its elements into shared words, and
  // threads that write neighbouring elements would then race.
  const MeshLocalMinimaOp op(cs, indexAttr, signal, vertices, radius, minimum);
  progressCells("Finding Local Minima", vertices.size(), [&](std::size_t i) { op(int(i)); });
  std::vector<CCIndex> found;
  for(std::size_t i = 0; i < vertices.size(); ++i)
    if(minimum[i])
      found.push_back(vertices[i]);
  return found;
}

void MeshLocalMinima::requireSeedLabels(const Mesh& mesh, std::size_t seeds)
{
  // As seeds() takes them: one label skipped, then one per seed.
  if(seeds > 0)
    mesh.requireFreeLabels(seeds + 1);
}

bool MeshLocalMinima::seeds(Mesh& mesh, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                            const std::vector<CCIndex>& minima)
{
  // Numbered on this thread, so the labels follow the list and not the threads. The label after
  // the counter stays unused: seeds are numbered from the counter plus 2. No seed takes no label.
  int label = minima.empty() ? 0 : mesh.newLabels(minima.size() + 1);
  // The label starts one below the first seed's, as the loop raises it before use. With the
  // counter at 7 and two minima, three labels are taken: 8 is passed over and the seeds get 9 and
  // 10.
  for(CCIndex v : minima) {
    ++label;
    indexAttr[v].label = label;
    for(CCIndex f : cs.incidentCells(v, 2))
      indexAttr[f].label = label;
  }
  faceLabelsFromVertices(cs, indexAttr, cs.cellsOfDimension(2));
  return true;
}

} // namespace vlt

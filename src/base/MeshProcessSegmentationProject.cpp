/*
 * Samples a labelled voxel store along each active face's normal and gives the face the label met
 * most often. run() without arguments picks the mesh and store, and the overload votes in
 * parallel, then writes the winners in a serial pass. The label counter is raised only after that
 * has succeeded.
 */
#include "MeshProcessSegmentationProject.hpp"

#include "VoxelSampler.hpp"

#include "algo/CellSets.h"
#include "algo/Labels.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <omp.h>

#include <vector>

namespace vlt {

MeshProjectLabels::MeshProjectLabels(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Project Labels");
  setDesc("Project labels from a labeled stack onto the faces of a mesh");
  setIcon(QIcon(":/images/ProjectColor.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Min Dist", "Min distance for signal projection in microns.", "0.0");
  addParm("Max Dist", "Max distance for signal projection in microns.", "5.0");
}

MeshProjectLabels::~MeshProjectLabels() = default;

bool MeshProjectLabels::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const Stack* stack = currentStack();
  const Store* store = stack ? stack->currentStore() : nullptr;
  // Refused before the mesh is marked changed. The overload repeats the check for callers that
  // bring their own store.
  if(!holdsVoxels(store))
    throw errorText("No current stack or store");
  mesh.updateProperties(cc);
  const double maxDist = parmDouble("Max Dist"), minDist = parmDouble("Min Dist");
  const CCStructure& cs = mesh.ccStructure(cc);
  if(!run(store, cs, mesh.indexAttr(), minDist, maxDist))
    return false;
  // The store's labels are the faces' now: new labels go above them.
  raiseLabelCounterPast(mesh, cs);
  return true;
}

bool MeshProjectLabels::run(const Store* store, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                            double minDist, double maxDist)
{
  if(!holdsVoxels(store))
    throw errorText("No current stack or store");
  const VoxelSampler voxels(*store);
  const std::vector<CCIndex> faces = activeFaces(cs, indexAttr);
  const AttrMap<CCIndex, CCIndexData>& records = indexAttr;
  // One vote table per thread, emptied for each face; its order settles ties.
  std::vector<AttrMap<int, int>> votes(std::size_t(vltOmpNumThreads > 0 ? vltOmpNumThreads : 1));
  // The winners wait apart from the labels, so a cancelled run leaves every face as it was.
  std::vector<int> winners(faces.size(), 0);
  progressCells("Project Labels", faces.size(), [&](std::size_t i) {
    // The thread number picks the table, so votes need no lock; there must be a table for every
    // thread of the loop.
    AttrMap<int, int>& table = votes[std::size_t(omp_get_thread_num())];
    const CCIndexData& face = records[faces[i]];
    sampleSegment(voxels, face.pos, face.nrml, minDist, maxDist, [&](ushort label) {
      // Voxel 0 is background and casts no vote: samples 0, 0, 0, 12, 12, 5 elect 12.
      if(label != 0)
        ++table[int(label)];
    });
    int best = 0, bestCount = 0;
    for(const auto& vote : table)
      if(vote.second > bestCount) {
        best = vote.first;
        bestCount = vote.second;
      }
    // The next face on this thread reuses the table and must not inherit these votes.
    table.clear();
    winners[i] = best;
  });
  // A winner of 0 means no votes, so that face is passed over and keeps its label.
  for(std::size_t i = 0; i < faces.size(); ++i)
    if(winners[i] > 0)
      indexAttr[faces[i]].label = winners[i];
  return true;
}

} // namespace vlt

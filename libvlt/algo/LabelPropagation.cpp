/*
 * Carries labels between cells of different dimension by one voting rule. A listed cell gathers
 * the labels around it either by asking the complex cell by cell or, for long face and vertex
 * lists, through position tables built once for the whole complex. Both ways read records of one
 * dimension and write those of another, so the cells can be handled in parallel in whatever order.
 * The tables describe the complex as it was when they were built, so a change of its cells calls
 * for new ones.
 */
#include "algo/LabelPropagation.h"

#include "algo/CellNeighbors.h"
#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace vlt {

namespace {

// The label a cell takes from the labels of the cells around it (see the header).
int labelFromCells(int own, std::vector<int>& labels)
{
  // After this only positive labels are left, so an own label of 0 or -1 is not found among them
  // and gives way to a neighbour's.
  labels.erase(std::remove_if(labels.begin(), labels.end(), [](int l) { return l <= 0; }), labels.end());
  if(labels.empty() || std::find(labels.begin(), labels.end(), own) != labels.end())
    return own;
  // Sorting puts equal labels side by side, and the strict > below keeps the lower label on a tie:
  // for own 7 and labels 5 3 0 3 5 the runs are 3 3 and 5 5, and 3 is chosen.
  std::sort(labels.begin(), labels.end());
  int best = labels.front();
  std::size_t bestCount = 0;
  for(auto run = labels.begin(); run != labels.end();) {
    const auto end = std::upper_bound(run, labels.end(), *run);
    if(std::size_t(end - run) > bestCount) {
      best = *run;
      bestCount = std::size_t(end - run);
    }
    run = end;
  }
  return best;
}

// Gives each listed cell of dimension dim the label chosen among the cells around(c) lists (of
// another dimension; pseudo-cells are passed over).
template <typename Around>
bool labelsFromCells(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& cells, unsigned short dim,
                     Around around)
{
  // The const reference selects the map's const operator[] for reads; only a changed label goes
  // through the writable one.
  const CCIndexDataAttr& read = ia;
  std::atomic<bool> ok{true};
  // Each cell writes only its own record and reads only records of the other dimension.
#pragma omp parallel for schedule(dynamic, 256) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(cells.size()); ++i) {
    const CCIndex c = cells[std::size_t(i)];
    if(!cs.hasCell(c) || cs.dimensionOf(c) != dim) {
      ok = false;
      continue;
    }
    std::vector<int> labels;
    for(CCIndex n : around(c))
      if(n.isCell())
        labels.push_back(read[n].label);
    const int label = labelFromCells(read[c].label, labels);
    if(label != read[c].label)
      ia[c].label = label;
  }
  return ok;
}

// Whether a list is long enough to bind the faces and their corners for it.
bool worthBinding(const CCStructure& cs, std::size_t listed, unsigned short dim)
{
  // Building the tables visits the whole complex, which a short list would not repay: 2000 listed
  // of 8000 cells are bound, 2000 of 8001 are not.
  return cs.maxDimension() >= 2 && listed >= 1024 && 4 * listed >= cs.cellCount(dim);
}

} // namespace

// The faces with their corners, the vertices, and the faces around each vertex by position.
struct FaceVertexLabels::Bound {
  CellNeighbors faces, vertices;
  std::vector<std::size_t> start;
  std::vector<CellNeighbors::Position> around;
  explicit Bound(const CCStructure& cs);
};

FaceVertexLabels::FaceVertexLabels(const CCStructure& cs) : _bound(std::make_unique<const Bound>(cs)) {}

FaceVertexLabels::Bound::Bound(const CCStructure& cs)
{
  faces.bind(cs, 2, {});
  faces.bindCorners(cs);
  vertices.bind(cs, 0, {});
  // Each vertex's face count goes one place past its position, and the running sum turns counts 2,
  // 1, 3 (stored as 0 2 1 3) into 0 2 3 6. Vertex p then owns the entries of around from start[p]
  // up to, but not including, start[p + 1].
  start.assign(vertices.size() + 1, 0);
  const long nf = long(faces.size());
#pragma omp parallel for schedule(static) num_threads(vltOmpNumThreads)
  for(long f = 0; f < nf; ++f)
    for(CCIndex v : faces.corners(CellNeighbors::Position(f))) {
#pragma omp atomic
      ++start[vertices.position(v) + 1];
    }
  for(std::size_t i = 0; i < vertices.size(); ++i)
    start[i + 1] += start[i];
  around.resize(start.back());
  // Next free slot per vertex, a copy so that start stays intact. Threads claim slots atomically,
  // so the order of faces within a vertex's range may vary between runs; the vote sorts its labels
  // and is not affected.
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
#pragma omp parallel for schedule(static) num_threads(vltOmpNumThreads)
  for(long f = 0; f < nf; ++f)
    for(CCIndex v : faces.corners(CellNeighbors::Position(f))) {
      std::size_t slot;
#pragma omp atomic capture
      slot = fill[vertices.position(v)]++;
      around[slot] = CellNeighbors::Position(f);
    }
}

// Defined here because the unique_ptr can destroy a Bound only where that type is complete.
FaceVertexLabels::~FaceVertexLabels() = default;

bool FaceVertexLabels::labels(CCIndexDataAttr& ia, const std::vector<CCIndex>& cells, unsigned short to) const
{
  const Bound& b = *_bound;
  const CCIndexDataAttr& read = ia;
  const std::vector<const CCIndexData*> faceRecords = b.faces.records(read), vertexRecords = b.vertices.records(read);
  const CellNeighbors& own = to == 0 ? b.vertices : b.faces;
  std::atomic<bool> ok{true};
#pragma omp parallel num_threads(vltOmpNumThreads)
  {
    std::vector<int> labels;
#pragma omp for schedule(dynamic, 1024)
    for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(cells.size()); ++i) {
      const CellNeighbors::Position p = own.position(cells[std::size_t(i)]);
      // Such a cell must be dropped before p is used as an index into start and the records.
      if(p == CellNeighbors::None) {
        ok = false;
        continue;
      }
      labels.clear();
      if(to == 0)
        for(std::size_t k = b.start[p]; k < b.start[p + 1]; ++k)
          labels.push_back(faceRecords[b.around[k]]->label);
      else
        for(CCIndex v : b.faces.corners(p))
          labels.push_back(vertexRecords[b.vertices.position(v)]->label);
      const int before = (to == 0 ? vertexRecords : faceRecords)[p]->label;
      const int label = labelFromCells(before, labels);
      if(label != before)
        ia[cells[std::size_t(i)]].label = label;
    }
  }
  return ok;
}

bool FaceVertexLabels::faceLabelsFromVertices(CCIndexDataAttr& ia, const std::vector<CCIndex>& faces) const
{
  return labels(ia, faces, 2);
}

bool FaceVertexLabels::vertexLabelsFromFaces(CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices) const
{
  return labels(ia, vertices, 0);
}

bool faceLabelsFromVertices(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces)
{
  if(worthBinding(cs, faces.size(), 2))
    return FaceVertexLabels(cs).faceLabelsFromVertices(ia, faces);
  return labelsFromCells(cs, ia, faces, 2, [&](CCIndex f) { return cs.faceVertices(f); });
}

bool vertexLabelsFromFaces(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices)
{
  if(worthBinding(cs, vertices.size(), 0))
    return FaceVertexLabels(cs).vertexLabelsFromFaces(ia, vertices);
  return labelsFromCells(cs, ia, vertices, 0, [&](CCIndex v) { return cs.incidentCells(v, 2); });
}

bool vertexLabelsFromVolumes(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices)
{
  return labelsFromCells(cs, ia, vertices, 0, [&](CCIndex v) { return cs.incidentCells(v, 3); });
}

bool faceLabelsFromVolumes(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces)
{
  // A face labelled 0 between volumes 4 and 9 gets 4, the lower of the tie; one already labelled 9
  // keeps it.
  return labelsFromCells(cs, ia, faces, 2, [&](CCIndex f) { return cs.cobounds(f); });
}

} // namespace vlt

#include "MeshProcessSelectionGeometry.hpp"

#include "algo/PointGrid.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "cc/CellTupleG.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

namespace vlt {

namespace {

using P3 = Vector<3, double>;

const std::vector<CCIndex>& cellsOf(const CCStructure& cs, int d) { return cs.cellsOfDimension((unsigned short)d); }

std::size_t realCount(const std::set<CCIndex>& cells)
{
  return std::size_t(std::count_if(cells.begin(), cells.end(), [](CCIndex c) { return c.isCell(); }));
}

// The source positions of Select By Distance, for the question "is some source within [min, max]
// of this point". With a finite max the sources sit in a uniform grid of cells at least 2 max
// wide: a ball of radius max about a point then reaches, along each axis, only the point's own
// cell and the neighbour on the side of the nearer cell wall, so 8 cells hold every source
// within reach. The answer is the one a comparison with every source would give.
class Sources {
public:
  Sources(std::vector<P3> points, double maxDist) : _points(std::move(points)), _max(maxDist)
  {
    if(_points.empty())
      return;
    _lo = _hi = _points.front();
    for(const P3& p : _points)
      for(std::size_t k = 0; k < 3; ++k) {
        _lo[k] = std::min(_lo[k], p[k]);
        _hi[k] = std::max(_hi[k], p[k]);
      }
    if(!std::isfinite(_max))
      return;
    // Cells no finer than a 2^16th of the extent, so that cell numbers stay small, and a hair
    // wider than 2 max, so that rounding cannot hide a source at exactly max in the far neighbour.
    double extent = 0;
    for(std::size_t k = 0; k < 3; ++k)
      extent = std::max(extent, _hi[k] - _lo[k]);
    _step = std::max(2 * _max * (1 + 1e-9), extent / 65536.0);
    for(std::size_t k = 0; k < 3; ++k)
      _cells[k] = std::int64_t(std::floor((_hi[k] - _lo[k]) / _step)) + 1;
    std::vector<std::pair<std::int64_t, std::uint32_t>> keyed;
    for(std::size_t i = 0; i < _points.size(); ++i)
      keyed.emplace_back(key(cellOf(_points[i])), std::uint32_t(i));
    std::sort(keyed.begin(), keyed.end());
    std::vector<P3> sorted;
    for(std::size_t i = 0; i < keyed.size(); ++i) {
      if(i == 0 || keyed[i].first != keyed[i - 1].first)
        _ranges[keyed[i].first] = {std::uint32_t(i), std::uint32_t(i)};
      ++_ranges[keyed[i].first].second;
      sorted.push_back(_points[keyed[i].second]);
    }
    _points.swap(sorted);
  }

  std::size_t size() const { return _points.size(); }

  bool anyWithin(const P3& p, double minDist) const
  {
    if(_points.empty())
      return false;
    if(!std::isfinite(_max))
      return anyFarther(p, minDist);
    // Per axis the point's cell and the neighbour nearer to it.
    std::array<std::array<std::int64_t, 2>, 3> near;
    for(std::size_t k = 0; k < 3; ++k) {
      const double t = (p[k] - _lo[k]) / _step, c = std::floor(t);
      // Beyond the grid's neighbours (or no position at all) no source is within reach.
      if(!(c >= -1.0 && c <= double(_cells[k])))
        return false;
      near[k] = {std::int64_t(c), std::int64_t(c) + (t - c < 0.5 ? -1 : 1)};
    }
    for(std::int64_t i : near[0])
      for(std::int64_t j : near[1])
        for(std::int64_t l : near[2]) {
          if(i < 0 || j < 0 || l < 0 || i >= _cells[0] || j >= _cells[1] || l >= _cells[2])
            continue;
          const auto it = _ranges.find(key({i, j, l}));
          if(it == _ranges.end())
            continue;
          for(std::uint32_t s = it->second.first; s < it->second.second; ++s) {
            const double d = norm(p - _points[s]);
            if(minDist <= d && d <= _max)
              return true;
          }
        }
    return false;
  }

private:
  // No maximum: some source at least minDist away. None can be when even the farthest corner of
  // the sources' box is nearer.
  bool anyFarther(const P3& p, double minDist) const
  {
    P3 corner;
    for(std::size_t k = 0; k < 3; ++k)
      corner[k] = std::abs(p[k] - _lo[k]) > std::abs(p[k] - _hi[k]) ? _lo[k] : _hi[k];
    if(norm(p - corner) < minDist)
      return false;
    return std::any_of(_points.begin(), _points.end(), [&](const P3& s) { return minDist <= norm(p - s); });
  }

  std::array<std::int64_t, 3> cellOf(const P3& p) const
  {
    std::array<std::int64_t, 3> c;
    for(std::size_t k = 0; k < 3; ++k)
      c[k] = std::min(_cells[k] - 1, std::int64_t(std::floor((p[k] - _lo[k]) / _step)));
    return c;
  }
  std::int64_t key(const std::array<std::int64_t, 3>& c) const { return (c[2] * _cells[1] + c[1]) * _cells[0] + c[0]; }

  std::vector<P3> _points;
  double _max;
  P3 _lo, _hi;
  double _step = 1;
  std::array<std::int64_t, 3> _cells{{1, 1, 1}};
  std::unordered_map<std::int64_t, std::pair<std::uint32_t, std::uint32_t>> _ranges;
};

} // namespace

// ---- Select Duplicate Edges --------------------------------------------------------------------

MeshSelectDuplicateEdges::MeshSelectDuplicateEdges(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Edges/Select Duplicate Edges");
  setDesc("Select vertices that have more than one edge between them");
}

MeshSelectDuplicateEdges::~MeshSelectDuplicateEdges() = default;

bool MeshSelectDuplicateEdges::run()
{
  const SelectionTarget target = requireTarget(Notice::None);
  CCDrawParms& dp = target.drawParms();
  const bool result = run(target.cs(), dp, target.indexAttr());
  const std::size_t listed = dp.changedVertices.size();
  if(listed > 0)
    target.mesh->updateVertexSelect();
  setStatus(QString("Found %1 vertices(s) on duplicate edges").arg(qulonglong(listed)), true);
  return result;
}

bool MeshSelectDuplicateEdges::run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr)
{
  std::set<std::pair<CCIndex, CCIndex>> pairs;
  for(CCIndex e : cellsOf(cs, 1)) {
    std::pair<CCIndex, CCIndex> ends = cs.edgeBounds(e);
    if(ends.second < ends.first)
      std::swap(ends.first, ends.second);
    if(pairs.insert(ends).second)
      continue;
    indexAttr[ends.first].selected = indexAttr[ends.second].selected = true;
    drawParms.changedVertices.push_back(ends.first);
    drawParms.changedVertices.push_back(ends.second);
  }
  return true;
}

// ---- Select Aspect Ratio --------------------------------------------------------------------------

MeshSelectTriangleAspectRatio::MeshSelectTriangleAspectRatio(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Triangle/Select Aspect Ratio");
  setDesc("Select triangles by aspect ratio");
  setIcon(QIcon(":/images/Triangle.png"));
  addParm("Threshold", "Threshold aspect ratio to select triangles greater than", "5.0");
}

MeshSelectTriangleAspectRatio::~MeshSelectTriangleAspectRatio() = default;

bool MeshSelectTriangleAspectRatio::run()
{
  const SelectionTarget target = requireTarget(Notice::Properties, ":run");
  const double threshold = parmDouble("Threshold");
  return run(target.cs(), target.indexAttr(), threshold);
}

bool MeshSelectTriangleAspectRatio::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double threshold)
{
  if(threshold <= 1)
    throw errorText("Threshold must be > 1");
  int count = 0;
  for(CCIndex f : cellsOf(cs, 2)) {
    const std::vector<CCIndex> v = cs.faceVertices(f);
    if(v.size() != 3)
      continue;
    const P3 p0 = indexAttr[v[0]].pos, p1 = indexAttr[v[1]].pos, p2 = indexAttr[v[2]].pos;
    const double a = norm(p1 - p0), b = norm(p2 - p1), c = norm(p0 - p2);
    const double s = (a + b + c) * 0.5;
    const double ratio = s - a == 0 || s - b == 0 || s - c == 0 ? std::numeric_limits<double>::max()
                                                                : a * b * c / (8 * (s - a) * (s - b) * (s - c));
    if(ratio >= threshold) {
      indexAttr[f].selected = true;
      ++count;
    }
  }
  setStatus(QString("%1 triangle(s) selected").arg(count), true);
  return true;
}

// ---- Select Margin Wedge ----------------------------------------------------------------------------

MeshSelectMarginWedge::MeshSelectMarginWedge(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Wedge/Select Margin Wedge");
  setDesc("Select cells on the margin (if any) of a cell complex of wedges");
  addParm("Dimension", "Dimension of cells to select", "Vertices", dimChoice());
}

MeshSelectMarginWedge::~MeshSelectMarginWedge() = default;

bool MeshSelectMarginWedge::run()
{
  const SelectionTarget target = requireTarget(Notice::Properties, ":run");
  return run(target.cs(), target.indexAttr(), dimensionList(parm("Dimension")));
}

bool MeshSelectMarginWedge::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& dims)
{
  if(cs.maxDimension() <= 2)
    throw QString("Select Margin for Wege-Mesh::run works only on wedge-mesh");
  auto isBorderFace = [&cs](CCIndex f) { return f.isCell() && realCount(cs.incidentCells(f, 3)) == 1; };

  std::vector<CCIndex> margin;
  for(CCIndex f : cellsOf(cs, 2)) {
    if(!isBorderFace(f))
      continue;
    const std::set<CCIndex> volumes = cs.incidentCells(f, 3);
    const CCIndex volume = *std::find_if(volumes.begin(), volumes.end(), [](CCIndex c) { return c.isCell(); });
    // Around the face's edges: the volume's face across each edge, counted when it is a border
    // face too. The walk ends at the first edge, or after as many steps as the face has edges.
    ccf::CellTupleG tuple(cs, f, volume);
    const CCIndex first = tuple[1];
    const std::size_t edges = cs.bounds(f).size();
    int shared = 0;
    for(std::size_t step = 0; step < edges; ++step) {
      if(isBorderFace(tuple.other(2)))
        ++shared;
      tuple.flip(1).flip(0);
      if(tuple[1] == first)
        break;
    }
    if(shared >= 2)
      margin.push_back(f);
  }

  parallelCells(margin.size(), [&](std::size_t i) {
    for(int d : dims)
      for(CCIndex c : cs.incidentCells(margin[i], (unsigned short)d))
        if(c.isCell())
          testAndSetSelected(indexAttr[c], true);
  });
  return true;
}

// ---- Select By Distance ---------------------------------------------------------------------------

MeshSelectByDistance::MeshSelectByDistance(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Distance/Select By Distance");
  setDesc("Select cells by distance to selected cells");
  addParm("Cell Dimension", "Dimension of selected cells", "Vertices", dimChoice());
  addParm("Select Dimension", "Dimension of cells to select", "Faces", dimChoice());
  addParm("Min Distance", "Minimum distance to select", "0.0");
  addParm("Max Distance", "Max distance to select in um, 0 for no max", "10.0");
}

MeshSelectByDistance::~MeshSelectByDistance() = default;

bool MeshSelectByDistance::run()
{
  const SelectionTarget target = requireTarget(Notice::PropertiesOfCC);
  const QString cellDim = parm("Cell Dimension"), selectDim = parm("Select Dimension");
  if(cellDim == selectDim && cellDim != QLatin1String("All"))
    throw errorText("Cell and select dimension must be different");
  const std::vector<int> cellDims = stringToDimVec(cellDim, true), selectDims = stringToDimVec(selectDim, true);
  if(cellDims.empty())
    throw errorText(QString("Invalid cell dimension: %1").arg(cellDim));
  if(selectDims.empty())
    throw errorText(QString("Invalid select dimension: %1").arg(selectDim));
  const double minDist = parmDouble("Min Distance");
  double maxDist = parmDouble("Max Distance");
  if(minDist < 0)
    throw errorText("Min dist must be >= 0");
  if(maxDist < 0)
    throw errorText("Max dist must be >= 0");
  if(maxDist == 0)
    maxDist = std::numeric_limits<double>::max();
  if(minDist > maxDist)
    throw errorText("Max dist must be >= min dist");
  return run(target.cs(), target.indexAttr(), cellDims, selectDims, minDist, maxDist);
}

bool MeshSelectByDistance::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& cellDims,
                               const std::vector<int>& selectDims, double minDist, double maxDist)
{
  std::set<CCIndex> sourceCells;
  for(int d : cellDims)
    if(d != 1)
      for(CCIndex c : selectedCells(cs, indexAttr, d))
        sourceCells.insert(c);
  // A position that is not finite has no place in the grid: such a source reaches nothing and
  // such a cell is not selected.
  std::set<CCIndex> leftOut;
  std::vector<P3> positions;
  for(CCIndex c : sourceCells) {
    if(PointGrid::finite(indexAttr[c].pos))
      positions.push_back(indexAttr[c].pos);
    else
      leftOut.insert(c);
  }
  // The largest double means no maximum.
  const Sources sources(std::move(positions),
                        maxDist >= std::numeric_limits<double>::max() ? std::numeric_limits<double>::infinity() : maxDist);

  std::size_t count = 0;
  for(int d : selectDims)
    if(d != 1)
      for(CCIndex c : cellsOf(cs, d)) {
        CCIndexData& r = indexAttr[c];
        if(r.selected)
          continue;
        if(!PointGrid::finite(r.pos))
          leftOut.insert(c);
        else if(sources.anyWithin(r.pos, minDist)) {
          r.selected = true;
          ++count;
        }
      }
  if(!leftOut.empty())
    setStatus(
      QString("Select By Distance: %1 cells with a non-finite position left out").arg(qulonglong(leftOut.size())));
  std::cerr << count << " cells selected within distance of " << sources.size() << " cells" << std::endl;
  return true;
}

} // namespace vlt

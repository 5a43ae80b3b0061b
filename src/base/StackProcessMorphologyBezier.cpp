// Trim Stack to Bezier of "Stack/Morphology". Its registration is in StackProcessMorphology.cpp,
// in the menu's order.

#include "StackProcessMorphology.hpp"

#include "MeasureFrame.hpp"
#include "StackProcessFrame.hpp"

#include "algo/PointGrid.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "data/CuttingSurface.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "geom/FrameMatrix.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <set>
#include <unordered_map>
#include <vector>

namespace vlt {

namespace {

using Point = Vector<3, double>;

// The test points bucketed into cubes whose side is the distance, so a voxel needs to look only
// at the 27 cubes around its own to find a point closer than the distance.
class NearPoints {
public:
  NearPoints(const std::vector<Point>& points, double distance) : _distance(distance)
  {
    for(const Point& p : points)
      _cells[key(cellOf(p))].push_back(p);
  }

  bool near(const Point& c) const
  {
    const Vector<3, std::int64_t> home = cellOf(c);
    const double d2 = _distance * _distance;
    for(std::int64_t dz = -1; dz <= 1; ++dz)
      for(std::int64_t dy = -1; dy <= 1; ++dy)
        for(std::int64_t dx = -1; dx <= 1; ++dx) {
          const auto it = _cells.find(key(home + Vector<3, std::int64_t>(dx, dy, dz)));
          if(it == _cells.end())
            continue;
          for(const Point& p : it->second)
            if(normsq(p - c) < d2)
              return true;
        }
    return false;
  }

private:
  Vector<3, std::int64_t> cellOf(const Point& p) const
  {
    Vector<3, std::int64_t> c;
    for(int k = 0; k < 3; ++k)
      c[k] = std::int64_t(std::floor(std::clamp(p[k] / _distance, -1e15, 1e15)));
    return c;
  }
  static std::uint64_t key(const Vector<3, std::int64_t>& c)
  {
    // Cells far from the points may share a key; near() still compares the true distances.
    return (std::uint64_t(c[0]) * 73856093u) ^ (std::uint64_t(c[1]) * 19349663u) ^ (std::uint64_t(c[2]) * 83492791u);
  }

  double _distance;
  std::unordered_map<std::uint64_t, std::vector<Point>> _cells;
};

} // namespace

TrimStackToBezier::TrimStackToBezier(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Trim Stack to Bezier");
  setDesc("Trim a stack by deleting all voxels over a specified distance from a Bezier");
  setIcon(QIcon(":/images/ClipStack.png"));
  addStackStoreParms(*this);
  addParm("Distance", "Distance from Bezier to keep voxels in um", "20.0");
  addParm("Points", "Points along the Bezier for distance calculation", "50");
  addParm("Mask", "Create a mask instead", "No", booleanChoice());
  addParm("Fill Value", "Voxel value for filling when creating mask", "65535");
  addParm("Axes", "Axes to use to generate test points", "u", QStringList({"u", "v", "uv"}));
}

bool TrimStackToBezier::run()
{
  Stack& stack = parmStack();
  Store& store = parmStore(stack);
  return run(stack, store, store, parmDouble("Distance"), parmInt("Points"), stringToBool(parm("Mask")),
             parmInt("Fill Value"), parm("Axes"));
}

bool TrimStackToBezier::run(const Stack& stack, const Store& input, Store& output, double distance, int points,
                            bool mask, int fillValue, QString axes)
{
  if(!(distance > 0))
    throw QString("%1::run Distance must be > 0").arg(name());
  if(points <= 0)
    throw QString("%1::run Points must be > 0").arg(name());
  axes = axes.toLower();
  if(axes != "u" && axes != "v" && axes != "uv")
    throw QString("%1::run Axes must be u, v or uv").arg(name());
  const CuttingSurface* surface = cuttingSurface();
  if(!surface)
    throw QString("%1::run No cutting surface").arg(name());
  const std::size_t sx = stack.size()[0], sy = stack.size()[1], sz = stack.size()[2];
  const std::size_t n = sx * sy * sz;
  if(input.data().size() != n || output.data().size() != n)
    throw QString("%1::run Input/output store size mismatch").arg(name());

  // Samples of the surface in the stack's coordinates, each distinct point once.
  const Matrix<4, 4, double> toStack = frameToStack(stack, surface->frame, name());
  const double spacing = points > 1 ? 1.0 / (points - 1) : 0.0;
  const int outer = axes == "v" ? 1 : points, inner = axes == "u" ? 1 : points;
  // A sample that is not finite has no cube to go in (nor an order among the others): left out.
  std::set<std::array<double, 3>> distinct;
  std::size_t leftOut = 0;
  for(int i = 0; i < outer; ++i)
    for(int j = 0; j < inner; ++j) {
      const Point p = multiplyPoint(toStack, surface->evalCoord(i * spacing, j * spacing));
      if(PointGrid::finite(p))
        distinct.insert({{p[0], p[1], p[2]}});
      else
        ++leftOut;
    }
  if(leftOut > 0)
    setStatus(QString("Trim Stack to Bezier: %1 points with a non-finite position left out").arg(qulonglong(leftOut)));
  std::cerr << distinct.size() << " points created to test" << std::endl;
  std::vector<Point> samples;
  for(const auto& p : distinct)
    samples.emplace_back(p[0], p[1], p[2]);
  const NearPoints nearPoints(samples, distance);

  const ushort value = ushort(std::clamp(fillValue, 0, 65535));
  const HostVector<ushort>& in = input.data();
  // A mask leaves the voxels far from the surface as they are; a trim clears them.
  ClearingWrite out(input, output);
  std::atomic<bool> cancelled(false);
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
  for(std::int64_t z = 0; z < std::int64_t(sz); ++z) {
    if(cancelled.load() || !progressAdvance(0, 1000)) {
      cancelled = true;
      continue;
    }
    std::size_t i = std::size_t(z) * sx * sy;
    for(std::size_t y = 0; y < sy; ++y)
      for(std::size_t x = 0; x < sx; ++x, ++i) {
        const bool near = nearPoints.near(stack.imageToWorld(Vector<3, std::size_t>(x, y, std::size_t(z))));
        if(near)
          out.keep(i, mask ? value : in[i]);
        else if(!mask)
          out.clear(i);
      }
  }
  if(cancelled)
    userCancel();
  if(mask) {
    // A mask of the fill value holds no values of the input's file.
    output.data() = out.voxels();
    output.copyMetaData(input, Store::NewValues);
  } else
    out.commit(*this, input, output);
  output.changed();
  return true;
}

} // namespace vlt

#pragma once

// Two meshes for the lineage tests, "Stack1" (current) and "Stack2" (the other one), with
// labelled flat triangle grids, and readers of labelings as sorted text.

#include "StderrCapture.h"
#include "Surfaces.h"
#include "ThrownText.h"
#include "WithMesh.h"

#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace lineagetest {

using vlt::CCIndex;
using vlt::Mesh;
using vlt::test::Cells;
using vlt::test::StderrCapture;
using vlt::test::thrownText;
using P3 = vlt::Vector<3, double>;

class TwoMeshes : public vlt::test::WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    ASSERT_NE(setup.getStack("Stack2", vlt::Process::CreateStack), nullptr);
    other = setup.getMesh("Stack2", vlt::Process::CurrentStack);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(setup.getMesh("", vlt::Process::OtherStack), other);
  }
  Mesh* other = nullptr;
};

using vlt::test::labelledSurface;

// A grid of nx by ny squares of side h, its faces labelled by label(centre).
inline Cells labelledGrid(Mesh& mesh, const QString& cc, unsigned nx, unsigned ny, double h,
                          const std::function<int(const P3&)>& label, double x0 = 0, double y0 = 0)
{
  return labelledSurface(mesh, cc, vlt::test::plane(nx, ny, h, 0.0, x0, y0), label);
}

// Both surfaces as one.
inline vlt::test::Surface merged(vlt::test::Surface a, const vlt::test::Surface& b)
{
  const unsigned offset = unsigned(a.points.size());
  a.points.insert(a.points.end(), b.points.begin(), b.points.end());
  for(std::vector<unsigned> t : b.triangles) {
    for(unsigned& v : t)
      v += offset;
    a.triangles.push_back(t);
  }
  return a;
}

// The entries as "label>parent" sorted by label, blank-separated.
inline std::string entries(const vlt::AttrMap<int, int>* map)
{
  if(!map)
    return "none";
  std::map<int, int> sorted(map->begin(), map->end());
  QStringList out;
  for(const auto& e : sorted)
    out << QString("%1>%2").arg(e.first).arg(e.second);
  return out.join(' ').toStdString();
}

inline void setEntries(vlt::AttrMap<int, int>& map, const std::map<int, int>& entries)
{
  map.clear();
  for(const auto& e : entries)
    map[e.first] = e.second;
}

} // namespace lineagetest

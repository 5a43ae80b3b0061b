#pragma once

// The FEM test model with small complexes built into its mesh: membranes, two tetrahedra on one
// wall, a prism; and the model's set-up and display processes by name.

#include "../mechanics/FemModel.h"

#include "StderrCapture.h"
#include "ThrownText.h"

#include "cc/CCBuild.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt::test {

struct Cells3 {
  std::vector<CCIndex> vertices, faces, volumes;
};

class FemSetup : public FemModel {
protected:
  template <typename P> P& model(const QString& name)
  {
    P* p = process<P>(name);
    EXPECT_NE(p, nullptr) << name.toStdString();
    if(!p)
      throw std::string("no process ") + name.toStdString();
    return *p;
  }

  static std::vector<CCIndex> fresh(std::size_t n)
  {
    std::vector<CCIndex> v(n);
    for(CCIndex& c : v)
      c = CCIndexFactory.getIndex();
    return v;
  }

  // A 3-D complex "FEM" (made current) of the faces (vertex lists) and volumes (signed face
  // references +-(f + 1)).
  Cells3 build3D(const std::vector<Point3d>& pos, const std::vector<std::vector<unsigned>>& faces,
                 const std::vector<std::vector<int>>& volumes)
  {
    Cells3 c{fresh(pos.size()), fresh(faces.size()), fresh(volumes.size())};
    CCStructure& cs = mesh->ccStructure("FEM");
    cs = CCStructure(3);
    EXPECT_TRUE(ccFromFacesAndVolumes(cs, c.vertices, c.faces, faces, c.volumes, volumes));
    for(std::size_t i = 0; i < pos.size(); ++i)
      mesh->indexAttr()[c.vertices[i]].pos = pos[i];
    mesh->setCCName("FEM");
    return c;
  }

  // Tetrahedra A (apex above z = 0) and B (apex below) on the wall faces[0], which A holds
  // positively and B negatively; B also holds its boundary face faces[4] negatively.
  Cells3 twoTetrahedra()
  {
    return build3D({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}},
                   {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}, {0, 1, 4}, {1, 4, 2}, {0, 2, 4}},
                   {{1, 2, 3, 4}, {-1, -5, 6, 7}});
  }

  // A prism of the given bottom triangle and height, the top vertex i + 3 above vertex i.
  Cells3 prism(const std::vector<Point3d>& bottom, double height)
  {
    std::vector<Point3d> pos = bottom;
    for(const Point3d& p : bottom)
      pos.push_back(p + Point3d(0, 0, height));
    return build3D(pos, {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}}, {{1, 2, 3, 4, 5}});
  }

  CCStructure& fem() { return mesh->ccStructure("FEM"); }
  void select(const std::vector<CCIndex>& cells, bool on = true)
  {
    for(CCIndex c : cells)
      mesh->indexAttr()[c].selected = on;
  }
  // Runs the model process by name, returns what it wrote to standard error.
  std::string runModel(Process& p)
  {
    StderrCapture err;
    EXPECT_TRUE(p.run());
    return err.text();
  }
};

}

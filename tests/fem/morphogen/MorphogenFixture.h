#pragma once

// Meshes for the morphogen tests (triangulated surfaces, cubes of tetrahedra, layers of prisms
// above a surface) and a fixture holding the FEM test model's morphogen processes.

#include "VLTProcessFemMorphogen.h"

#include "FemModelHost.h"
#include "Surfaces.h"

#include "cc/CCBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace vlt::test {

// Volumes given by their outward face cycles (vertex numbers).
struct VolumeSoup {
  std::vector<Point3d> points;
  std::vector<std::vector<std::vector<unsigned>>> volumes;

  // The tetrahedron a, b, c, d with outward faces, whichever way it turns.
  void addTetra(unsigned a, unsigned b, unsigned c, unsigned d)
  {
    if(((points[b] - points[a]) ^ (points[c] - points[a])) * (points[d] - points[a]) < 0)
      std::swap(b, c);
    volumes.push_back({{a, c, b}, {a, b, d}, {b, c, d}, {a, d, c}});
  }
  // The prism over the counter-clockwise (seen from +z) triangle a, b, c with top a2, b2, c2.
  void addPrism(unsigned a, unsigned b, unsigned c, unsigned a2, unsigned b2, unsigned c2)
  {
    volumes.push_back({{a, c, b}, {a2, b2, c2}, {a, b, b2, a2}, {b, c, c2, b2}, {c, a, a2, c2}});
  }
};

// The n x n x n cubes of side h from the origin, each cut into the six tetrahedra around its
// diagonal (the cut is the same on shared faces).
inline VolumeSoup tetraCube(unsigned n, double h)
{
  VolumeSoup s;
  auto at = [n](unsigned i, unsigned j, unsigned k) { return (k * (n + 1) + j) * (n + 1) + i; };
  for(unsigned k = 0; k <= n; ++k)
    for(unsigned j = 0; j <= n; ++j)
      for(unsigned i = 0; i <= n; ++i)
        s.points.push_back(Point3d(i * h, j * h, k * h));
  const unsigned axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for(unsigned k = 0; k < n; ++k)
    for(unsigned j = 0; j < n; ++j)
      for(unsigned i = 0; i < n; ++i)
        for(const auto& p : axes) {
          unsigned c[3] = {i, j, k}, path[4];
          path[0] = at(c[0], c[1], c[2]);
          for(unsigned step = 0; step < 3; ++step) {
            ++c[p[step]];
            path[step + 1] = at(c[0], c[1], c[2]);
          }
          s.addTetra(path[0], path[1], path[2], path[3]);
        }
  return s;
}

// `layers` layers of prisms of height h above the surface (its triangles counter-clockwise
// from +z); the points of layer l follow those of layer l - 1.
inline VolumeSoup prismLayers(const Surface& base, unsigned layers, double h)
{
  VolumeSoup s;
  const unsigned n = unsigned(base.points.size());
  for(unsigned l = 0; l <= layers; ++l)
    for(const Point3d& p : base.points)
      s.points.push_back(p + Point3d(0, 0, l * h));
  for(unsigned l = 0; l < layers; ++l)
    for(const auto& t : base.triangles)
      s.addPrism(l * n + t[0], l * n + t[1], l * n + t[2], (l + 1) * n + t[0], (l + 1) * n + t[1],
                 (l + 1) * n + t[2]);
  return s;
}

struct VolumeCells {
  std::vector<CCIndex> vertices, faces, volumes;
  // The face of a vertex-number cycle (any start, either direction).
  std::map<std::vector<unsigned>, CCIndex> faceOf;
  CCIndex face(std::vector<unsigned> cycle) const
  {
    std::sort(cycle.begin(), cycle.end());
    return faceOf.at(cycle);
  }
};

// Builds the soup as complex cc of the mesh (made current), with its positions; faces shared by
// two volumes are made once.
inline VolumeCells addVolumes(Mesh& mesh, const QString& cc, const VolumeSoup& s)
{
  VolumeCells c;
  std::vector<std::vector<unsigned>> faceVertices;
  std::vector<std::vector<int>> volumeFaces;
  std::map<std::vector<unsigned>, unsigned> known;
  for(const auto& volume : s.volumes) {
    std::vector<int> refs;
    for(const auto& cycle : volume) {
      std::vector<unsigned> key = cycle;
      std::sort(key.begin(), key.end());
      const auto it = known.find(key);
      if(it == known.end()) {
        known[key] = unsigned(faceVertices.size());
        faceVertices.push_back(cycle);
        refs.push_back(int(faceVertices.size()));
        continue;
      }
      // A shared face turns the other way for its second volume.
      const std::vector<unsigned>& first = faceVertices[it->second];
      const auto at = std::find(first.begin(), first.end(), cycle[0]) - first.begin();
      const bool same = first[(at + 1) % first.size()] == cycle[1];
      refs.push_back(same ? int(it->second) + 1 : -int(it->second) - 1);
    }
    volumeFaces.push_back(refs);
  }
  c.vertices = std::vector<CCIndex>(s.points.size());
  c.faces = std::vector<CCIndex>(faceVertices.size());
  c.volumes = std::vector<CCIndex>(s.volumes.size());
  for(auto* list : {&c.vertices, &c.faces, &c.volumes})
    for(CCIndex& i : *list)
      i = CCIndexFactory.getIndex();
  for(const auto& k : known)
    c.faceOf[k.first] = c.faces[k.second];
  CCStructure& cs = mesh.ccStructure(cc);
  cs = CCStructure(3);
  EXPECT_TRUE(ccFromFacesAndVolumes(cs, c.vertices, c.faces, faceVertices, c.volumes, volumeFaces));
  for(std::size_t i = 0; i < s.points.size(); ++i)
    mesh.indexAttr()[c.vertices[i]].pos = s.points[i];
  mesh.setCCName(cc);
  return c;
}

inline void select(Mesh& mesh, const std::vector<CCIndex>& cells, bool on = true)
{
  for(CCIndex c : cells)
    mesh.indexAttr()[c].selected = on;
}

class MorphogenModel : public FemModelHost {
protected:
  void SetUp() override
  {
    FemModelHost::SetUp();
    if(HasFatalFailure())
      return;
    takeProcesses();
  }

  // The model's processes from the registry.
  void takeProcesses()
  {
    solver = process<fem::FemMorphogenSolver>("Morphogen Solver");
    diffusion = process<fem::MorphogenDiffusionDerivs>("Diffusion Derivs");
    dirichlet = process<fem::MorphogenDirichletDerivs>("Dirichlet Derivs");
    visualize = process<fem::MorphogenVisualize>("Visualize");
    create = process<fem::CreateMorphogenElement>("Create Elements");
    setDirichlet = process<fem::SetMorphogenDirichlet>("Set Dirichlet");
    ASSERT_TRUE(solver && diffusion && dirichlet && visualize && create && setDirichlet);
  }

  template <typename P> P* process(const QString& name)
  {
    return dynamic_cast<P*>(setup.getProcess("Model/FEM Morphogen/" + name));
  }

  // Elements of the model's element type on the given cells, made by the creation process.
  void makeElements(const std::vector<CCIndex>& cells, const QString& type)
  {
    diffusion->setParm("Element Type", type);
    visualize->setParm("Element Type", type);
    create->setParm("Element Type", type);
    select(*mesh, cells);
    ASSERT_TRUE(create->run());
    select(*mesh, cells, false);
  }

  fem::MorphogenAttr& concentration() { return mesh->attributes.attrMap<CCIndex, fem::MorphogenData>("Morphogen", true); }
  fem::MorphogenDirichletAttr& fixed()
  {
    return mesh->attributes.attrMap<CCIndex, fem::MorphogenDirichlet>("Morphogen Dirichlet", true);
  }
  // The solver and the diffusion provider on one method.
  void useMethod(const QString& method)
  {
    solver->setParm("Method", method);
    diffusion->setParm("Solver Method", method);
  }
  // Initialises and steps until the run would end (at most maxSteps steps).
  int solve(int maxSteps = 1000)
  {
    EXPECT_TRUE(solver->initialize(nullptr));
    int steps = 0;
    while(steps < maxSteps && solver->step())
      ++steps;
    return steps + 1;
  }

  fem::FemMorphogenSolver* solver = nullptr;
  fem::MorphogenDiffusionDerivs* diffusion = nullptr;
  fem::MorphogenDirichletDerivs* dirichlet = nullptr;
  fem::MorphogenVisualize* visualize = nullptr;
  fem::CreateMorphogenElement* create = nullptr;
  fem::SetMorphogenDirichlet* setDirichlet = nullptr;
};

}

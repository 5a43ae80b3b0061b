/*
 * Builds a CGAL surface mesh from indexed triangles and measures the volume it encloses. Without
 * VLT_TEST_HAVE_CGAL both functions are stubs, so callers always link and haveCgal() tells a
 * missing library from a surface that is not closed.
 */
#include "CgalVolume.h"

#include <limits>

#ifdef VLT_TEST_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace tissuetest {

#ifdef VLT_TEST_HAVE_CGAL

bool haveCgal() { return true; }

double cgalVolume(const std::vector<vlt::Vector<3, double>>& points,
                  const std::vector<std::array<unsigned, 3>>& triangles)
{
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
  Mesh mesh;
  std::vector<Mesh::Vertex_index> v;
  for(const auto& p : points)
    v.push_back(mesh.add_vertex(Kernel::Point_3(p[0], p[1], p[2])));
  // add_face refuses a triangle that would make the mesh non-manifold, such as a third one on an
  // edge.
  for(const auto& t : triangles)
    if(mesh.add_face(v[t[0]], v[t[1]], v[t[2]]) == Mesh::null_face())
      return std::numeric_limits<double>::quiet_NaN();
  // volume() requires a closed mesh.
  if(!CGAL::is_closed(mesh))
    return std::numeric_limits<double>::quiet_NaN();
  return CGAL::to_double(CGAL::Polygon_mesh_processing::volume(mesh));
}

#else

bool haveCgal() { return false; }

double cgalVolume(const std::vector<vlt::Vector<3, double>>&, const std::vector<std::array<unsigned, 3>>&)
{
  return std::numeric_limits<double>::quiet_NaN();
}

#endif

} // namespace tissuetest

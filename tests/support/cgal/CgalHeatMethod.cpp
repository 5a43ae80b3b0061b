// Outside check of the heat-method distance: CGAL's Heat_method_3 on a triangle mesh.
//
// Reads from standard input the counts of points and triangles, the points (x y z), the triangles
// (three point numbers each), the count of sources and the source point numbers. Writes the
// seconds of the distance computation (set-up and solve, without reading and building the mesh),
// then one distance per point, one per line. Exit code 2 on input it cannot use.

#include <CGAL/Heat_method_3/Surface_mesh_geodesic_distances_3.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <vector>

using Kernel = CGAL::Simple_cartesian<double>;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;
using VertexIndex = SurfaceMesh::Vertex_index;

int main()
{
  std::size_t points = 0, triangles = 0;
  if(!(std::cin >> points >> triangles))
    return 2;
  SurfaceMesh mesh;
  std::vector<VertexIndex> vertices;
  for(std::size_t i = 0; i < points; ++i) {
    double x, y, z;
    if(!(std::cin >> x >> y >> z))
      return 2;
    vertices.push_back(mesh.add_vertex(Point(x, y, z)));
  }
  for(std::size_t i = 0; i < triangles; ++i) {
    std::size_t a, b, c;
    if(!(std::cin >> a >> b >> c) || a >= points || b >= points || c >= points)
      return 2;
    if(mesh.add_face(vertices[a], vertices[b], vertices[c]) == SurfaceMesh::null_face())
      return 2;
  }
  std::size_t count = 0;
  if(!(std::cin >> count))
    return 2;
  std::vector<std::size_t> sources(count);
  for(std::size_t& s : sources)
    if(!(std::cin >> s) || s >= points)
      return 2;

  auto distance = mesh.add_property_map<VertexIndex, double>("v:distance", 0).first;
  const auto start = std::chrono::steady_clock::now();
  CGAL::Heat_method_3::Surface_mesh_geodesic_distances_3<SurfaceMesh> heat(mesh);
  for(std::size_t s : sources)
    heat.add_source(vertices[s]);
  heat.estimate_geodesic_distances(distance);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("%.9g\n", seconds);
  for(VertexIndex v : vertices)
    std::printf("%.17g\n", distance[v]);
  return 0;
}

// Outside check of exported meshes: OpenMesh reads a mesh file (by its extension) and writes the
// counts of vertices and faces, the positions (x y z, one vertex per line) and each face as its
// vertex count followed by its vertex numbers in order. Exit code 2 when the file cannot be read.

#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>

#include <cstdio>
#include <iostream>

using PolyMesh = OpenMesh::PolyMesh_ArrayKernelT<>;

int main(int argc, char** argv)
{
  if(argc != 2)
    return 2;
  PolyMesh mesh;
  if(!OpenMesh::IO::read_mesh(mesh, argv[1]))
    return 2;
  std::cout.precision(17);
  std::cout << mesh.n_vertices() << " " << mesh.n_faces() << "\n";
  for(const auto v : mesh.vertices()) {
    const PolyMesh::Point& p = mesh.point(v);
    std::cout << p[0] << " " << p[1] << " " << p[2] << "\n";
  }
  for(const auto f : mesh.faces()) {
    std::cout << mesh.valence(f);
    for(const auto v : mesh.fv_range(f))
      std::cout << " " << v.idx();
    std::cout << "\n";
  }
  return 0;
}

#pragma once

// Marching cubes over an inside test: the closed triangle surface of the inside region.

#include "geom/Vector.h"

#include <vector>

namespace vlt {

class ImplicitFunction;

class Polygonizer {
public:
  // Cubes of edge cubeSize (micrometres). A surface point on a cube edge is found by halving the
  // edge until its extent along that axis is at most the voxel size there (a voxel size of 0, or
  // one at least the cube size, takes the edge's midpoint). The lists are the caller's; march
  // appends to them.
  Polygonizer(ImplicitFunction& function, double cubeSize, Vector<3, double> voxelSize,
              std::vector<Vector<3, double>>& vertices, std::vector<std::vector<unsigned>>& triangles);

  // Surrounds the inside region found within box[0] (low corner) .. box[1] (high corner), world
  // coordinates. The cube lattice starts at the low corner and is closed one cube beyond the box
  // on every side, so the surface is always closed; where the object reaches past that shell the
  // surface runs along it. Triangles are wound counter-clockwise seen from outside (normals point
  // out), each naming three distinct vertices of the list. The output is the same whatever the
  // thread count (vltOmpNumThreads).
  //
  // Throws a QString for a cube size that is not a positive number, a box that is inverted or not
  // finite, or a lattice too large to walk; an exception of the function passes through. On a
  // throw the lists are as they were.
  void march(const Vector<3, double>* box);

private:
  ImplicitFunction& _function;
  double _cubeSize;
  Vector<3, double> _voxelSize;
  std::vector<Vector<3, double>>& _vertices;
  std::vector<std::vector<unsigned>>& _triangles;
};

}

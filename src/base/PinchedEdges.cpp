#include "PinchedEdges.hpp"

#include <vector>

namespace vlt {

bool LabelVoxels::pinched(const Vector<3, int>& a, const Vector<3, int>& b) const
{
  const ushort label = (*this)[a];
  if(label == 0 || (*this)[b] != label)
    return false;
  // A step from a toward b along one of the two axes in which they differ reaches a voxel
  // between them.
  for(std::size_t axis = 0; axis < 3; ++axis)
    if(a[axis] != b[axis]) {
      Vector<3, int> between = a;
      between[axis] = b[axis];
      if((*this)[between] == label)
        return false;
    }
  return true;
}

PinchedEdges findPinchedEdges(const LabelVoxels& store)
{
  // The six edge neighbours after a voxel in storage order, one of each opposite pair.
  static const Vector<3, int> later[6] = {{1, 1, 0}, {-1, 1, 0}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 1}, {0, -1, 1}};
  PinchedEdges found;
  std::vector<bool> seen(65536, false);
  const Vector<3, int>& size = store.size;
  for(int z = 0; z < size.z(); ++z)
    for(int y = 0; y < size.y(); ++y)
      for(int x = 0; x < size.x(); ++x) {
        const Vector<3, int> a(x, y, z);
        if(store[a] == 0)
          continue;
        for(const Vector<3, int>& d : later) {
          const Vector<3, int> b = a + d;
          if(!store.inside(b) || !store.pinched(a, b))
            continue;
          if(found.edges++ == 0) {
            found.label = store[a];
            found.a = a;
            found.b = b;
          }
          if(!seen[store[a]]) {
            seen[store[a]] = true;
            ++found.labels;
          }
        }
      }
  return found;
}

}

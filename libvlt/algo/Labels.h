#pragma once

// Labels of cells through a labeling.

namespace vlt {

template <typename K, typename V> class AttrMap;

// The label a cell's own label has in a labeling's map: the map's entry, or the map's default for a
// label it does not hold (the map is not changed); the label itself without a map (the labeling
// "Labels").
int getLabel(int label, const AttrMap<int, int>* map);

} // namespace vlt

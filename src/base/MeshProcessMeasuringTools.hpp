#pragma once

// Measuring tools: the distance between two selected vertices.

#include "core/Process.h"

namespace vlt {

class CCStructure;
class Mesh;

// "Mesh/Measuring Tools/Vertex Pair Distance": shows the distance between the two selected vertices
// of the current complex in the status bar.
class VertexPairDistance : public Process {
public:
  VertexPairDistance(const Process& parent);
  bool run() override;
  bool run(Mesh& mesh, const CCStructure& cs);
};

} // namespace vlt

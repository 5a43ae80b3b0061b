#pragma once

// The 3-D cell makers and the tools that work on 3-D complexes.

#include "cc/CCIndex.h"
#include "core/Process.h"

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Tools/Cell Maker/Test Scale Mesh With Func": up to three functions of the normalised z, one
// per coordinate.
class ScaleMeshWithFunctions : public Process {
public:
  ScaleMeshWithFunctions(const Process& parent);
  ~ScaleMeshWithFunctions() override;

  bool run() override;
  // Multiplies each coordinate that has a function ("XScaleFunc", "YScaleFunc", "ZScaleFunc") by
  // f(t), t the vertex's z normalised over the complex before anything moves; prints the z extent.
  // Failures, a complex without z extent among them, are thrown before anything moves.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

}

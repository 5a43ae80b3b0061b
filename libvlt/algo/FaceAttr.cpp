#include "algo/FaceAttr.h"

#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <atomic>

namespace vlt {

bool faceAttrFromVertices(const CCStructure& cs, AttrMap<CCIndex, double>& attr, const std::vector<CCIndex>& faces)
{
  const AttrMap<CCIndex, double>& read = attr;
  std::atomic<bool> ok{true};
  // Faces are distinct keys, so the writes need no lock.
#pragma omp parallel for schedule(dynamic, 256) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(faces.size()); ++i) {
    const CCIndex f = faces[std::size_t(i)];
    const std::vector<CCIndex> vs = cs.faceVertices(f);
    if(vs.empty()) {
      ok = false;
      continue;
    }
    double sum = 0.0;
    for(CCIndex v : vs)
      sum += read[v];
    attr[f] = sum / double(vs.size());
  }
  return ok;
}

bool faceAttrFromVertices(Mesh& mesh, const CCStructure& cs, const std::vector<CCIndex>& faces)
{
  bool ok = true;
  for(const QString& name : mesh.signalAttrList())
    if(mesh.signalType(name) == QLatin1String("Double"))
      ok = faceAttrFromVertices(cs, mesh.signalAttr<double>(name), faces) && ok;
  return ok;
}

} // namespace vlt

#pragma once

// Helpers of the set-up and display processes (not installed with the library's interface):
// progress lines, the parallel cell loop, and the sign of a face value in a 3-D complex.

#include "VLTProcessFem.h"

#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "solver/ParallelBlocks.hpp"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iostream>
#include <vector>

namespace vlt::fem {

// One line on standard error.
inline void reportLine(const QString& line) { std::cerr << line.toStdString() << std::endl; }

// The count of vertices a Dirichlet set-up visited, as the process's status (which also goes to
// standard error); a run with no vertex selected sets nothing and says so.
inline void reportDirichletCount(const Process& p, std::size_t vertices)
{
  p.setStatus(QString("%1::run Dirichlet conditions set for %2 vertices").arg(p.name()).arg(vertices));
  if(vertices == 0)
    p.setStatus(QString("%1::run Warning, no vertex selected").arg(p.name()));
}

// The per-cell signals of doubles a run reads (an empty name stands for none): a name of no signal
// throws "<process>::run No signal named: <name>", one of another type "<process>::run Signal
// <name> must be of type Double", before the run would read it as an empty signal, 0 everywhere.
inline void requireInputSignals(const Process& p, const Mesh& mesh, std::initializer_list<QString> names)
{
  for(const QString& name : names) {
    if(name.isEmpty())
      continue;
    const QString type = mesh.signalType(name);
    if(type.isEmpty())
      throw QString("%1::run No signal named: %2").arg(p.name(), name);
    if(type != "Double")
      throw QString("%1::run Signal %2 must be of type Double").arg(p.name(), name);
  }
}

// Throws "<process>::run <n> of <m> elements <what>; element <cell>: <why>" for the cells whose
// problem is not empty, naming the first; does nothing when every problem is empty.
inline void refuseElements(const QString& process, const std::vector<CCIndex>& cells,
                           const std::vector<QString>& problems, const QString& what)
{
  std::size_t refused = 0, first = 0;
  for(std::size_t i = problems.size(); i-- > 0;)
    if(!problems[i].isEmpty()) {
      ++refused;
      first = i;
    }
  if(refused > 0)
    throw QString("%1::run %2 of %3 elements %4; element %5: %6")
        .arg(process)
        .arg(refused)
        .arg(cells.size())
        .arg(what, QString::fromStdString(to_string(cells[first])), problems[first]);
}

// f(cell) for every cell of the list, on the library's threads in contiguous blocks; the first
// exception thrown by f is rethrown after the loop.
template <typename F> void forCells(const std::vector<CCIndex>& cells, F&& f)
{
  parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
    f(cells[i]);
    return true;
  });
}

// The factor a face value takes: 1 in a complex of dimension 2 or less; in three dimensions the
// orientation (+1 or -1) of the face in its only volume. False for a face of no or two volumes.
inline bool faceValueSign(const CCStructure& cs, CCIndex face, double& sign)
{
  sign = 1;
  if(cs.maxDimension() <= 2)
    return true;
  const std::vector<CCIndex> volumes = faceVolumes(cs, face);
  if(volumes.size() != 1)
    return false;
  sign = cs.ro(volumes.front(), face) == ccf::POS ? 1.0 : -1.0;
  return true;
}

// The element map of that type and name, or the refusal "%1::run Invalid element type %2 or name %3".
// A process that only reads the elements passes a stand-in: a name the mesh does not hold binds it,
// and the mesh gains no map.
inline ElasticElementAttr elementMapOrThrow(Mesh& mesh, const QString& elementType, const QString& attrName,
                                            const QString& process, ElasticElementStandIns* readOnly = nullptr)
{
  ElasticElementAttr attr;
  const bool known = readOnly ? attr.findAttr(mesh, elementType, attrName, *readOnly)
                              : attr.getAttr(mesh, elementType, attrName);
  if(!known)
    throw QString("%1::run Invalid element type %2 or name %3").arg(process, elementType, attrName);
  return attr;
}

// f(map) with the bound element map, whatever its element type.
template <typename F> void withElementMap(const ElasticElementAttr& attr, F&& f)
{
  if(attr.triangleAttr)
    f(*attr.triangleAttr);
  else if(attr.wedgeAttr)
    f(*attr.wedgeAttr);
  else if(attr.tetraAttr)
    f(*attr.tetraAttr);
}

// How a face combines the records of the two cells it bounds.
enum class CombineMethod { Sum, Average, Min, Max, Unknown };

inline CombineMethod combineMethod(const QString& text)
{
  if(text == "Sum")
    return CombineMethod::Sum;
  if(text == "Average")
    return CombineMethod::Average;
  if(text == "Min")
    return CombineMethod::Min;
  if(text == "Max")
    return CombineMethod::Max;
  return CombineMethod::Unknown;
}

inline double combineValues(double a, double b, CombineMethod m)
{
  switch(m) {
  case CombineMethod::Sum: return a + b;
  case CombineMethod::Average: return (a + b) * 0.5;
  case CombineMethod::Min: return std::min(a, b);
  default: return std::max(a, b);
  }
}

// The larger label, except the smaller under Min.
inline int combineLabels(int a, int b, CombineMethod m) { return m == CombineMethod::Min ? std::min(a, b) : std::max(a, b); }

// The record a face takes from the cells it bounds: that of its one cell or combine(a, b, method)
// of its two (a the lower cell index), else `reset`. Faces of three or more cells and an unknown
// method are reported with the prefix and get `reset`.
template <typename Record, typename Combine>
Record combinedRecord(const CCStructure& cs, CCIndex face, AttrMap<CCIndex, Record>& records, const QString& method,
                      const Record& reset, const QString& prefix, Combine&& combine)
{
  const std::vector<CCIndex> cells = faceVolumes(cs, face);
  if(cells.size() == 1)
    return records[cells.front()];
  if(cells.size() == 2) {
    const CombineMethod m = combineMethod(method);
    if(m == CombineMethod::Unknown) {
      reportLine(prefix + "::run Error, unknown combine method:" + method);
      return reset;
    }
    const Record a = records[cells.front()];
    const Record b = records[cells.back()];
    return combine(a, b, m);
  }
  if(cells.size() > 2)
    reportLine(prefix + "::run Error, face in more than 2 cells");
  return reset;
}

// Every face takes its combinedRecord.
template <typename Record, typename Combine>
void combineFromCells(const CCStructure& cs, const std::vector<CCIndex>& faces, AttrMap<CCIndex, Record>& records,
                      const QString& method, const Record& reset, const QString& prefix, Combine&& combine)
{
  forCells(faces, [&](CCIndex f) { records[f] = combinedRecord(cs, f, records, method, reset, prefix, combine); });
}

}

#pragma once

// What the measure processes share: their common parameters and how they resolve them, the name
// of a signal measure's heat map, how a heat map is finished and shown, per-label sums over
// threads, one cell per label, the nearest samples of a line and the frame transform into the
// current stack.

#include "cc/CCIndex.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace qglviewer {
class Frame;
}

namespace vlt {

class Bezier;
class CCStructure;
class Mesh;
class Process;
class ProcessParms;
class Stack;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Stack", "CC Name", "Labeling" and "Heat Name", in this order.
void addMeasureParms(ProcessParms& parms);
// A measure's own default heat name, also its value until a caller sets another.
void setHeatNameDefault(ProcessParms& parms, const QString& name);
// The mesh, complex and labeling the three parameters name; throws without a mesh or complex.
void resolveMeasure(Process& process, Mesh*& mesh, QString& ccName, QString& labeling);
// The signal a signal measure quantifies ("Signal", else the mesh's current one; throws
// "<name>::initialize No signal name" without one), its name put once in front of "Heat Name", so
// repeated runs keep one heat map.
QString resolveMeasureSignal(Process& process, Mesh& mesh);
// The bounds and unit of a heat map just written by a measure of the cells of `cellDimension` (2
// faces, 3 volumes) of cs. An empty map gets the bounds (0, 0), and the process's status says that
// no cell was measured and why.
void finishHeatMap(const Process& process, Mesh& mesh, const CCStructure& cs, int cellDimension,
                   const AttrMap<int, double>& heat, const QString& heatName, const QString& labeling,
                   const QString& unit);
// Replaces the entries of map by those of values and keeps the map's default: how a measure puts
// in place what it computed aside, once it has succeeded, so that one that fails leaves the mesh's
// maps as they were.
template <typename K, typename V> void replaceEntries(AttrMap<K, V>& map, const AttrMap<K, V>& values)
{
  map.clear();
  for(const auto& entry : values)
    map[entry.first] = entry.second;
}

// The values a measure computed aside become its heat map (made when new), finished as above.
void writeHeatMap(const Process& process, Mesh& mesh, const CCStructure& cs, int cellDimension,
                  const AttrMap<int, double>& values, const QString& heatName, const QString& labeling,
                  const QString& unit);

// Draws the heat map on the render group of the complex (made visible) and makes it the mesh's
// current heat. The heat is listed and current in the group at once, before the rebuild of the
// draw choices that it asks for, so that what reads the group in between shows it too.
void showHeatMap(Mesh& mesh, const QString& cc, const QString& group, const QString& heat);

// The transform from the coordinates of `other` to those of the stack's active frame (S^-1 O in
// column-vector form). Throws "<process>::run ..." when the stack's frame cannot be inverted.
Matrix<4, 4, double> frameToStack(const Stack& stack, const qglviewer::Frame& other, const QString& process);

// Per label, the sum of the values valueOf gives the cells (false: the cell adds nothing), added on
// several threads: each thread sums into a map of its own and the maps are added afterwards.
std::map<int, double> sumPerLabel(const std::vector<CCIndex>& cells,
                                  const std::function<bool(CCIndex, int& label, double& value)>& valueOf);

// For each own label of the cells, the first cell of the list that carries it: the cell whose
// values the label keeps where several carry it. In ascending label order.
std::vector<std::pair<int, CCIndex>> firstCellPerLabel(const std::vector<CCIndex>& cells,
                                                       const AttrMap<CCIndex, CCIndexData>& indexAttr);
// For each listed cell, in parallel, the index of the sample nearest to the point pointOf gives.
std::vector<int> nearestSamples(const std::vector<std::pair<int, CCIndex>>& cells,
                                const std::vector<Vector<3, double>>& samples,
                                const std::function<Vector<3, double>(CCIndex)>& pointOf);

// The cutting surface's Bezier; toStack receives the transform from its coordinates to those of the
// current stack. Throws without a current stack.
Bezier cuttingBezier(const Process& process, Matrix<4, 4, double>& toStack);
// Empties heat, then for each label of the cells the position along the cutting surface's Bezier
// line of the sample (of 1000 steps of equal length) nearest to the point of the label's first
// cell: i / 1000 of the line's length at sample i. That sample and the line's direction there go to
// "Nearest Bezier Points" and "Nearest Bezier Direction" of the current labeling.
void associatedBezierX(const Process& process, Mesh& mesh, const std::vector<CCIndex>& cells,
                       const AttrMap<CCIndex, CCIndexData>& indexAttr,
                       const std::function<Vector<3, double>(CCIndex)>& pointOf, AttrMap<int, double>& heat);

} // namespace vlt

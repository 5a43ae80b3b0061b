#pragma once

// Operators that make heat maps out of heat maps: label-by-label combinations and reductions over
// groups of labels (neighbours, labels of one parent, the groups of another labeling), and the
// conversion of size ratios into growth rates.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"

#include <QString>

#include <vector>

class QTreeWidget;
class QWidget;

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// Reductions of a list of values; an empty list gives 0. Values that are not numbers never
// become the minimum or maximum.
double minVectorValue(std::vector<double>& values);
double maxVectorValue(std::vector<double>& values);
double meanVectorValue(std::vector<double>& values);
// The sum of the squared deviations from the mean (not divided by the count).
double varianceVectorValue(std::vector<double>& values);
// Sorts its own copy.
double medianVectorValue(std::vector<double> values);
// The reduction of that name: "Mean", "Median", "Variance", "Minimum", "Maximum", "Max-Min",
// "Max/Min" (NaN for an empty list); 0 for any other name.
double extractValue(const QString& name, std::vector<double>& values);

// One top-level item per heat map of the mesh's current labeling, appended in the mesh's order.
void fillTreeWidgetWithHeatMaps(Mesh& mesh, QTreeWidget* tree);

// "Mesh/Heat Map/Operators/Combine".
class HeatMapCombine : public SignalProcess {
public:
  HeatMapCombine(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  // A combination (heat map 1 op heat map 2, label by label) or a transformation of heat map 1 (per
  // label a reduction over its neighbours, or over the labels of its parent). The inputs are read
  // without changing them; the output is written last, so it may be named like an input.
  bool run(Mesh& mesh, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, QString heatMap1,
           QString heatMap2, bool combination, QString combinationType, bool transformation,
           QString transformationType, QString transformationType2, int ignoreParent, double lowerThreshold,
           double upperThreshold, QString name);
  bool finalize(QWidget* parent) override;

private:
  Mesh* _mesh = nullptr;
  QString _ccName;
  QString _outputHeat;
};

// "Mesh/Heat Map/Operators/Average": the mean of the "Labels" values of each group of a labeling.
class HeatMapAverage : public SignalProcess {
public:
  HeatMapAverage(const Process& parent);
  bool run() override;
};

// "Mesh/Heat Map/Operators/Percentile": a percentile of the distinct "Labels" values of each group.
class HeatMapPercentile : public SignalProcess {
public:
  HeatMapPercentile(const Process& parent);
  bool run() override;
};

// "Mesh/Heat Map/Operators/Scale Instantaneous": size ratios r over a time T as 100 ln(r) / T.
class HeatMapInstantaneousRescale : public SignalProcess {
public:
  HeatMapInstantaneousRescale(const Process& parent);
  bool run() override;
};

} // namespace vlt

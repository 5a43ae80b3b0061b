#pragma once

// Heat maps: one value per label of a labeling, computed by a measure process that the Heat Map
// process finds by its menu path below "Mesh/Heat Map/", optionally compared with the same measure
// on a second mesh as a ratio or difference map.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"

#include <QString>
#include <QStringList>

#include <map>

class QDialog;
class QTreeWidget;
class QWidget;
class Ui_LoadHeatMap;

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The measure paths below "Mesh/Heat Map/" of the registered measure processes ("Measures 2D/
// Geometry/Area": parts three to five of a path "Mesh/Heat Map/Measure.../..."), in registry
// order, then the "Labels" heat maps of doubles of the mesh that are not also measure paths.
QStringList getAllMeasures(Mesh* mesh);
// One top-level item per entry of getAllMeasures, appended in order.
void fillTreeWidgetWithMeasures(Mesh* mesh, QTreeWidget* tree);
// One top-level item per measure process, as its parts four and five ("Geometry/Area"), sorted.
void fillTreeWidgetWithMeasureProcesses(Mesh* mesh, QTreeWidget* tree);

// The change map of a measure between two meshes: for every label with a value a in `first` and
// b in `second`, the ratio b / a (a / b when decreasing) or the difference a - b (b - a when
// decreasing). A ratio whose denominator is 0 gives no value. `out` is emptied first.
void changeMap(const AttrMap<int, double>& first, const AttrMap<int, double>& second, bool ratio, bool decreasing,
               AttrMap<int, double>& out);

// The heat map's entries replaced by `values`.
void replaceHeatValues(AttrMap<int, double>& heat, const std::map<int, double>& values);

// "Mesh/Heat Map/Heat Map".
class HeatMap : public SignalProcess {
  Q_OBJECT
public:
  HeatMap(const Process& parent);
  ~HeatMap() override;

  // The held choices; they keep their values from one run to the next.
  struct Settings {
    QString measure = QStringLiteral("Measures 2D/Geometry/Area");
    QString changeDir = QStringLiteral("Increasing");
    QString changeType = QStringLiteral("Ratio");
    bool changeMap = false;
    bool customRange = false;
    double rangeMin = 0.0;
    double rangeMax = 1.0;
    double growthTime = 0.0001;
  };
  const Settings& settings() const { return _settings; }

  // With a parent: the dialog, its choices kept in the settings and written to the parameters.
  bool initialize(QWidget* parent) override;
  bool run() override;
  // Runs the measure on the mesh (and with a change map on the other mesh too, then writes the
  // change map of the type "Ratio" or "Difference"); heatName receives the heat map that holds
  // the result.
  bool run(Mesh* mesh, const QString& ccName, const QString& labeling, Mesh* otherMesh, const QString& otherCCName,
           const QString& otherLabeling, const QString& measure, bool changeMap, const QString& changeDir,
           const QString& changeType, double growthTime, QString& heatName);
  // Runs the registered process of that menu path on the stack, complex and labeling; heatName
  // receives its "Heat Name" after the run.
  bool getHeatAttr(const QString& stack, QString ccName, const QString& labeling, const QString& processName,
                   QString& heatName);
  // Shows the result on its render group and makes it the current heat.
  bool finalize(QWidget* parent) override;

private:
  // The settings the parameters give, where they are not empty.
  void settingsFromParms(bool withDialogChoices);
  void resolve(const char* noOtherStack);

  Settings _settings;
  Mesh* _mesh = nullptr;
  Mesh* _otherMesh = nullptr;
  QString _ccName, _labeling, _otherCCName, _otherLabeling;
  QString _outputHeat, _renderGroup;
};

// ---- Tools --------------------------------------------------------------------------------------

// "Mesh/Heat Map/Tools/Heat Map Scale": a transformed copy "<heat>-<type>" of a heat map of the
// current labeling.
class HeatMapScale : public SignalProcess {
public:
  HeatMapScale(const Process& parent);
  bool run() override;
  // False, changing nothing, when the source heat map holds no values.
  bool run(Mesh* mesh, const QString& heatName, const QString& type);
  bool finalize(QWidget* parent) override;

private:
  Mesh* _mesh = nullptr;
  QString _ccName;
  QString _outputHeat;
};

// "Mesh/Heat Map/Tools/Set Range": the display bounds of the current heat map.
class HeatMapSetRange : public SignalProcess {
public:
  HeatMapSetRange(const Process& parent);
  bool run() override;
};

// "Mesh/Heat Map/Tools/Set Unit".
class HeatMapSetUnit : public SignalProcess {
public:
  HeatMapSetUnit(const Process& parent);
  bool run() override;
};

// "Mesh/Heat Map/Tools/Set Heat": one value for the labels of the selected cells.
class HeatMapSetHeat : public SignalProcess {
public:
  HeatMapSetHeat(const Process& parent);
  bool run() override;
};

// "Mesh/Heat Map/Tools/Copy": values, colour map and unit under a new name.
class HeatMapCopy : public SignalProcess {
public:
  HeatMapCopy(const Process& parent);
  bool run() override;
};

// "Mesh/Heat Map/Tools/Erase".
class HeatMapErase : public SignalProcess {
public:
  HeatMapErase(const Process& parent);
  bool run() override;
};

// "Mesh/Heat Map/Tools/Heat Map Save": the double heat maps of a labeling as a CSV table, one row
// per label.
class HeatMapSave : public SignalProcess {
  Q_OBJECT
public:
  HeatMapSave(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  // Resolves "Heat Name" and "Labeling" and writes them back.
  void processParms();
  // Written through a temporary file: after a failure an earlier file is as it was.
  bool run(Mesh& mesh, const QString& heatName, const QString& labeling, const QString& fileName, bool useSelection,
           bool exportLabelings);
};

// "Mesh/Heat Map/Tools/Heat Map Load": one column of a CSV table whose first column holds labels.
class HeatMapLoad : public SignalProcess {
  Q_OBJECT
public:
  HeatMapLoad(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Mesh& mesh, const QString& fileName, const QString& heatName, const QString& labeling, int column);

public Q_SLOTS:
  void selectFile(const QString& fileName);
  void selectFile();
  void selectColumn(int c);

private:
  // Valid while the dialog of initialize runs.
  QDialog* _dialog = nullptr;
  Ui_LoadHeatMap* _ui = nullptr;
  QStringList _units;
};

// "Mesh/Heat Map/Tools/Select By Heat": selects the cells of the highest dimension whose label's
// value in the current heat map lies in [lower, upper] (no value counts as 0).
class SelectByHeat : public SignalProcess {
public:
  SelectByHeat(const Process& parent);
  bool run() override;
  bool run(Mesh* mesh, double lower, double upper, bool reset);
};

// "Mesh/Heat Map/Tools/Erase Selected Heat": drops the values of the labels of the selected (or
// unselected) faces or volumes.
class EraseSelectedHeat : public SignalProcess {
public:
  EraseSelectedHeat(const Process& parent);
  bool run() override;
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, int>* labelMap,
           AttrMap<int, double>& heat, int dimension, bool selected);
};

} // namespace vlt

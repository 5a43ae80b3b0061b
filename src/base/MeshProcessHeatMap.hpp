#pragma once

// Heat maps: one value per label of a labeling, computed by a measure process that the Heat Map
// process finds by its menu path below "Mesh/Heat Map/", optionally compared with the same measure
// on a second mesh as a ratio or difference map.

#include "SignalProcess.hpp"

#include <QString>
#include <QStringList>

class QTreeWidget;
class QWidget;

namespace vlt {

class Mesh;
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

} // namespace vlt

#pragma once

#include "geom/Color.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QModelIndex>

#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QPushButton;
class Ui_LabelEditorDlg;

// A working copy of a label palette, one row per colour; the palette itself changes only on apply().
class LabelModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit LabelModel(std::vector<vlt::Color<float>>* palette, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // Rows are only appended, repeating the palette from its start; only the last rows are removed.
  bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

  void setNbColors(int n);
  void makeGray();
  void makeRandom();
  // The 16 default colours.
  void reset();
  void apply();

  const std::vector<vlt::Color<float>>& colors() const { return working; }

private:
  std::vector<vlt::Color<float>>* target;
  std::vector<vlt::Color<float>> working;
};

// The label editor: edits a palette's working copy, reads and writes palette files
// (".vlt.labels") and asks the viewer to select a label or make it current.
class LabelEditorDlg : public QDialog {
  Q_OBJECT
public:
  LabelEditorDlg(std::vector<vlt::Color<float>>* palette, QWidget* parent = nullptr);
  ~LabelEditorDlg() override;

  LabelModel* labelModel() const { return model; }
  int currentLabel() const { return label; }

public Q_SLOTS:
  void importLabels();
  void exportLabels();
  bool importLabels(QString filename);
  bool exportLabels(QString filename);
  void makeLabelCurrent();
  void selectLabel();
  void setCurrentLabel(int label);

Q_SIGNALS:
  void update();
  void selectLabel(int label, int repeat, bool replaceSelection);
  void makeLabelCurrent(int label);

protected Q_SLOTS:
  void on_buttonBox_clicked(QAbstractButton* button);
  void on_setNbColors_clicked();
  void on_labelsView_doubleClicked(const QModelIndex& index);
  void on_labelsView_customContextMenuRequested(const QPoint& pos);
  void on_showCurrent_clicked();
  void on_makeGray_clicked();
  void on_makeRandom_clicked();
  void changeNbItems();

private:
  // Keeps the reason of a failed import or export for its message and writes it to the error stream.
  bool refuse(const QString& reason);

  std::unique_ptr<Ui_LabelEditorDlg> ui;
  LabelModel* model = nullptr;
  QPushButton* importButton = nullptr;
  QPushButton* exportButton = nullptr;
  QAction* selectLabelAction = nullptr;
  QAction* makeLabelCurrentAction = nullptr;
  int selectedRow = -1;
  int label = 0;
  QString lastError;
};

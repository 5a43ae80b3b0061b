#pragma once

#include "data/TransferFunction.h"

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QLabel;
class QTableWidget;

namespace vlt {

class TransferFunctionView;

// Editor of a store's colour map: its picture over the store's histogram, and a table of points
// (position and colour) with buttons to add, remove and recolour them. Every edit is sent at once
// through changedTransferFunction, so the display follows while the dialog is open. Reset goes
// back to the default function (the store's fit to its own values), or without one to the
// function the dialog was given. The picture spans the store's values (its bounds and a margin).
// The function keeps its positions from 0 to 1 over the 16-bit voxels; the table shows and takes
// them as the stack's own values: voxel values, or for a volume mapped from floating-point voxels
// the values of that range.
class TransferFunctionDlg : public QDialog {
  Q_OBJECT
public:
  explicit TransferFunctionDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  const TransferFunction& transferFunction() const { return _fct; }
  const std::vector<double>& histogram() const { return _histogram; }
  std::pair<double, double> bounds() const { return _bounds; }
  std::pair<double, double> valueRange() const { return _valueRange; }
  QTableWidget* pointTable() const { return _table; }
  TransferFunctionView* view() const { return _view; }

public Q_SLOTS:
  // Shows a function without sending it back.
  void setTransferFunction(const TransferFunction& fct);
  // The function Reset returns to.
  void setDefaultTransferFunction(const TransferFunction& fct);
  void changeHistogram(std::vector<double> histogram);
  void changeBounds(std::pair<double, double> bounds);
  // The values the voxels 0 and 65535 stand for: (0, 65535), the default, for integer voxels, the
  // range they were mapped from for floating-point ones. A range that is empty, reversed or not
  // finite gives the default.
  void changeValueRange(std::pair<double, double> range);

  // Adds a point in the middle of the widest gap between points, coloured as the function is there.
  void addPoint();
  // Removes the point of the current row.
  void removePoint();
  // Asks for a colour for the point of the current row.
  void editColor();
  void setPointColor(int row, const Color<float>& color);
  // Moves the point of a row; a point already at the new position gives way.
  void movePoint(int row, double position);
  // Moves the point of a row to a position and opacity, as the mouse drags it in the picture; it
  // stays between its neighbours, so it keeps its row and passes over no other point.
  void dragPoint(int row, double position, double opacity);
  // Back to the default function, or without one to the function last given by setTransferFunction.
  void reset();

Q_SIGNALS:
  void changedTransferFunction(const TransferFunction& fct);

private:
  void positionEdited(int row, const QString& text);
  void changed(int selectRow);
  void fillTable(int selectRow);
  void showRange();
  // A position (0 to 1) as the stack's value, and back.
  double valueOf(double position) const;
  double positionOf(double value) const;

  TransferFunction _fct;
  TransferFunction _given;
  TransferFunction _default;
  bool _hasDefault = false;
  std::vector<double> _histogram;
  std::pair<double, double> _bounds{0.0, 0.0};
  std::pair<double, double> _valueRange{0.0, 65535.0};
  QTableWidget* _table = nullptr;
  QLabel* _range = nullptr;
  TransferFunctionView* _view = nullptr;
};

}

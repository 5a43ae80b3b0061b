#pragma once

// The cutting surface as a Bezier surface: made from counts and sizes, loaded and saved.

#include "core/Process.h"

#include <QString>

namespace vlt {

// "Tools/Bezier/New Bezier".
class NewBezier : public Process {
  Q_OBJECT
public:
  NewBezier(const Process& parent);
  bool run() override;
  // Control points along X and Y (at least 2 each, else false and nothing changes), the size in
  // micrometres, and the lines drawn along X and Y (raised to at least 2).
  bool run(unsigned ctrlX, unsigned ctrlY, float sizeX, float sizeY, unsigned linesX, unsigned linesY);
};

// "Tools/Bezier/Load Bezier": the surface is replaced only by a complete, consistent file.
class LoadBezier : public Process {
  Q_OBJECT
public:
  LoadBezier(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(const QString& fileName);
};

// "Tools/Bezier/Save Bezier": an old file stays when writing fails.
class SaveBezier : public Process {
  Q_OBJECT
public:
  SaveBezier(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(const QString& fileName);
};

}

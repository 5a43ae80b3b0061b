#pragma once

// The alignment of two stacks written as a transform file that the stack transform loader reads.

#include "core/Process.h"

#include <QString>

namespace vlt {

// "Tools/Transform/Save Global Transform": the matrix taking Stack2's frame coordinates into
// Stack1's (inv(F1) F2, each stack's frame in use), row after row on one line.
class SaveGlobalTransform : public Process {
  Q_OBJECT
public:
  SaveGlobalTransform(const Process& parent);
  // Asks for the file only when none is set; gives it the ".txt" suffix.
  bool initialize(QWidget* parent) override;
  bool run() override;
  // False with an error message, and an old file left as it was, when a stack is missing or the
  // file cannot be written.
  bool run(const QString& fileName);
};

}

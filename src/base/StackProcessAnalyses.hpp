#pragma once

// Measures of label stacks written to tables.

#include "core/Process.h"

#include <QString>

namespace vlt {

class Store;

// Writes the volume of every label of a store to a CSV file: its voxel count times the volume of
// one voxel. Every non-zero value counts as a label, whether or not the store holds labels.
class ComputeVolume : public Process {
public:
  ComputeVolume(const Process& parent);

  bool run() override;
  // False with an error message when the file cannot be written; an old file then stays as it was.
  bool run(const Store* store, const QString& fileName);
};

}

#pragma once

// Processes that relate two stacks through their frames, and that combine or copy whole stores.
// Resampling takes the nearest voxel for label stores and interpolates trilinearly otherwise.

#include "core/Process.h"

#include <QString>

namespace vlt {

class Stack;
class Store;

// Enlarges the canvas of a stack until the box of another stack, carried through both frames in
// use, fits; every store keeps its voxels at their place, the margin is 0, and one store of the
// other stack is resampled into a store of the stack at the stack's voxel size. Not registered:
// it shares its menu path with AlignCanvas, which the menus show; MergeStacks builds it.
class ProjectStore : public Process {
public:
  ProjectStore(const Process& parent);

  bool run() override;
  // False with an error message, nothing changed, when the enlarged canvas cannot be held or
  // the source is the destination store itself.
  bool run(Stack& stack, Store& store, const Stack& other, const Store& otherStore);
};

// Puts two stacks on one canvas aligned with the axes of the reference system: it covers both
// stacks' boxes, takes the finer voxel size per axis, resamples every store of both stacks onto
// it and sets both frames in use to the identity.
class AlignCanvas : public Process {
public:
  AlignCanvas(const Process& parent);

  bool run() override;
  // False with an error message, nothing changed, when the common canvas cannot be held.
  bool run(Stack& stack1, Stack& stack2);
};

// Combines two stores voxel by voxel with one rule and writes the result into the second.
class CombineStores : public Process {
public:
  CombineStores(const Process& parent);

  bool run() override;
  // The method is one of max, min, average, product, add and subtract in any letter case; an
  // unknown one, or stores of different lengths, throw before any voxel changes.
  bool run(const Store& source, Store& destination, QString method);
  // Throws the unknown-method message unless the method names a rule.
  void checkMethod(const QString& method) const;
};

// Projects a store of the other stack into a store of the stack (ProjectStore, the canvas grown as
// needed), then combines the stack's main store into the projection with the method.
class MergeStacks : public Process {
public:
  MergeStacks(const Process& parent);

  bool run() override;
  // Refuses, before anything changes, a stack without a main store, a projection into the main
  // store itself, stores with different label flags and an unknown method.
  bool run(Stack& stack, Store& store, const Stack& other, const Store& otherStore, const QString& method);
};

// Copies the voxels and the settings of one store into another store of the same stack.
class CopyStore : public Process {
public:
  CopyStore(const Process& parent);

  bool run() override;
  // False, without a message, when source and destination are the same store.
  bool run(const Store& source, Store& destination);
};

}

#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vlt {
class Shader;
}

// The sources of one viewer program, in order. An empty fragment entry is an in-memory code piece
// (filled per frame: the combine step's volume mixing, a stack's colouring code).
struct ViewerProgram {
  QString name;
  QStringList vertex;
  QStringList fragment;
};

// The nine fixed programs, then the ray-casting and volume-surface programs of a data object.
const std::vector<ViewerProgram>& viewerPrograms();
const ViewerProgram& viewerProgram(const QString& name);

// Sets `shader` up from scratch with the program's sources (code pieces empty).
void assembleProgram(vlt::Shader& shader, const ViewerProgram& program);

// The combine program's code piece for `count` data objects: `mixedColor()` over their volumes.
QString combineShaderCode(int count);

// Texture size while fast drawing: the window size divided by the sampling factor, rounded up.
// A factor below 1 (0, negative, not a number) draws at full size.
int fastTexExtent(int windowExtent, double factor);
// The factor actually divided by: `factor` when at least 1, else 1.
double safeSamplingFactor(double factor);

#pragma once

// Two meshes for the heat-map tests, "Stack1" (current) and "Stack2" (the other stack), each with a
// one-triangle complex "Mesh", and a measure of the tests' own whose values per stack the test sets.

#include "StackMesh.h"

#include "core/Process.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QString>

#include <map>
#include <vector>

namespace heattest {

// The values "Mesh/Heat Map/Measures 2D/Test/Values" (and its copy under "Measures 3D") writes,
// by stack name, to the heat map "Values" of the labeling it is given.
std::map<QString, std::map<int, double>>& measureValues();

class ValuesMeasure : public vlt::Process {
public:
  explicit ValuesMeasure(const vlt::Process& parent, const char* path = "Mesh/Heat Map/Measures 2D/Test/Values");
  bool initialize(QWidget*) override;
  bool run() override;
};

class ValuesMeasure3D : public ValuesMeasure {
public:
  explicit ValuesMeasure3D(const vlt::Process& parent) : ValuesMeasure(parent, "Mesh/Heat Map/Measures 3D/Test/Values") {}
};

struct TwoMeshes : vlt::test::StackMesh {
  vlt::Stack stack2{"Stack2"};
  vlt::Mesh mesh2;
  TwoMeshes();
};

// A complex `name` of the mesh, made current: a strip of labels.size() triangles (an even count),
// each sharing an edge with the next, the k-th labelled labels[k]. Returns the faces in order.
std::vector<vlt::CCIndex> addStrip(vlt::Mesh& mesh, const QString& name, const std::vector<int>& labels);

// Two unit cubes sharing a face, as the complex `name` made current, labelled a and b.
std::vector<vlt::CCIndex> addTwoCubes(vlt::Mesh& mesh, const QString& name, int a, int b);

// The heat map holds exactly these values.
void setValues(vlt::Mesh& mesh, const QString& heat, const std::map<int, double>& values,
               const QString& labeling = "Labels");

// The entries of a heat map, ordered.
std::map<int, double> valuesOf(vlt::Mesh& mesh, const QString& heat, const QString& labeling = "Labels");

} // namespace heattest

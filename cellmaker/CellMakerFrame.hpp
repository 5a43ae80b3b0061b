#pragma once

// What the cell-maker processes share around their typed runs: finding the mesh and the current
// complex, building a complex aside, adding the vertices of a point cloud, and showing a complex
// the process made.

#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <QString>

#include <vector>

namespace vlt {

class CCStructure;
class Mesh;
class MeshBuilder;
class OutputStack;
class Process;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The mesh of the stack that the parameter "Stack" names (flags as for Process::getMesh); throws
// "<process> Unable to get stack or no current stack: <value>" when there is none.
Mesh& cellMakerStackMesh(Process& process, int flags = 1);
// The mesh of the stack that a maker builds in (the "Stack" parameter's, made when new and
// deleted again unless the run keeps it); throws as above when there is none.
Mesh& cellMakerStackMesh(const Process& process, const OutputStack& stack);
// The process's current mesh; throws `noMesh` when there is none.
Mesh& cellMakerMesh(const Process& process, const QString& noMesh);
// The name of the mesh's current complex; throws "<process>::run No current cell complex" when the
// mesh has none (or it is gone), so that no run makes a complex without a name.
QString cellMakerCurrentCC(const Process& process, Mesh& mesh);
// The complex a tool reads, looked up without making one: throws "<process>::run No cell complex:
// <name>" when the mesh has none of that name.
CCStructure& cellMakerInputCC(const Process& process, Mesh& mesh, const QString& name);

// Builds the builder's complex aside and moves it into cs only when it was built, so that a failed
// build leaves cs as it was.
bool buildAside(MeshBuilder& builder, CCStructure& cs);
// "<what>: <the reason the last failed build on this thread gave>".
QString buildFailure(const QString& what);
// "<process>::run The cell complex could not be built".
QString buildFailed(const Process& process);
// The answer of a build just made: false, with "<process>::run The cell complex could not be
// built: <reason>" as the process's error, when it failed.
bool requireBuilt(Process& process, bool built);

// Adds a vertex (a 0-cell without boundary) with a new index at p; returns the index.
CCIndex addPointVertex(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const Vector<3, double>& p);
// The positions of the complex's vertices, in its order.
std::vector<Vector<3, double>> vertexPositions(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr);

// Shows the vertices of the complex, marks it wholly changed and makes it current.
void showPointCloud(Mesh& mesh, const QString& name);

}

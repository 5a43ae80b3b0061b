#pragma once

// The main window with the FEM model's processes (added as with --addlibrary) and a strip of
// triangles for the morphogen solver: the fixture of the tests that run the model from the window.

#include "MeshWindowFixture.h"

#include "core/ProcessDefinition.h"

namespace vlt::meshdraw {

inline const QString Model = "Model/FEM Morphogen/";

// n squares of side s along x as in strip(), each cut into two triangles.
inline Geometry triangleStrip(int n, double s)
{
  Geometry g = strip(n, s);
  g.faces.clear();
  for(unsigned x = 0; x < unsigned(n); ++x) {
    g.faces.push_back({2 * x, 2 * x + 2, 2 * x + 3});
    g.faces.push_back({2 * x, 2 * x + 3, 2 * x + 1});
  }
  return g;
}

class ModelWindow : public MeshWindowFixture {
protected:
  ModelWindow() { libraries = QStringList{VLT_PROCESS_DIR "/libfemmodel.so"}; }

  // The path of a process given by its path or, for the model's own, by its short name.
  static QString path(const QString& process) { return process.contains('/') ? process : Model + process; }
  void define(const QString& process, const QString& parm, const QString& value)
  {
    ProcessDefinition& d = processes[path(process)];
    ASSERT_TRUE(d.parmNames.contains(parm)) << parm.toStdString();
    d.parms[d.parmNames.indexOf(parm)] = value;
  }
  // Runs the process as the Run action does, with its stored values.
  void run(const QString& process)
  {
    const QString p = path(process);
    ASSERT_TRUE(w->launchProcess(p, processes[p].parms, Process::run_action, true));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  }
  void select(const std::vector<CCIndex>& cells, bool on)
  {
    for(CCIndex c : cells)
      data->mesh->indexAttr()[c].selected = on;
  }
  // The triangles as elements, held at c = 1 at the left end; the faces show the labels.
  Cells elementStrip(const Geometry& g)
  {
    Mesh& mesh = *data->mesh;
    const Cells c = buildComplex(mesh, g);
    mesh.updateAll("Mesh", true);
    data->surfaceShading = false;
    w->updateStateFromProcess(nullptr, false);
    EXPECT_EQ(mesh.drawParms("Mesh").currentRenderChoice("Faces"), QString("Labels"));
    select(c.faces, true);
    run("Create Elements");
    select(c.faces, false);
    select({c.vertices[0], c.vertices[1]}, true);
    run("Set Dirichlet");
    select({c.vertices[0], c.vertices[1]}, false);
    return c;
  }
  // The solver to its steady state with that decay: the faster the decay, the lower the right end.
  void solve(const QString& decay)
  {
    define("Diffusion Derivs", "Decay Constant", decay);
    define("Morphogen Solver", "Dt", "1");
    define("Morphogen Solver", "Step", "10");
    define("Morphogen Solver", "Converge Threshold", "1e-6");
    run("Morphogen Solver");
  }
};

}

// The display of the field: signals, gradient axes of linear and uniform fields on triangles and
// tetrahedra, and the copy through three layers of prisms.

#include "MorphogenFixture.h"

#include "ThrownText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlt::test {
namespace {

// Holds the two outputs of the visualiser: the signal in a map of its own and the axes in the mesh
// attribute "Gradient" of "FEM". A test fills concentration() and makes the elements first, then
// calls show(), then reads both maps. show() empties them before the run, so a value found
// afterwards comes from that run.
class Visualize : public MorphogenModel {
protected:
  // Runs the visualiser as the solver does, on fresh maps.
  void show(const QString& type)
  {
    signal.clear();
    axis().clear();
    // A failed ASSERT leaves only this helper, not the test that called it, so the test still goes
    // on to its own checks.
    ASSERT_TRUE(visualize->run(*mesh, type, "Morphogen Elements", concentration(), &signal, &axis(), QString()));
  }
  AttrMap<CCIndex, SymmetricTensor>& axis() { return mesh->axisAttr("FEM", "Gradient"); }
  void expectAxis(CCIndex cell, const Point3d& g)
  {
    const SymmetricTensor& t = axis()[cell];
    // The first eigenvalue carries the size of the gradient and ev1 its unit direction: (2, -3,
    // 0.5) gives sqrt(13.25), about 3.64. A zero gradient has no direction, so ev1 must then be
    // the zero vector and not the result of 0 / 0.
    EXPECT_NEAR(t.evals()[0], norm(g), 1e-12);
    for(int i = 0; i < 3; ++i)
      EXPECT_NEAR(t.ev1()[i], norm(g) > 0 ? g[i] / norm(g) : 0.0, 1e-12);
    EXPECT_FALSE(std::isnan(t.ev1()[0]));
  }
  AttrMap<CCIndex, double> signal;
};

TEST_F(Visualize, GradientsOfLinearAndUniformFields)
{
  struct Field {
    const char* name;
    Point3d gradient;
  };
  const Field fields[] = {{"linear", Point3d(2, -3, 0.5)}, {"uniform", Point3d()}};
  for(const Field& f : fields) {
    SCOPED_TRACE(f.name);
    // Both shapes are built into the complex "FEM", so the mesh is emptied before each one.
    mesh->reset();
    // A tilted triangulated patch: the gradient shown is the field's in its plane.
    Surface s = plane(3, 2, 0.25, 0);
    for(Point3d& p : s.points)
      p[2] = 0.3 * p[0];
    const Cells c = addSurface(*mesh, "FEM", s);
    makeElements(c.faces, "Linear Triangle");
    for(CCIndex v : c.vertices)
      concentration()[v].value = 0.7 + f.gradient * mesh->indexAttr()[v].pos;
    show("Linear Triangle");
    const Point3d n = Point3d(-0.3, 0, 1).normalized();
    // Takes away the part along the normal, which values on the patch cannot reveal. For the
    // linear field, f * (-0.3, 0, 1) is -0.1, which leaves about (1.972, -3, 0.592).
    const Point3d inPlane = f.gradient - (f.gradient * n) * n;
    for(CCIndex face : c.faces) {
      expectAxis(face, inPlane);
      double mean = 0;
      for(CCIndex v : mesh->ccStructure("FEM").faceVertices(face))
        mean += concentration()[v].value / 3;
      EXPECT_NEAR(signal[face], mean, 1e-14);
    }
    for(CCIndex v : c.vertices)
      EXPECT_EQ(signal[v], concentration()[v].value);

    mesh->reset();
    const VolumeCells t = addVolumes(*mesh, "FEM", tetraCube(2, 0.5));
    makeElements(t.volumes, "Linear Tetra");
    for(CCIndex v : t.vertices)
      concentration()[v].value = 0.7 + f.gradient * mesh->indexAttr()[v].pos;
    show("Linear Tetra");
    for(CCIndex vol : t.volumes)
      expectAxis(vol, f.gradient);
  }
}

TEST_F(Visualize, ThreeLayersOfPrismsTakeTheValuesOfTheirSurface)
{
  const Surface base = plane(2, 1, 1.0, 0);
  const unsigned n = unsigned(base.points.size()), T = unsigned(base.triangles.size());
  const VolumeCells c = addVolumes(*mesh, "FEM", prismLayers(base, 3, 0.5));
  std::vector<CCIndex> surface;
  // The triangles of the base index the first n points, so these are the bottom faces of the
  // stack, and only they get elements.
  for(const auto& t : base.triangles)
    surface.push_back(c.face(t));
  makeElements(surface, "Linear Triangle");
  // The values 1, 2, 5, 10 and so on differ from point to point, so a copy from the wrong vertex
  // shows.
  for(unsigned i = 0; i < n; ++i)
    concentration()[c.vertices[i]].value = 1.0 + i * i;
  visualize->setParm("Copy signal from Face to Volume", "True");
  visualize->setParm("Numbers of layers of wedges to copy signal", "3");
  show("Linear Triangle");
  for(unsigned t = 0; t < T; ++t) {
    const CCIndex f = surface[t];
    // Volumes are numbered layer by layer with T to a layer, so l * T + t is the prism l layers
    // above the one on triangle t.
    for(unsigned l = 0; l < 3; ++l)
      EXPECT_EQ(signal[c.volumes[l * T + t]], signal[f]) << "triangle " << t << " layer " << l;
    EXPECT_EQ(axis()[c.volumes[t]].ev1(), axis()[f].ev1());
  }
  // Level 0 is the surface itself. The levels above were given no concentration, so their signal
  // can only be a copy.
  for(unsigned l = 1; l <= 3; ++l)
    for(unsigned i = 0; i < n; ++i)
      EXPECT_EQ(signal[c.vertices[l * n + i]], 1.0 + i * i) << "layer " << l << " point " << i;
  // The layer faces themselves get no signal.
  const auto& t0 = base.triangles[0];
  EXPECT_EQ(signal.count(c.face({n + t0[0], n + t0[1], n + t0[2]})), 0u);

  // "Yes" is none of the choices "True" and "False": refused before anything is written.
  visualize->setParm("Copy signal from Face to Volume", "Yes");
  // The run above filled both maps; they are emptied so that finding them empty afterwards proves
  // the refusal came first.
  signal.clear();
  axis().clear();
  EXPECT_EQ(thrownText([&] {
              visualize->run(*mesh, "Linear Triangle", "Morphogen Elements", concentration(), &signal, &axis(), "");
            }),
            "Parameter 'Copy signal from Face to Volume' must be one of 'True', 'False', got 'Yes'");
  EXPECT_TRUE(signal.empty());
  EXPECT_TRUE(axis().empty());
}

TEST_F(Visualize, Refusals)
{
  const Cells c = addSurface(*mesh, "FEM", plane(1, 1, 1.0, 0));
  makeElements(c.faces, "Linear Triangle");
  const std::string name = "Model/FEM Morphogen/Visualize";
  EXPECT_EQ(thrownText([&] { visualize->run(*mesh, "Linear Wedge", "W", concentration(), nullptr, nullptr, ""); }),
            name + "::run Invalid element type");
  EXPECT_EQ(thrownText([&] { visualize->run(*mesh, "Linear", "W", concentration(), nullptr, nullptr, ""); }),
            name + "::run Invalid element type Linear or name W");
  visualize->setParm("Copy signal from Face to Volume", "True");
  EXPECT_EQ(thrownText([&] { show("Linear Triangle"); }),
            name + "::run surface mesh not suitable to copy morphogen gradient signal to volumes");
  // The copy is still switched on, yet the missing complex is what gets reported, because
  // initialize comes before the check for volumes.
  mesh->setCCName("");
  EXPECT_EQ(thrownText([&] { show("Linear Triangle"); }), name + "::initialize Invalid cell complex");
}

}
}

// The spherical indenter held by a Lagrange multiplier, and the indentation and extensometer
// experiments that load a membrane step by step and write force against displacement.

#include "FemModel.h"

#include "PythonOracle.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace vlt::test {
namespace {

// Drives contact between a sphere and a membrane in two ways, and a pull on a strip's end, through
// real solver runs on small meshes. The fixture supplies the processes, the meshes and the Newton
// loop. A test builds a mesh, sets labels and parameters, initializes the solver and then, where
// an experiment is involved, that experiment. An experiment step moves the boundary and settle()
// brings the membrane back to balance before the next one. Solver, mesh attributes and processes
// are shared state, so positions and parameters set in a test last until something changes them.
class Contact : public FemModel {
protected:
  void SetUp() override
  {
    FemModel::SetUp();
    indenter = process<fem::IndenterDerivs>("Indenter Derivs");
    indent = process<fem::IndentDirichlet>("Indent Dirichlet");
    extensometer = process<fem::ExtensometerDirichlet>("Extensometer Dirichlet");
    // A fatal failure in SetUp keeps the test body from running, so the tests use these pointers
    // without checking them again.
    ASSERT_TRUE(indenter && indent && extensometer);
    ASSERT_TRUE(dir.isValid());
  }

  // Newton steps until converged; false when maxSteps did not suffice.
  bool settle(int maxSteps = 30)
  {
    // The solver's step() returns false once it has converged, so false means success here. The
    // count limits a run that diverges or oscillates.
    for(int i = 0; i < maxSteps; ++i)
      if(!solver->step())
        return true;
    return false;
  }

  // A disc of radius 1 stretched by 5 % and clamped at its rim: the pre-tension gives the flat
  // membrane its stiffness across its plane.
  Cells clampedDisc()
  {
    // The membrane is built at radius 1 before the vertices are scaled, which is what leaves it in
    // tension. Scaling first would give a disc at rest, with no stiffness against a push across
    // its plane.
    const Cells c = membrane(disc(4, 0.25));
    auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
    for(CCIndex v : c.vertices) {
      Point3d& p = mesh->indexAttr()[v].pos;
      // The rim is found on the unscaled position, where it lies at radius 1; after the scaling
      // below it sits at 1.05. The test has to come before the multiplication for the bound to
      // mean the same for each vertex.
      if(norm(p) > 0.99)
        fixed[v].fixed = Point3i(1, 1, 1);
      p *= 1.05;
    }
    return c;
  }

  // The faces whose centres lie within r of the z axis, marked for the indenter.
  std::vector<CCIndex> markFaces(const Cells& c, double r)
  {
    std::vector<CCIndex> marked;
    for(CCIndex f : c.faces) {
      // Reads the stored face position. clampedDisc() moves vertices only, so r should be chosen
      // with a margin and not to pick out a face near the limit.
      const Point3d& centre = mesh->indexAttr()[f].pos;
      if(std::hypot(centre[0], centre[1]) < r) {
        records<fem::Indentation>("Fem Indentation")[f].indenterFace = true;
        marked.push_back(f);
      }
    }
    return marked;
  }

  // The summed constraint of the marked faces at the solver's positions.
  double constraint(const std::vector<CCIndex>& faces)
  {
    // Recomputed from the solver's positions without using the indenter's own sums, so it checks
    // the process independently. It reads only centre and radius from it.
    double sum = 0;
    for(CCIndex f : faces) {
      const auto& e = records<fem::ElasticTriangle3>("Triangle Elements")[f];
      Point3d x[3];
      for(int k = 0; k < 3; ++k)
        x[k] = solver->vertexAttr[e.vertices[k]].x;
      const double area = norm((x[1] - x[0]) ^ (x[2] - x[0])) / 2;
      const Point3d cc = (x[0] + x[1] + x[2]) / 3.0;
      // Negative while the face centre is inside the sphere, zero on it and positive outside. With
      // radius 1 and a centre at distance 0.9 the bracket is 0.81 - 1 = -0.19, weighted by the
      // face's area. Only the sum is constrained, so single faces may lie a little inside or
      // outside.
      sum += area * (normsq(cc - indenter->centre) - indenter->radius * indenter->radius);
    }
    return sum;
  }

  QString path(const QString& name) const { return dir.filePath(name); }

  // Reads the file back through the Python script. Headings are appended to columns, so the caller
  // passes an empty list. The exit code is checked with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  QJsonArray csvRows(const QString& file, QStringList& columns)
  {
    const OracleResult r = runPython("tests/fem/mechanics/contact_oracle.py", {"csv", file});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    for(const auto& c : r.json()["columns"].toArray())
      columns << c.toString();
    return r.json()["rows"].toArray();
  }

  fem::IndenterDerivs* indenter = nullptr;
  fem::IndentDirichlet* indent = nullptr;
  fem::ExtensometerDirichlet* extensometer = nullptr;
  // Holds the experiments' output files and deletes them when the fixture is destroyed.
  QTemporaryDir dir;
};

TEST_F(Contact, IndenterWithoutMarkedFacesAddsNoMultiplierAndRefusesBadDelta)
{
  const Cells c = membrane(plane(2, 2, 0.5, 0));
  useDerivs("Element-Derivs Indenter-Derivs");
  {
    StderrCapture err;
    ASSERT_TRUE(solver->initialize(nullptr));
    EXPECT_NE(err.text().find("Faces to indent set to 0\n"), std::string::npos);
  }
  EXPECT_TRUE(indenter->faces.empty());
  // With no face to constrain, a multiplier would be an unknown without an equation. The graph
  // must therefore keep exactly the mesh's vertices.
  EXPECT_FALSE(solver->graph.hasCell(indenter->multiplierVertex));
  EXPECT_EQ(solver->graph.cellsOfDimension(0).size(), c.vertices.size());
  // Cleared first, so that whatever is found afterwards was added by the indenter alone.
  for(CCIndex v : c.vertices)
    solver->vertexAttr[v].dx = Point3d();
  {
    StderrCapture quiet;
    indenter->calcDerivatives(*solver, solver->vertexAttr);
  }
  for(CCIndex v : c.vertices)
    EXPECT_EQ(solver->vertexAttr[v].dx, Point3d());

  EXPECT_EQ(thrownText([&] { indenter->step(); }),
            "ElementDerivs::step This process defines derivatives, please run solver process");
  indenter->setParm("Delta", "0");
  StderrCapture quiet;
  EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }),
            "Model/FEM Test/Indenter Derivs::initDerivs Invalid delta 0");
}

TEST_F(Contact, IndenterBlocksEqualDifferencesOfItsDerivatives)
{
  const Cells c = membrane(plane(3, 3, 0.5, 0));
  const std::vector<CCIndex> marked = markFaces(c, 0.9);
  ASSERT_GE(marked.size(), 4u);
  indenter->setParm("Indentation direction", "0 0 1");
  // The point lies off the 0.5 grid, and a multiplier other than zero keeps the terms it scales in
  // the comparison.
  indenter->centre = Point3d(0.7, 0.6, -0.8);  // no vertex selected: the centre stays
  indenter->multiplier = 0.7;
  useDerivs("Element-Derivs Indenter-Derivs");
  StderrCapture quiet;
  ASSERT_TRUE(solver->initialize(nullptr));
  const CCIndex m = indenter->multiplierVertex;
  ASSERT_TRUE(solver->graph.hasCell(m));
  // The multiplier is stored as component 0 of an extra vertex. The value set before initialize()
  // must survive it.
  EXPECT_EQ(solver->vertexAttr[m].x, Point3d(0.7, 0, 0));

  const std::vector<CCIndex>& vertices = solver->graph.cellsOfDimension(0);
  // Returns the indenter's contribution alone for the current unknowns. Clearing dx on each call
  // keeps one evaluation from leaking into the next.
  auto derivatives = [&] {
    for(CCIndex v : vertices)
      solver->vertexAttr[v].dx = Point3d();
    indenter->calcDerivatives(*solver, solver->vertexAttr);
    std::map<CCIndex, Point3d> dx;
    for(CCIndex v : vertices)
      dx[v] = solver->vertexAttr[v].dx;
    return dx;
  };
  // Vertex and edge blocks are cleared so that the element terms are not compared with differences
  // of the indenter's terms.
  for(CCIndex v : vertices)
    solver->vertexAttr[v].jacobian = fem::Solver3::Block();
  for(auto& e : solver->edgeAttr)
    e.second.jacobian = fem::Solver3::Block();
  indenter->calcJacobian(*solver, solver->vertexAttr, solver->edgeAttr);

  // Central differences have an error of order h squared, about 1e-10, and rounding adds roughly
  // 1e-11 for values near 1. Both stay well below the tolerance of 1e-6.
  const double h = 1e-5;
  for(CCIndex x : vertices)
    for(std::size_t col = 0; col < 3; ++col) {
      // A reference to the unknown itself, so that derivatives() sees the change. For the
      // multiplier the process's own field is varied, not the copy in the extra vertex.
      double& value = x == m ? indenter->multiplier : solver->vertexAttr[x].x[col];
      if(x == m && col > 0)
        continue;  // components 1 and 2 of the multiplier vertex are no unknowns
      // The saved value is written back afterwards; adding and subtracting h would let rounding
      // errors build up over the columns.
      const double at = value;
      value = at + h;
      auto plus = derivatives();
      value = at - h;
      auto minus = derivatives();
      value = at;
      for(CCIndex y : vertices) {
        // The block on the edge from y to x holds the change of y's derivative with x's position.
        // Swapping the arguments would fetch the transposed coupling.
        const auto edge = solver->graph.orientedEdge(y, x);
        // A pair without an edge has no block and counts as zero. The difference must then vanish
        // too, so a coupling that the graph lacks shows up as a failure.
        const fem::Solver3::Block* block =
            y == x ? &solver->vertexAttr[x].jacobian
                   : (edge.cell == CCIndex::UNDEF ? nullptr : &solver->edgeAttr[edge].jacobian);
        for(std::size_t row = 0; row < 3; ++row) {
          const double difference = (plus[y][row] - minus[y][row]) / (2 * h);
          const double entry = block ? (*block)(row, col) : 0.0;
          // The tolerance is absolute for differences up to 1 and relative above: a difference of
          // 50 allows 5e-5.
          EXPECT_NEAR(entry, difference, 1e-6 * std::max(1.0, std::fabs(difference)))
              << "row vertex " << y << " column vertex " << x << " (" << row << ", " << col << ")";
        }
      }
    }
  // The multiplier's own block: unit rows for its unused components, nothing else.
  const auto& own = solver->vertexAttr[m].jacobian;
  // The constraint does not depend on the multiplier, hence the zero. The loop above skips columns
  // 1 and 2 of this vertex, so their unit entries are checked only here; without them the matrix
  // would have empty rows and be singular.
  EXPECT_EQ(own(0, 0), 0);
  EXPECT_EQ(own(1, 1), 1);
  EXPECT_EQ(own(2, 2), 1);
}

TEST_F(Contact, ClampedDiscPressedBySphereConvergesWithTheConstraintAtZero)
{
  const Cells c = clampedDisc();
  const std::vector<CCIndex> marked = markFaces(c, 0.45);
  ASSERT_GE(marked.size(), 6u);
  indenter->setParm("Indentation direction", "0 0 1");
  indenter->centre = Point3d(0, 0, -0.9);
  useDerivs("Element-Derivs Indenter-Derivs Dirichlet-Derivs");
  // The multiplier's zero on the diagonal means the matrix is not positive definite, which plain
  // conjugate gradients rely on. This method does not need it.
  solver->setParm("Solver Type", "Bi-conjugate Gradient Stabilized");
  solver->setParm("Converge Threshold", "1e-9");
  StderrCapture err;
  ASSERT_TRUE(solver->initialize(nullptr));
  // Compared as sets, since the order in which the indenter collects its faces does not matter.
  EXPECT_EQ(std::set<CCIndex>(indenter->faces.begin(), indenter->faces.end()),
            std::set<CCIndex>(marked.begin(), marked.end()));
  EXPECT_LT(constraint(marked), -1e-3);  // the flat disc cuts into the sphere
  ASSERT_TRUE(settle()) << err.text().substr(0, 2000);
  EXPECT_EQ(err.text().find("I am into"), std::string::npos);  // no per-step debugging line

  EXPECT_NEAR(constraint(marked), 0, 1e-9);
  // The contact terms act in the faces' planes: the sphere spreads the marked faces away from
  // its axis, against the disc's stiffness, which balances them everywhere else.
  EXPECT_GT(indenter->multiplier, 0);
  // Vertices 1 to 6 form the innermost ring, which starts at 0.25 * 1.05 = 0.2625. Each must end
  // beyond 0.2635, so rounding alone cannot pass for spreading.
  for(std::size_t i = 1; i <= 6; ++i)
    EXPECT_GT(std::hypot(mesh->indexAttr()[c.vertices[i]].pos[0], mesh->indexAttr()[c.vertices[i]].pos[1]),
              0.25 * 1.05 + 1e-3);
  // Clamped rim vertices are left out, as their support carries the load. For the others the sum
  // of element and contact terms must vanish.
  for(CCIndex v : c.vertices)
    if(records<fem::Dirichlet>("Fem Dirichlet")[v].fixed[2] == 0) {
      EXPECT_NEAR(norm(solver->vertexAttr[v].dx), 0, 1e-8);
    }
}

TEST_F(Contact, IndentationRecordsSettledDepthsAndReleasesPulledVertices)
{
  const Cells c = clampedDisc();
  // The single selected vertex is the one the experiment takes as its indent vertex.
  mesh->indexAttr()[c.vertices[0]].selected = true;
  indent->setParm("Steps", "2");
  indent->setParm("Depth", "0.04");
  indent->setParm("Indenter Radius", "0.5");
  indent->setParm("File Name", path("indent"));
  // The indenter's derivatives are absent: here contact is imposed by Dirichlet labels on
  // vertices, not by a multiplier.
  useDerivs("Element-Derivs Dirichlet-Derivs");
  StderrCapture err;
  ASSERT_TRUE(solver->initialize(nullptr));
  ASSERT_TRUE(indent->initialize(nullptr));
  const AttrMap<CCIndex, fem::Dirichlet>& fixed = records<fem::Dirichlet>("Fem Dirichlet");

  // A vertex held above the disc by a contact record of the label: the membrane pulls it down,
  // away from the sphere, and the next step lets it go.
  ASSERT_TRUE(indent->step());
  EXPECT_EQ(indent->indentVertex, c.vertices[0]);
  EXPECT_EQ(fixed.find(c.vertices[0])->second.fixed, Point3i(2, 2, 2));
  const CCIndex held = c.vertices[30];
  // The label goes on z only, so the vertex can still slide sideways. The solver is already
  // initialized, so its own copy of the label is changed as well and the boundary flags are set
  // again.
  mesh->indexAttr()[held].pos[2] += 0.05;
  records<fem::Dirichlet>("Fem Dirichlet")[held].fixed = Point3i(0, 0, 2);
  solver->vertexAttr[held].dirichlet[2] = 2;
  solver->setBoundaryFlags();

  int steps = 1;
  bool more = true;
  // Counting starts at 1 because one step was taken above. There can be more steps than depths,
  // since a step may change the contacts instead of going deeper. The limit of 40 ends a run that
  // never finishes, and the assertion after the loop tells the two outcomes apart.
  while(more && steps < 40) {
    ASSERT_TRUE(settle()) << "step " << steps;
    more = indent->step();
    ++steps;
    // The release must reach both the mesh's record and the solver's copy.
    if(steps == 2) {
      EXPECT_EQ(fixed.find(held)->second.fixed, Point3i(0, 0, 0));
      EXPECT_EQ(solver->vertexAttr[held].dirichlet, Point3i(0, 0, 0));
    }
  }
  ASSERT_FALSE(more);
  EXPECT_NE(err.text().find("released: 1 "), std::string::npos);

  QStringList columns;
  const QJsonArray rows = csvRows(path(QString("indent_%1.csv").arg(c.vertices[0].value)), columns);
  EXPECT_EQ(columns, QStringList({"Indentation", "Force"}));
  // One row for the untouched membrane and one for each depth: 0.04 in 2 steps gives 0, 0.02 and
  // 0.04.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toArray()[0].toDouble(), 0);
  EXPECT_DOUBLE_EQ(rows[1].toArray()[0].toDouble(), 0.02);
  EXPECT_DOUBLE_EQ(rows[2].toArray()[0].toDouble(), 0.04);
  // The membrane pushes back on the sphere, more the deeper it goes.
  EXPECT_GT(rows[1].toArray()[1].toDouble(), 0);
  EXPECT_GT(rows[2].toArray()[1].toDouble(), rows[1].toArray()[1].toDouble());

  // The counter travels with the mesh file.
  EXPECT_EQ((mesh->attributes.attrMap<QString, int>("IndentStep", true)["IndentStep"]), 3);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(mesh->write(buffer, false));
  // A separate mesh reads the bytes back, so the counter can only have come from the written data.
  Mesh reread("Stack1");
  QBuffer in(&buffer.buffer());
  in.open(QIODevice::ReadOnly);
  ASSERT_TRUE(reread.read(in, false));
  EXPECT_EQ((reread.attributes.attrMap<QString, int>("IndentStep", true)["IndentStep"]), 3);
  EXPECT_TRUE(indent->rewind(nullptr));
  EXPECT_EQ((mesh->attributes.attrMap<QString, int>("IndentStep", true)["IndentStep"]), 0);
}

TEST_F(Contact, ExperimentRefusals)
{
  const Cells c = membrane(plane(2, 2, 0.5, 0));
  mesh->indexAttr()[c.vertices[4]].selected = true;
  const QString self = "Model/FEM Test/Indent Dirichlet";
  // Called before the solver is initialized, which is the order the experiment has to refuse.
  EXPECT_EQ(thrownText([&] { indent->initialize(nullptr); }),
            (self + ":step Mesh invalid, is Fem solver initialized?").toStdString());
  StderrCapture quiet;
  ASSERT_TRUE(solver->initialize(nullptr));
  struct Case {
    Process* process;
    const char* parm;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {indent, "Steps", "0", ":step Indent steps must be >= 0"},
      {indent, "Indenter Radius", "-1", ":step Indenter radius must be >= 0"},
      {indent, "Depth", "0", ":step Indentation depth must be >= 0"},
      {indent, "Label", "0", ":step No indent label"},
      {indent, "Tolerance", "0", ":step Invalid indent tolerance"},
      {indent, "Fem Solver", "", "::initialize Fem solver process empty"},
      {indent, "Fem Solver", "Model/FEM Test/Dirichlet Derivs",
       "::initialize Unable to make Fem solver process: Model/FEM Test/Dirichlet Derivs"},
      {indent, "Dirichlet Derivs", "", "::initialize Dirichlet Derivs process empty"},
      {indent, "Dirichlet Derivs", "Model/FEM Test/FEM Solver",
       "::initialize Unable to make Dirichlet Derivs process: Model/FEM Test/FEM Solver"},
      {extensometer, "Steps", "0", ":step Extensometer steps must be >= 0"},
      {extensometer, "Label", "-2", ":step No extensometer label"},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.parm);
    // One parameter is spoiled at a time and then restored, so each refusal comes from its own
    // case and not from an earlier one.
    const QString saved = k.process->parm(k.parm);
    k.process->setParm(k.parm, k.value);
    EXPECT_EQ(thrownText([&] { k.process->initialize(nullptr); }), (k.process->name() + k.expected).toStdString());
    k.process->setParm(k.parm, saved);
  }

  // Indent vertices that are no vertex of the solver graph.
  ASSERT_TRUE(indent->initialize(nullptr));
  // An edge of the solver graph passes the membership check and is refused for its dimension,
  // while a mesh face already fails the membership check.
  const CCIndex edge = solver->graph.cellsOfDimension(1).front();
  const struct {
    QString value;
    QString expected;
  } vertexCases[] = {
      {"-3", ":step Invalid indent vertex"},
      {"2", ":step Invalid indent vertex (2), pseudocell"},
      {QString::number(c.faces[0].value),
       QString(":step Invalid indent vertex (%1), not in solver graph").arg(c.faces[0].value)},
      {QString::number(edge.value), QString(":step Invalid indent vertex (%1), wrong dimension (1)").arg(edge.value)},
  };
  for(const auto& k : vertexCases) {
    indent->setParm("Vertex Index", k.value);
    EXPECT_EQ(thrownText([&] { indent->step(); }), (self + k.expected).toStdString());
  }
  // An empty index makes the step fall back on the selection, which now holds vertices 4 and 5 and
  // is therefore ambiguous.
  indent->setParm("Vertex Index", "");
  mesh->indexAttr()[c.vertices[5]].selected = true;
  EXPECT_EQ(thrownText([&] { indent->step(); }),
            (self + ":step One vertex must be selected for indentation").toStdString());
  mesh->indexAttr()[c.vertices[5]].selected = false;

  // A file that cannot be opened fails the step that settles (only the indent vertex is reached).
  indent->setParm("Depth", "1e-3");
  // The neighbours are 0.5 away, far beyond a sphere of radius 0.1. With the wide tolerance the
  // step counts as settled at once and goes on to write its file.
  indent->setParm("Indenter Radius", "0.1");
  indent->setParm("Tolerance", "1");
  indent->setParm("File Name", "/nonexistent-dir/indent");
  ASSERT_TRUE(indent->initialize(nullptr));
  EXPECT_EQ(thrownText([&] { indent->step(); }),
            QString("%1::run Cannot open file: /nonexistent-dir/indent_%2.csv")
                .arg(self)
                .arg(c.vertices[4].value)
                .toStdString());
}

TEST_F(Contact, ExtensometerWritesTheForceAlongItsDirection)
{
  // A strip 2 by 0.5 clamped at x = 0; its end at x = 2 is moved (label 2); all stay in z = 0.
  const Cells c = membrane(plane(4, 1, 0.5, 0));
  std::vector<Point3d> start;
  auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
  for(CCIndex v : c.vertices) {
    const Point3d& p = mesh->indexAttr()[v].pos;
    start.push_back(p);
    // Label 1 clamps a component, 2 marks it as moved by the extensometer and 0 leaves it free.
    // Multiples of 0.5 are exact in binary, so the ends can be picked with ==.
    fixed[v].fixed = p[0] == 0 ? Point3i(1, 1, 1) : (p[0] == 2 ? Point3i(2, 2, 2) : Point3i(0, 0, 1));
  }
  extensometer->setParm("Steps", "1");
  extensometer->setParm("Amount", "0.05");
  solver->setParm("Converge Threshold", "1e-9");
  const struct {
    const char* direction;
    Point3d d;
  } cases[] = {{"1 0 0", Point3d(1, 0, 0)}, {"0 1 0", Point3d(0, 1, 0)}};
  for(const auto& k : cases) {
    SCOPED_TRACE(k.direction);
    // The first direction leaves the strip deformed. The second must start from the same rest
    // shape, or its first row would not show zero force.
    for(std::size_t i = 0; i < c.vertices.size(); ++i)
      mesh->indexAttr()[c.vertices[i]].pos = start[i];
    const QString file = path(QString("ext %1").arg(k.direction));
    extensometer->setParm("Direction", k.direction);
    extensometer->setParm("File Name", file);
    StderrCapture err;
    ASSERT_TRUE(solver->initialize(nullptr));
    ASSERT_TRUE(extensometer->initialize(nullptr));
    // Both directions use the same process and mesh, so the step count is started again for each.
    ASSERT_TRUE(extensometer->resetExtensometerStep());
    ASSERT_TRUE(settle());
    // This step records the unloaded strip and moves the end by the whole amount, as there is one
    // step. The result is true because the row for that extension is still to be written.
    EXPECT_TRUE(extensometer->step());
    ASSERT_TRUE(settle()) << err.text().substr(0, 2000);
    // Summed after settling and before the next step, so it belongs to the state that the last row
    // records.
    Point3d reaction;
    for(CCIndex v : c.vertices)
      if(fixed[v].fixed == Point3i(2, 2, 2))
        reaction += solver->vertexAttr[v].dirichletDx;
    EXPECT_FALSE(extensometer->step());  // the full amount is recorded, nothing moves again
    for(std::size_t i = 0; i < c.vertices.size(); ++i)
      if(start[i][0] == 2) {
        EXPECT_LT(norm(mesh->indexAttr()[c.vertices[i]].pos - (start[i] + 0.05 * k.d)), 1e-12);
      }

    QStringList columns;
    const QJsonArray rows = csvRows(file + ".csv", columns);
    EXPECT_EQ(columns, QStringList({"Extension", "Force in extension direction (temporary prints the whole vector)",
                                    "Extension direction"}));
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[1].toArray().size(), 4);
    EXPECT_EQ(rows[0].toArray()[0].toDouble(), 0);
    EXPECT_NEAR(rows[0].toArray()[1].toDouble(), 0, 1e-12);
    EXPECT_DOUBLE_EQ(rows[1].toArray()[0].toDouble(), 0.05);
    // The recorded force has the opposite sign to the summed reaction; * between two points is the
    // dot product. The tolerance scales with the reaction.
    EXPECT_NEAR(rows[1].toArray()[1].toDouble(), -(reaction * k.d), 1e-5 * norm(reaction));
    // Rules out a match between two forces that are both zero.
    EXPECT_GT(std::fabs(reaction * k.d), 1e-3);
  }
}

}
}

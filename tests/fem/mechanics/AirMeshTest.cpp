// The air mesh: the one-sided area penalty of its triangles, their stored form, and the provider
// that adds them to a FEM run in the plane z = 0.

#include "FemModel.h"

#include "AirMesh2D.h"

#include "PythonOracle.h"
#include "StderrCapture.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace vlt::test {
namespace {

using fem::AirMaterial3;
using fem::AirTriangle3;

Matrix3d triangle(Point3d a, Point3d b, Point3d c)
{
  Matrix3d X;
  X[0] = a;
  X[1] = b;
  X[2] = c;
  return X;
}

// Reference energy for the derivative checks: strength times the squared shortfall of the signed
// area, and zero from the threshold up. Only x and y enter, and counterclockwise corners give a
// positive area. The unit triangle with threshold 0.8 and strength 3 has d = 0.5 - 0.8 = -0.3 and
// energy 0.27.
double energy(const Matrix3d& X, const AirMaterial3& m)
{
  const Point3d e1 = X[1] - X[0], e2 = X[2] - X[0];
  const double d = 0.5 * (e1[0] * e2[1] - e1[1] * e2[0]) - m.thresholdArea;
  return d < 0 ? m.constraintStrength * d * d : 0.0;
}

TEST(AirTriangle, PenaltyActsOnlyBelowTheThresholdAndIsTheEnergysNegativeGradient)
{
  // The three z values differ on purpose: the area is that of the projection onto the x-y plane,
  // so they must not change it.
  const Matrix3d unit = triangle(Point3d(0, 0, 0.3), Point3d(1, 0, -2), Point3d(0, 1, 5));  // area 0.5
  // Clockwise corners: the signed area is 0.5 * (0 * 0.2 - 1 * 1) = -0.5, which is below even a
  // threshold of 0.
  const Matrix3d inverted = triangle(Point3d(0, 0, 0), Point3d(0, 1, 0), Point3d(1, 0.2, 0));
  const struct {
    const char* name;
    Matrix3d X;
    AirMaterial3 material;
    bool active;
  } cases[] = {
      {"at the threshold", unit, {0.5, 3}, false},
      {"above it", unit, {0.4, 3}, false},
      {"below it", unit, {0.8, 3}, true},
      {"inverted, threshold 0", inverted, {0, 2}, true},
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Matrix3d F;
    // A marker value, so that a write to F by an inactive triangle would show.
    F[0] = Point3d(7, 7, 7);
    ASSERT_EQ(fem::airTriangleDerivatives(k.X, F, k.material), k.active);
    if(!k.active) {
      EXPECT_EQ(F[0], Point3d(7, 7, 7));  // untouched
      continue;
    }
    // Moving all three corners together leaves the area as it is, so the forces must cancel.
    EXPECT_LT(norm(F[0] + F[1] + F[2]), 1e-14);
    for(int i = 0; i < 3; ++i) {
      EXPECT_EQ(F[i][2], 0);
      for(int c = 0; c < 2; ++c) {
        Matrix3d plus = k.X, minus = k.X;
        plus[i][c] += 1e-6;
        minus[i][c] -= 1e-6;
        // The area is linear in a single coordinate and the energy quadratic in the area, so the
        // central difference has no truncation error, only rounding. The step of 1e-6 stays far
        // from the kink at the threshold, as d is -0.3 or -0.5 in the active cases.
        EXPECT_NEAR(F[i][c], -(energy(plus, k.material) - energy(minus, k.material)) / 2e-6, 1e-6);
      }
    }
  }
  // An inverted triangle is pushed towards turning back: the forces raise its signed area.
  Matrix3d F;
  fem::airTriangleDerivatives(inverted, F, {0, 2});
  Matrix3d moved = inverted;
  for(int i = 0; i < 3; ++i)
    moved[i] += 1e-3 * F[i];
  // The short step along the forces takes the area from -0.5 to about -0.498, which lowers the
  // energy from 0.5.
  EXPECT_LT(energy(moved, {0, 2}), energy(inverted, {0, 2}));
}

// An element bound to records of its own instead of a solver's.
struct BoundAir {
  fem::Solver3::SolverVertexData nodes[3];
  fem::Solver3::Block blocks[3][3];
  // Refers to the nodes and blocks of this same object, so a BoundAir is used in place and not
  // copied.
  AirTriangle3 element;

  // Block (i, j) takes the derivative of node i's force by node j's position. The positions must
  // be in the nodes before an evaluation, which reads and writes through these pointers.
  explicit BoundAir(const Matrix3d& X)
  {
    for(std::size_t i = 0; i < 3; ++i) {
      nodes[i].x = X[i];
      element.vertexData[i] = &nodes[i];
      element.derivatives[i] = &nodes[i].dx;
      for(std::size_t j = 0; j < 3; ++j)
        element.jacobian[i][j] = &blocks[i][j];
    }
  }
};

TEST(AirTriangle, AnalyticAndNumericJacobiansAgreeAndLeaveZAlone)
{
  // Area 0.5 * (1.2 * 1.1 - 0.3 * 0.3) = 0.615: below the threshold 2 used in the loop, above the
  // 0.1 used after it.
  const Matrix3d X = triangle(Point3d(0.1, -0.2, 0), Point3d(1.3, 0.1, 0), Point3d(0.4, 0.9, 0));
  for(double k : {0.5, 4.0}) {
    SCOPED_TRACE(k);
    const AirMaterial3 m{2, k};
    BoundAir analytic(X), numeric(X);
    ASSERT_TRUE(fem::calcJac(analytic.element, m, 0, true));
    // The last argument chooses between the closed form and differences of the forces; only the
    // differences need a step above 0.
    ASSERT_TRUE(fem::calcJac(numeric.element, m, 1e-6, false));
    for(int i = 0; i < 3; ++i)
      for(int j = 0; j < 3; ++j)
        for(int r = 0; r < 3; ++r)
          for(int c = 0; c < 3; ++c) {
            // The Jacobian is proportional to the strength, and so is the tolerance.
            EXPECT_NEAR(analytic.blocks[i][j](r, c), numeric.blocks[i][j](r, c), 1e-6 * k)
                << i << j << r << c;
            // The forces neither depend on z nor have a z component, so row 2 and column 2 are
            // exactly zero, not just small.
            if(r == 2 || c == 2) {
              EXPECT_EQ(analytic.blocks[i][j](r, c), 0);
            }
          }
    // The forces go to the nodes' derivatives.
    ASSERT_TRUE(fem::calcDerivs(analytic.element, m));
    Matrix3d F;
    fem::airTriangleDerivatives(X, F, m);
    for(int i = 0; i < 3; ++i)
      EXPECT_EQ(analytic.nodes[i].dx, F[i]);
  }
  // Above the threshold nothing is added.
  BoundAir big(X);
  // Returning true means no failure here, even with nothing to add, whereas airTriangleDerivatives
  // returns whether the penalty acts.
  ASSERT_TRUE(fem::calcJac(big.element, {0.1, 1}, 1e-6, true));
  ASSERT_TRUE(fem::calcDerivs(big.element, {0.1, 1}));
  EXPECT_EQ(big.blocks[0][1], fem::Solver3::Block());
  EXPECT_EQ(big.nodes[0].dx, Point3d());
}

TEST(AirTriangle, PayloadIsThreeLittleEndianIndicesPerEntry)
{
  AttrMap<CCIndex, AirTriangle3> map;
  map[CCIndex(4000000001UL)].vertices[0] = CCIndex(4000000002UL);  // an entry with undefined vertices
  AirTriangle3& t = map[CCIndex(77)];
  t.vertices[0] = CCIndex(5);
  // Does not fit 32 bits, so an index stored in a narrower type would come back changed.
  t.vertices[1] = CCIndex(6000000000UL);
  t.vertices[2] = CCIndex(7);
  Attributes::Attribute<CCIndex, AirTriangle3> attr("Air");
  attr.attrMap() = map;
  QByteArray bytes;
  ASSERT_TRUE(attr.write(bytes));

  QTemporaryDir dir;
  QFile file(dir.filePath("air.bin"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  // Closing flushes the data, which the Python process must find complete.
  file.close();
  const OracleResult r = runPython("tests/fem/mechanics/contact_oracle.py", {"payload", file.fileName()});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject out = r.json();
  EXPECT_EQ(out["rest"].toInt(), 0);
  EXPECT_EQ(out["default"].toArray(), QJsonArray({0, 0, 0}));
  const QJsonArray entries = out["entries"].toArray();
  ASSERT_EQ(entries.size(), 2);
  bool seen = false;
  // Entries are told apart by their key, so the test does not depend on the order in which the map
  // was written.
  for(const auto& e : entries) {
    const QJsonArray a = e.toArray();
    // Read as a double, which holds integers of this size exactly, while the other key is beyond
    // the range of a 32-bit int.
    if(a[0].toDouble() == 77) {
      seen = true;
      EXPECT_EQ(a, QJsonArray({77, 5, 6000000000.0, 7}));
    } else {
      EXPECT_EQ(a, QJsonArray({4000000001.0, 4000000002.0, 0, 0}));
    }
  }
  EXPECT_TRUE(seen);

  // Read back: the vertices, no references; a cut record fails the read.
  Attributes::Attribute<CCIndex, AirTriangle3> back("Air");
  ASSERT_TRUE(back.read(bytes, false, "Air"));
  const AirTriangle3& u = back.attrMap()[CCIndex(77)];
  EXPECT_EQ(u.vertices[1], CCIndex(6000000000UL));
  // The pointers are not part of the stored form, so an element that was read must be bound again
  // before it is evaluated.
  EXPECT_EQ(u.vertexData[0], nullptr);
  // Must exist before the failing read, whose message goes to standard output.
  StdoutCapture out2;
  Attributes::Attribute<CCIndex, AirTriangle3> cut("Air");
  EXPECT_FALSE(cut.read(bytes.left(bytes.size() - 30), false, "Air"));
  EXPECT_NE(out2.text().find("ReadPOD Error reading past end of attribute"), std::string::npos);
}

class AirMesh : public FemModel {
protected:
  void SetUp() override
  {
    FemModel::SetUp();
    air = process<fem::AirMesh2dDerivs>("Air Mesh Derivs");
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use the
    // pointer unchecked.
    ASSERT_NE(air, nullptr);
  }
  fem::AirMesh2dDerivs* air = nullptr;
};

TEST_F(AirMesh, ParametersFallBackWhenTheyAreNoNumbers)
{
  membrane(plane(1, 1, 1, 0));
  for(const char* p : {"Delta", "Threshold Area", "Constraint Strength"})
    air->setParm(p, "many");
  // Unreadable numbers do not fail initialize; it puts the fallback values below in their place.
  ASSERT_TRUE(air->initialize(*mesh));
  EXPECT_EQ(air->delta, 1e-8);
  EXPECT_EQ(air->material.thresholdArea, 5);
  EXPECT_EQ(air->material.constraintStrength, 1);
  EXPECT_FALSE(air->analyticJacobian);
}

TEST_F(AirMesh, SolverRestoresASquashedTriangleInThePlane)
{
  // One triangle of area 0.1 with two corners fixed; the threshold asks for 0.5.
  Surface s;
  // The free corner starts 0.4 off the plane, so the run also has to show that z is brought to 0.
  s.points = {Surface::Point(0, 0, 0), Surface::Point(1, 0, 0), Surface::Point(0.3, 0.2, 0.4)};
  s.triangles = {{0, 1, 2}};
  const Cells c = addSurface(*mesh, "FEM", s);
  auto& triangles = mesh->attributes.attrMap<CCIndex, AirTriangle3>("Air Triangles", true);
  ASSERT_TRUE(triangles[c.faces[0]].setVertices(mesh->ccStructure("FEM"), mesh->indexAttr(), c.faces[0]));
  EXPECT_EQ(triangles[c.faces[0]].indexData[2], &mesh->indexAttr()[c.vertices[2]]);
  triangles[CCIndex(CCIndexFactory.getIndex())];  // an element never bound: reported, left out
  auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
  fixed[c.vertices[0]].fixed = Point3i(1, 1, 1);
  fixed[c.vertices[1]].fixed = Point3i(1, 1, 1);
  // Parameters are set before the solver's initialize, which is when the provider takes them over.
  air->setParm("Threshold Area", "0.5");
  air->setParm("Constraint Strength", "10");
  air->setParm("Analytic Jacobian", "Yes");
  useDerivs("Air-Derivs Dirichlet-Derivs");
  solver->setParm("Converge Threshold", "1e-10");
  StderrCapture err;
  ASSERT_TRUE(solver->initialize(nullptr));
  EXPECT_NE(err.text().find("AirMesh2dDerivs::initDerivs: Uninitialized element found: "), std::string::npos);
  EXPECT_EQ(air->faces, std::vector<CCIndex>{c.faces[0]});
  bool converged = false;
  // step returns false once the run has converged; the bound of 30 keeps a run that does not
  // converge from looping forever.
  for(int i = 0; i < 30 && !converged; ++i)
    converged = !solver->step();
  ASSERT_TRUE(converged) << err.text();
  const Point3d p = mesh->indexAttr()[c.vertices[2]].pos;
  EXPECT_EQ(p[2], 0);  // kept in the plane
  // With the base from (0, 0) to (1, 0) the area is half the corner's y, so the threshold 0.5 is
  // met at y = 1.
  EXPECT_NEAR(0.5 * p[1], 0.5, 1e-6);  // base 1: the height gives the area
  // The area does not change with this corner's x, so the force along x is exactly zero and the
  // comparison can be exact.
  EXPECT_EQ(p[0], 0.3);  // the penalty pulls across the base only
}

}
}

// The triangle and tetra diffusion kernels: reference elements, the Gauss tables against scipy,
// invariance and scaling, and K and M assembled through the model against numpy.

#include "DiffusionTetra4.h"
#include "DiffusionTriangle3.h"
#include "FemTriangle.h"
#include "MorphogenFixture.h"

#include "PythonOracle.h"
#include "StderrCapture.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace vlt::test {
namespace {

using Matrix4 = Matrix<4, 4, double>;

template <std::size_t n> void expectMatrix(const Matrix<n, n, double>& a, const double (&b)[n][n], double scale,
                                           double tol)
{
  for(std::size_t i = 0; i < n; ++i)
    for(std::size_t j = 0; j < n; ++j)
      EXPECT_NEAR(a(i, j), scale * b[i][j], tol) << "(" << i << ", " << j << ")";
}

TEST(DiffusionKernels, ReferenceTriangle)
{
  const Point3d X0(0, 0, 0), X1(1, 0, 0), X2(0, 1, 0);
  const double K[3][3] = {{1, -0.5, -0.5}, {-0.5, 0.5, 0}, {-0.5, 0, 0.5}};
  const double M[3][3] = {{2, 1, 1}, {1, 2, 1}, {1, 1, 2}};
  expectMatrix(fem::triangleBasisPartials(X1 - X0, X2 - X0), K, 1, 1e-15);
  expectMatrix(fem::triangleBasisPartialsGauss(X0, X1, X2), K, 1, 1e-15);
  expectMatrix(fem::triangleDecayTerm(X0, X1, X2), M, 1.0 / 24, 1e-15);
  const Point3d F = fem::triangleProdTerm(X0, X1, X2);
  for(int i = 0; i < 3; ++i)
    EXPECT_NEAR(F[i], 1.0 / 6, 1e-15);

  // The same triangle moved, turned and reversed: the matrices follow the vertices.
  const Matrix3d R = fem::rotateTriangleInPlane(Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(1, 2, 2));
  const Point3d Y[3] = {Point3d(3, -1, 2), Point3d(3, -1, 2) + R * X1, Point3d(3, -1, 2) + R * X2};
  const Matrix3d Ks = fem::triangleBasisPartials(Y[2] - Y[0], Y[1] - Y[0]);  // vertices 0, 2, 1
  const Matrix3d Ms = fem::triangleDecayTerm(Y[0], Y[2], Y[1]);
  const int perm[3] = {0, 2, 1};
  for(int i = 0; i < 3; ++i)
    for(int j = 0; j < 3; ++j) {
      EXPECT_NEAR(Ks(i, j), K[perm[i]][perm[j]], 1e-14);
      EXPECT_NEAR(Ms(i, j), M[perm[i]][perm[j]] / 24, 1e-15);
    }

  // Two coincident vertices: nothing but zeros.
  StderrCapture err;
  const Matrix3d Kd = fem::triangleBasisPartialsGauss(X0, X1, X1);
  const Point3d Fd = fem::triangleProdTerm(X0, X1, X1);
  for(int i = 0; i < 3; ++i) {
    EXPECT_EQ(Fd[i], 0.0);
    for(int j = 0; j < 3; ++j)
      EXPECT_EQ(Kd(i, j), 0.0);
  }
  EXPECT_NE(err.text().find("Bad triangle"), std::string::npos);
}

TEST(DiffusionKernels, ReferenceTetra)
{
  const Point3d p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0), p3(0, 0, 1);
  Vector<4, double> N;
  Matrix<3, 4, double> B;
  double detJ = 0;
  fem::getTetraFEMcoeffIsoparm(p0, p1, p2, p3, Point3d(0, 0, 1), N, B, detJ);
  EXPECT_EQ(N, (Vector<4, double>(0, 0, 0, 1)));
  EXPECT_EQ(detJ, 1.0);
  const double rows[3][4] = {{-1, 1, 0, 0}, {-1, 0, 1, 0}, {-1, 0, 0, 1}};
  for(int r = 0; r < 3; ++r)
    for(int i = 0; i < 4; ++i)
      EXPECT_EQ(B(r, i), rows[r][i]);
  for(const Point3d& g : fem::GaussPointsTetra) {
    fem::getTetraFEMcoeffIsoparm(p0, p1, p2, p3, g, N, B, detJ);
    EXPECT_NEAR(N[0] + N[1] + N[2] + N[3], 1.0, 1e-15);
    for(int i = 0; i < 4; ++i)
      EXPECT_GT(N[i], 0.0);
  }

  const double K[4][4] = {{3, -1, -1, -1}, {-1, 1, 0, 0}, {-1, 0, 1, 0}, {-1, 0, 0, 1}};
  const double M[4][4] = {{2, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2}};
  expectMatrix(fem::tetraBasisPartials(p0, p1, p2, p3), K, 1.0 / 6, 1e-16);
  expectMatrix(fem::tetraBasisPartialsGauss(p0, p1, p2, p3), K, 1.0000000002 / 6, 1e-15);
  expectMatrix(fem::tetraDecayTerm(p0, p1, p2, p3), M, 1.0 / 120, 1e-9 / 60);
  const Vector<4, double> F = fem::tetraProdTerm(p0, p1, p2, p3);
  for(int i = 0; i < 4; ++i)
    EXPECT_NEAR(F[i], 1.0 / 24, 1e-9 / 24);

  // Coplanar vertices: zeros, no exception.
  const Matrix4 Kc = fem::tetraBasisPartialsGauss(p0, p1, p2, Point3d(1, 1, 0));
  const Matrix4 Mc = fem::tetraDecayTerm(p0, p1, p2, Point3d(1, 1, 0));
  for(int i = 0; i < 4; ++i)
    for(int j = 0; j < 4; ++j) {
      EXPECT_EQ(Kc(i, j), 0.0);
      EXPECT_EQ(Mc(i, j), 0.0);
    }
}

TEST(DiffusionKernels, RowsSumToZeroAndATetraScalesAsItsSize)
{
  const Point3d p[4] = {Point3d(0.1, 0.2, -0.3), Point3d(1.3, 0.1, 0.2), Point3d(0.2, 0.9, 0.4),
                        Point3d(0.4, 0.3, 1.7)};
  const Matrix4 K = fem::tetraBasisPartials(p[0], p[1], p[2], p[3]);
  const Matrix4 Kg = fem::tetraBasisPartialsGauss(p[0], p[1], p[2], p[3]);
  const Matrix4 M = fem::tetraDecayTerm(p[0], p[1], p[2], p[3]);
  const Matrix3d Kt = fem::triangleBasisPartials(p[1] - p[0], p[2] - p[0]);
  for(int i = 0; i < 4; ++i) {
    double row = 0;
    for(int j = 0; j < 4; ++j) {
      row += K(i, j);
      EXPECT_NEAR(Kg(i, j), K(i, j) * 1.0000000002, 1e-14);
      EXPECT_EQ(K(i, j), K(j, i));
    }
    EXPECT_NEAR(row, 0.0, 1e-14);
    if(i < 3) {
      EXPECT_NEAR(Kt(i, 0) + Kt(i, 1) + Kt(i, 2), 0.0, 1e-14);
    }
  }
  for(double s : {0.01, 3.0}) {
    SCOPED_TRACE(s);
    const Matrix4 Ks = fem::tetraBasisPartials(s * p[0], s * p[1], s * p[2], s * p[3]);
    const Matrix4 Ms = fem::tetraDecayTerm(s * p[0], s * p[1], s * p[2], s * p[3]);
    for(int i = 0; i < 4; ++i)
      for(int j = 0; j < 4; ++j) {
        EXPECT_NEAR(Ks(i, j), s * K(i, j), 1e-13 * s);
        EXPECT_NEAR(Ms(i, j), s * s * s * M(i, j), 1e-15 * s * s * s);
      }
  }
}

// Half a unit in the last place of the value's shortest decimal form, but not below 5e-11: the
// long decimals of the table were worked out from rounded nodes and agree with the exact rule to
// about 2e-11, the 10-digit nodes to their last digit.
double listedPrecision(double v)
{
  const QString text = QString::number(v, 'f', QLocale::FloatingPointShortest);
  const int point = text.indexOf('.');
  return std::max(0.5 * std::pow(10.0, -(point < 0 ? 0 : text.size() - point - 1)), 5e-11);
}

TEST(DiffusionKernels, GaussTablesAreScipysRulesToTheListedDigits)
{
  const Point2d triangle[3] = {Point2d(1.0 / 6, 1.0 / 6), Point2d(2.0 / 3, 1.0 / 6), Point2d(1.0 / 6, 2.0 / 3)};
  double sum = 0;
  for(int g = 0; g < 3; ++g) {
    EXPECT_EQ(fem::GaussPointsTriangle[g], triangle[g]);
    EXPECT_NEAR(fem::GaussWeightsTriangle[g], 1.0 / 6, 3e-16);
    sum += fem::GaussWeightsTriangle[g];
  }
  EXPECT_EQ(sum, 0.5000000000000001);

  const OracleResult r = runPython("tests/fem/morphogen/morphogen_oracle.py", {"gauss"});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject rule = QJsonDocument::fromJson(r.out).object();
  const QJsonArray points = rule["tetraPoints"].toArray(), weights = rule["tetraWeights"].toArray();
  ASSERT_EQ(points.size(), 8);
  for(int g = 0; g < 8; ++g) {
    SCOPED_TRACE(g);
    for(int c = 0; c < 3; ++c) {
      const double v = fem::GaussPointsTetra[g][c];
      EXPECT_NEAR(v, points[g].toArray()[c].toDouble(), listedPrecision(v)) << "coordinate " << c;
    }
    EXPECT_NEAR(fem::GaussWeightsTetra[g], weights[g].toDouble(), listedPrecision(fem::GaussWeightsTetra[g]));
  }
}

TEST(DiffusionKernels, AttributeChecksComeBeforeAnyAddition)
{
  const fem::MorphogenTriangle tri;
  const fem::MorphogenTetra tet;
  const fem::IndexAttr ia;
  const fem::MorphogenAttr m;
  const fem::MorphogenDirichletAttr d;
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { fem::calcDiffusionJacobian(tri, &ia, nullptr, 1); }, "calcDiffusionJacobian Morphogen attribute empty"},
      {[&] { fem::calcDiffusionProdDecayJacobian(tet, &ia, nullptr, 1, 1); },
       "calcDiffusionJacobian Morphogen attribute empty"},
      {[&] { fem::calcDiffusionDerivatives(tet, &ia, nullptr, 1); },
       "calcDiffusionDerivatives Morphogen attribute empty"},
      {[&] { fem::calcDiffusionDerivativesDirect(tri, &ia, nullptr, nullptr, 1); },
       "calcDiffusionDerivativesDirect Morphogen attribute empty"},
      {[&] { fem::calcDiffusionProdDecayDerivativesDirect(tri, &ia, &m, nullptr, 1, 1, 1); },
       "calcDiffusionDerivativesDirect Dirichlet attribute empty"},
      {[&] { fem::calcDiffusionProdDecayDerivativesDirect(tet, &ia, &m, nullptr, 1, 1, 1); },
       "calcDiffusionDerivativesDirect Dirichlet attribute empty"},
  };
  for(const Case& k : cases)
    EXPECT_EQ(thrownText(k.call), k.message);
  (void)d;
}

// K and M of the whole mesh through the model's provider: the Jacobian with D = 1 and no decay
// is -K, with D = 0 and decay 1 it is -M.
class Assembly : public MorphogenModel {
protected:
  std::vector<std::vector<double>> assembled(const std::vector<CCIndex>& vertices, double D, double decay)
  {
    diffusion->setParm("Diffusion Constant", QString::number(D));
    diffusion->setParm("Decay Constant", QString::number(decay));
    solver->setParm("Derivs", "Diffusion-Derivs");
    EXPECT_TRUE(solver->initialize(nullptr));
    diffusion->calcJacobian(*solver, solver->vertexAttr, solver->edgeAttr);
    const std::size_t n = vertices.size();
    std::vector<std::vector<double>> A(n, std::vector<double>(n, 0.0));
    for(std::size_t i = 0; i < n; ++i) {
      A[i][i] = -solver->vertexAttr[vertices[i]].jacobian(0, 0);
      for(std::size_t j = 0; j < n; ++j) {
        if(j == i)
          continue;
        const auto e = solver->graph.orientedEdge(vertices[i], vertices[j]);
        if(e.cell.isCell())
          A[i][j] = -solver->edgeAttr[e].jacobian(0, 0);
      }
    }
    return A;
  }

  void compareWithNumpy(const std::vector<CCIndex>& vertices, const std::vector<std::vector<unsigned>>& cells)
  {
    QJsonArray points, cellList;
    for(CCIndex v : vertices) {
      const Point3d p = mesh->indexAttr()[v].pos;
      points.append(QJsonArray{p[0], p[1], p[2]});
    }
    for(const auto& c : cells) {
      QJsonArray a;
      for(unsigned i : c)
        a.append(int(i));
      cellList.append(a);
    }
    const OracleResult r = runPython("tests/fem/morphogen/morphogen_oracle.py", {"assemble"},
                                     QJsonDocument(QJsonObject{{"points", points}, {"cells", cellList}})
                                         .toJson(QJsonDocument::Compact));
    VLT_PYTHON_OR_SKIP(r);
    const QJsonObject ref = QJsonDocument::fromJson(r.out).object();
    const auto K = assembled(vertices, 1, 0), M = assembled(vertices, 0, 1);
    for(const auto& [name, ours] : {std::make_pair("K", K), std::make_pair("M", M)}) {
      SCOPED_TRACE(name);
      const QJsonArray theirs = ref[name].toArray();
      double largest = 0;
      for(const auto& row : ours)
        for(double v : row)
          largest = std::max(largest, std::fabs(v));
      for(std::size_t i = 0; i < vertices.size(); ++i)
        for(std::size_t j = 0; j < vertices.size(); ++j)
          ASSERT_NEAR(ours[i][j], theirs[int(i)].toArray()[int(j)].toDouble(), 1e-9 * largest)
              << "(" << i << ", " << j << ")";
    }
  }
};

TEST_F(Assembly, TriangulatedSquareEqualsNumpy)
{
  Surface s = plane(3, 3, 1.0 / 3, 0);
  s.points[5] += Point3d(0.05, -0.03, 0.02);  // not all alike
  const Cells c = addSurface(*mesh, "FEM", s);
  makeElements(c.faces, "Linear Triangle");
  compareWithNumpy(c.vertices, s.triangles);
}

TEST_F(Assembly, TetrahedralCubeEqualsNumpy)
{
  VolumeSoup s = tetraCube(2, 0.5);
  s.points[13] += Point3d(0.04, 0.02, -0.03);  // the centre
  const VolumeCells c = addVolumes(*mesh, "FEM", s);
  makeElements(c.volumes, "Linear Tetra");
  std::vector<std::vector<unsigned>> tets;
  for(const auto& v : s.volumes) {
    std::set<unsigned> corners;
    for(const auto& f : v)
      corners.insert(f.begin(), f.end());
    tets.emplace_back(corners.begin(), corners.end());
  }
  compareWithNumpy(c.vertices, tets);
}

TEST_F(Assembly, OneAndAllThreadsAgree)
{
  const VolumeCells c = addVolumes(*mesh, "FEM", tetraCube(3, 1.0 / 3));
  makeElements(c.volumes, "Linear Tetra");
  for(std::size_t i = 0; i < c.vertices.size(); ++i)
    concentration()[c.vertices[i]].value = std::sin(double(i));
  std::vector<double> dx[2], jac[2];
  for(int run = 0; run < 2; ++run)
    testutil::withThreads(run == 0 ? 1 : 0, [&] {
      solver->setParm("Derivs", "Diffusion-Derivs");
      ASSERT_TRUE(solver->initialize(nullptr));
      diffusion->calcDerivatives(*solver, solver->vertexAttr);
      diffusion->calcJacobian(*solver, solver->vertexAttr, solver->edgeAttr);
      for(CCIndex v : c.vertices) {
        dx[run].push_back(solver->vertexAttr[v].dx[0]);
        jac[run].push_back(solver->vertexAttr[v].jacobian(0, 0));
      }
    });
  for(std::size_t i = 0; i < c.vertices.size(); ++i) {
    EXPECT_NEAR(dx[0][i], dx[1][i], 1e-12);
    EXPECT_NEAR(jac[0][i], jac[1][i], 1e-12);
  }
}

}
}

// Polar and eigen decompositions of the element kernels.

#include "Fem.h"

#include "FemTestUtil.h"
#include "ThrownText.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlt;
using namespace vlt::fem;
using vlt::test::maxDiff;

namespace {

// Entries are listed row by row, so this turns a column vector counterclockwise by a radians: a
// quarter turn takes (1, 0) to (0, 1). The polar cases use it both to build F and as the factor R
// they expect back.
Matrix2d rotation2(double a) { return Matrix2d(std::cos(a), -std::sin(a), std::sin(a), std::cos(a)); }

TEST(Polar2x2, Cases)
{
  struct Case
  {
    const char* name;
    Matrix2d F;
    bool ok;
    Matrix2d R;
  };
  // In the stretched rotation the right factor is symmetric with determinant 5.75, so the rotation
  // in front is the only polar factor. For the all-ones matrix both the identity and the swap (0,
  // 1, 1, 0) are valid factors. F minus its cofactor matrix is (0, 2, 2, 0), which scales to the
  // swap, while a plus sign would give the identity. This row pins that choice.
  const std::vector<Case> cases = {
    {"identity", Matrix2d::identity(), true, Matrix2d::identity()},
    {"rotation", rotation2(0.7), true, rotation2(0.7)},
    {"stretched rotation", rotation2(-2.1) * Matrix2d(2.0, 0.5, 0.5, 3.0), true, rotation2(-2.1)},
    {"diagonal stretch", Matrix2d(2.0, 0.0, 0.0, 3.0), true, Matrix2d::identity()},
    {"zero determinant takes s = -1", Matrix2d(1.0, 1.0, 1.0, 1.0), true, Matrix2d(0.0, 1.0, 1.0, 0.0)},
    {"reflection", Matrix2d(1.0, 0.0, 0.0, -1.0), true, Matrix2d(1.0, 0.0, 0.0, -1.0)},
    {"zero matrix", Matrix2d(), false, Matrix2d()},
  };
  for(const Case& c : cases) {
    // The nines make a skipped write visible. The zero matrix returns false but must still set R
    // to zeros, unlike polarDecomp3D, which leaves its output alone on failure.
    Matrix2d R(9.0, 9.0, 9.0, 9.0);
    EXPECT_EQ(polarDecomposition(c.F, R), c.ok) << c.name;
    EXPECT_LT(maxDiff(R, c.R), 1e-14) << c.name;
  }
}

TEST(CalcEigenV, Cases)
{
  const double r = 1 / std::sqrt(2.0);
  struct Case
  {
    const char* name;
    Matrix2d M;
    Point2d values;
    Matrix2d vectors;
  };
  // Eigenvectors are the rows of the last matrix, in the order of the values. For (2, 1, 1, 2) the
  // equation (2 - x)^2 = 1 gives 3 and 1, with rows (r, r) and (-r, r). Diagonal input keeps its
  // own order, so (1, 4) is not sorted to (4, 1). Signs are compared too.
  const std::vector<Case> cases = {
    {"double eigenvalue", Matrix2d(5.0, 0.0, 0.0, 5.0), Point2d(5.0, 5.0), Matrix2d::identity()},
    {"diagonal stays unsorted", Matrix2d(1.0, 0.0, 0.0, 4.0), Point2d(1.0, 4.0), Matrix2d::identity()},
    {"general", Matrix2d(2.0, 1.0, 1.0, 2.0), Point2d(3.0, 1.0), Matrix2d(r, r, -r, r)},
    // A traceless diagonal matrix must not divide 0 by 0.
    {"traceless diagonal", Matrix2d(3.0, 0.0, 0.0, -3.0), Point2d(3.0, -3.0), Matrix2d::identity()},
    {"traceless diagonal, negative first", Matrix2d(-1e-3, 0.0, 0.0, 1e-3), Point2d(-1e-3, 1e-3),
     Matrix2d::identity()},
  };
  for(const Case& c : cases) {
    Matrix2d vectors;
    Point2d values;
    calcEigenV(c.M, vectors, values);
    EXPECT_LT(maxDiff(values, c.values), 1e-14) << c.name;
    EXPECT_LT(maxDiff(vectors, c.vectors), 1e-14) << c.name;
  }

  // The matrix (0, 1, -1, 0) has x^2 + 1 = 0 as its characteristic equation, so it has no real
  // eigenvalues. The sevens show that the throw comes before any output is written.
  Matrix2d vectors(7.0, 7.0, 7.0, 7.0);
  Point2d values(7.0, 7.0);
  EXPECT_EQ(vlt::test::thrownText([&] { calcEigenV(Matrix2d(0.0, 1.0, -1.0, 0.0), vectors, values); }),
            "The matrix can not be diagonalized with real values");
  EXPECT_EQ(vectors, Matrix2d(7.0, 7.0, 7.0, 7.0));
  EXPECT_EQ(values, Point2d(7.0, 7.0));
}

TEST(CalcEigenV, MatchesNumpyEighUpToOrderAndSign)
{
  vlt::test::Random rnd(11);
  std::vector<Matrix2d> ms;
  QJsonArray request;
  for(int i = 0; i < 300; ++i) {
    // Using b twice keeps the matrix symmetric, as eigh requires. Declarators are evaluated from
    // left to right, so a seed gives the same matrices on each run.
    const double a = rnd.uniform(-3, 3), b = rnd.uniform(-3, 3), c = rnd.uniform(-3, 3);
    ms.push_back(Matrix2d(a, b, b, c));
    request.append(vlt::test::toJson(ms.back()));
  }
  // One request carries the whole batch, so Python starts once. The macro declares oracle and can
  // leave the test, and the parentheses keep the commas inside the braces from splitting its
  // arguments.
  VLT_FEM_ORACLE(oracle, (QJsonObject{{"mode", "eigh"}, {"Ms", request}}));
  const QJsonArray values = oracle.out["values"].toArray(), vectors = oracle.out["vectors"].toArray();
  // A wrong count stops the test here, before the loop indexes the arrays.
  ASSERT_EQ(values.size(), int(ms.size()));
  for(std::size_t i = 0; i < ms.size(); ++i) {
    Matrix2d vec;
    Point2d val;
    calcEigenV(ms[i], vec, val);
    const Point2d w = vlt::test::fromJson<Point2d>(values[int(i)]);
    // eigh puts eigenvectors in columns, and indexing a matrix once gives a row, hence the
    // transpose.
    const Matrix2d v = vlt::test::fromJson<Matrix2d>(vectors[int(i)]).transpose(); // rows: eigenvectors
    // Ours come largest first; numpy's ascending.
    for(std::size_t k = 0; k < 2; ++k) {
      EXPECT_NEAR(val[k], w[1 - k], 1e-12) << i;
      // The product of two unit vectors is the cosine of their angle, and fabs drops the arbitrary
      // sign. The cosine changes only with the square of the angle: 1e-6 radians shifts it by
      // 5e-13.
      EXPECT_NEAR(std::fabs(vec[k] * v[1 - k]), 1.0, 1e-12) << i;
      EXPECT_NEAR(vec[k].norm(), 1.0, 1e-14) << i;
    }
  }
}

TEST(PolarDecomp3D, MatchesScipyPolar)
{
  vlt::test::Random rnd(5);
  std::vector<Matrix3d> Fs;
  QJsonArray request;
  while(Fs.size() < 1000) {
    Matrix3d F = Matrix3d::identity();
    for(std::size_t i = 0; i < 3; ++i)
      for(std::size_t j = 0; j < 3; ++j)
        F(i, j) += rnd.uniform(-0.6, 0.6);
    // The extra rotation moves R far from the identity. It leaves the determinant unchanged, so
    // the check below still judges only the random stretch.
    F = rnd.rotation() * F;
    // Near-singular and mirrored matrices are drawn again, because the polar factor becomes
    // sensitive to rounding as a stretch nears zero. The loop runs until 1000 are accepted.
    if(det(F) <= 0.05)
      continue;
    Fs.push_back(F);
    request.append(vlt::test::toJson(F));
  }
  VLT_FEM_ORACLE(oracle, (QJsonObject{{"mode", "polar"}, {"Fs", request}}));
  const QJsonArray Rs = oracle.out["Rs"].toArray();
  ASSERT_EQ(Rs.size(), int(Fs.size()));
  double worst = 0;
  for(std::size_t i = 0; i < Fs.size(); ++i) {
    Matrix3d R;
    polarDecomp3D(Fs[i], R);
    worst = std::max(worst, maxDiff(R, vlt::test::fromJson<Matrix3d>(Rs[int(i)])));
  }
  EXPECT_LT(worst, 1e-12);
}

TEST(PolarDecomp3D, RotationOfAStretchAndFailures)
{
  vlt::test::Random rnd(3);
  const Matrix3d Q = rnd.rotation();
  Matrix3d R;
  // A diagonal matrix with positive entries is its own stretch, so Q must come back unchanged.
  polarDecomp3D(Q * Matrix3d(1.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 3.0), R);
  EXPECT_LT(maxDiff(R, Q), 1e-14);

  // A reflection is not corrected: det R = -1.
  polarDecomp3D(Q * Matrix3d(1.0, 0.0, 0.0, 0.0, -2.0, 0.0, 0.0, 0.0, 3.0), R);
  // Here F^T F is diag(1, 4, 9), so the stretch is diag(1, 2, 3) and the minus sign stays in R = Q
  // diag(1, -1, 1).
  EXPECT_NEAR(det(R), -1.0, 1e-14);

  const Matrix3d untouched(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0);
  // The zero matrix has no stretch in any direction, the second matrix lacks it only along z. Both
  // must throw and leave R as it was.
  for(const Matrix3d& F : {Matrix3d(), Matrix3d(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0)}) {
    R = untouched;
    EXPECT_EQ(vlt::test::thrownText([&] { polarDecomp3D(F, R); }),
              "polarDecomp3D: the stretch in one or more directions is null or even negative. Something went very "
              "wrong");
    EXPECT_EQ(R, untouched);
  }
}

TEST(MakeRotMat, Cases)
{
  Matrix3d R;
  // The sine comes first and the cosine second, so (0, 1) is no turn and (1, 0) a quarter turn.
  // The axes used here are unit vectors.
  makeRotMat(0, 1, Point3d(0.6, 0.0, 0.8), R);
  EXPECT_EQ(R, Matrix3d::identity());
  makeRotMat(1, 0, Point3d(0.0, 0.0, 1.0), R);
  EXPECT_LT(maxDiff(R * Point3d(1.0, 0.0, 0.0), Point3d(0.0, 1.0, 0.0)), 1e-15);
  // Right-handed: a quarter turn about x takes y onto z.
  makeRotMat(1, 0, Point3d(1.0, 0.0, 0.0), R);
  EXPECT_LT(maxDiff(R * Point3d(0.0, 1.0, 0.0), Point3d(0.0, 0.0, 1.0)), 1e-15);
}

} // namespace

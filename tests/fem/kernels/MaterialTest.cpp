// The transversely isotropic stiffness and the neo-Hookean stress and tangent.

#include "FemMaterial.h"

#include "FemTestUtil.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlt;
using namespace vlt::fem;
using vlt::test::maxDiff;

namespace {

using Vector6 = Vector<6, double>;
using Matrix6 = Matrix<6, 6, double>;

// Compares stiffnessMatrix3D with a stiffness from the Python oracle for 40 random materials and
// both fibre axes. The index i ties a row of the request to its answer.
TEST(TransIsoStiffness, MatchesInverseOfTheCompliance)
{
  vlt::test::Random rnd(21);
  struct Case
  {
    TransIsoMaterial m;
    QString axis;
  };
  std::vector<Case> cases;
  QJsonArray request;
  for(int i = 0; i < 40; ++i) {
    // Every fifth material has equal moduli, which covers the isotropic limit. In the others Ef is
    // at least Ep. Poisson's ratio stays below 0.45 because the isotropic stiffness grows without
    // bound towards 0.5.
    const double Ep = rnd.uniform(0.5, 10), Ef = i % 5 == 0 ? Ep : rnd.uniform(Ep, 30), nu = rnd.uniform(0, 0.45);
    for(const char* axis : {"y", "z"}) {
      // Both lists must grow together, two entries per material, or Ds[i] would be compared with
      // the wrong case.
      cases.push_back({TransIsoMaterial(Ep, Ef, nu), axis});
      request.append(QJsonArray{Ep, Ef, nu, axis});
    }
  }
  VLT_FEM_ORACLE(oracle, (QJsonObject{{"mode", "transiso"}, {"cases", request}}));
  const QJsonArray Ds = oracle.out["Ds"].toArray();
  ASSERT_EQ(Ds.size(), int(cases.size()));
  for(std::size_t i = 0; i < cases.size(); ++i) {
    const Matrix6 D = cases[i].m.stiffnessMatrix3D(cases[i].axis);
    const Matrix6 expected = vlt::test::fromJson<Matrix6>(Ds[int(i)]);
    // The tolerance is relative to the largest entry, since the stiffness scales with the moduli.
    EXPECT_LT(maxDiff(D, expected), 1e-10 * vlt::test::maxAbs(expected)) << i;
  }
}

// Fixed numbers that need no Python, so this check still runs where the oracle test is skipped.
TEST(TransIsoStiffness, Values)
{
  struct Entry
  {
    std::size_t i, j;
    double v;
  };
  struct Case
  {
    TransIsoMaterial m;
    const char* axis;
    std::vector<Entry> entries;
  };
  // For E = 3 and nu = 0.3, a = 2.1 / 0.52 and l = 0.9 / 0.52. The shear entry g = 3 / 1.3 is
  // twice the shear modulus, because the shear strains are tensor components and not doubled
  // angles.
  const double a = 4.038461538, l = 1.730769231, g = 2.307692308;
  const std::vector<Entry> isotropic = {{0, 0, a}, {1, 1, a}, {2, 2, a}, {0, 1, l}, {0, 2, l},
                                        {1, 2, l}, {3, 3, g}, {4, 4, g}, {5, 5, g}};
  // Changing the fibre axis from y to z swaps indices 1 and 2, so 8.196203 moves from (1, 1) to
  // (2, 2). The shear entry of the plane across the fibres moves from (4, 4) to (3, 3) and equals
  // 4.342202 - 2.303367 = 2.038835, as isotropy in that plane demands.
  const std::vector<Case> cases = {
    {TransIsoMaterial(3, 3, 0.3), "y", isotropic},
    {TransIsoMaterial(3, 3, 0.3), "z", isotropic},
    {TransIsoMaterial(3, 7, 0.3), "y",
     {{0, 0, 4.342202}, {1, 1, 8.196203}, {2, 2, 4.342202}, {0, 1, 1.993671}, {1, 2, 1.993671}, {0, 2, 2.303367},
      {3, 3, 2.307692}, {4, 4, 2.038835}, {5, 5, 2.307692}}},
    {TransIsoMaterial(3, 7, 0.3), "z",
     {{0, 0, 4.342202}, {1, 1, 4.342202}, {2, 2, 8.196203}, {0, 2, 1.993671}, {1, 2, 1.993671}, {0, 1, 2.303367},
      {3, 3, 2.038835}, {4, 4, 2.307692}, {5, 5, 2.307692}}},
  };
  for(const Case& c : cases) {
    const Matrix6 D = c.m.stiffnessMatrix3D(c.axis);
    // Only one half is listed. The loop mirrors it, and entries not listed must be zero.
    Matrix6 expected;
    for(const Entry& e : c.entries)
      expected(e.i, e.j) = expected(e.j, e.i) = e.v;
    // Half a unit in the sixth decimal, the precision of the table.
    EXPECT_LT(maxDiff(D, expected), 5e-7) << c.axis;
  }
}

// Axis names are case sensitive. A bad one does not throw: it gives a zero matrix and one line on
// stderr, so a caller that ignores stderr goes on with no stiffness.
TEST(TransIsoStiffness, BadAxisGivesZerosAndItsMessage)
{
  for(const char* axis : {"x", "Y"}) {
    vlt::test::StderrCapture err;
    EXPECT_EQ(TransIsoMaterial(3, 7, 0.3).stiffnessMatrix3D(axis), Matrix6());
    EXPECT_EQ(err.text(),
              std::string("TransIsoMaterial::stiffnessMatrix3D: internal error, bad value for axisFibers ") + axis + "\n");
  }
}

// psi = c1 (tr C - 3 - ln det C) + c2 / 2 (ln det C)^2 with C = I + 2E.
double neoHookeanEnergy(const NeoHookeanMaterial& m, const Vector6& E)
{
  // The strain order is 00, 11, 22, 01, 02, 12. Shear entries are tensor components, so each
  // appears as 2E in both symmetric places of C.
  const Matrix3d C(1 + 2 * E[0], 2 * E[3], 2 * E[4], 2 * E[3], 1 + 2 * E[1], 2 * E[5], 2 * E[4], 2 * E[5],
                   1 + 2 * E[2]);
  const double L = std::log(det(C));
  return m.c1 * (C(0, 0) + C(1, 1) + C(2, 2) - 3 - L) + 0.5 * m.c2 * L * L;
}

// A size of 0.15 keeps the logarithm in the energy defined: the diagonal of C is at least 0.7 and
// the other two entries of a row add up to at most 0.6, so C stays positive definite.
Vector6 randomStrain(vlt::test::Random& rnd, double size)
{
  Vector6 E;
  for(double& e : E)
    e = rnd.uniform(-size, size);
  return E;
}

// Weights for the strain order above. A shear entry fills two places of the symmetric tensor, a
// normal entry one.
const double Shear[6] = {1, 1, 1, 2, 2, 2};

TEST(NeoHookean, StressIsTheEnergyGradient)
{
  vlt::test::Random rnd(8);
  const NeoHookeanMaterial m(1.3, 2.1);
  for(int n = 0; n < 50; ++n) {
    const Vector6 E = randomStrain(rnd, 0.15);
    Vector6 S;
    Matrix6 T;
    // T is required by the call but not checked in this test.
    getSecondPKStressTensAndStiffMatrixNeoHookean(m, E, S, T);
    // A Voigt shear entry stands for two tensor entries: d psi / dE_J = s_J S_J.
    const Matrix<1, 6, double> g = vlt::test::centralDifference<1>(
      E, 1e-6, [&m](const Vector6& e) { return Vector<1, double>(neoHookeanEnergy(m, e)); });
    for(std::size_t J = 0; J < 6; ++J)
      EXPECT_NEAR(S[J], g(0, J) / Shear[J], 1e-8) << n << " " << J;
  }
}

TEST(NeoHookean, TangentAtZeroStrainAndWithoutVolumeTerm)
{
  // A uniaxial strain E00 = e: C^-1 = diag(k, 1, 1) with k = 1 / (1 + 2e), L = ln(1 + 2e). The
  // tangent is 2 [(c1 - c2 L / 2)(Ci_ac Ci_bd + Ci_ad Ci_bc) + c2 Ci_ab Ci_cd], shear rows and
  // columns doubled; at e = 0 it is the small-strain stiffness.
  const double c1 = 1.5, c2 = 0.7;
  for(double e : {0.0, 0.2}) {
    // For e = 0.2, k = 1 / 1.4 = 0.7143, L = 0.3365 and b = 1.5 - 0.35 * 0.3365 = 1.3822. For e =
    // 0 they are 1, 0 and c1.
    const double k = 1 / (1 + 2 * e), L = std::log(1 + 2 * e), b = c1 - 0.5 * c2 * L;
    // The nines check that the zero shear stresses are really written.
    Vector6 S(9, 9, 9, 9, 9, 9);
    Matrix6 T;
    getSecondPKStressTensAndStiffMatrixNeoHookean(NeoHookeanMaterial(c1, c2), Vector6(e, 0, 0, 0, 0, 0), S, T);
    // This is S = 2 [c1 (I - C^-1) + c2 L C^-1]. Across the stretch C^-1 is 1, so the c1 part
    // cancels and 2 c2 L remains. For e = 0.2 that is about 1.194 along the stretch and 0.471
    // across it.
    EXPECT_LT(maxDiff(S, Vector6(2 * (c1 - c1 * k + L * c2 * k), 2 * L * c2, 2 * L * c2, 0, 0, 0)), 1e-14) << e;
    const double ci[3] = {k, 1, 1};
    Matrix6 expected;
    // C^-1 is diagonal, so the b term survives only for i == j, while the c2 term couples all
    // normal entries.
    for(std::size_t i = 0; i < 3; ++i)
      for(std::size_t j = 0; j < 3; ++j)
        expected(i, j) = 2 * ((i == j ? 2 * b * ci[i] * ci[i] : 0) + c2 * ci[i] * ci[j]);
    // Only one of the two products in the b term is nonzero for a shear pair. Doubling both the
    // row and the column gives the factor 4.
    expected(3, 3) = 4 * 2 * b * ci[0] * ci[1];
    expected(4, 4) = 4 * 2 * b * ci[0] * ci[2];
    expected(5, 5) = 4 * 2 * b * ci[1] * ci[2];
    EXPECT_LT(maxDiff(T, expected), 1e-13) << e;
    if(e == 0) {
      EXPECT_DOUBLE_EQ(T(0, 0), 4 * c1 + 2 * c2);
      EXPECT_DOUBLE_EQ(T(0, 1), 2 * c2);
      EXPECT_DOUBLE_EQ(T(3, 3), 8 * c1);
    }
  }

  // With c2 = 0 the tangent is the exact derivative, shear rows doubled.
  vlt::test::Random rnd(9);
  Vector6 S;
  Matrix6 T;
  const NeoHookeanMaterial shearOnly(1.1, 0.0);
  // Adapts the kernel to centralDifference, which needs a function that returns a vector.
  auto stress = [&shearOnly](const Vector6& e) {
    Vector6 s;
    Matrix6 t;
    getSecondPKStressTensAndStiffMatrixNeoHookean(shearOnly, e, s, t);
    return s;
  };
  for(int n = 0; n < 30; ++n) {
    const Vector6 E = randomStrain(rnd, 0.15);
    getSecondPKStressTensAndStiffMatrixNeoHookean(shearOnly, E, S, T);
    const Matrix6 dS = vlt::test::centralDifference<6>(E, 1e-6, stress);
    // The derivative by a shear strain already moves both tensor places, so the column factor is
    // contained in dS. Only the row factor has to be added.
    for(std::size_t I = 0; I < 6; ++I)
      for(std::size_t J = 0; J < 6; ++J)
        EXPECT_NEAR(T(I, J), Shear[I] * dS(I, J), 1e-7) << n << " " << I << " " << J;
  }
}

// The logarithm of det C needs a positive determinant. C(0, 0) is 0 for e = -0.5 and -0.4 for e =
// -0.7, and both must throw.
TEST(NeoHookean, NonPositiveDeterminantThrows)
{
  // E00 = -0.5 makes C singular, -0.7 inverts it.
  for(double e : {-0.5, -0.7}) {
    // Recognisable values in S and T show that the check comes before any output is written.
    Vector6 S(1, 2, 3, 4, 5, 6);
    Matrix6 T = Matrix6::identity();
    EXPECT_EQ(vlt::test::thrownText([&] {
                getSecondPKStressTensAndStiffMatrixNeoHookean(NeoHookeanMaterial(1, 1), Vector6(e, 0, 0, 0, 0, 0), S, T);
              }),
              "getSecondPK-StressTensNeoHookean: the cauchy strain tensor is singular")
      << e;
    EXPECT_EQ(S, Vector6(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(T, Matrix6::identity());
  }
}

} // namespace

// The kernels are reentrant: a parallel loop over many elements gives the same bytes on one thread
// and on all of them.

#include "Fem.h"
#include "FemTetra.h"
#include "FemTriangle.h"
#include "FemWedge.h"

#include "FemTestUtil.h"

#include "base/Environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace vlt;
using namespace vlt::fem;

namespace {

// Both the node tables and the result vectors have this size. A WedgeOut holds 360 doubles, so one
// wedge run needs about 288 MB and a comparison twice that. Keep this in mind before raising the
// count or adding fields.
const std::size_t Elements = 100000;

// Node positions of every element: a shaken unit shape per element, drawn before any loop.
std::vector<Point3d> shakenNodes(std::size_t nodesPerElement, const Point3d* shape, unsigned seed)
{
  // A single generator filled in serial order makes the input independent of the thread count, so
  // a difference in the output can only come from the kernels.
  vlt::test::Random rnd(seed);
  // Each element owns two consecutive blocks of nodes, reference first, then current. With 3
  // nodes, element 2 has its reference at 12 to 14 and its current shape at 15 to 17. The kernels
  // below rely on this stride.
  std::vector<Point3d> p(Elements * nodesPerElement * 2);
  for(std::size_t e = 0; e < Elements; ++e)
    for(std::size_t i = 0; i < nodesPerElement; ++i) {
      p[(2 * e) * nodesPerElement + i] = shape[i] + rnd.point(-0.05, 0.05); // reference
      p[(2 * e + 1) * nodesPerElement + i] = shape[i] + rnd.point(-0.1, 0.1);   // current
    }
  return p;
}

// Runs `kernel(e, out)` for every element on the given number of threads (0: all).
template <typename Out>
std::vector<Out> runAll(int threads, const std::function<void(std::size_t, Out&)>& kernel)
{
  // The thread count is global state, so it is saved here and put back after the loop for the
  // tests that follow.
  const int saved = vltOmpNumThreads;
  vltSetOmpNumThreads(threads);
  // The results are allocated and cleared before the loop, and each iteration writes only its own
  // slot, so no lock is needed. Dynamic chunks of 64 give elements to threads in a varying order,
  // which would expose state left over from a previous element.
  std::vector<Out> out(Elements);
#pragma omp parallel for schedule(dynamic, 64)
  // OpenMP does not let an exception leave the loop body, so the inputs must be shapes for which
  // the kernels do not throw.
  for(long e = 0; e < long(Elements); ++e)
    kernel(std::size_t(e), out[std::size_t(e)]);
  vltSetOmpNumThreads(saved);
  return out;
}

// The serial run is the reference for the run on all threads. Out must be a plain block of numbers
// without pointers or padding, since its raw bytes are compared.
template <typename Out>
void expectSameOnAllThreads(const char* name, const std::function<void(std::size_t, Out&)>& kernel)
{
  const std::vector<Out> one = runAll<Out>(1, kernel), all = runAll<Out>(0, kernel);
  // A byte comparison is stricter than ==: 0.0 and -0.0 count as different, while NaNs with the
  // same bits count as equal. No tolerance is allowed.
  EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(Out)), 0) << name;
}

// Filled by two calls per element, one for forces and tangent and one for stress and strain. All
// members are doubles, as the byte comparison needs.
struct WedgeOut
{
  Matrix<6, 3, double> forces;
  Matrix<18, 18, double> tangent;
  Matrix3d stress, strain;
};

struct TetraOut
{
  Matrix<4, 3, double> forces;
  Matrix<12, 12, double> tangent;
  double energy[2];
  Matrix3d stress, strain;
};

struct TriangleOut
{
  Matrix3d strain, growth, pressure, rotation;
  Point2d cosSin;
};

// Asks for all threads, reads the count from the return value and restores the old setting, so the
// check has no lasting effect.
bool severalThreads()
{
  const int saved = vltOmpNumThreads;
  const bool several = vltSetOmpNumThreads(0) > 1;
  vltSetOmpNumThreads(saved);
  return several;
}

TEST(KernelDeterminism, Membrane)
{
  // With one processor both runs would be serial and the comparison would pass without testing
  // anything.
  ASSERT_TRUE(severalThreads()) << "needs more than one processor";
  const Point3d tri[3] = {Point3d(0.0, 0.0, 0.0), Point3d(1.0, 0.0, 0.0), Point3d(0.0, 1.0, 0.0)};
  const std::vector<Point3d> t = shakenNodes(3, tri, 1);
  expectSameOnAllThreads<TriangleOut>("membrane", [&t](std::size_t e, TriangleOut& o) {
    // Three reference nodes followed by three current ones give a stride of 6.
    const Point3d* X = &t[6 * e];
    const Point3d* x = X + 3;
    // L0 joins nodes 0 and 1, L1 nodes 1 and 2, L2 nodes 2 and 0. The growth call below repeats
    // this order with two of the edges shortened.
    const double L0 = (X[1] - X[0]).norm(), L1 = (X[2] - X[1]).norm(), L2 = (X[0] - X[2]).norm();
    o.strain = triGreenStrainCurr(x[0], x[1], x[2], L0, L1, L2);
    o.growth = triGrowthStrainCurr(x[0], x[1], x[2], L0, L1, L2, 0.9 * L0, L1, 0.8 * L2);
    o.pressure = computeEdgePressureForce(x[0], x[1], x[2], 1.5);
    o.rotation = rotateTriangleInPlane(x[1] - x[0], x[2] - x[0], Point3d(0.0, 0.0, 1.0));
    o.cosSin = triCurrDirToRefCosSin(x[0], x[1], x[2], Point3d(L0, L1, L2), Point3d(1.0, 0.5, 0.2), 1e-6);
  });
}

// Nodes 0 to 2 form the face at z = -1, nodes 3 to 5 the one at z = 1. The upper face runs
// backwards: node 3 lies above node 2, node 4 above 1 and node 5 above 0.
const Point3d WedgeShape[6] = {Point3d(0.0, 1.0, -1.0), Point3d(1.0, 0.0, -1.0), Point3d(0.0, 0.0, -1.0),
                               Point3d(0.0, 0.0, 1.0),  Point3d(1.0, 0.0, 1.0),  Point3d(0.0, 1.0, 1.0)};

// One body serves both materials, with different seeds. The ASSERT returns only from this helper,
// so the calling tests must do nothing after it.
void expectSameWedges(bool neoHookean)
{
  ASSERT_TRUE(severalThreads()) << "needs more than one processor";
  const std::vector<Point3d> w = shakenNodes(6, WedgeShape, neoHookean ? 4 : 2);
  const TransIsoMaterial transIso(2, 6, 0.3);
  const NeoHookeanMaterial neo(1.0, 0.5);
  const Point2d fibre(0.6, 0.8);
  const Point3d at(0.3333333333333333, 0.3333333333333333, 0.0);
  expectSameOnAllThreads<WedgeOut>(neoHookean ? "neo-Hookean wedge" : "wedge", [&](std::size_t e, WedgeOut& o) {
    const Point3d* R = &w[12 * e];
    const Point3d* x = R + 6;
    // The kernels take the reference shape as five edge vectors from node 0, but the current shape
    // as six positions.
    const Point3d X[5] = {R[1] - R[0], R[2] - R[0], R[3] - R[0], R[4] - R[0], R[5] - R[0]};
    if(neoHookean) {
      calcWedgeDerivsAndJacobNeoHookean(x[0], x[1], x[2], x[3], x[4], x[5], X[0], X[1], X[2], X[3], X[4], neo,
                                        o.forces, o.tangent, true);
      calcCauchyStressWedgeNeoHookean(x[0], x[1], x[2], x[3], x[4], x[5], X[0], X[1], X[2], X[3], X[4], neo,
                                      o.stress, o.strain, at);
    } else {
      calcWedgeDerivsAndJacobTransIso(x[0], x[1], x[2], x[3], x[4], x[5], X[0], X[1], X[2], X[3], X[4], transIso,
                                      fibre, o.forces, o.tangent, true);
      calcCauchyStressWedgeTransIso(x[0], x[1], x[2], x[3], x[4], x[5], X[0], X[1], X[2], X[3], X[4], transIso,
                                    fibre, o.stress, o.strain, at);
    }
  });
}

TEST(KernelDeterminism, TransIsoWedge) { expectSameWedges(false); }
TEST(KernelDeterminism, NeoHookeanWedge) { expectSameWedges(true); }

TEST(KernelDeterminism, Tetra)
{
  ASSERT_TRUE(severalThreads()) << "needs more than one processor";
  // Node 2 lies on the negative y axis so that (p2 - p0) x (p1 - p0) points towards node 3.
  const Point3d tetra[4] = {Point3d(0.0, 0.0, 0.0), Point3d(1.0, 0.0, 0.0), Point3d(0.0, -1.0, 0.0),
                            Point3d(0.0, 0.0, 1.0)};
  const std::vector<Point3d> p = shakenNodes(4, tetra, 3);
  // Two pairs of cosine and sine, each with squares that sum to one. As the moduli 2 and 6 differ,
  // the direction takes part in the result.
  const Point4d d(0.6, 0.8, 0.6, 0.8);
  expectSameOnAllThreads<TetraOut>("tetra", [&p, &d](std::size_t e, TetraOut& o) {
    const Point3d* X = &p[8 * e];
    const Point3d* x = X + 4;
    // The tetra kernels expect the edge lengths in the order 01, 12, 02, 03, 13, 23.
    const double l[6] = {(X[0] - X[1]).norm(), (X[1] - X[2]).norm(), (X[0] - X[2]).norm(),
                         (X[0] - X[3]).norm(), (X[1] - X[3]).norm(), (X[2] - X[3]).norm()};
    calcDerivsTetra(x[0], x[1], x[2], x[3], l[0], l[1], l[2], l[3], l[4], l[5], 2, 6, 0.3, d, o.forces);
    calcJacobianTetra(x[0], x[1], x[2], x[3], l[0], l[1], l[2], l[3], l[4], l[5], 2, 6, 0.3, d, o.tangent);
    calcStrainEnergyTetra(x[0], x[1], x[2], x[3], l[0], l[1], l[2], l[3], l[4], l[5], 2, 6, 0.3, d, o.energy[0],
                          o.energy[1]);
    calcCauchyStressTetra(x[0], x[1], x[2], x[3], l[0], l[1], l[2], l[3], l[4], l[5], 2, 6, 0.3, d, o.stress,
                          o.strain);
  });
}

} // namespace

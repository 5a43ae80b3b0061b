/*
 * Checks the geometry value types (vectors, matrices, boxes, tensors, quaternions, colours)
 * against small results worked out by hand. Static assertions first pin down byte layout and
 * permitted conversions at compile time, so a layout change stops the build before a test runs.
 * The tests share no state and can run in any order; the two expectNear helpers serve those whose
 * results involve rounding, while exact equality is used where the expected values must come out
 * bit for bit. Frame and quaternion tests compare against QGLViewer, and the colour test against
 * QColor, so that conventions stay aligned at those borders.
 */
#include "geom/FrameMatrix.h"
#include "geom/Geometry.h"

#include <QColor>
#include <QGLViewer/frame.h>
#include <QGLViewer/quaternion.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace vlt;

namespace {

// Payload code copies these types as bytes; every size and element type in use must keep that.
template <typename T>
constexpr bool copiesAsBytes()
{
  // Trivially copyable makes memcpy in and out valid; standard layout puts the first member at the
  // object's own address. Neither excludes padding, which is why each assertion below also checks
  // sizeof.
  return std::is_trivially_copyable<T>::value && std::is_standard_layout<T>::value;
}
// 18 doubles of 8 bytes make 144: a stored length, a virtual table pointer or extra alignment
// would raise the size and break the byte copy.
static_assert(copiesAsBytes<Vector<18, double>>() && sizeof(Vector<18, double>) == 18 * 8);
// Three one-byte elements must stay 3 bytes; rounding the type up to 4 would shift every element
// after the first vector in a packed array.
static_assert(copiesAsBytes<Vector<3, bool>>() && sizeof(Vector<3, bool>) == 3);
static_assert(copiesAsBytes<Vector<4, unsigned char>>() && sizeof(Vector<4, unsigned char>) == 4);
static_assert(copiesAsBytes<Point2f>() && sizeof(Point2f) == 8);
static_assert(copiesAsBytes<Matrix<18, 18, double>>() && sizeof(Matrix<18, 18, double>) == 18 * 18 * 8);
static_assert(copiesAsBytes<Matrix<2, 3, double>>() && sizeof(Matrix<2, 3, double>) == 48);
static_assert(copiesAsBytes<Colorf>() && sizeof(Colorf) == 16);
static_assert(copiesAsBytes<Colorb>() && sizeof(Colorb) == 4);
// Two corners of three 4-byte integers: 2 * 3 * 4 = 24.
static_assert(copiesAsBytes<BoundingBox3i>() && sizeof(BoundingBox3i) == 24);
// Room for three vectors of three doubles, 3 * 24 = 72. The third direction is therefore not
// stored but derived from the first two.
static_assert(copiesAsBytes<SymmetricTensor>() && sizeof(SymmetricTensor) == 72);
static_assert(copiesAsBytes<Quaternion>() && sizeof(Quaternion) == 32);
// Floating-point vectors have no hash: exact equality of doubles makes a poor key.
static_assert(!std::is_default_constructible<std::hash<Point3d>>::value);
// Integer vectors must keep their hash, since the tests below use them as keys of unordered maps.
static_assert(std::is_default_constructible<std::hash<Point3u>>::value);
// A scalar never turns into a vector silently.
static_assert(!std::is_convertible<double, Vector<1, double>>::value);
// Even the lossless step from float to double has to be written out, so a mix of precisions shows
// at the call.
static_assert(!std::is_convertible<Point3f, Point3d>::value && std::is_constructible<Point3d, Point3f>::value);

// The tolerance is absolute and applies per component, so callers with large values must pass a
// wider one. A NaN on either side fails, because no comparison with NaN holds.
void expectNear(const Point3d& a, const Point3d& b, double tol = 1e-12)
{
  for(size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(a[i], b[i], tol) << "component " << i << " of " << a << " vs " << b;
}

// N and M are deduced from the arguments, so both matrices must have the same shape. A mismatch
// does not end the loops; each differing element is reported with its indices.
template <size_t N, size_t M>
void expectNear(const Matrix<N, M, double>& a, const Matrix<N, M, double>& b, double tol = 1e-12)
{
  for(size_t i = 0; i < N; ++i)
    for(size_t j = 0; j < M; ++j)
      EXPECT_NEAR(a(i, j), b(i, j), tol) << "element (" << i << ", " << j << ")";
}

} // namespace

TEST(Vector, ArithmeticAndAccess)
{
  // Default construction must zero the elements; later tests rely on it when they write Point3i()
  // or Matrix3d() for zero.
  const Point3d zero;
  EXPECT_EQ(zero, Point3d(0, 0, 0));

  Point3d a(1, 2, 3);
  const Point3d b(4, -5, 6);
  EXPECT_EQ(a + b, Point3d(5, -3, 9));
  EXPECT_EQ(a - b, Point3d(-3, 7, -3));
  EXPECT_EQ(-a, Point3d(-1, -2, -3));
  EXPECT_EQ(a * 2.0, Point3d(2, 4, 6));
  EXPECT_EQ(2.0 * a, Point3d(2, 4, 6));
  EXPECT_EQ(a / 2.0, Point3d(0.5, 1, 1.5));
  // Between two vectors the star is the dot product, not a product per component: 1*4 + 2*(-5) +
  // 3*6 = 12.
  EXPECT_EQ(a * b, 12.0);
  EXPECT_EQ(dot(a, b), 12.0);
  // The compound operators run in sequence on the same object: (5, -3, 9), then (4, -4, 8), then
  // (8, -8, 16), and finally (2, -2, 4). All steps are exact in binary, so equality can be strict.
  a += b;
  a -= Point3d(1, 1, 1);
  a *= 2.0;
  a /= 4.0;
  EXPECT_EQ(a, Point3d(2, -2, 4));
  // Named access, indexing and data() must reach the same storage: a write through x() or [2] is
  // read back through another route.
  a.x() = 7;
  a[2] = 9;
  EXPECT_EQ(a.data()[0], 7.0);
  EXPECT_EQ(a.y(), -2.0);
  EXPECT_EQ(a.z(), 9.0);
  EXPECT_EQ(Point4d(1, 2, 3, 4).w(), 4.0);
  EXPECT_EQ(Point3d::size(), 3u);

  // Element type conversion truncates like static_cast.
  EXPECT_EQ(Point3i(Point3d(1.9, -1.9, 2.0)), Point3i(1, -1, 2));
  EXPECT_EQ(Point3u(Point3i(1, 2, 3)), Point3u(1u, 2u, 3u));

  // Exact comparison: a NaN component never compares equal, not even to itself.
  const Point2d n(std::nan(""), 0.0);
  EXPECT_FALSE(n == n);
  // Both operators are checked because != has to be the exact negation of ==, also for NaN.
  EXPECT_TRUE(n != n);
}

TEST(Vector, CrossProductTable)
{
  struct Case { Point3d a, b, axb; };
  const std::vector<Case> cases = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    {{2, 4, 6}, {1, 2, 3}, {0, 0, 0}},
  };
  // Swapping the operands must flip the sign. Zero components may come out as -0.0 on one side,
  // which still compares equal to 0.0.
  for(const Case& c : cases) {
    EXPECT_EQ(c.a ^ c.b, c.axb) << c.a << " x " << c.b;
    EXPECT_EQ(cross(c.a, c.b), c.axb);
    EXPECT_EQ(c.b ^ c.a, -c.axb);
  }
}

TEST(Vector, NormalizeNeverGivesNaN)
{
  struct Case { Point3d v, unit; };
  // Each component of a unit vector with two components of equal magnitude, about 0.7071.
  const double s = 1.0 / std::sqrt(2.0);
  const std::vector<Case> cases = {
    {{0, 0, 0}, {0, 0, 0}},
    {{3, 0, 4}, {0.6, 0, 0.8}},
    {{0, -2, 0}, {0, -1, 0}},
    // squared norm underflows to 0 or overflows to infinity
    {{1e-200, 1e-200, 0}, {s, s, 0}},
    {{1e-320, 0, 0}, {1, 0, 0}},
    {{1e200, 0, -1e200}, {s, 0, -s}},
  };
  for(const Case& c : cases) {
    // Dividing by a plain square root of the squared norm would fail here: 1e-200 squared is 0 in
    // a double and 1e200 squared is infinity. The result needs scaling first, and the zero vector
    // has to come back as zero.
    const Point3d u = c.v.normalized();
    expectNear(u, c.unit);
    Point3d w = c.v;
    w.normalize();
    // The in-place and the returning form must agree exactly, not just within the tolerance.
    EXPECT_EQ(w, u);
  }
  EXPECT_EQ(Point3d(3, 0, 4).norm(), 5.0);
  EXPECT_EQ(Point3d(3, 0, 4).normsq(), 25.0);
  EXPECT_EQ(Point2f(0.0f, 0.0f).normalized(), Point2f(0.0f, 0.0f));
}

TEST(Vector, LexicographicOrderAsMapKey)
{
  // x decides first, then y, then z, whatever the magnitude of the later components.
  EXPECT_LT(Point3d(0, 9, 9), Point3d(1, 0, 0));
  // A sum or a norm as sort key would get this wrong: the first point has the larger total, 10
  // against 2, yet sorts first because y decides before z.
  EXPECT_LT(Point3d(1, 0, 9), Point3d(1, 1, 0));
  EXPECT_LT(Point3d(1, 1, 0), Point3d(1, 1, 1));
  // An element must not be less than itself; std::map treats two keys as equal when neither is
  // less than the other and misbehaves without this.
  EXPECT_FALSE(Point3d(1, 1, 1) < Point3d(1, 1, 1));
  EXPECT_FALSE(Point3d(1, 1, 2) < Point3d(1, 1, 1));

  std::map<Point3d, int> m;
  // The keys are out of order and include ties in x, so sorting has to go on to y and z.
  const std::vector<Point3d> keys = {{1, 1, 0}, {0, 2, 5}, {1, 0, 9}, {0, 2, 1}, {-1, 7, 7}, {1, 0, 9}};
  for(size_t i = 0; i < keys.size(); ++i)
    m[keys[i]] = int(i);
  ASSERT_EQ(m.size(), 5u); // {1, 0, 9} twice
  const std::vector<Point3d> expected = {{-1, 7, 7}, {0, 2, 1}, {0, 2, 5}, {1, 0, 9}, {1, 1, 0}};
  size_t k = 0;
  for(const auto& e : m)
    EXPECT_EQ(e.first, expected[k++]);
  // The key was stored at index 2 and again at index 5; the second assignment replaces the value
  // without adding an entry.
  EXPECT_EQ(m[Point3d(1, 0, 9)], 5);

  std::map<Point2i, int> grid;
  grid[{2, -1}] = 1;
  grid[{-3, 4}] = 2;
  // The negative x sorts before the positive one, so components are compared as signed numbers.
  EXPECT_EQ(grid.begin()->first, Point2i(-3, 4));
}

TEST(Vector, HashDistinguishesNearbyAndPermutedKeys)
{
  std::unordered_set<size_t> hashes;
  std::unordered_map<Point3u, unsigned> m;
  const std::hash<Point3u> h;
  // A full 16 * 16 * 16 block gives 4096 keys, among them all permutations such as (1, 2, 3) and
  // (3, 2, 1), which a plain xor or sum of the components would merge.
  for(unsigned x = 0; x < 16; ++x)
    for(unsigned y = 0; y < 16; ++y)
      for(unsigned z = 0; z < 16; ++z) {
        const Point3u p(x, y, z);
        hashes.insert(h(p));
        m[p] = x * 256 + y * 16 + z;
      }
  // Stricter than an unordered map needs, as it tolerates collisions: on this small block each key
  // must have a hash of its own.
  EXPECT_EQ(hashes.size(), 4096u);
  EXPECT_EQ(m.size(), 4096u);
  // The stored number encodes the key, 3 * 256 + 2 * 16 + 1 = 801, so a mixed-up lookup would
  // return another value.
  EXPECT_EQ(m.at(Point3u(3u, 2u, 1u)), 3u * 256 + 2u * 16 + 1u);

  // Negative components and 2-vectors
  const std::hash<Point2i> h2;
  EXPECT_NE(h2(Point2i(-1, 0)), h2(Point2i(0, -1)));
  EXPECT_NE(h2(Point2i(-1, -1)), h2(Point2i(1, 1)));
  std::unordered_map<Point3i, int> cells;
  cells[{-1, 0, 1}] = 4;
  // count() leaves the map alone, whereas operator[] would insert the missing key.
  EXPECT_EQ(cells.count(Point3i(1, 0, -1)), 0u);
  EXPECT_EQ(cells.at(Point3i(-1, 0, 1)), 4);
}

TEST(Stream, TextRoundTrip)
{
  // Written with single blanks; full precision survives a round trip exactly.
  {
    std::ostringstream os;
    // 17 significant digits are enough to bring any double back exactly; the default of 6 would
    // lose the end of 1/3.
    os.precision(17);
    const Point3d p(0.1, -2.5e-300, 1.0 / 3.0);
    os << p;
    const std::string text = os.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 2) << text;
    std::istringstream is(os.str());
    Point3d q;
    // The assertion ends the test on a failed read, so q is not compared while it still holds its
    // initial value.
    ASSERT_TRUE(is >> q);
    EXPECT_EQ(q, p);
  }
  {
    std::ostringstream os;
    os << Point3d(1, 2.5, -3);
    EXPECT_EQ(os.str(), "1 2.5 -3");
  }
  // Bytes are numbers, not characters, both ways.
  {
    std::ostringstream os;
    os << Vector<3, unsigned char>(1, 65, 255) << '|' << Colorb(32, 32, 32, 255);
    EXPECT_EQ(os.str(), "1 65 255|32 32 32 255");
    std::istringstream is("7 65 255");
    Vector<3, unsigned char> v;
    ASSERT_TRUE(is >> v);
    EXPECT_EQ(v, (Vector<3, unsigned char>(7, 65, 255)));
  }
  // Any whitespace separates; a failed read leaves the value unchanged.
  struct Case { const char* text; bool ok; Point3u value; };
  // The nines are the value before the read and must survive a failure, even when the first number
  // was already parsed, as in "4 5". Surplus input is no error: in the second case the 7 stays in
  // the stream.
  const std::vector<Case> cases = {
    {"4 5 6", true, {4u, 5u, 6u}},
    {"  4\t5\n6 7", true, {4u, 5u, 6u}},
    {"4 5", false, {9u, 9u, 9u}},
    {"4 x 6", false, {9u, 9u, 9u}},
    {"", false, {9u, 9u, 9u}},
  };
  for(const Case& c : cases) {
    std::istringstream is(c.text);
    Point3u v(9u, 9u, 9u);
    EXPECT_EQ(bool(is >> v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  {
    // 256 is one above the range of an unsigned char. It must fail the read rather than wrap to 0,
    // and the two good numbers before it must not reach the vector either.
    std::istringstream is("1 2 256");
    Vector<3, unsigned char> v(9, 9, 9);
    EXPECT_FALSE(is >> v);
    EXPECT_EQ(v, (Vector<3, unsigned char>(9, 9, 9)));
  }
  // Matrices: 16 numbers row after row; colours and quaternions: 4 numbers.
  {
    // These values are short enough for the default stream precision, so the text reads back
    // exactly.
    const Matrix4d m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.5);
    std::ostringstream os;
    os << m << ' ' << Colorf(0.25f, 0.5f, 1.0f, 0.0f) << ' ' << Quaternion(0.5, -0.5, 0.5, 0.5);
    EXPECT_EQ(os.str(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16.5 0.25 0.5 1 0 0.5 -0.5 0.5 0.5");
    std::istringstream is(os.str());
    Matrix4d m2;
    Colorf c;
    Quaternion q;
    // The chained reads take 16, 4 and 4 numbers; if one type consumed too many or too few, the
    // following ones would be shifted.
    ASSERT_TRUE(is >> m2 >> c >> q);
    EXPECT_EQ(m2, m);
    EXPECT_EQ(m2(3, 3), 16.5);
    EXPECT_EQ(c, Colorf(0.25f, 0.5f, 1.0f, 0.0f));
    EXPECT_EQ(q, Quaternion(0.5, -0.5, 0.5, 0.5));
  }
}

TEST(Matrix, ProductsAgainstHandValues)
{
  const Matrix<2, 3, double> a(1, 2, 3, 4, 5, 6);
  // Row after row: (i, j) at i * 3 + j, rows are vectors.
  EXPECT_EQ(a.data()[1 * 3 + 2], 6.0);
  EXPECT_EQ(a(1, 0), 4.0);
  EXPECT_EQ(a[1], Point3d(4, 5, 6));

  const Matrix<3, 2, double> b(7, 8, 9, 10, 11, 12);
  // The first element is row 0 of a times column 0 of b: 1*7 + 2*9 + 3*11 = 58.
  EXPECT_EQ(a * b, (Matrix<2, 2, double>(58, 64, 139, 154)));
  // In the other order the shape becomes 3 x 3; the first element is 7*1 + 8*4 = 39.
  EXPECT_EQ(b * a, (Matrix3d(39, 54, 69, 49, 68, 87, 59, 82, 105)));
  // The vector acts as a column on the right: 1 - 3 = -2 and 4 - 6 = -2. It has as many components
  // as a has columns, and the result as many as a has rows.
  EXPECT_EQ(a * Point3d(1, 0, -1), Point2d(-2, -2));
  EXPECT_EQ(a.transpose(), (Matrix<3, 2, double>(1, 4, 2, 5, 3, 6)));
  EXPECT_EQ(transpose(a).transpose(), a);
  EXPECT_EQ(Matrix3d::identity() * b, b);
  EXPECT_EQ(a * Matrix3d::identity(), a);
  EXPECT_EQ(Matrix3d::identity(), Matrix3d(1, 0, 0, 0, 1, 0, 0, 0, 1));
  EXPECT_EQ(a + a, a * 2.0);
  EXPECT_EQ(a - a, (Matrix<2, 3, double>()));
  EXPECT_EQ(-a / 2.0, (Matrix<2, 3, double>(-0.5, -1, -1.5, -2, -2.5, -3)));
  EXPECT_EQ(Matrix3f(Matrix3d::identity()), Matrix3f::identity());
}

TEST(Matrix, DeterminantAndInverse)
{
  EXPECT_EQ(det(Matrix2d(3, 8, 4, 6)), -14.0);
  const Matrix3d m(1, 2, 3, 0, 1, 4, 5, 6, 0);
  // Expanded along the first row: 1 * (0 - 24) - 2 * (0 - 20) + 3 * (0 - 5) = -24 + 40 - 15 = 1.
  EXPECT_EQ(det(m), 1.0);
  Matrix3d inv;
  ASSERT_TRUE(inverse(m, inv));
  expectNear(inv, Matrix3d(-24, 18, 5, 20, -15, -4, -5, 4, 1), 1e-12);

  Matrix2d inv2;
  ASSERT_TRUE(inverse(Matrix2d(4, 7, 2, 6), inv2));
  // The determinant is 4*6 - 7*2 = 10, so the swapped and negated elements are divided by 10.
  expectNear(inv2, Matrix2d(0.6, -0.7, -0.2, 0.4));

  // A zero first pivot needs a row exchange.
  const Matrix4d p(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 4, 0);
  // Two row exchanges turn this into a diagonal with 1, 1, 4 and 2. Each flips the sign once, so
  // the product stays +8; tracking the sign wrongly would give -8.
  EXPECT_DOUBLE_EQ(det(p), 8.0);
  Matrix4d pinv;
  ASSERT_TRUE(inverse(p, pinv));
  // The 2 at (2, 3) becomes 0.5 at (3, 2), and the 4 at (3, 2) becomes 0.25 at (2, 3).
  expectNear(pinv, Matrix4d(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0.25, 0, 0, 0.5, 0));

  const Matrix4d g(2, -1, 0, 3, 1, 4, -2, 0, 0, 5, 1, -1, 3, 0, 2, 1);
  EXPECT_NEAR(det(g), -103.0, 1e-12);
  Matrix4d ginv;
  ASSERT_TRUE(inverse(g, ginv));
  expectNear(g * ginv, Matrix4d::identity(), 1e-12);
  expectNear(ginv * g, Matrix4d::identity(), 1e-12);

  // Singular: reported, and the output is left alone.
  const Matrix3d s(1, 2, 3, 2, 4, 6, 0, 1, 1);
  EXPECT_EQ(det(s), 0.0);
  // A recognisable value, so that a partial write before the singularity is noticed would show.
  Matrix3d out = Matrix3d::identity() * 7.0;
  EXPECT_FALSE(inverse(s, out));
  EXPECT_EQ(out, Matrix3d::identity() * 7.0);
  EXPECT_FALSE(inverse(Matrix4d(), ginv));
}

TEST(Matrix, PointMapDividesByFourthComponent)
{
  // Translation in column 3, applied to column vectors (p, 1).
  const Matrix4d t(2, 0, 0, 10, 0, 3, 0, 20, 0, 0, 4, 30, 0, 0, 0, 1);
  // Scale first, then shift: 2*1 + 10 = 12, 3*1 + 20 = 23, 4*1 + 30 = 34.
  EXPECT_EQ(multiplyPoint(t, Point3d(1, 1, 1)), Point3d(12, 23, 34));
  // Projective row: the result is divided by the fourth component.
  const Matrix4d h(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1);
  // The last row makes the fourth component z + 1 = 3, so (6, 9, 2) becomes (2, 3, 2/3).
  EXPECT_EQ(multiplyPoint(h, Point3d(6, 9, 2)), Point3d(2, 3, 2.0 / 3.0));
  // Doubling all 16 elements doubles the fourth component as well, and the division cancels it.
  EXPECT_EQ(multiplyPoint(t * 2.0, Point3d(1, 1, 1)), Point3d(12, 23, 34));
  // A point sent to infinity keeps its components instead of turning into inf/NaN.
  EXPECT_EQ(multiplyPoint(h, Point3d(1, 2, -1)), Point3d(1, 2, -1));
  // The inverse maps back.
  Matrix4d ti;
  ASSERT_TRUE(inverse(t, ti));
  expectNear(multiplyPoint(ti, multiplyPoint(t, Point3d(-1.5, 0.25, 8))), Point3d(-1.5, 0.25, 8));
}

// Frames: the matrix maps frame coordinates to the world with the translation in column 3, through
// every reference frame, and setting it back places the frame there.
TEST(Matrix, FrameMatrixConvention)
{
  qglviewer::Frame frame;
  frame.setPosition(10, 20, 30);
  // A quarter turn about z, which takes x to y.
  frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), M_PI / 2));
  const Matrix4d m = frameMatrix(frame);
  EXPECT_NEAR(m(0, 3), 10, 1e-12);
  EXPECT_NEAR(m(1, 3), 20, 1e-12);
  EXPECT_NEAR(m(2, 3), 30, 1e-12);
  // The fourth component 1 lets the translation act: (0, 1, 0) + (10, 20, 30) = (10, 21, 30).
  const Vector4d x = m * Vector4d(1, 0, 0, 1);  // frame x goes to world y
  EXPECT_NEAR(x[0], 10, 1e-12);
  EXPECT_NEAR(x[1], 21, 1e-12);
  EXPECT_EQ(m[3], Vector4d(0, 0, 0, 1));

  qglviewer::Frame child;
  child.setReferenceFrame(&frame);
  // The translation is relative to the reference frame, so the child's origin lies one step along
  // the parent's x axis, which is world y: again 20 + 1 = 21.
  child.setTranslation(1, 0, 0);
  EXPECT_NEAR((frameMatrix(child) * Vector4d(0, 0, 0, 1))[1], 21, 1e-12);

  // Setting a world placement on a child frame accounts for its reference frame.
  Matrix4d target = Matrix4d::identity();
  // The columns become (0, 1, 0), (-1, 0, 0) and (0, 0, 1), a pure quarter turn about z. A frame
  // holds rotation and translation without scale, so another kind of matrix could not be read back
  // unchanged.
  target(0, 1) = -1;
  target(1, 0) = 1;
  target(0, 0) = target(1, 1) = 0;
  target(0, 3) = -4;
  target(2, 3) = 7;
  setFrameMatrix(child, target);
  // The placement must be reached by changing the child's local values, not by detaching it from
  // its parent.
  EXPECT_EQ(child.referenceFrame(), &frame);
  const Matrix4d back = frameMatrix(child);
  for(size_t i = 0; i < 4; ++i)
    for(size_t j = 0; j < 4; ++j)
      EXPECT_NEAR(back(i, j), target(i, j), 1e-12) << i << " " << j;
}

TEST(BoundingBox, EmptyGrowContains)
{
  const BoundingBox3i ei;
  // The empty box is inverted, with its lower corner at the largest value and its upper at the
  // negated largest. Any point then wins both the minimum and the maximum, so growing needs no
  // special case for the first point.
  EXPECT_EQ(ei.pmin(), Point3i(2147483647, 2147483647, 2147483647));
  EXPECT_EQ(ei.pmax(), Point3i(-2147483647, -2147483647, -2147483647));
  const BoundingBox3d ed;
  EXPECT_EQ(ed[0], Point3d(1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308));
  EXPECT_EQ(ed[1], -ed[0]);
  EXPECT_TRUE(ei.empty());
  EXPECT_TRUE(ed.empty());
  // Subtracting the inverted corners would overflow an int, so an empty box has to report zero
  // size instead.
  EXPECT_EQ(ei.size(), Point3i());
  EXPECT_FALSE(ei.contains(Point3i(0, 0, 0)));
  // An unsigned upper corner has to start at 0, as negating the largest value would wrap round to
  // 1.
  EXPECT_EQ((BoundingBox<3, unsigned>().pmax()), Point3u());

  // Grown by points: the corners are the per-axis extremes.
  BoundingBox3d b;
  b |= Point3d(1, 5, -2);
  EXPECT_EQ(b.pmin(), b.pmax());
  EXPECT_TRUE(b.empty()); // a single point has no extent
  b |= Point3d(3, 2, 0);
  // This point lies within the present range on each axis and leaves the box as it is.
  b |= Point3d(2, 4, -1);
  EXPECT_EQ(b, BoundingBox3d(Point3d(1, 2, -2), Point3d(3, 5, 0)));
  EXPECT_FALSE(b.empty());
  EXPECT_EQ(b.size(), Point3d(2, 3, 2));

  // Flat on one axis is empty.
  EXPECT_TRUE(BoundingBox3i(Point3i(0, 0, 0), Point3i(4, 0, 4)).empty());

  // Lower corner inside, upper corner outside, per axis.
  const BoundingBox3i v(Point3i(0, 0, 0), Point3i(4, 5, 6));
  struct Case { Point3i p; bool inside; };
  const std::vector<Case> cases = {
    {{0, 0, 0}, true}, {{3, 4, 5}, true}, {{4, 0, 0}, false}, {{0, 5, 0}, false},
    {{0, 0, 6}, false}, {{-1, 2, 2}, false}, {{2, 2, 2}, true},
  };
  for(const Case& c : cases)
    EXPECT_EQ(v.contains(c.p), c.inside) << c.p;

  // Joining boxes: the empty box is neutral either way, and a one-point box still counts.
  EXPECT_EQ(ei | v, v);
  EXPECT_EQ(v | ei, v);
  BoundingBox3i j = v;
  // This box counts as empty() because it has no extent, yet it moves the lower x to -2 and the
  // upper z to 9. Joining must therefore not skip a box on the strength of empty().
  j |= BoundingBox3i(Point3i(-2, 1, 9), Point3i(-2, 1, 9));
  EXPECT_EQ(j, BoundingBox3i(Point3i(-2, 0, 0), Point3i(4, 5, 9)));
  j |= BoundingBox3i(Point3i(1, -3, 1), Point3i(2, 2, 2));
  EXPECT_EQ(j, BoundingBox3i(Point3i(-2, -3, 0), Point3i(4, 5, 9)));
  EXPECT_EQ(v | Point3i(10, 1, 1), BoundingBox3i(Point3i(0, 0, 0), Point3i(10, 5, 6)));
}

TEST(SymmetricTensor, ToMatrixAndByteLayout)
{
  // Directions (1, 1, 0)/sqrt2 and (-1, 1, 0)/sqrt2, third (0, 0, 1); values 3, 1, 7.
  const double s = 1.0 / std::sqrt(2.0);
  // The matrix is the sum of value times direction times its transpose: xx is 3 * 0.5 + 1 * 0.5 =
  // 2, xy is 3 * 0.5 - 1 * 0.5 = 1, and zz is 7.
  const SymmetricTensor t(Point3d(s, s, 0), Point3d(-s, s, 0), Point3d(3, 1, 7));
  expectNear(t.ev3(), Point3d(0, 0, 1));
  expectNear(t.toMatrix(), Matrix3d(2, 1, 0, 1, 2, 0, 0, 0, 7), 1e-14);

  // Directions are used as given: the lengths enter squared, a3 = a1 x a2 included.
  const SymmetricTensor u(Point3d(2, 0, 0), Point3d(0, 1, 0), Point3d(1, 1, 1));
  EXPECT_EQ(u.toMatrix(), Matrix3d(4, 0, 0, 0, 1, 0, 0, 0, 4));
  EXPECT_EQ(SymmetricTensor().toMatrix(), Matrix3d());

  // Payload bytes: ev1, ev2, evals.
  const double raw[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  SymmetricTensor b;
  std::memcpy(&b, raw, sizeof raw);
  EXPECT_EQ(b.ev1(), Point3d(1, 2, 3));
  EXPECT_EQ(b.ev2(), Point3d(4, 5, 6));
  EXPECT_EQ(b.evals(), Point3d(7, 8, 9));
  EXPECT_EQ(b, SymmetricTensor(Point3d(1, 2, 3), Point3d(4, 5, 6), Point3d(7, 8, 9)));
  // evals() hands out a reference into the tensor, and comparison has to take the values into
  // account, not just the directions.
  b.evals()[2] = 0;
  EXPECT_NE(b, SymmetricTensor(Point3d(1, 2, 3), Point3d(4, 5, 6), Point3d(7, 8, 9)));
}

TEST(Quaternion, RotateAndInverseRotate)
{
  const double pi = 3.14159265358979323846;
  const Quaternion qz(Point3d(0, 0, 1), pi / 2);
  expectNear(qz.rotate(Point3d(1, 0, 0)), Point3d(0, 1, 0));
  expectNear(qz.inverseRotate(Point3d(1, 0, 0)), Point3d(0, -1, 0));
  // A quaternion carries half the angle: a turn of pi / 2 gives cos(pi / 4) and sin(pi / 4).
  EXPECT_NEAR(qz.w(), std::cos(pi / 4), 1e-15);
  EXPECT_NEAR(qz.z(), std::sin(pi / 4), 1e-15);
  // The axis is normalised, a zero axis is no rotation.
  expectNear(Quaternion(Point3d(0, 0, 5), pi / 2).rotate(Point3d(1, 0, 0)), Point3d(0, 1, 0));
  EXPECT_EQ(Quaternion(Point3d(), 1.0), Quaternion());
  // Composition: (a * b) applies b first.
  const Quaternion qx(Point3d(1, 0, 0), pi / 2);
  // qz takes x to y, then qx takes y to z. In the other order qx leaves x where it is and qz takes
  // it to y.
  expectNear((qx * qz).rotate(Point3d(1, 0, 0)), Point3d(0, 0, 1));
  expectNear((qz * qx).rotate(Point3d(1, 0, 0)), Point3d(0, 1, 0));

  const std::vector<Quaternion> qs = {
    Quaternion(), qz, Quaternion(Point3d(1, 2, 3).normalized(), 2.1), Quaternion(Point3d(-1, 0, 1).normalized(), -0.3),
    Quaternion(0.5, 0.5, 0.5, 0.5)};
  const std::vector<Point3d> vs = {{1, 0, 0}, {0.3, -2, 5}, {-7, 1e-3, 4}};
  // Rotations preserve length, and the inverse must undo the rotation from either side. This holds
  // for unit quaternions, which all entries of the list are.
  for(const Quaternion& q : qs)
    for(const Point3d& v : vs) {
      const Point3d r = q.rotate(v);
      EXPECT_NEAR(r.norm(), v.norm(), 1e-12);
      expectNear(q.inverseRotate(r), v, 1e-12);
      expectNear(q.rotate(q.inverseRotate(v)), v, 1e-12);
    }
}

TEST(Quaternion, ViewerLibraryConversion)
{
  // Same component order (x, y, z, w) and the same rotation as the viewer library's.
  const qglviewer::Quaternion g(qglviewer::Vec(1, -2, 2), 0.7);
  // Converting copies the components without arithmetic, hence the exact comparison; the
  // quaternion built separately from axis and angle gets a small tolerance.
  const Quaternion q(g);
  EXPECT_EQ(q, Quaternion(g[0], g[1], g[2], g[3]));
  const Quaternion mine(Point3d(1, -2, 2).normalized(), 0.7);
  for(size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(mine[i], q[i], 1e-15);
  const qglviewer::Vec gv = g.rotate(qglviewer::Vec(0.5, 1, -3));
  expectNear(q.rotate(Point3d(0.5, 1, -3)), Point3d(gv.x, gv.y, gv.z), 1e-12);
  const qglviewer::Vec gi = g.inverseRotate(qglviewer::Vec(0.5, 1, -3));
  expectNear(q.inverseRotate(Point3d(0.5, 1, -3)), Point3d(gi.x, gi.y, gi.z), 1e-12);

  // The squared length is 0.01 + 0.04 + 0.09 + 0.81 = 0.95, not 1, so the exact round trip also
  // shows that neither conversion normalises.
  const Quaternion a(0.1, -0.2, 0.3, 0.9);
  const qglviewer::Quaternion back(a);
  EXPECT_EQ(back[0], 0.1);
  EXPECT_EQ(back[3], 0.9);
  EXPECT_EQ(Quaternion(back), a);
}

TEST(Quaternion, SlerpTakesShortestArc)
{
  const double pi = 3.14159265358979323846;
  const Quaternion a;
  const Quaternion b(Point3d(0, 0, 1), pi / 2);
  const Point3d x(1, 0, 0);
  expectNear(slerp(a, b, 0.0).rotate(x), x);
  expectNear(slerp(a, b, 1.0).rotate(x), Point3d(0, 1, 0));
  expectNear(slerp(a, b, 0.5).rotate(x), Point3d(std::cos(pi / 4), std::sin(pi / 4), 0));
  // -b is the same rotation; the path must not go the long way round.
  const Quaternion nb(-b.x(), -b.y(), -b.z(), -b.w());
  // The dot product of a and nb is negative, so one end has to be negated first. Without that the
  // halfway rotation would be -135 degrees instead of 45.
  expectNear(slerp(a, nb, 0.5).rotate(x), Point3d(std::cos(pi / 4), std::sin(pi / 4), 0));
  expectNear(slerp(a, nb, 0.25).rotate(x), Point3d(std::cos(pi / 8), std::sin(pi / 8), 0));
  // Equal ends give that rotation, no NaN.
  const Quaternion c = slerp(b, b, 0.3);
  for(size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(c[i], b[i], 1e-15);
}

TEST(Color, ConversionsClampAndRound)
{
  EXPECT_EQ(Colorf(), Colorf(0, 0, 0, 0));
  const Colorb cb(255, 128, 0, 51);
  EXPECT_EQ(cb.r(), 255);
  EXPECT_EQ(cb.a(), 51);
  EXPECT_EQ(Colorf(cb), Colorf(1.0f, 128 / 255.0f, 0.0f, 0.2f));
  // 1.5 is clamped to 1 and gives 255, 0.5 * 255 = 127.5 rounds up to 128, and both the negative
  // value and NaN end at 0.
  EXPECT_EQ(Colorb(Colorf(1.5f, 0.5f, -0.2f, std::nanf(""))), Colorb(255, 128, 0, 0));
  // Each byte must survive the trip through float, which needs rounding: truncation could lose one
  // step.
  EXPECT_EQ(Colorb(Colorf(cb)), cb);

  // Qt colours: out-of-range floats are clamped instead of making the QColor invalid.
  const QColor q = convertToQColor(Colorf(2.0f, 0.5f, -1.0f, 1.0f));
  ASSERT_TRUE(q.isValid());
  EXPECT_EQ(q.red(), 255);
  EXPECT_EQ(q.green(), 128);
  EXPECT_EQ(q.blue(), 0);
  EXPECT_EQ(convertToQColor(cb), QColor(255, 128, 0, 51));

  Colorf f;
  convertFromQColor(f, QColor(255, 0, 51, 102));
  EXPECT_EQ(f, Colorf(1.0f, 0.0f, 0.2f, 0.4f));
  // An invalid QColor reads as opaque black, unlike a default Colorf, whose alpha is 0.
  convertFromQColor(f, QColor());
  EXPECT_EQ(f, Colorf(0, 0, 0, 1));
  Colorb b;
  // The colour is held as hue, saturation and value, so it has to be converted to red, green and
  // blue before the components are read.
  convertFromQColor(b, QColor::fromHsv(120, 255, 255, 17));
  EXPECT_EQ(b, Colorb(0, 255, 0, 17));
  convertFromQColor(b, QColor());
  EXPECT_EQ(b, Colorb(0, 0, 0, 255));
}

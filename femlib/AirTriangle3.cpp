/*
 * Works out the force and Jacobian contributions of one air triangle and converts the element to
 * and from stored bytes. calcDerivs and calcJac read the node positions through the pointers bound
 * by initCache, and both stop early when the area has reached the threshold. Otherwise they add
 * their terms atomically to the solver entries those pointers name.
 */
#include "AirTriangle3.h"

#include "base/AtomicDouble.h"
#include "data/AttributesImpl.h"

namespace vlt::fem {

namespace {

Matrix3d nodeValues(const AirTriangle3& e)
{
  Matrix3d X;
  for(std::size_t i = 0; i < 3; ++i)
    X[i] = e.vertexData[i]->x;
  return X;
}

// A - threshold for the positions, with the edges from node 0.
double areaDeficit(const Matrix3d& X, const AirMaterial3& m, Point3d& e1, Point3d& e2)
{
  // A clockwise triangle has negative area, so its deficit is larger: area -2 with threshold 5
  // gives -7, against -3 for area 2.
  e1 = X[1] - X[0];
  e2 = X[2] - X[0];
  return 0.5 * (e1[0] * e2[1] - e1[1] * e2[0]) - m.thresholdArea;
}

}

bool airTriangleDerivatives(const Matrix3d& positions, Matrix3d& forces, const AirMaterial3& material)
{
  Point3d e1, e2;
  const double d = areaDeficit(positions, material, e1, e2);
  if(d >= 0)
    return false;
  // The factor 2 from the square cancels the half in the area. With nodes (0,0), (2,0), (0,2),
  // threshold 5 and strength 1, d is -3: node 1 gets (6,0), node 2 (0,6) and node 0 (-6,-6), so
  // the net force is zero.
  const double kd = material.constraintStrength * d;
  forces[1] = kd * Point3d(-e2[1], e2[0], 0);
  forces[2] = kd * Point3d(e1[1], -e1[0], 0);
  forces[0] = -(forces[1] + forces[2]);
  return true;
}

bool calcDerivs(const AirTriangle3& element, const AirMaterial3& material)
{
  if(!element.cacheBound())
    return false;
  Matrix3d F;
  // No force is still success; false is kept for an element whose cache is not bound.
  if(!airTriangleDerivatives(nodeValues(element), F, material))
    return true;
  for(std::size_t i = 0; i < 3; ++i)
    for(std::size_t c = 0; c < 3; ++c)
      atomicAdd((*element.derivatives[i])[c], F[i][c]);
  return true;
}

bool calcJac(const AirTriangle3& element, const AirMaterial3& material, double delta, bool analytic)
{
  if(!element.cacheBound())
    return false;
  Matrix3d X = nodeValues(element);
  Point3d e1, e2;
  const double d = areaDeficit(X, material, e1, e2);
  if(d >= 0)
    return true;
  const double k = material.constraintStrength;
  if(analytic) {
    Matrix3d F;
    airTriangleDerivatives(X, F, material);
    // Hessian of k d^2: 2k grad A grad A^T (from the forces) + 2k d Hess A (the skew parts).
    for(std::size_t i = 0; i < 3; ++i)
      for(std::size_t j = 0; j < 3; ++j) {
        double H[2][2];
        for(std::size_t r = 0; r < 2; ++r)
          for(std::size_t c = 0; c < 2; ++c)
            H[r][c] = F[i][r] * F[j][c] * 0.5 / (k * d * d);
        if(i != j) {
          // The mixed x-y derivative of the area is +1/2 when j follows i around the triangle and
          // -1/2 otherwise; times 2kd this gives the signed kd.
          const double s = j == (i + 1) % 3 ? k * d : -k * d;
          H[0][1] += s;
          H[1][0] -= s;
        }
        for(std::size_t r = 0; r < 2; ++r)
          for(std::size_t c = 0; c < 2; ++c)
            atomicAdd((*element.jacobian[i][j])(r, c), -H[r][c]);
      }
    return true;
  }
  for(std::size_t i = 0; i < 3; ++i)
    for(std::size_t c = 0; c < 2; ++c) {
      const double at = X[i][c];
      // Fresh for each column, because a shifted area at the threshold leaves its matrix untouched
      // and must then count as zero force.
      Matrix3d plus, minus;
      X[i][c] = at + delta;
      airTriangleDerivatives(X, plus, material);
      X[i][c] = at - delta;
      airTriangleDerivatives(X, minus, material);
      // Restores the saved number, as adding and subtracting delta could leave a rounding error
      // for the next column.
      X[i][c] = at;
      for(std::size_t r = 0; r < 3; ++r)
        for(std::size_t row = 0; row < 2; ++row)
          atomicAdd((*element.jacobian[r][i])(row, c), (plus[r][row] - minus[r][row]) / (2 * delta));
    }
  return true;
}

bool readAttr(AirTriangle3& value, const QByteArray& bytes, std::size_t& pos)
{
  quint64 v[3];
  for(quint64& x : v)
    readPOD(x, bytes, pos);
  // Drops any earlier bindings; only the indices are stored, so the element needs initCache before
  // it can add forces.
  value = AirTriangle3();
  for(std::size_t i = 0; i < 3; ++i)
    value.vertices[i] = CCIndex(static_cast<unsigned long>(v[i]));
  return true;
}

bool writeAttr(const AirTriangle3& value, QByteArray& bytes)
{
  for(const CCIndex& c : value.vertices)
    writePOD(quint64(c.value), bytes);
  return true;
}

// Even identical elements compare as different, so none is left out as a duplicate.
bool payloadEqual(const AirTriangle3&, const AirTriangle3&) { return false; }

} // namespace vlt::fem

namespace vlt {
// The header declares this instantiation extern, so it has to be emitted once here.
template class Attributes::Attribute<CCIndex, fem::AirTriangle3>;
}

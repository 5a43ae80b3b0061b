/*
 * Chooses axes by name and sets how they are drawn, averages face geometry per label, and measures
 * in-plane growth between two shapes of a polygon. The setters write into a colour map of the
 * mesh, where one channel per direction holds visibility, length scale and length limit.
 * computePDGs flattens both shapes with planeCoordinates, fits a linear map between them and
 * splits it with eigen2. heatFromCellAxis then reduces tensors of this kind to one number per
 * label. Nothing is kept here between calls.
 */
#include "algo/Axes.h"

#include "algo/Labels.h"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/ColorMapLookup.h"
#include "data/Mesh.h"
#include "geom/SymmetricTensor.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vlt {

namespace {

using Point = Vector<3, double>;

// The group's choice can be something other than an axis, so it only counts when it appears in
// names; otherwise the result is an empty string.
QString currentOf(Mesh& mesh, const QString& cc, const QString& group, const QStringList& names)
{
  const QString choice = mesh.drawParms(cc).currentRenderChoice(group);
  return names.contains(choice) ? choice : QString();
}

void setDisplay(ColorMap& cm, double scale, bool reset, const Vector<3, bool>& shown)
{
  for(unsigned j = 0; j < 3; ++j) {
    ColorMap::ChannelMap& channel = channelMap(cm, j);
    channel.visible = shown[j];
    // NaN, infinite, zero and negative scales leave a positive scale in place. The negated test
    // below also replaces a stored NaN by 1.
    if(scale > 0 && std::isfinite(scale))
      channel.bounds[0] = scale;
    else if(!(channel.bounds[0] > 0))
      channel.bounds[0] = 1.0;
    if(reset)
      channel.bounds[1] = 0.0;
  }
}

// A unit vector orthogonal to the unit vector n.
Point orthogonal(const Point& n)
{
  // Crossing n with the axis of its smallest component keeps the product well away from zero: that
  // component is at most 1/sqrt(3), so the length before normalizing is at least sqrt(2/3).
  const std::size_t k = std::fabs(n[0]) <= std::fabs(n[1]) && std::fabs(n[0]) <= std::fabs(n[2]) ? 0
                        : std::fabs(n[1]) <= std::fabs(n[2])                                       ? 1
                                                                                                   : 2;
  Point e;
  e[k] = 1.0;
  return (n ^ e).normalized();
}

// The shape centred on its mean, in coordinates of an orthonormal basis (u, v) of its plane;
// false when it has no vector area.
bool planeCoordinates(const std::vector<Point>& points, Point& u, Point& v, std::vector<Vector<2, double>>& xy)
{
  // The sums here rely on a default Point being zero, and the division needs at least one point,
  // which computePDGs ensures by its size check.
  Point mean;
  for(const Point& p : points)
    mean += p;
  mean /= double(points.size());
  // The cross products add up to twice the vector area, but only the direction is used. For a unit
  // square in the xy plane the sum is (0, 0, 2), so n is (0, 0, 1).
  Point area;
  for(std::size_t i = 0; i < points.size(); ++i)
    area += (points[i] - mean) ^ (points[(i + 1) % points.size()] - mean);
  const double a = norm(area);
  // Written as a negation so that a NaN area is refused along with a zero one.
  if(!(a > 0) || !std::isfinite(a))
    return false;
  const Point n = area / a;
  u = orthogonal(n);
  // The basis (u, v, n) is right-handed, so the corners run counter-clockwise in (u, v) for either
  // winding of the polygon.
  v = n ^ u;
  xy.clear();
  for(const Point& p : points)
    xy.emplace_back((p - mean) * u, (p - mean) * v);
  return true;
}

// Eigenvalues (descending) and unit eigenvectors of the symmetric 2 x 2 matrix [[a, b], [b, c]].
void eigen2(double a, double b, double c, double l[2], Vector<2, double> e[2])
{
  // For [[2, 1], [1, 2]] the mean is 2 and d is 1, giving eigenvalues 3 and 1 with directions (1,
  // 1) and (-1, 1), each divided by sqrt(2).
  const double mean = 0.5 * (a + c), d = std::hypot(0.5 * (a - c), b);
  l[0] = mean + d;
  l[1] = mean - d;
  // With equal eigenvalues every direction is an eigenvector and both rows below would be zero,
  // leaving nothing to normalize.
  if(d == 0) {
    e[0] = Vector<2, double>(1.0, 0.0);
  } else {
    // Of the two rows of A - l0 I, the longer gives the better-conditioned null vector.
    const Vector<2, double> r1(b, l[0] - a), r2(l[0] - c, b);
    e[0] = (normsq(r1) >= normsq(r2) ? r1 : r2).normalized();
  }
  e[1] = Vector<2, double>(-e[0][1], e[0][0]);
}

} // namespace

QString getAxis(Mesh& mesh, const QString& cc, const QString& name)
{
  // A given name is returned as it stands, without checking that such an axis exists.
  if(!name.isEmpty())
    return name;
  return currentOf(mesh, cc, "Axis", mesh.axisAttrList(cc));
}

QString getCellAxis(Mesh& mesh, const QString& cc, const QString& name)
{
  if(!name.isEmpty())
    return name;
  return currentOf(mesh, cc, "Cell Axis", mesh.cellAxisAttrList(cc, mesh.labeling()));
}

void setAxis(Mesh& mesh, const QString& cc, const QString& axis, double scale, bool reset, const Vector<3, bool>& shown)
{
  setDisplay(mesh.axisColorMap(cc, axis), scale, reset, shown);
}

void setCellAxis(Mesh& mesh, const QString& cc, const QString& axis, const QString& labeling, double scale, bool reset,
                 const Vector<3, bool>& shown)
{
  setDisplay(mesh.cellAxisColorMap(cc, axis, labeling.isEmpty() ? mesh.labeling() : labeling), scale, reset, shown);
}

void centersNormalsFaces(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                         const AttrMap<int, int>* labelMap, AttrMap<int, Matrix<2, 3, double>>& out)
{
  struct Sums {
    Point center, normal;
    double area = 0;
  };
  std::map<int, Sums> sums;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const CCIndexData& d = indexAttr[f];
    // Skipping faces without positive area means a label enters sums only with a positive total,
    // so the division by area below never divides by zero.
    if(!(d.measure > 0))
      continue;
    Sums& s = sums[getLabel(d.label, labelMap)];
    // Areas 1 and 3 with centres at x = 0 and x = 4 give 12 / 4 = 3.
    s.center += d.measure * d.pos;
    s.normal += d.measure * d.nrml;
    s.area += d.measure;
  }
  out.clear();
  for(const auto& e : sums) {
    const Point c = e.second.center / e.second.area, n = e.second.normal.normalized();
    Matrix<2, 3, double>& m = out[e.first];
    for(std::size_t i = 0; i < 3; ++i) {
      m(0, i) = c[i];
      m(1, i) = n[i];
    }
  }
}

void computePDGs(const std::vector<Point>& points, const std::vector<Point>& otherPoints, SymmetricTensor& tensor,
                 SymmetricTensor& otherTensor)
{
  // Both results are reset first, so every early return below leaves zero tensors.
  tensor = SymmetricTensor();
  otherTensor = SymmetricTensor();
  if(points.size() < 3 || points.size() != otherPoints.size())
    return;
  Point u1, v1, u2, v2;
  std::vector<Vector<2, double>> a, b;
  if(!planeCoordinates(points, u1, v1, a) || !planeCoordinates(otherPoints, u2, v2, b))
    return;
  // F = (sum b a^T) (sum a a^T)^-1.
  double ba[2][2] = {{0, 0}, {0, 0}}, aa[2][2] = {{0, 0}, {0, 0}};
  // Both shapes are centred on their means, so a translation between them has no effect on F.
  for(std::size_t i = 0; i < a.size(); ++i)
    for(std::size_t r = 0; r < 2; ++r)
      for(std::size_t c = 0; c < 2; ++c) {
        ba[r][c] += b[i][r] * a[i][c];
        aa[r][c] += a[i][r] * a[i][c];
      }
  const double det = aa[0][0] * aa[1][1] - aa[0][1] * aa[1][0];
  // Also returns when det is NaN, before it can spread into the tensors.
  if(!(std::fabs(det) > 0))
    return;
  const double inv[2][2] = {{aa[1][1] / det, -aa[0][1] / det}, {-aa[1][0] / det, aa[0][0] / det}};
  double F[2][2];
  for(std::size_t r = 0; r < 2; ++r)
    for(std::size_t c = 0; c < 2; ++c)
      F[r][c] = ba[r][0] * inv[0][c] + ba[r][1] * inv[1][c];
  // V and s^2 from F^T F; U = F V / s.
  const double c00 = F[0][0] * F[0][0] + F[1][0] * F[1][0], c01 = F[0][0] * F[0][1] + F[1][0] * F[1][1],
               c11 = F[0][1] * F[0][1] + F[1][1] * F[1][1];
  double l[2];
  Vector<2, double> V[2];
  eigen2(c00, c01, c11, l, V);
  // F^T F has no negative eigenvalues in exact arithmetic; the clamp stops a tiny negative from
  // rounding from becoming NaN. With F = diag(2, 0.5) the eigenvalues 4 and 0.25 give stretches 2
  // and 0.5.
  const double s[2] = {std::sqrt(std::max(l[0], 0.0)), std::sqrt(std::max(l[1], 0.0))};
  Vector<2, double> U[2];
  for(std::size_t k = 0; k < 2; ++k)
    U[k] = Vector<2, double>(F[0][0] * V[k][0] + F[0][1] * V[k][1], F[1][0] * V[k][0] + F[1][1] * V[k][1]);
  // A zero stretch leaves no image to normalize. U[0] then takes a fixed direction and U[1] the
  // perpendicular of U[0], so U[0] has to be finished first.
  if(s[0] > 0)
    U[0] /= s[0];
  else
    U[0] = Vector<2, double>(1.0, 0.0);
  U[1] = s[1] > 0 ? U[1] / s[1] : Vector<2, double>(-U[0][1], U[0][0]);
  const Point values(s[0], s[1], 0.0);
  // V is expressed in the basis of the earlier plane and U in that of the later one; mixing the
  // bases would turn the directions.
  tensor = SymmetricTensor(V[0][0] * u1 + V[0][1] * v1, V[1][0] * u1 + V[1][1] * v1, values);
  otherTensor = SymmetricTensor(U[0][0] * u2 + U[0][1] * v2, U[1][0] * u2 + U[1][1] * v2, values);
}

bool heatFromCellAxis(const QString& type, const AttrMap<int, SymmetricTensor>& cellAxis, AttrMap<int, double>& heat)
{
  enum { Ratio, Max, Min, P12, P123 } kind;
  if(type == QLatin1String("Ratio") || type == QLatin1String("Ratio_Stretch"))
    kind = Ratio;
  else if(type == QLatin1String("Max"))
    kind = Max;
  else if(type == QLatin1String("Min"))
    kind = Min;
  else if(type == QLatin1String("P1xP2"))
    kind = P12;
  else if(type == QLatin1String("P1xP2xP3"))
    kind = P123;
  else
    return false;
  // Cleared only after the type is recognised, which is what leaves heat untouched on a false
  // return.
  heat.clear();
  for(const auto& e : cellAxis) {
    const Point& l = e.second.evals();
    double value = 0;
    switch(kind) {
    case Ratio: {
      const double hi = std::max(std::fabs(l[0]), std::fabs(l[1])), lo = std::min(std::fabs(l[0]), std::fabs(l[1]));
      // The continue moves on to the next label, so nothing is stored for this one. Values -3 and
      // 1.5 give a ratio of 2.
      if(!(lo > 0))
        continue;
      value = hi / lo;
      break;
    }
    // Max and Min compare signed values, unlike Ratio: for -3 and 1, Max is 1.
    case Max: value = std::max(l[0], l[1]); break;
    case Min: value = std::min(l[0], l[1]); break;
    case P12: value = l[0] * l[1]; break;
    // Tensors from computePDGs have a third value of 0, so this product is 0 for them.
    case P123: value = l[0] * l[1] * l[2]; break;
    }
    if(std::isfinite(value))
      heat[e.first] = value;
  }
  return true;
}

} // namespace vlt

#pragma once

// The air mesh element: a planar triangle that resists losing area. Below a threshold area its
// signed area A in the xy plane (positive counter-clockwise) costs k (A - threshold)^2, whose
// negative gradient drives its three nodes apart, so that a deforming 2-D mesh embedded in air
// triangles cannot collapse or turn them over. Only x and y take part.

#include "FemElement.h"

#include "data/Attributes.h"
#include "io/AttrPayload.h"

#include <QByteArray>

#include <cstddef>
#include <type_traits>

namespace vlt::fem {

struct AirMaterial3
{
  double thresholdArea = 5;
  double constraintStrength = 1;
};

class AirTriangle3 : public Triangle3<Point3d>
{
public:
  ~AirTriangle3() override = default;
};

// Forces (row i: node i) of the penalty at positions (row i: node i); false, forces untouched,
// when the area is at or above the threshold.
bool airTriangleDerivatives(const Matrix3d& positions, Matrix3d& forces, const AirMaterial3& material);
// Add the element's forces to its nodes' derivatives, or its Jacobian blocks (analytic, or by
// central differences of step delta); atomic, so faces sharing nodes may run at once.
bool calcDerivs(const AirTriangle3& element, const AirMaterial3& material);
bool calcJac(const AirTriangle3& element, const AirMaterial3& material, double delta, bool analytic);

// 24 bytes: the three vertex indices as 64-bit numbers. Every entry is written.
bool readAttr(AirTriangle3& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const AirTriangle3& value, QByteArray& bytes);
bool payloadEqual(const AirTriangle3& a, const AirTriangle3& b);

} // namespace vlt::fem

namespace vlt {
template <> struct PayloadFixedSize<fem::AirTriangle3> : std::true_type {};
extern template class Attributes::Attribute<CCIndex, fem::AirTriangle3>;
}

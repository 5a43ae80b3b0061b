#pragma once

// Short names of the geometry types in common use.

#include "geom/BoundingBox.h"
#include "geom/Color.h"
#include "geom/Matrix.h"
#include "geom/Quaternion.h"
#include "geom/SymmetricTensor.h"
#include "geom/Vector.h"

namespace vlt {

using Point1d = Vector<1, double>;
using Point2d = Vector<2, double>;
using Point3d = Vector<3, double>;
using Point4d = Vector<4, double>;
using Point2f = Vector<2, float>;
using Point3f = Vector<3, float>;
using Point4f = Vector<4, float>;
using Point2i = Vector<2, int>;
using Point3i = Vector<3, int>;
using Point2u = Vector<2, unsigned>;
using Point3u = Vector<3, unsigned>;
using Point3uc = Vector<3, unsigned char>;
using Point4uc = Vector<4, unsigned char>;

using Vector2d = Point2d;
using Vector3d = Point3d;
using Vector4d = Point4d;
using Vector2f = Point2f;
using Vector3f = Point3f;
using Vector4f = Point4f;
using Vector2i = Point2i;
using Vector3i = Point3i;
using Vector3u = Point3u;

using Matrix2d = Matrix<2, 2, double>;
using Matrix3d = Matrix<3, 3, double>;
using Matrix4d = Matrix<4, 4, double>;
using Matrix2f = Matrix<2, 2, float>;
using Matrix3f = Matrix<3, 3, float>;
using Matrix4f = Matrix<4, 4, float>;

using Colorf = Color<float>;
using Colorb = Color<unsigned char>;

using BoundingBox2d = BoundingBox<2, double>;
using BoundingBox3d = BoundingBox<3, double>;
using BoundingBox3f = BoundingBox<3, float>;
using BoundingBox2i = BoundingBox<2, int>;
using BoundingBox3i = BoundingBox<3, int>;

} // namespace vlt

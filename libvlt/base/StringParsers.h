#pragma once

#include "geom/Vector.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <type_traits>
#include <vector>

namespace vlt {

// Boolean parameters: "t", "true", "on", "yes", "y", "1" in any case are true; anything else false.
bool stringToBool(const QString& text);

// Dimension names: "Vertices" 0, "Edges" 1, "Faces" 2, "Volumes" 3 (any case); anything else 0.
int stringToDim(const QString& text);

// "All" gives every dimension (edges only when allWithEdges); otherwise each dimension word found
// anywhere in the text, in ascending order.
std::vector<int> stringToDimVec(const QString& text, bool allWithEdges);

// Vectors travel in parameters as blank-separated numbers. Runs of blanks count as one separator;
// missing or unreadable components are 0, surplus parts are ignored.
template <typename V> V stringTo(const QString& text);

template <size_t N, typename T> Vector<N, T> stringToVector(const QString& text)
{
  Vector<N, T> v;
  const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
  for(size_t i = 0; i < N && i < size_t(parts.size()); ++i)
    v[i] = T(parts[int(i)].toDouble());
  return v;
}

// A vector from numbers already read (a parameter's ProcessParms::parmNumbers): missing
// components are 0, surplus ones are ignored, as for the text form.
template <typename V> V vectorFrom(const QList<double>& numbers)
{
  V v;
  for(std::size_t i = 0; i < V::size() && i < std::size_t(numbers.size()); ++i)
    v[i] = typename std::remove_reference<decltype(v[0])>::type(numbers[int(i)]);
  return v;
}

template <> inline Vector<1, double> stringTo<Vector<1, double>>(const QString& t) { return stringToVector<1, double>(t); }
template <> inline Vector<2, double> stringTo<Vector<2, double>>(const QString& t) { return stringToVector<2, double>(t); }
template <> inline Vector<3, double> stringTo<Vector<3, double>>(const QString& t) { return stringToVector<3, double>(t); }
template <> inline Vector<4, double> stringTo<Vector<4, double>>(const QString& t) { return stringToVector<4, double>(t); }

}

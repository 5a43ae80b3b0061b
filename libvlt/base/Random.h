#pragma once

#include <QtGlobal>

namespace vlt {

// The layer's one random generator, safe to call from several threads. After sran(seed) the
// sequence drawn on one thread is fixed.
void sran_time();
void sran(quint64 seed);
// Uniform in [0, x).
double ran(double x = 1.0);
// Normal with the given mean and standard deviation.
double gaussRan(double mean, double sigma);

}

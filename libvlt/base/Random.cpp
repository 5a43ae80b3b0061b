/*
 * Draws every number from one mutex-guarded engine, which runs from a fixed seed until sran or
 * sran_time reseeds it.
 */
#include "base/Random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace vlt {

namespace {
std::mutex generatorMutex;
std::mt19937_64& generator()
{
  static std::mt19937_64 g(5489u);
  return g;
}
}

void sran_time()
{
  sran(quint64(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

void sran(quint64 seed)
{
  std::lock_guard<std::mutex> lock(generatorMutex);
  generator().seed(seed);
}

double ran(double x)
{
  std::lock_guard<std::mutex> lock(generatorMutex);
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator()) * x;
}

double gaussRan(double mean, double sigma)
{
  std::lock_guard<std::mutex> lock(generatorMutex);
  // A fresh distribution per call carries no spare value over, so a reseed fully restarts the
  // sequence.
  return std::normal_distribution<double>(mean, sigma)(generator());
}

}

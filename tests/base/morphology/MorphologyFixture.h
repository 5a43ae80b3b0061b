#pragma once

// What the morphology and label clean-up tests share: the stack fixture with both stores made,
// volumes filled with zeros by default, seeded label volumes, and the outside results of
// morphology_oracle.py.

#include "FilterOracle.h"
#include "PythonOracle.h"
#include "StackFixture.h"

#include "base/Environment.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace vlt::test {

using Values = Voxels;

inline Values values(const Store& s) { return voxels(s); }
inline Values values(const HostVector<ushort>& v) { return Values(v.begin(), v.end()); }

// Regions around random seeds (each the voxels nearest to its seed, so every region is
// connected), numbered with random labels; every fifth seed gives background.
inline void fillRegions(HostVector<ushort>& v, const Vector<3, unsigned>& size, unsigned seeds, unsigned seed)
{
  std::mt19937 gen(seed);
  std::vector<Vector<3, int>> at(seeds);
  std::vector<ushort> label(seeds);
  for(unsigned s = 0; s < seeds; ++s) {
    at[s] = Vector<3, int>(int(gen() % size.x()), int(gen() % size.y()), int(gen() % size.z()));
    label[s] = s % 5 == 4 ? 0 : ushort(1 + gen() % 65535);
  }
  size_t i = 0;
  for(int z = 0; z < int(size.z()); ++z)
    for(int y = 0; y < int(size.y()); ++y)
      for(int x = 0; x < int(size.x()); ++x, ++i) {
        unsigned best = 0;
        int bestDist = INT_MAX;
        for(unsigned s = 0; s < seeds; ++s) {
          const int dx = x - at[s].x(), dy = y - at[s].y(), dz = z - at[s].z();
          const int d = dx * dx + dy * dy + dz * dz;
          if(d < bestDist) {
            bestDist = d;
            best = s;
          }
        }
        v[i] = label[best];
      }
}

class StackCase : public StackFixture {
protected:
  void SetUp() override
  {
    StackFixture::SetUp();
    store("Main");
    store("Work");
  }
  void TearDown() override
  {
    StackFixture::TearDown();
    vltSetOmpNumThreads(0);
  }

  // The stack takes the size; "Main" holds the voxels (x fastest; none: zeros) and is marked
  // unchanged.
  Store& fill(const Vector<3, unsigned>& size, const Values& v = Values())
  {
    if(!v.empty())
      return StackFixture::fill(size, v);
    return StackFixture::fill(size, Values(size_t(size.x()) * size.y() * size.z(), 0));
  }
  Store& main() { return store("Main"); }
  Store& work() { return store("Work"); }

  // Runs the process of that menu path with these values, the others at their defaults.
  bool runMenu(const QString& path, const Parms& parms = {}) { return process(path, parms).run(); }
};

// The jobs of morphology_oracle.py, run in one call.
struct MorphologyJobs : FilterOracle {
  MorphologyJobs() : FilterOracle("tests/base/morphology/morphology_oracle.py") {}

  // Queues the job on the volume; result(job) reads its output back after run().
  size_t add(const char* op, const HostVector<ushort>& in, const Vector<3, unsigned>& size, QJsonObject extra = {})
  {
    job(op, size, in, extra);
    return size_t(jobs.size() - 1);
  }
  Values result(size_t job) const
  {
    return values(readRaw(folder.filePath(QString("out%1.raw").arg(job))));
  }
};

}

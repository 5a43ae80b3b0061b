#pragma once

// What the morphology and label clean-up tests share: a stack "S" with the stores "Main" and
// "Work" of a given size, seeded label volumes, and the outside results of morphology_oracle.py.

#include "PythonOracle.h"
#include "StackTestUtil.h"

#include "base/Environment.h"
#include "base/Information.h"
#include "base/Progress.h"
#include "core/SetupProcess.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vlt::test {

using Values = std::vector<ushort>;

inline Values values(const Store& s) { return Values(s.data().begin(), s.data().end()); }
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

class StackCase : public ::testing::Test {
protected:
  void SetUp() override
  {
    progressClearCancel();
    Information::init([this](const QString& text, bool) { status = text; });
    stack = setup.getStack("S", Process::CreateStack);
    stack->addStore("Main");
    stack->addStore("Work");
    setup.setCurrentStack("S", "Main");
  }
  void TearDown() override
  {
    Information::init(nullptr);
    progressClearCancel();
    vltSetOmpNumThreads(0);
  }

  // The stack takes the size; "Main" holds the voxels (x fastest; none: zeros) and is marked
  // unchanged.
  Store& fill(const Vector<3, unsigned>& size, const Values& v = Values())
  {
    stack->setSize(size);
    Store& main = *stack->getStore("Main");
    std::fill(main.data().begin(), main.data().end(), ushort(0));
    if(!v.empty()) {
      EXPECT_EQ(v.size(), main.size());
      std::copy(v.begin(), v.end(), main.data().begin());
    }
    main.clearChanged();
    return main;
  }
  Store& main() { return *stack->getStore("Main"); }
  Store& work() { return *stack->getStore("Work"); }

  // Runs the process of that menu path with the values given by name, the others at their
  // defaults.
  bool runMenu(const QString& path, const std::vector<std::pair<QString, QString>>& parms = {})
  {
    Process* p = setup.getProcess(path);
    EXPECT_NE(p, nullptr) << path.toStdString();
    if(!p)
      return false;
    p->setParms(p->parmDefaults());
    for(const auto& [name, value] : parms)
      p->setParm(name, value);
    return p->run();
  }

  SetupProcess setup;
  Stack* stack = nullptr;
  QString status;
};

// A list of morphology_oracle.py jobs, run in one call; results() reads their outputs back.
class OracleJobs {
public:
  OracleJobs() { EXPECT_TRUE(_folder.isValid()); }

  // Queues the job on the volume; returns the job's index.
  size_t add(const char* op, const HostVector<ushort>& in, const Vector<3, unsigned>& size, QJsonObject extra = {})
  {
    const QString input = _folder.filePath(QString("in%1.raw").arg(_jobs.size()));
    writeRaw(input, in);
    extra["op"] = op;
    extra["in"] = input;
    extra["out"] = _folder.filePath(QString("out%1.raw").arg(_jobs.size()));
    extra["size"] = QJsonArray{int(size.x()), int(size.y()), int(size.z())};
    _jobs.append(extra);
    return size_t(_jobs.size() - 1);
  }

  OracleResult run()
  {
    const QString list = _folder.filePath("jobs.json");
    writeBytes(list, QJsonDocument(QJsonObject{{"jobs", _jobs}}).toJson());
    return runPython("tests/base/morphology/morphology_oracle.py", {"jobs", list});
  }

  Values result(size_t job) const
  {
    return values(readRaw(_folder.filePath(QString("out%1.raw").arg(job))));
  }

private:
  QTemporaryDir _folder;
  QJsonArray _jobs;
};

}

#pragma once

// The jobs of multistack_oracle.py (numpy, scipy, pandas), gathered by a test and run at once, the
// stack geometry they take, and a fixture of one current stack.

#include "StackTestUtil.h"

#include "core/SetupProcess.h"
#include "data/Stack.h"

#include <QGLViewer/manipulatedFrame.h>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <string>

namespace vlt::test {

inline QJsonArray json(const Vector<3, double>& v) { return QJsonArray{v[0], v[1], v[2]}; }
inline QJsonArray json(const Vector<3, unsigned>& v) { return QJsonArray{int(v[0]), int(v[1]), int(v[2])}; }

// Size, step, origin and the frame in use, as the oracle reads a stack.
inline QJsonObject geometry(const Stack& stack)
{
  const qglviewer::Frame& f = stack.activeFrame();
  const qglviewer::Vec p = f.position();
  const qglviewer::Quaternion q = f.orientation();
  return QJsonObject{{"size", json(stack.size())},
                     {"step", json(stack.step())},
                     {"origin", json(stack.origin())},
                     {"frame", QJsonObject{{"pos", QJsonArray{p.x, p.y, p.z}}, {"quat", QJsonArray{q[0], q[1], q[2], q[3]}}}}};
}

class OracleJobs {
public:
  explicit OracleJobs(const QTemporaryDir& folder) : _folder(folder) {}

  // A new file of the folder; with data, the voxels are written to it.
  QString file(const char* stem) { return _folder.filePath(QString("%1%2").arg(stem).arg(_files++)); }
  QString raw(const HostVector<ushort>& data)
  {
    const QString path = file("in") + ".raw";
    writeRaw(path, data);
    return path;
  }
  // The job's index among the results.
  int add(const QJsonObject& job)
  {
    _jobs.append(job);
    return _jobs.size() - 1;
  }
  // False when the oracle could not run: `skipped` then says why, or the test has failed.
  bool run(std::string& skipped)
  {
    const QString list = file("jobs") + ".json";
    writeBytes(list, QJsonDocument(QJsonObject{{"jobs", _jobs}}).toJson());
    const OracleResult r = runPython("tests/base/multistack/multistack_oracle.py", {"jobs", list});
    if(r.code == 77) {
      skipped = r.err.toStdString();
      return false;
    }
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    _results = QJsonDocument::fromJson(r.out).array();
    _jobs = QJsonArray();
    return r.code == 0;
  }
  QJsonObject result(int i) const { return _results.at(i).toObject(); }

private:
  const QTemporaryDir& _folder;
  QJsonArray _jobs, _results;
  int _files = 0;
};

// A current stack "S" (its store "Main" current) and a folder for files.
class OneStackTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(folder.isValid());
    stack = setup.getStack("S", Process::CreateStack);
    setup.setCurrentStack("S", "Main");
  }
  QString path(const char* name) const { return folder.filePath(name); }

  QTemporaryDir folder;
  SetupProcess setup;
  Stack* stack = nullptr;
};

}

// Runs the gathered jobs; skips the test when python modules are missing, returns when it failed.
#define VLT_RUN_ORACLE(jobs)                                                                              \
  do {                                                                                                     \
    std::string skipped_;                                                                                  \
    if(!(jobs).run(skipped_)) {                                                                            \
      if(!skipped_.empty())                                                                                \
        GTEST_SKIP() << skipped_;                                                                          \
      return;                                                                                              \
    }                                                                                                      \
  } while(false)

#pragma once

// The outside results of filter_oracle.py, or of a script of the same form: jobs over raw volumes
// written to a temporary folder, run in one call of Debian's python.

#include "StackTestUtil.h"

#include "base/HostVector.h"
#include "geom/Geometry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstring>

namespace vlt::test {

class FilterOracle {
public:
  // The script (path from the source root) takes "jobs FILE.json", as filter_oracle.py does.
  explicit FilterOracle(const char* script = "tests/base/filters/filter_oracle.py") : script(script) {}

  // Adds a job of that op over the voxels; returns the path of its "out" file.
  QString job(const char* op, const Vector3u& size, const HostVector<ushort>& in, QJsonObject extra = {})
  {
    const int k = jobs.size();
    extra["op"] = op;
    extra["in"] = file(QString("in%1.raw").arg(k), in);
    extra["out"] = folder.filePath(QString("out%1.raw").arg(k));
    extra["size"] = QJsonArray{int(size[0]), int(size[1]), int(size[2])};
    jobs.append(extra);
    return extra["out"].toString();
  }
  // Writes the voxels as a raw file of the folder; returns its path.
  QString file(const QString& name, const HostVector<ushort>& v)
  {
    writeRaw(folder.filePath(name), v);
    return folder.filePath(name);
  }
  // Runs the jobs; the result's output holds the JSON list of what each job returned.
  OracleResult run()
  {
    writeBytes(folder.filePath("jobs.json"), QJsonDocument(QJsonObject{{"jobs", jobs}}).toJson());
    return runPython(script, {"jobs", folder.filePath("jobs.json")});
  }

  const char* script;
  QTemporaryDir folder;
  QJsonArray jobs;
};

inline HostVector<float> readFloats(const QString& path)
{
  const QByteArray bytes = fileBytes(path);
  HostVector<float> v(size_t(bytes.size()) / sizeof(float));
  std::memcpy(v.data(), bytes.constData(), v.size() * sizeof(float));
  return v;
}

}

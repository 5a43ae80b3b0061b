#pragma once

// Runs a python script of the source tree with Debian's /usr/bin/python3 as an outside check.
// A script exits with 77 when a module it needs is missing; the test then skips.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vlt::test {

struct PythonResult {
  int code = -1;
  QByteArray out;
  QByteArray err;
  QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// script is relative to the source tree; a script still running after timeoutMs is killed.
inline PythonResult runPython(const QString& script, const QStringList& args, int timeoutMs = 600000)
{
  PythonResult r;
  if(!QFile::exists("/usr/bin/python3")) {
    r.code = 77;
    r.err = "/usr/bin/python3 is missing";
    return r;
  }
  QProcess py;
  py.start("/usr/bin/python3", QStringList{QString(VLT_SOURCE_DIR "/") + script} + args);
  if(!py.waitForFinished(timeoutMs)) {
    py.kill();
    py.waitForFinished();
    r.err = "python did not finish";
    return r;
  }
  r.code = py.exitStatus() == QProcess::NormalExit ? py.exitCode() : -1;
  r.out = py.readAllStandardOutput();
  r.err = py.readAllStandardError();
  return r;
}

}

// Skips the test when the script's modules are missing, fails it on any other error.
#define VLT_PYTHON_OR_SKIP(result)                                                                     \
  do {                                                                                                 \
    if((result).code == 77)                                                                            \
      GTEST_SKIP() << "python module missing: " << (result).err.toStdString();                         \
    ASSERT_EQ((result).code, 0) << (result).err.toStdString();                                         \
  } while(0)

#pragma once

// Outside checks: a python script of the source tree run by Debian's /usr/bin/python3. By the
// tests' convention a script exits with 77 when a python module it needs is missing.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vlt::test {

struct OracleResult {
  int code = -1;
  QByteArray out;
  QByteArray err;
  QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// Runs the script (path from the source root) with the arguments, `input` on its standard input,
// in the working folder when one is given. A missing python gives code 77, a script that does not
// finish in time code -1.
inline OracleResult runPython(const QString& script, const QStringList& args, const QByteArray& input = QByteArray(),
                              int timeoutMs = 600000, const QString& workingFolder = QString())
{
  OracleResult r;
  if(!QFile::exists("/usr/bin/python3")) {
    r.code = 77;
    r.err = "/usr/bin/python3 is missing";
    return r;
  }
  QProcess p;
  if(!workingFolder.isEmpty())
    p.setWorkingDirectory(workingFolder);
  p.start("/usr/bin/python3", QStringList{QString(VLT_SOURCE_DIR "/") + script} + args);
  if(!input.isEmpty())
    p.write(input);
  p.closeWriteChannel();
  if(!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = "python did not finish";
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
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

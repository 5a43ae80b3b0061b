#pragma once

// Runs the current test alone in a new process of the test binary, for a test that the state
// earlier tests leave in the process would make pointless (memory they freed, for one).

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace vlt::test {

// True in the process of its own: the test goes on. Otherwise the test is run there, is expected
// to pass, and false is returned: the caller returns.
inline bool runsAlone()
{
  const char* alone = "VLT_TEST_ALONE";
  if(qEnvironmentVariableIsSet(alone))
    return true;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess self;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(alone, "1");
  self.setProcessEnvironment(environment);
  self.setProcessChannelMode(QProcess::MergedChannels);
  self.start(QFileInfo("/proc/self/exe").canonicalFilePath(),
             {QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
  const bool finished = self.waitForFinished(-1);
  const QByteArray output = self.readAll();
  EXPECT_TRUE(finished && self.exitStatus() == QProcess::NormalExit && self.exitCode() == 0)
    << output.right(6000).toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.right(6000).toStdString();
  return false;
}

}

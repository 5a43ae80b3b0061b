// The committed fuzz corpora and the inputs of past findings, fed through the fuzz entries in the
// normal build: every file is read without an escaping exception or a crash, so a fault once found
// and mended stays mended.

#include "FuzzTargets.h"

#include "StderrCapture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

QStringList inputsOf(const std::string& target)
{
  QStringList files;
  for(const char* folder : {"corpus", "regressions"}) {
    const QDir dir(QString(VLT_SOURCE_DIR "/tests/fuzz/%1/%2").arg(folder, QString::fromStdString(target)));
    for(const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name))
      files << f.filePath();
  }
  return files;
}

std::vector<std::string> targetNames()
{
  std::vector<std::string> names;
  for(const vlt::fuzz::Target& t : vlt::fuzz::targets())
    names.push_back(t.name);
  return names;
}

class Replay : public ::testing::TestWithParam<std::string> {};

}

TEST_P(Replay, EveryInputIsReadOrRefused)
{
  const vlt::fuzz::Target* target = vlt::fuzz::findTarget(GetParam());
  ASSERT_NE(target, nullptr);
  const QStringList files = inputsOf(GetParam());
  // Every target keeps its seeds in the repository.
  EXPECT_FALSE(files.isEmpty());
  for(const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The readers' diagnostics are not what is tested here.
    vlt::test::StderrCapture err;
    std::ostringstream out;
    std::streambuf* const old = std::cout.rdbuf(out.rdbuf());
    try {
      target->feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    } catch(...) {
      std::cout.rdbuf(old);
      ADD_FAILURE() << "an exception escaped the reader or the use of what it read";
      continue;
    }
    std::cout.rdbuf(old);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(targetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

#pragma once

// Every case of a test binary in a fresh working folder of its own: a file that one case leaves
// behind is not seen by the next when the binary runs all its cases in one process.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vlt::test {

class CaseFolders : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo&) override
  {
    _before = QDir::currentPath();
    _folder = std::make_unique<QTemporaryDir>();
    if(_folder->isValid())
      QDir::setCurrent(_folder->path());
  }
  void OnTestEnd(const ::testing::TestInfo&) override
  {
    QDir::setCurrent(_before);
    _folder.reset();
  }

private:
  QString _before;
  std::unique_ptr<QTemporaryDir> _folder;
};

// Gives the cases of this binary their folders; true, for initialising a static.
inline bool giveEachCaseItsFolder()
{
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaseFolders);
  return true;
}

}

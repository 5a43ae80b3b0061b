#pragma once

// A test case that works in a fresh temporary folder, made the current one for the case.

#include "base/Progress.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vlt::test {

class FolderTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    progressClearCancel();
    ASSERT_TRUE(folder.isValid());
    QDir::setCurrent(folder.path());
  }
  void TearDown() override { QDir::setCurrent(QDir::tempPath()); }

  QString path(const QString& name) const { return QDir(folder.path()).absoluteFilePath(name); }

  QTemporaryDir folder;
};

}

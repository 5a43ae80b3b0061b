#pragma once

// What the README tells its reader, for the tests that follow it.

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

namespace vlt::test {

// The README's text with its line breaks and indents as single blanks, as it reads.
inline QString readmeText()
{
  QFile f(VLT_SOURCE_DIR "/README.md");
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
  return QString::fromUtf8(f.readAll()).simplified();
}

// The first group of the pattern where the README matches it first; empty, and a failure, when it
// does not.
inline QString readmeValue(const QString& pattern)
{
  const QRegularExpressionMatch m = QRegularExpression(pattern).match(readmeText());
  EXPECT_TRUE(m.hasMatch()) << "the README says nothing like: " << pattern.toStdString();
  return m.captured(1);
}

}

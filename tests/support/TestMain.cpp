#include "TestMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vlt::test {

int runTests(int argc, char** argv, TestApp kind)
{
  // Listing the tests needs no application and no display. InitGoogleTest takes its flags out of
  // argv, so look before it runs.
  bool listing = false;
  for(int i = 1; i < argc; ++i)
    listing |= std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
  ::testing::InitGoogleTest(&argc, argv);
  if(listing)
    return RUN_ALL_TESTS();

  qputenv("LANG", "C.UTF-8");
  qputenv("LC_ALL", "C.UTF-8");
  if(kind != TestApp::Display)
    qputenv("QT_QPA_PLATFORM", "offscreen");

  std::unique_ptr<QCoreApplication> app;
  if(kind != TestApp::Core)
    app = std::make_unique<QApplication>(argc, argv);
  else
    app = std::make_unique<QCoreApplication>(argc, argv);

  QTemporaryDir work;
  if(work.isValid())
    QDir::setCurrent(work.path());
  return RUN_ALL_TESTS();
}

}

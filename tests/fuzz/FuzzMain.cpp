// The libFuzzer driver of every target: the environment variable VLT_FUZZ_TARGET names the target
// (a folder name of tests/fuzz/corpus). The readers' own messages are dropped, so that the
// fuzzer's report stays readable and the runs fast.

#include "FuzzTargets.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

const vlt::fuzz::Target* target = nullptr;

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  const char* name = std::getenv("VLT_FUZZ_TARGET");
  target = name ? vlt::fuzz::findTarget(name) : nullptr;
  if(!target) {
    std::fprintf(stderr, "VLT_FUZZ_TARGET names no target:");
    for(const vlt::fuzz::Target& t : vlt::fuzz::targets())
      std::fprintf(stderr, " %s", t.name.c_str());
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
  // The window and the label editor need an application object; nothing is shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char program[] = "vexolith_fuzz";
  static char* argv[] = {program, nullptr};
  static QApplication app(argc, argv);
  static std::ofstream nowhere("/dev/null");
  std::cout.rdbuf(nowhere.rdbuf());
  std::cerr.rdbuf(nowhere.rdbuf());
  qInstallMessageHandler(dropMessage);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  target->feed(data, size);
  return 0;
}

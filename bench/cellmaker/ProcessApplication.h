#pragma once

// The cell-maker processes make their icons, which needs an application: one, offscreen, made on
// first call.

#include <QByteArray>
#include <QGuiApplication>

namespace vlt::bench {

inline void processApplication()
{
  static int argc = 1;
  static char name[] = "bench_cellmaker";
  static char* argv[] = {name, nullptr};
  static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  (void)platform;
}

} // namespace vlt::bench

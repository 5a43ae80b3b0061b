#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <vector>

class QWidget;

// What the test processes saw, for the tests to check afterwards. Processes write it from the
// worker thread and the GUI thread, so every field but the atomics is guarded.
struct Seen {
  std::mutex mutex;
  QStringList notes;        // free-form observations of the command process, in order
  QStringList calls;        // "<what> <parent: window|null> <gui|worker> <values>"
  QStringList renders;      // "<process> <stack> <cc>"
  std::atomic<int> runs{0};
  std::atomic<bool> release{false};  // lets the blocking process end
  std::atomic<bool> started{false};
  QWidget* window = nullptr;

  void note(const QString& text)
  {
    std::lock_guard<std::mutex> lock(mutex);
    notes << text;
  }
  void call(const QString& text)
  {
    std::lock_guard<std::mutex> lock(mutex);
    calls << text;
  }
  void reset()
  {
    std::lock_guard<std::mutex> lock(mutex);
    notes.clear();
    calls.clear();
    renders.clear();
    runs = 0;
    release = false;
    started = false;
  }
};

Seen& seen();

#pragma once

// Presses Stop from another thread once a delay has passed, as the window's button does while a
// run goes on elsewhere. The request ends with the object, so later runs are not cancelled.

#include "base/Progress.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vlt::test {

class StopAfter {
public:
  using Clock = std::chrono::steady_clock;

  explicit StopAfter(std::chrono::milliseconds delay)
    : presser([this, delay] {
        std::unique_lock<std::mutex> lock(mutex);
        if(wake.wait_for(lock, delay, [this] { return ended; }))
          return;
        pressedAt = Clock::now();
        pressed = true;
        progressCancel();
      })
  {
  }
  ~StopAfter()
  {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      ended = true;
    }
    wake.notify_all();
    presser.join();
    progressClearCancel();
  }
  StopAfter(const StopAfter&) = delete;
  StopAfter& operator=(const StopAfter&) = delete;

  // Seconds from the press to now; negative while Stop has not been pressed.
  double secondsSincePress()
  {
    const std::lock_guard<std::mutex> lock(mutex);
    return pressed ? std::chrono::duration<double>(Clock::now() - pressedAt).count() : -1;
  }

private:
  std::mutex mutex;
  std::condition_variable wake;
  bool ended = false;
  bool pressed = false;
  Clock::time_point pressedAt;
  std::thread presser;  // last: it starts once the members it uses are made
};

}

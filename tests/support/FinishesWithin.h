#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vlt::test {

// Runs f on a thread of its own and waits for it at most `limit`; what f throws is thrown again. A call that does not return in
// time ends the test program with a message: a hung loop cannot be stopped from outside, and the
// data it works on belongs to the test.
inline void finishesWithin(std::chrono::milliseconds limit, const char* what, const std::function<void()>& f)
{
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::exception_ptr thrown;
  std::thread worker([&] {
    try {
      f();
    } catch(...) {
      thrown = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    done.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  if(!done.wait_for(lock, limit, [&] { return finished; })) {
    std::fprintf(stderr, "%s did not finish within %lld ms\n", what, static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  lock.unlock();
  worker.join();
  if(thrown)
    std::rethrow_exception(thrown);
}

} // namespace vlt::test

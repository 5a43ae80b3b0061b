#pragma once

// Work that must happen on the GUI thread (the clipboard, frames the viewer paints), started from
// the worker thread of a process.

#include <functional>

namespace vlt {

// Runs f on the thread of the application object and returns when it is done: directly when
// called there or when there is no application object (scripts without a window, tests), else as
// a blocking queued call, which the GUI thread carries out from its event loop (the window keeps
// answering while it waits for a worker). What f throws is thrown again here, on the caller's
// thread. The caller must not hold a lock that the GUI thread waits for.
void runOnGuiThread(const std::function<void()>& f);

} // namespace vlt

#pragma once

#include <functional>

namespace vlt {

// Runs fn on the GUI thread and returns when it is done: at once when called there (or when there
// is no application object), otherwise queued to the application's event loop while the caller
// waits, so the loop must be running and the caller must not hold a lock the GUI thread takes. An
// exception of fn is thrown again in the caller.
void runOnGuiThread(const std::function<void()>& fn);

}

#pragma once

#include <exception>

namespace vlt {

// Thrown when the user stops a running process; the window ends such a run silently.
class UserCancelException : public std::exception {
public:
  const char* what() const noexcept override;
};

[[noreturn]] void userCancel();

// For loops that cannot count their own work: polls the progress every 10001st call.
bool evalCheckProgress();

}

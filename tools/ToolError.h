// The one way a command stops early: a one-line message for standard error and the exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace filetime_tool {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailed = 1,     // the operation did not do what was asked (or a path is missing)
    kExitUsage = 2,      // the command line cannot be understood
    kExitNoLibrary = 3,  // the library cannot be loaded, or it did not register what is needed
    kExitInternal = 70,  // a fault of this program
};

class ToolError : public std::runtime_error {
  public:
    ToolError(ExitStatus status, const std::string& message) : std::runtime_error(message), status_(status) {}
    ExitStatus status() const { return status_; }

  private:
    ExitStatus status_;
};

}  // namespace filetime_tool

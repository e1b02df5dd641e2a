// What the end-to-end tests need of the platform, one small function or class each; tests/e2e/posix/ and
// tests/e2e/win32/ implement them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/PluginLibrary.h"
#include "standin/StandInHost.h"

namespace e2e {

// The plugin library is loaded as the host loads it, by the stand-in host's loader (standin/PluginLibrary.h),
// which the command-line host uses too.
using standin::LoadPluginEntry;
using standin::PluginEntry;

// Runs this test program again as a child process with the one argument given, the environment variable
// `markerVariable` set to `markerValue` and GoogleTest's own variables (sharding, output files) left out;
// its output goes where this program's goes. The child's exit code, or -1 when it could not be started or
// did not exit normally.
int RunThisProgram(const std::string& argument, const std::string& markerVariable,
                   const std::string& markerValue);

// The modification time of a file in seconds since 1970-01-01 UTC, as the file system reports it.
std::optional<std::int64_t> ModificationTimeUtc(const std::string& path);

// Collects what the plugin writes to the debugger output while it lives, one entry per line.
class TraceCapture {
  public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The lines written since the capture began (or since the last call).
    std::vector<std::string> takeLines();

  private:
    struct State;
    State* state_;
};

}  // namespace e2e

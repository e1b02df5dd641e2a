// Collects the debugger-output lines written while it lives (POSIX stand-in only).
#pragma once

#include <string>
#include <vector>

#include "platform/posix/Testing.h"

// Registers itself as the debug output sink for its lifetime; the static Collect gets the object
// back from the context pointer and appends each line.
class DebugCapture {
  public:
    DebugCapture() { posix_testing::SetDebugOutputSink(&DebugCapture::Collect, this); }
    ~DebugCapture() { posix_testing::SetDebugOutputSink(nullptr, nullptr); }
    // The sink holds this object's address, and a copy's destructor would clear it early.
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

  private:
    static void Collect(const char* line, void* context) {
        static_cast<DebugCapture*>(context)->lines_.emplace_back(line);
    }
    std::vector<std::string> lines_;
};

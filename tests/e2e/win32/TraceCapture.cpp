// On Windows the plugin's debugger output goes to OutputDebugStringA, which a debug-output viewer reads
// through the DBWIN channel: the capture is such a viewer, keeping this process's lines while it lives.
#include <cstddef>

#include "e2e/E2ePlatform.h"
#include "support/win32/DebuggerOutputMonitor.h"

namespace e2e {

struct TraceCapture::State {
    DebuggerOutputMonitor monitor;
    std::size_t readUpTo = 0;
};

TraceCapture::TraceCapture() : state_(new State) {}

TraceCapture::~TraceCapture() {
    delete state_;
}

std::vector<std::string> TraceCapture::takeLines() {
    std::vector<std::string> lines = state_->monitor.Lines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(state_->readUpTo));
    state_->readUpTo += lines.size();
    return lines;
}

}  // namespace e2e

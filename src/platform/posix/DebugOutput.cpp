// Debugger output: each line on standard error followed by one newline, unless a test installed a sink.
#include <cstdio>

#include "platform/Win32.h"
#include "platform/posix/Testing.h"

namespace {
posix_testing::DebugOutputSink installedSink = nullptr;
void* installedContext = nullptr;
}  // namespace

void OutputDebugStringA(LPCSTR text) {
    const char* line = text ? text : "";
    if (installedSink) {
        installedSink(line, installedContext);
        return;
    }
    // One call, so that a line is never split by output from another thread.
    std::fprintf(stderr, "%s\n", line);
}

namespace posix_testing {
void SetDebugOutputSink(DebugOutputSink sink, void* context) {
    installedSink = sink;
    installedContext = context;
}
}  // namespace posix_testing

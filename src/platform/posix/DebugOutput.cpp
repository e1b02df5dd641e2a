// Debugger output: each line on standard error followed by one newline, unless a test installed a sink.
#include <cstdio>

#include "platform/Win32.h"
#include "platform/posix/Seams.h"

void OutputDebugStringA(LPCSTR text) {
    const char* line = text ? text : "";
    if (const posix_testing::DebugOutputSink sink = Seams.debugOutputSink) {
        sink(line, Seams.debugOutputContext);
        return;
    }
    // One call, so that a line is never split by output from another thread.
    std::fprintf(stderr, "%s\n", line);
}

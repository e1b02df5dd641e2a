// Test seams of the POSIX stand-in for the Windows services. Only tests include this header; the plugin's
// own code has no test hooks.
#pragma once

#include <cstddef>

namespace posix_testing {

// The global heap. FailNthGlobalAlloc(n) makes the n-th GlobalAlloc from now fail (1: the next one);
// 0 disarms it. A failed call counts as a call but creates no block.
void FailNthGlobalAlloc(long n);
long GlobalAllocCalls();
long LiveGlobalBlocks();

// Debugger output. With a sink installed each line goes to it instead of standard error; null restores
// standard error.
using DebugOutputSink = void (*)(const char* line, void* context);
void SetDebugOutputSink(DebugOutputSink sink, void* context);

}  // namespace posix_testing

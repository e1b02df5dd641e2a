// Debugger output.
#pragma once

#include "platform/posix/declarations/BaseTypes.h"

// Sends the text to standard error, or to a test's sink if one is installed.
void OutputDebugStringA(LPCSTR text);

// Bounded formatting into a caller's buffer, with which registration composes module names and rewritten
// declarations.
#pragma once

#include <cstddef>

#include "platform/PrintfFormat.h"

// The number of characters written, or -1 (and an empty string when the capacity allows one) when the text
// and its terminator do not fit or the format cannot be applied.
int FormatBounded(char* buffer, std::size_t capacity, const char* format, ...) FILETIME_PRINTF_FORMAT(3, 4);

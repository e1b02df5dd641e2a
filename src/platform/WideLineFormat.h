// Formats "<prefix><tag> <text>" with a UTF-16 text into a line buffer, cut to the capacity and always
// terminated. Windows renders the text as its C library's %ls does; elsewhere UTF-16 is not the C library's
// wide text, so the stand-in renders it as UTF-8.
#pragma once

#include <cstddef>

#include "platform/Win32.h"

void FormatWideLine(char* line, std::size_t capacity, const char* prefix, const char* tag, const WCHAR* text);

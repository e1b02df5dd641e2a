/*
 * Builds one line from prefix, tag and wide text, bounded by the given capacity.
 */
#include "platform/WideLineFormat.h"

#include <cstdio>

void FormatWideLine(char* line, std::size_t capacity, const char* prefix, const char* tag,
                    const WCHAR* text) {
    std::snprintf(line, capacity, "%s%s %ls", prefix, tag, text ? text : L"(null)");
}

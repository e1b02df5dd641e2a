/*
 * Formats text into a fixed buffer, treating truncation as failure.
 */
#include "registration/FormatBounded.h"

#include <cstdarg>
#include <cstdio>

int FormatBounded(char* buffer, std::size_t capacity, const char* format, ...) {
    if (!buffer || capacity == 0) return -1;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, capacity, format, args);
    va_end(args);
    // The result excludes the terminator: 100 characters in a capacity of 100 are already cut.
    if (written < 0 || static_cast<std::size_t>(written) >= capacity) {
        buffer[0] = '\0';
        return -1;
    }
    return written;
}

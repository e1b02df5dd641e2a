/*
 * Copies a non-null text, terminator included, into malloc memory, which is given back through
 * free.
 */
#include "registration/HeapText.h"

#include <cstdlib>
#include <cstring>

char* CopyHeapText(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

void FreeHeapText(char* text) {
    std::free(text);
}

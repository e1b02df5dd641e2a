/*
 * Allocates with GPTR, fixed and zeroed, so the global handle is the pointer itself.
 */
#include "platform/ZeroedAlloc.h"

#include "platform/Win32.h"

void* ZeroedAlloc(std::int64_t size) {
    if (size <= 0 || size > 0x7FFFFFFF) return nullptr;
    return GlobalAlloc(GPTR, static_cast<SIZE_T>(size));
}

void ZeroedFree(void* block) {
    if (block) GlobalFree(block);
}

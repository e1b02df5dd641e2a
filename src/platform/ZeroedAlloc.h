// Zero-filled blocks from the Windows global heap: every native buffer that crosses a function boundary in
// the plugin is one. A caller that asks for two bytes more than a text gets it terminated for free.
#pragma once

#include <cstdint>

// Null, without allocating, when the size is 0, negative or above 0x7FFFFFFF.
void* ZeroedAlloc(std::int64_t size);
void ZeroedFree(void* block);

// The global heap.
#pragma once

#include "platform/posix/declarations/BaseTypes.h"

using HGLOBAL = void*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Returns a block of the given size (zero-filled with GMEM_ZEROINIT), or null.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Returns null on success, the block itself on failure (as Windows does).
HGLOBAL GlobalFree(HGLOBAL block);

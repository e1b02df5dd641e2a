// The global heap on the C library's heap, with a live-block count and an injectable failure.
#include <atomic>
#include <cstdlib>

#include "platform/Win32.h"
#include "platform/posix/Seams.h"
#include "platform/posix/Testing.h"

namespace {
std::atomic<long> allocCalls{0};
std::atomic<long> liveBlocks{0};
std::atomic<SIZE_T> lastBytes{0};
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    const long call = ++allocCalls;
    lastBytes = bytes;
    if (Seams.failingGlobalAlloc.load() != 0 && call == Seams.failingGlobalAlloc.load()) {
        Seams.failingGlobalAlloc = 0;
        return nullptr;
    }
    // Windows hands out a distinct block for a zero-byte request too.
    void* block =
        (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (block) ++liveBlocks;
    return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (block) {
        std::free(block);
        --liveBlocks;
    }
    return nullptr;
}

namespace posix_testing {
long GlobalAllocCalls() {
    return allocCalls.load();
}
long LiveGlobalBlocks() {
    return liveBlocks.load();
}
std::size_t LastGlobalAllocBytes() {
    return lastBytes.load();
}
}  // namespace posix_testing

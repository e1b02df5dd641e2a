// The global heap on the C library's heap, with a live-block count and an injectable failure.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/Win32.h"
#include "platform/posix/Seams.h"
#include "platform/posix/Testing.h"

namespace {
// The live blocks are the calls less the ones that gave no block and the blocks freed: one count changed
// by each call and each free.
std::atomic<long> allocCalls{0};
std::atomic<long> callsWithoutBlock{0};
std::atomic<long> blocksFreed{0};
std::atomic<SIZE_T> lastBytes{0};
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    const long call = allocCalls.fetch_add(1, std::memory_order_relaxed) + 1;
    lastBytes.store(bytes, std::memory_order_relaxed);
    if (Seams.failingGlobalAlloc.load() != 0 && call == Seams.failingGlobalAlloc.load()) {
        Seams.failingGlobalAlloc = 0;
        ++callsWithoutBlock;
        return nullptr;
    }
    // Windows hands out a distinct block for a zero-byte request too. A zeroed block is cleared here rather
    // than by calloc, which takes none of the small blocks malloc keeps ready for each thread (nor by a
    // memset right after a malloc of the same size, which the compiler turns into a calloc).
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) {
        ++callsWithoutBlock;
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT) std::memset(block, 0, bytes);
    return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (block) {
        std::free(block);
        blocksFreed.fetch_add(1, std::memory_order_relaxed);
    }
    return nullptr;
}

namespace posix_testing {
long GlobalAllocCalls() {
    return allocCalls.load();
}
long LiveGlobalBlocks() {
    return allocCalls.load() - callsWithoutBlock.load() - blocksFreed.load();
}
std::size_t LastGlobalAllocBytes() {
    return lastBytes.load();
}
}  // namespace posix_testing

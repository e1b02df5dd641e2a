// The global heap on the C library's heap, with a live-block count and an injectable failure.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/Win32.h"
#include "platform/posix/Seams.h"
#include "platform/posix/Testing.h"

namespace {

// The live blocks are the calls less the ones that gave no block and the blocks freed: counts changed by
// each call and each free.
struct alignas(64) HeapCounts {  // a cache line each, so that threads do not share one
    std::atomic<long> calls{0};
    std::atomic<long> callsWithoutBlock{0};
    std::atomic<long> blocksFreed{0};
};

// The first threads that use the heap take a place each and change only its counts, with a plain load and
// store, so that the heap's path takes no locked instruction; the counts stay where they are when the
// thread ends. Later threads share the last place, changed with locked additions. A reader sums them all.
// (No thread_local object with a destructor: it would keep the library from being unloaded.)
constexpr int kOwnPlaces = 255;
HeapCounts places[kOwnPlaces + 1];
constexpr int kSharedPlace = kOwnPlaces;
std::atomic<int> placesTaken{0};
thread_local int threadPlace = -1;  // none yet

void CountOne(std::atomic<long> HeapCounts::*count) {
    if (threadPlace < 0) {
        const int taken = placesTaken.fetch_add(1);
        threadPlace = taken < kOwnPlaces ? taken : kSharedPlace;
    }
    std::atomic<long>& counter = places[threadPlace].*count;
    if (threadPlace == kSharedPlace) {
        counter.fetch_add(1);
    } else {
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
}

// Every thread's counts added up.
struct Totals {
    long calls = 0;
    long callsWithoutBlock = 0;
    long blocksFreed = 0;
};

Totals CountsOfAllThreads() {
    Totals totals;
    for (const HeapCounts& counts : places) {
        totals.calls += counts.calls.load();
        totals.callsWithoutBlock += counts.callsWithoutBlock.load();
        totals.blocksFreed += counts.blocksFreed.load();
    }
    return totals;
}

std::atomic<SIZE_T> lastBytes{0};

// Whether this call is the one armed to fail: each call takes one from the calls left until it.
bool ArmedToFail() {
    long left = Seams.failingGlobalAlloc.load(std::memory_order_relaxed);
    while (left > 0) {
        if (Seams.failingGlobalAlloc.compare_exchange_weak(left, left - 1)) return left == 1;
    }
    return false;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    CountOne(&HeapCounts::calls);
    lastBytes.store(bytes, std::memory_order_relaxed);
    if (ArmedToFail()) {
        CountOne(&HeapCounts::callsWithoutBlock);
        return nullptr;
    }
    // Windows hands out a distinct block for a zero-byte request too. A zeroed block is cleared here rather
    // than by calloc, which takes none of the small blocks malloc keeps ready for each thread (nor by a
    // memset right after a malloc of the same size, which the compiler turns into a calloc).
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) {
        CountOne(&HeapCounts::callsWithoutBlock);
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT) std::memset(block, 0, bytes);
    return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (block) {
        std::free(block);
        CountOne(&HeapCounts::blocksFreed);
    }
    return nullptr;
}

namespace posix_testing {
long GlobalAllocCalls() {
    return CountsOfAllThreads().calls;
}
long LiveGlobalBlocks() {
    const Totals totals = CountsOfAllThreads();
    return totals.calls - totals.callsWithoutBlock - totals.blocksFreed;
}
std::size_t LastGlobalAllocBytes() {
    return lastBytes.load();
}
}  // namespace posix_testing

// The global heap on the C library's heap, with a live-block count and an injectable failure.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Win32.h"
#include "platform/posix/Seams.h"
#include "platform/posix/Testing.h"

namespace {

// The live blocks are the calls less the ones that gave no block and the blocks freed: counts changed by
// each call and each free.
struct HeapCounts {
    std::atomic<long> calls{0};
    std::atomic<long> callsWithoutBlock{0};
    std::atomic<long> blocksFreed{0};
};

// Each thread changes counts of its own, with a plain load and store, so that the heap's path takes no
// locked instruction; a reader sums the counts of the threads alive and those the ended threads left.
std::mutex countsMutex;  // guards the list and the ended threads' counts
HeapCounts endedThreads;

class ThreadHeapCounts : public HeapCounts {
  public:
    ThreadHeapCounts();
    ~ThreadHeapCounts();
    ThreadHeapCounts(const ThreadHeapCounts&) = delete;
    ThreadHeapCounts& operator=(const ThreadHeapCounts&) = delete;

    ThreadHeapCounts* next = nullptr;
    ThreadHeapCounts* previous = nullptr;
};

ThreadHeapCounts* aliveThreads = nullptr;
// Set once this thread's counts are gone at its end: a block freed later still counts, as an ended one's.
thread_local bool threadCountsGone = false;
thread_local ThreadHeapCounts threadCounts;

ThreadHeapCounts::ThreadHeapCounts() {
    const std::lock_guard<std::mutex> lock(countsMutex);
    next = aliveThreads;
    if (next) next->previous = this;
    aliveThreads = this;
}

ThreadHeapCounts::~ThreadHeapCounts() {
    const std::lock_guard<std::mutex> lock(countsMutex);
    endedThreads.calls += calls.load();
    endedThreads.callsWithoutBlock += callsWithoutBlock.load();
    endedThreads.blocksFreed += blocksFreed.load();
    if (previous) {
        previous->next = next;
    } else {
        aliveThreads = next;
    }
    if (next) next->previous = previous;
    threadCountsGone = true;
}

// One more in this thread's count (or, after its end, in the ended threads' count).
void CountOne(std::atomic<long> HeapCounts::*count) {
    if (threadCountsGone) {
        (endedThreads.*count).fetch_add(1);
        return;
    }
    std::atomic<long>& own = threadCounts.*count;
    own.store(own.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Every thread's counts added up, at one moment.
struct Totals {
    long calls = 0;
    long callsWithoutBlock = 0;
    long blocksFreed = 0;

    void Add(const HeapCounts& counts) {
        calls += counts.calls.load();
        callsWithoutBlock += counts.callsWithoutBlock.load();
        blocksFreed += counts.blocksFreed.load();
    }
};

Totals CountsOfAllThreads() {
    const std::lock_guard<std::mutex> lock(countsMutex);
    Totals totals;
    totals.Add(endedThreads);
    for (const ThreadHeapCounts* thread = aliveThreads; thread; thread = thread->next) totals.Add(*thread);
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

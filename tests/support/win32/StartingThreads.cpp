#include "support/win32/StartingThreads.h"

#include <windows.h>

#include <memory>
#include <optional>

namespace {

// The threads the loader has seen start and not yet seen end: the main thread (the start of the process) and
// every other from DLL_THREAD_ATTACH to DLL_THREAD_DETACH.
volatile LONG startedThreads = 0;

void NTAPI CountThreadStartsAndEnds(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) InterlockedIncrement(&startedThreads);
    if (reason == DLL_THREAD_DETACH) InterlockedDecrement(&startedThreads);
}

// The loader calls each callback of the program's TLS directory; the C runtime's start-up code makes the
// directory of the .CRT$XL* sections, in the order of their names.
__attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK countThreadStartsAndEnds =
    CountThreadStartsAndEnds;

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// ntdll's walk over the threads of a process (Windows since Vista, Wine): a handle to the thread after the
// one given (null: the first), 0 while there is one. The thread snapshot of tlhelp32 would do too, but under
// Wine it added about 3 ms to the end of each program (12 ms on a loaded machine), against 0.1 ms for this.
using NextThreadFunction = LONG(NTAPI*)(HANDLE process, HANDLE thread, ACCESS_MASK access, ULONG attributes,
                                        ULONG flags, HANDLE* next);
constexpr LONG kStatusSuccess = 0;

NextThreadFunction NextThread() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return nullptr;
    return reinterpret_cast<NextThreadFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtGetNextThread")));
}

// The live threads of this process; none when the system cannot walk over them. A thread that has ended is
// still walked over while a handle to it is open (Wine does so).
std::optional<LONG> LiveThreads() {
    static const NextThreadFunction nextThread = NextThread();
    if (!nextThread) return std::nullopt;
    LONG live = 0;
    Handle thread;
    HANDLE next = nullptr;
    while (nextThread(GetCurrentProcess(), thread.get(), SYNCHRONIZE, 0, 0, &next) == kStatusSuccess) {
        thread.reset(next);
        if (WaitForSingleObject(next, 0) == WAIT_TIMEOUT) ++live;
    }
    return live;
}

}  // namespace

bool WaitForStartingThreads(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A thread that starts or ends during the walk makes the two disagree: walk again.
        const LONG started = startedThreads;
        const std::optional<LONG> live = LiveThreads();
        if (!live) return false;
        if (*live <= started && startedThreads == started) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Sleep(1);
    }
}

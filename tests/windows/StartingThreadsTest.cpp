// The wait with which every Windows test program ends (support/win32/TestMain.cpp): it waits for a thread
// that is still starting and for no other.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/win32/StartingThreads.h"

namespace {

constexpr std::chrono::milliseconds kNoTime{0};
constexpr std::chrono::seconds kLongEnough{10};
constexpr DWORD kLongEnoughMs = 10000;

// When set, the next thread to start waits in its start for this event (for kLongEnoughMs at most). The
// section names order the TLS callbacks: this one comes before the one that counts started threads
// (.CRT$XLF), so a thread held here is one whose start is not over.
std::atomic<HANDLE> holdNextStart{nullptr};
std::atomic<bool> holding{false};

void NTAPI HoldThreadStart(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH) return;
    const HANDLE release = holdNextStart.exchange(nullptr);
    if (!release) return;
    holding = true;
    WaitForSingleObject(release, kLongEnoughMs);
}

__attribute__((section(".CRT$XLE"), used)) const PIMAGE_TLS_CALLBACK holdThreadStart = HoldThreadStart;

DWORD WINAPI ReturnAtOnce(void*) {
    return 0;
}

TEST(StartingThreadsTest, AThreadHeldInItsStartKeepsTheWaitUntilItIsLetGo) {
    ASSERT_TRUE(WaitForStartingThreads(kLongEnough)) << "a thread was still starting before the test";
    std::thread([] {}).join();  // one that has come and gone does not count for the one to come

    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    holdNextStart = release;
    const HANDLE thread = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + kLongEnough;
    while (!holding && std::chrono::steady_clock::now() < deadline) Sleep(1);
    ASSERT_TRUE(holding) << "the new thread did not reach its TLS callbacks";

    EXPECT_FALSE(WaitForStartingThreads(kNoTime));
    SetEvent(release);
    EXPECT_TRUE(WaitForStartingThreads(kLongEnough));

    EXPECT_EQ(WaitForSingleObject(thread, kLongEnoughMs), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(release);
    holding = false;
}

TEST(StartingThreadsTest, ThreadsThatHaveStartedOrEndedDoNotKeepTheWait) {
    ASSERT_TRUE(WaitForStartingThreads(kLongEnough)) << "a thread was still starting before the test";

    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    std::thread runner([&] {
        running = true;
        while (!stop) Sleep(1);
    });
    while (!running) Sleep(1);
    EXPECT_TRUE(WaitForStartingThreads(kNoTime)) << "a running thread";

    const HANDLE ended = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, 0, nullptr);
    ASSERT_NE(ended, nullptr);
    ASSERT_EQ(WaitForSingleObject(ended, kLongEnoughMs), WAIT_OBJECT_0);
    EXPECT_TRUE(WaitForStartingThreads(kNoTime)) << "and one that has ended, a handle to it still open";

    std::thread([] {}).join();
    EXPECT_TRUE(WaitForStartingThreads(kNoTime)) << "and one that has been joined";

    stop = true;
    runner.join();
    CloseHandle(ended);
}

}  // namespace

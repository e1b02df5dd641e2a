// Reads this process's debugger output as a debug-output viewer does on Windows while no debugger is
// attached: OutputDebugStringA hands each line to the DBWIN_BUFFER section, signals DBWIN_DATA_READY and the
// viewer answers with DBWIN_BUFFER_READY. Wine does the same (beside its +debugstr channel).
//
//   DebuggerOutputMonitor monitor;
//   ... calls that trace ...
//   EXPECT_THAT(monitor.Lines(), Contains("XKZ Debug: getModificationDateXKZ"));
//
// The buffer is shared by every process of the session, so one monitor runs at a time (a named mutex makes a
// second wait) and it keeps only the lines of its own process.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DebuggerOutputMonitor {
  public:
    DebuggerOutputMonitor();
    ~DebuggerOutputMonitor();
    DebuggerOutputMonitor(const DebuggerOutputMonitor&) = delete;
    DebuggerOutputMonitor& operator=(const DebuggerOutputMonitor&) = delete;

    // Every line written so far, in order; waits until the monitor has taken in the last one.
    std::vector<std::string> Lines();

  private:
    struct Buffer {
        DWORD processId;
        char text[4096 - sizeof(DWORD)];
    };

    void Read();

    HANDLE exclusive_ = nullptr;
    HANDLE section_ = nullptr;
    const Buffer* buffer_ = nullptr;
    HANDLE bufferReady_ = nullptr;
    HANDLE dataReady_ = nullptr;
    HANDLE flushed_ = nullptr;
    std::thread reader_;
    std::mutex linesLock_;
    std::vector<std::string> lines_;
    std::atomic<bool> stopping_{false};
};

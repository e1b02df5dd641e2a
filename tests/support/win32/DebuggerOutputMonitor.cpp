/*
 * Plays the viewer's side of the DBWIN exchange on a thread of its own: each data-ready signal has
 * the buffer copied into lines_ under linesLock_, then a buffer-ready signal lets the next writer
 * in. Lines() sends a mark down the same path and waits for flushed_, so its copy holds what was
 * written before. The destructor ends and joins the thread before it takes away the mapping and
 * events the thread uses.
 */
#include "support/win32/DebuggerOutputMonitor.h"

#include <cstring>
#include <stdexcept>

namespace {

// Written by Lines() to learn that everything before it has been taken in; never kept as a line.
constexpr char kFlushMark[] = "DebuggerOutputMonitor: flush";

}  // namespace

DebuggerOutputMonitor::DebuggerOutputMonitor() {
    exclusive_ = CreateMutexW(nullptr, FALSE, L"FileTimeTestsDebuggerOutputMonitor");
    // WAIT_ABANDONED, from an owner that ended without releasing, passes too: the mutex is then
    // held here.
    if (!exclusive_ || WaitForSingleObject(exclusive_, 60000) == WAIT_TIMEOUT) {
        throw std::runtime_error("another debugger-output monitor does not end");
    }
    section_ =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Buffer), L"DBWIN_BUFFER");
    if (section_) buffer_ = static_cast<const Buffer*>(MapViewOfFile(section_, FILE_MAP_READ, 0, 0, 0));
    // Starts signalled, since the empty buffer can take a line at once.
    bufferReady_ = CreateEventW(nullptr, FALSE, TRUE, L"DBWIN_BUFFER_READY");
    dataReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    flushed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!buffer_ || !bufferReady_ || !dataReady_ || !flushed_) {
        throw std::runtime_error("the DBWIN objects cannot be made");
    }
    reader_ = std::thread(&DebuggerOutputMonitor::Read, this);
}

DebuggerOutputMonitor::~DebuggerOutputMonitor() {
    stopping_ = true;
    SetEvent(dataReady_);  // wakes the reader, which sees stopping_ and ends
    reader_.join();
    UnmapViewOfFile(buffer_);
    CloseHandle(section_);
    CloseHandle(bufferReady_);
    CloseHandle(dataReady_);
    CloseHandle(flushed_);
    // Only the owning thread can release a mutex, so the monitor must be destroyed on the thread
    // that made it.
    ReleaseMutex(exclusive_);
    CloseHandle(exclusive_);
}

std::vector<std::string> DebuggerOutputMonitor::Lines() {
    // The writer returns as soon as its line is in the buffer; the mark comes after every earlier line.
    OutputDebugStringA(kFlushMark);
    if (WaitForSingleObject(flushed_, 10000) != WAIT_OBJECT_0) {
        throw std::runtime_error("the debugger output does not reach the monitor");
    }
    std::lock_guard<std::mutex> guard(linesLock_);
    return lines_;
}

void DebuggerOutputMonitor::Read() {
    const DWORD self = GetCurrentProcessId();
    for (;;) {
        WaitForSingleObject(dataReady_, INFINITE);
        if (stopping_) return;
        if (buffer_->processId == self) {
            const std::string line(buffer_->text, strnlen(buffer_->text, sizeof buffer_->text));
            if (line == kFlushMark) {
                SetEvent(flushed_);
            } else {
                std::lock_guard<std::mutex> guard(linesLock_);
                lines_.push_back(line);
            }
        }
        // Answered for other processes' lines too, or their writers would wait for the buffer.
        SetEvent(bufferReady_);
    }
}

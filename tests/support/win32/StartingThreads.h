// Waits for the threads of this program that are still starting, so that the program does not end while one
// of them is.
//
// Under Wine (8.0), a process that ends while one of its threads is still being set up can die of SIGSEGV
// after its work is done: Wine stops the other threads of an ending process with SIGQUIT, and in a thread
// that is still registering with the wine server the handler faults (with %gs cleared), and so does the
// SIGSEGV handler after it. A test program starts such a thread without asking: GoogleTest, on Windows,
// starts one the first time a thread uses its thread-local state (SCOPED_TRACE, a failure) to watch that
// thread end, and a test that takes no time ends right after.
//
// The loader calls this program's TLS callback in every new thread once the thread is set up, before the
// thread's own function runs, and again when it ends; a thread of the process that is alive and has not been
// through the callback is still starting.
//
//   const int result = RUN_ALL_TESTS();
//   if (!WaitForStartingThreads(std::chrono::seconds(10))) ... a thread is still starting
#pragma once

#include <chrono>

// True once no other thread of the process is still starting; false if one still is when the time is up, or
// when the system cannot walk over the threads of the process.
bool WaitForStartingThreads(std::chrono::milliseconds limit);

// Library load notifications.
#pragma once

#include "platform/posix/declarations/BaseTypes.h"

// Declares the reason codes a library's entry point receives, and the call that declines the two
// thread ones.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

BOOL DisableThreadLibraryCalls(HMODULE module);

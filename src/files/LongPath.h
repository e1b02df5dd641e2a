// Opening and searching files by paths longer than MAX_PATH. The Windows file services take a path of more
// than 260 units only in the extended-length form, which begins with \\?\; these stand in for CreateFileW
// and FindFirstFileW, take the same arguments, and give a long path that lacks it the prefix for the call.
#pragma once

#include <cstddef>

#include "platform/Win32.h"

// A path of at most this many units (terminator not counted) is used as it is.
inline constexpr std::size_t kLongPathThreshold = 260;

// A ZeroedAlloc copy of a path of n units with the prefix in front (2n + 16 bytes, zero-filled behind the
// text), when the path is longer than the threshold and does not begin with the prefix; null when the path
// is to be used as it is, or when no block can be had. The caller frees the copy with ZeroedFree.
WCHAR* ExtendedLengthPathCopy(const WCHAR* path);
WCHAR* ExtendedLengthPathCopy(const WCHAR* path, std::size_t length);

// CreateFileW with the path or its prefixed copy; the other six arguments and the result pass unchanged.
HANDLE CreateFileLongPath(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// The same for a path whose length, in units before its terminator, the caller knows.
HANDLE CreateFileLongPath(LPCWSTR path, std::size_t length, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES security, DWORD creationDisposition, DWORD flagsAndAttributes,
                          HANDLE templateFile);

// FindFirstFileW with the path of `length` units or its prefixed copy.
HANDLE FindFirstFileLongPath(LPCWSTR path, std::size_t length, LPWIN32_FIND_DATAW data);

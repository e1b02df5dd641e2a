// Opening and searching files by paths longer than MAX_PATH. The Windows file services take a path of more
// than 260 units only in the extended-length form, which begins with \\?\ and which they take as it stands:
// no '/' read as a separator, no "." or ".." resolved, nothing relative. These stand in for CreateFileW and
// FindFirstFileW, take the same arguments, and give a long path that lacks the prefix the extended-length
// form of its whole path for the call.
#pragma once

#include <cstddef>

#include "platform/Win32.h"

// A path of at most this many units (terminator not counted) is used as it is.
inline constexpr std::size_t kLongPathThreshold = 260;

// The extended-length form of a whole path (one GetFullPathNameW gives) in a ZeroedAlloc block, zero-filled
// behind the text: "\\server\share\..." becomes "\\?\UNC\server\share\...", "\\.\..." becomes "\\?\...",
// a path that already begins with \\?\ stays as it is, and any other gains \\?\ in front. Null when no block
// can be had. The caller frees the copy with ZeroedFree.
WCHAR* ExtendedLengthCopyOfWholePath(const WCHAR* wholePath);

// The extended-length form of the path's whole path (GetFullPathNameW: separators, ".", "..", a relative path
// from the current folder), as above, when the path is longer than the threshold, follows the Windows rules
// of names (platform/PathForm.h) and does not begin with the prefix; null when the path is to be used as it
// is, or when its whole path or a block cannot be had.
WCHAR* ExtendedLengthPathCopy(const WCHAR* path);
// The same for a path of `length` units before its terminator.
WCHAR* ExtendedLengthPathCopy(const WCHAR* path, std::size_t length);

// CreateFileW with the path or its extended-length copy; the other six arguments and the result pass
// unchanged.
HANDLE CreateFileLongPath(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// The same for a path whose length, in units before its terminator, the caller knows.
HANDLE CreateFileLongPath(LPCWSTR path, std::size_t length, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES security, DWORD creationDisposition, DWORD flagsAndAttributes,
                          HANDLE templateFile);

// FindFirstFileW with the path or its extended-length copy.
HANDLE FindFirstFileLongPath(LPCWSTR path, LPWIN32_FIND_DATAW data);
// The same for a path of `length` units before its terminator.
HANDLE FindFirstFileLongPath(LPCWSTR path, std::size_t length, LPWIN32_FIND_DATAW data);

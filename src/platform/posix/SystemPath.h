// What the stand-in's file and shell services share: Windows paths read as system paths, and system errors
// reported as Windows error codes.
#pragma once

#include <string>

#include "platform/Win32.h"

// The system path for a zero-terminated UTF-16 path: UTF-16 read as UTF-8, a leading \\?\ dropped, each
// backslash a '/'. False (and ERROR_INVALID_NAME as the last error) when the text is no valid UTF-16.
bool SystemPathFromWide(const WCHAR* path, std::string& systemPath);

// The Windows error code that best tells what an errno value says.
DWORD WindowsErrorFromErrno(int error);

// A time in nanoseconds since 1970 as a file time, and back. A time before 1601 reads as 0.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds);
// False for a file time that does not fit a system time.
bool UnixFromFileTime(const FILETIME& fileTime, long long& seconds, long& nanoseconds);

// Which rules of names a path follows. On Windows every path is in Windows form: `*` and `?` are patterns to
// the file search and the shell, a last name such as NUL or COM1 is a device, and a path is limited to
// MAX_PATH units unless it is in the extended-length form. Elsewhere the platform's own paths keep their own
// rules (on Linux, through the POSIX stand-in, a path that begins with '/' is the system's, where `*` is a
// character of a name), and any other path is in Windows form.
#pragma once

#include "platform/Win32.h"

// Whether the zero-terminated path follows the Windows rules of names (a null path is taken as empty).
bool IsWindowsFormPath(const WCHAR* path);

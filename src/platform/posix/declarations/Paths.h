// Path names: the whole path that a file name stands for.
#pragma once

#include "platform/posix/declarations/BaseTypes.h"

// The whole path of the file name, as the file services would read it. A name in Windows form (any that does
// not begin with '/' once a leading \\?\ is set aside) is made whole as Windows does: a relative name is
// taken from the current folder, '\' and '/' separate names, a run of separators counts as one, "." and ".."
// are resolved among the names (never above the root), and a trailing separator is kept; the result is the
// system's own path, beginning with '/'. A name that begins with '/' is the system's already and is given
// back as it is: "." and ".." are the system's to resolve as it walks the path (through symbolic links), and
// so is a name that begins with \\?\.
//
// With room for the result and its terminator in `bufferLength` units, writes it and returns its length in
// units; otherwise writes nothing and returns the units it needs, terminator included. `filePart`, when not
// null, receives the start of the last name in the buffer, or null when the result ends in a separator.
// Returns 0 when there is no result: ERROR_INVALID_PARAMETER for a null name, ERROR_INVALID_NAME for an empty
// one or a current folder that is not valid UTF-8, or the error that reading the current folder gave.
DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);

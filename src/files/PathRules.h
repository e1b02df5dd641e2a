// What the members make of a path before any file service sees it. A member acts on the item its path names
// or on none; in Windows form (every path on Windows, see platform/PathForm.h) some paths name no one file:
//
// - a pattern: `*` or `?` (after any \\?\ prefix), or one of the file search's other wildcards `<`, `>` and
//   `"`, none of which a file name may hold; the search and the shell would match it against the folder;
// - a device: a last name that is a reserved device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with
//   COM and LPT also numbered with the superscripts 1-3, and CONIN$, CONOUT$), with or without an extension
//   or trailing blanks, such as "nul.txt" (the search finds a device entry without times, the open opens the
//   device);
// - for the shell, a path longer than it takes: the shell's file operation is documented for paths of
//   MAX_PATH units (Wine's fails from 265 units on and, from about 570, overruns its stack and ends the
//   program).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Win32.h"

enum class PathRefusal { kNone, kPattern, kDevice, kTooLongForShell };

// The longest path, in units, that the exchange hands to the shell.
inline constexpr std::size_t kShellPathLimit = MAX_PATH;

// Why the path names no one file (kPattern, kDevice), or kNone; kNone for every path not in Windows form.
PathRefusal FileNameRefusal(const WCHAR* path);
// The same, and kTooLongForShell for a path in Windows form longer than kShellPathLimit.
PathRefusal ShellPathRefusal(const WCHAR* path);

// When the path is refused, traces why under the tag, in one line with the path ("path refused, a pattern
// names no one item: C:\data\*.txt"), and returns true.
bool TracedRefusal(const char* tag, PathRefusal refusal, const WCHAR* path);

// The result code of the exchange for a refused path: ERROR_INVALID_NAME or ERROR_FILENAME_EXCED_RANGE.
std::int32_t ExchangeCodeOf(PathRefusal refusal);

// A folder separator of a path in Windows form: '\' or '/'.
inline bool IsSeparator(WCHAR unit) {
    return unit == '\\' || unit == '/';
}

// Drops the separators ('\' and '/') at the end of a path in Windows form, in place, but not the one of a
// root ("\", "C:\"); true when it dropped any. A path in another form is left as it is.
bool DropTrailingSeparators(WCHAR* path);

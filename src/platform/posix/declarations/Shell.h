// Shell file operations: renames through SHFileOperationW, with the shell's name-mapping object.
#pragma once

#include "platform/posix/declarations/BaseTypes.h"

using FILEOP_FLAGS = WORD;
using PCZZWSTR = const WCHAR*;  // a list of zero-terminated texts, ended by one more zero unit

constexpr UINT FO_MOVE = 0x0001;
constexpr UINT FO_COPY = 0x0002;
constexpr UINT FO_DELETE = 0x0003;
constexpr UINT FO_RENAME = 0x0004;

constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_RENAMEONCOLLISION = 0x0008;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_WANTMAPPINGHANDLE = 0x0020;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTW {
    HWND hwnd;
    UINT wFunc;
    PCZZWSTR pFrom;
    PCZZWSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCWSTR lpszProgressTitle;
};

// One entry of a name-mapping object. Laid out as four words (the lengths in the low half of theirs), like
// the four 32-bit words of the record on 32-bit Windows.
struct SHNAMEMAPPINGW {
    LPWSTR pszOldPath;
    LPWSTR pszNewPath;
    alignas(void*) int cchOldPath;
    alignas(void*) int cchNewPath;
};
static_assert(sizeof(SHNAMEMAPPINGW) == 4 * sizeof(void*), "a name mapping is four words");

// Runs the operation in the record; 0 on success, a Windows error code otherwise. The stand-in carries out
// FO_RENAME of the first entry of each list; with FOF_RENAMEONCOLLISION an item renamed onto a taken name
// gets the first free name "stem (2).ext", "stem (3).ext", ... in the target's folder, and with
// FOF_WANTMAPPINGHANDLE hNameMappings then holds a name-mapping object (otherwise it is set to null). A
// rename never replaces an existing item.
int SHFileOperationW(SHFILEOPSTRUCTW* operation);
// Gives a name-mapping object back; null does nothing.
void SHFreeNameMappings(HANDLE nameMappings);

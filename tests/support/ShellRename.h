// One rename through the shell's file operation, as the stand-in's tests call it (POSIX only): the path lists
// the shell takes and the operation's results.
//
//   LPVOID mappings = nullptr;
//   EXPECT_EQ(ShellRename(file, taken, FOF_RENAMEONCOLLISION | FOF_WANTMAPPINGHANDLE, &mappings), 0);
//   SHFreeNameMappings(mappings);
#pragma once

#include <string>

#include "platform/Win32.h"
#include "support/TemporaryFolder.h"

// A path as a shell path list: the text and two zero units (the empty entry that ends the list).
inline std::u16string ListOf(const std::string& path) {
    std::u16string list = WideOf(path);
    list.push_back(0);
    return list;
}

// FO_RENAME of one path to another with the flags: the shell's code, and in *mappings the name-mapping handle
// the operation came back with (the caller's to give back).
inline int ShellRename(const std::string& from, const std::string& to, FILEOP_FLAGS flags, LPVOID* mappings) {
    const std::u16string fromList = ListOf(from);
    const std::u16string toList = ListOf(to);
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_RENAME;
    operation.pFrom = fromList.c_str();
    operation.pTo = toList.c_str();
    operation.fFlags = flags;
    const int code = SHFileOperationW(&operation);
    *mappings = operation.hNameMappings;
    return code;
}

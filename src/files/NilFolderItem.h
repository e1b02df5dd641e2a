// The one failure that reaches the calling program as an exception: a nil FolderItem argument.
#pragma once

#include "diagnostics/DebugLog.h"
#include "diagnostics/HostException.h"

inline constexpr char kNilObjectException[] = "NilObjectException";
inline constexpr char kFolderItemIsNil[] = "folderitem is nil";

// Traces the argument's tag with "is nil" and raises the NilObjectException.
inline void ReportNilFolderItem(const char* tag) {
    if (DebugFlag) DebugLogText(tag, "is nil");
    RaiseHostException(kNilObjectException, kFolderItemIsNil);
}

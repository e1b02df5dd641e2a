// The plugin's own definition records: what it adds to the host language. They are process-wide and
// writable, because start-up adapts them in place (the DateTime trim, the flag rules, the old layout) and the
// host keeps pointing at them for the life of the process.
#pragma once

#include <cstddef>

#include "registration/Definitions.h"

inline constexpr std::size_t kFolderItemMethodCount = 12;
// The DateTime members are the last six of the FolderItem method table.
inline constexpr std::size_t kFolderItemDateTimeMethodCount = 6;
inline constexpr std::size_t kGlobalMethodCount = 1;

extern MethodDefinition FolderItemMethods[kFolderItemMethodCount];
extern ClassDefinition FolderItemClass;
extern MethodDefinition GlobalMethods[kGlobalMethodCount];
// The hidden Boolean property Debugging, attached to every generated module.
extern PropertyDefinition DebuggingProperty;

// The plugin's own definition records: what it adds to the host language. They are constant: each start-up
// registers copies of them, adapted to its host (PluginInit.h).
#pragma once

#include <cstddef>

#include "registration/Definitions.h"

inline constexpr std::size_t kFolderItemMethodCount = 12;
// The DateTime members are the last six of the FolderItem method table.
inline constexpr std::size_t kFolderItemDateTimeMethodCount = 6;
inline constexpr std::size_t kGlobalMethodCount = 1;

extern const MethodDefinition kFolderItemMethods[kFolderItemMethodCount];
// Its method list is the start-up's copy of kFolderItemMethods.
extern const ClassDefinition kFolderItemClass;
extern const MethodDefinition kGlobalMethods[kGlobalMethodCount];
// The hidden Boolean property Debugging, attached to every generated module.
extern const PropertyDefinition kDebuggingProperty;

// Our declarations of the Windows types, constants and functions that the plugin uses, for builds outside
// Windows. Only what the plugin relies on is declared, one header per service family; src/platform/posix/
// implements each family with Windows semantics as far as the system allows.
#pragma once

#include "platform/posix/declarations/BaseTypes.h"
#include "platform/posix/declarations/DebugOutput.h"
#include "platform/posix/declarations/Files.h"
#include "platform/posix/declarations/Heap.h"
#include "platform/posix/declarations/Paths.h"
#include "platform/posix/declarations/Shell.h"
#include "platform/posix/declarations/Times.h"

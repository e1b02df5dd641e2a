// The Windows services the plugin uses, by their own names. On Windows these are the system's declarations;
// elsewhere they are ours, implemented by the POSIX stand-in in posix/.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>
#else
#include "platform/posix/Win32Declarations.h"
#endif

// Marks the one function the plugin library exports.
#pragma once

#if defined(_WIN32)
#define FILETIME_EXPORT extern "C" __declspec(dllexport)
#else
#define FILETIME_EXPORT extern "C" __attribute__((visibility("default")))
#endif

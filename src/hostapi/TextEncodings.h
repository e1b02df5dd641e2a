// The host's TextEncoding codes that the plugin recognises.
#pragma once

#include "hostapi/HostTypes.h"

inline constexpr TextEncoding kTextEncodingMacRoman = 0x00000000;
inline constexpr TextEncoding kTextEncodingISOLatin1 = 0x00000201;
inline constexpr TextEncoding kTextEncodingWindowsLatin1 = 0x00000500;
inline constexpr TextEncoding kTextEncodingUndeclared =
    0x0000FFFF;  // the string carries no declared encoding
inline constexpr TextEncoding kTextEncodingASCII = 0x00000600;
inline constexpr TextEncoding kTextEncodingUTF8 = 0x08000100;
inline constexpr TextEncoding kREALTextEncodingUTF16 = 0x00000100;  // native byte order
inline constexpr TextEncoding kREALTextEncodingUTF32 = 0x0C000100;  // native byte order

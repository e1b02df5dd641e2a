// A host string built from bytes in a declared encoding: the one service call (two on the oldest hosts) that
// the text builders and the host exceptions both come down to.
#pragma once

#include <cstdint>

#include "hostapi/HostTypes.h"

// The most bytes a host string is built from: the host's counts are signed 32-bit numbers.
inline constexpr std::int64_t kMaxHostStringBytes = 2147483647;

// `count` bytes tagged with `encoding`, as a new string with one reference for the caller, or null: built
// with its encoding in one call from kHostVersionBuildWithEncoding on, built and then tagged before.
HostString BuildHostString(const char* bytes, std::int32_t count, TextEncoding encoding);

// Zero-terminated UTF-8 text; null for null or empty text and for text longer than kMaxHostStringBytes.
HostString BuildUTF8HostString(const char* text);

// The one scan for text that is not pure ASCII: does any of the bytes lie above 0x7F?
#pragma once

#include <cstdint>

// False for no bytes (a count of zero or below).
bool AnyByteAbove7F(const void* bytes, std::int64_t count);

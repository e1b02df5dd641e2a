#include "text/HighBytes.h"

#include <cstring>

bool AnyByteAbove7F(const void* data, std::int64_t count) {
    // Sixteen bytes at a time, as two words tested together; the scan stops at the first block that holds a
    // byte above 0x7F. The bytes after the last whole block are tested as the last sixteen, which overlap it.
    const auto* bytes = static_cast<const unsigned char*>(data);
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    constexpr std::int64_t kBlock = 16;
    const auto blockHasHighByte = [bytes](std::int64_t at) {
        std::uint64_t words[2];
        std::memcpy(words, bytes + at, sizeof words);
        return ((words[0] | words[1]) & kHighBits) != 0;
    };
    if (count < kBlock) {
        for (std::int64_t i = 0; i < count; ++i)
            if (bytes[i] > 0x7F) return true;
        return false;
    }
    for (std::int64_t i = 0; i + kBlock <= count; i += kBlock) {
        if (blockHasHighByte(i)) return true;
    }
    return count % kBlock != 0 && blockHasHighByte(count - kBlock);
}

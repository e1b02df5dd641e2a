#include "text/HighBytes.h"

#include <cstring>

bool AnyByteAbove7F(const void* data, std::int64_t count) {
    // Sixteen bytes at a time, as two words tested together; the scan stops at the first block that holds a
    // byte above 0x7F.
    const auto* bytes = static_cast<const unsigned char*>(data);
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    constexpr std::int64_t kBlock = 16;
    std::int64_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        std::uint64_t words[2];
        std::memcpy(words, bytes + i, sizeof words);
        if ((words[0] | words[1]) & kHighBits) return true;
    }
    for (; i < count; ++i)
        if (bytes[i] > 0x7F) return true;
    return false;
}

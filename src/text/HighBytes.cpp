#include "text/HighBytes.h"

bool AnyByteAbove7F(const void* data, std::int64_t count) {
    // Sixteen bytes at a time, which the compiler tests together; the scan stops at the first block that
    // holds a byte above 0x7F.
    const auto* bytes = static_cast<const unsigned char*>(data);
    constexpr std::int64_t kBlock = 16;
    std::int64_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        unsigned char high = 0;
        for (std::int64_t k = 0; k < kBlock; ++k) high |= bytes[i + k];
        if (high > 0x7F) return true;
    }
    for (; i < count; ++i)
        if (bytes[i] > 0x7F) return true;
    return false;
}

// UTF32ToUTF16 on code points of any value, at any alignment. The output buffer is exactly as large as the
// worst case (two units per code point and the terminator), so that AddressSanitizer sees any write beyond
// it. The units must be terminated, well-formed UTF-16, and decode to the input with lone surrogates dropped
// and values above U+10FFFF replaced by U+FFFD.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "text/NativeTextToHostString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the alignment of the code points: the caller's bytes may lie anywhere.
    const std::size_t shift = data[0] % 4;
    const std::size_t count = (size - 1) / 4;
    std::unique_ptr<std::uint8_t[]> storage(new std::uint8_t[count * 4 + shift + 1]);
    if (count > 0) std::memcpy(storage.get() + shift, data + 1, count * 4);
    const auto* codePoints = reinterpret_cast<const std::uint32_t*>(storage.get() + shift);

    const std::size_t capacity = 2 * count + 1;
    std::unique_ptr<WCHAR[]> output(new WCHAR[capacity]);
    for (std::size_t i = 0; i < capacity; ++i) output[i] = 0xA5A5;

    const std::int64_t written = UTF32ToUTF16(codePoints, static_cast<std::int64_t>(count), output.get());
    FUZZ_CHECK(written >= 0 && static_cast<std::size_t>(written) < capacity,
               written << " units written for " << count << " code points");
    FUZZ_CHECK(output[written] == 0, "the units are not terminated");

    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t value;
        std::memcpy(&value, data + 1 + 4 * i, 4);
        if (value >= 0xD800 && value <= 0xDFFF) continue;
        expected.push_back(value > 0x10FFFF ? 0xFFFD : value);
    }

    std::vector<std::uint32_t> decoded;
    for (std::int64_t i = 0; i < written; ++i) {
        const std::uint32_t unit = output[i];
        FUZZ_CHECK(!(unit >= 0xDC00 && unit <= 0xDFFF), "a low surrogate without a high one at unit " << i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            FUZZ_CHECK(i + 1 < written && output[i + 1] >= 0xDC00 && output[i + 1] <= 0xDFFF,
                       "a high surrogate without a low one at unit " << i);
            decoded.push_back(0x10000 + ((unit - 0xD800) << 10) + (output[i + 1] - 0xDC00u));
            ++i;
        } else {
            decoded.push_back(unit);
        }
    }
    FUZZ_CHECK(decoded == expected,
               "the units decode to " << decoded.size() << " code points, expected " << expected.size());
    return 0;
}

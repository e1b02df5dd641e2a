// REALBuildUnicodeString and CString2RB on bytes of any value, with any encoding code and byte count, on
// every road the host version chooses, with tracing on or off, and with a host service or the working block
// failing. Every outcome must be null or one new host string held once by the caller, with nothing else left
// held and no block left alive; no exception may reach the host; with tracing off no line is written. With
// nothing failing, the string must carry the bytes (or, for UTF-16 and UTF-32, the text as UTF-8) and the
// encoding that the conversion rules give.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "hostapi/TextEncodings.h"
#include "text/NativeTextToHostString.h"

namespace {

constexpr const char* kFailingServices[] = {"REALBuildString", "REALBuildStringWithEncoding",
                                            "REALConvertString", "REALSetStringEncoding"};

struct Expected {
    std::string bytes;
    TextEncoding encoding;
};

// What the rules make of the bytes; none when no string can come of them.
std::optional<Expected> ExpectedString(const std::string& bytes, TextEncoding code, double version) {
    switch (code) {
        case kTextEncodingMacRoman:
        case kTextEncodingISOLatin1:
        case kTextEncodingWindowsLatin1:
        case kTextEncodingUndeclared:
            return Expected{bytes, HasByteAbove7F(bytes) ? code : kTextEncodingASCII};
        case kREALTextEncodingUTF16: {
            std::optional<std::string> utf8 =
                standin::ConvertText(bytes, standin::kEncodingUTF16, standin::kEncodingUTF8);
            if (!utf8) return std::nullopt;
            return Expected{*utf8, kTextEncodingUTF8};
        }
        case kREALTextEncodingUTF32: {
            if (version >= 2013.0) {
                std::optional<std::string> utf8 =
                    standin::ConvertText(bytes, standin::kEncodingUTF32, standin::kEncodingUTF8);
                if (!utf8) return std::nullopt;
                return Expected{*utf8, kTextEncodingUTF8};
            }
            // Older hosts: whole code points only, lone surrogates dropped, values beyond Unicode replaced.
            std::u16string units;
            for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
                std::uint32_t value;
                std::memcpy(&value, bytes.data() + i, 4);
                if (value >= 0xD800 && value <= 0xDFFF) continue;
                if (value > 0x10FFFF) value = 0xFFFD;
                if (value >= 0x10000) {
                    units += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
                    units += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
                } else {
                    units += static_cast<char16_t>(value);
                }
            }
            std::optional<std::string> utf8 = standin::ConvertText(
                std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2),
                standin::kEncodingUTF16, standin::kEncodingUTF8);
            if (!utf8) return std::nullopt;
            return Expected{*utf8, kTextEncodingUTF8};
        }
        default:
            return Expected{bytes, code};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::optional<double> version = FuzzHostVersion(input.ConsumeIntegral<std::uint8_t>());
    const bool throughCString = input.ConsumeBool();
    const TextEncoding code = input.ConsumeIntegralInRange(0, 15) == 0
                                  ? input.ConsumeIntegral<std::uint32_t>()
                                  : input.PickValueInArray(kFuzzEncodings);
    // 0: the byte count as it is; 1: no data; 2: a count of zero or below; 3: a count above the limit.
    const int countMode = input.ConsumeIntegralInRange(0, 15) < 12 ? 0 : input.ConsumeIntegralInRange(1, 3);
    const bool tracing = input.ConsumeBool();
    // 0: nothing fails; 1: a host service fails once, after some calls; 2: the working block fails.
    const int failure = input.ConsumeIntegralInRange(0, 7) < 5 ? 0 : input.ConsumeIntegralInRange(1, 2);
    const char* failingService = input.PickValueInArray(kFailingServices);
    const int failSkip = input.ConsumeIntegralInRange(0, 2);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    FuzzHostSession session(version);
    standin::StandInHost& host = session.host();
    DebugFlag = tracing ? 1 : 0;
    if (failure == 1) host.failNext(failingService, 1, failSkip);
    if (failure == 2) posix_testing::FailNthGlobalAlloc(1);

    // The bytes in a block of their own size, so that a read past them is seen.
    std::vector<char> storage(bytes.begin(), bytes.end());
    storage.push_back('\0');  // CString2RB reads up to here
    std::int64_t count = static_cast<std::int64_t>(bytes.size());
    const char* text = storage.data();
    if (countMode == 1) text = nullptr;
    if (countMode == 2) count = -static_cast<std::int64_t>(bytes.size() % 3);
    if (countMode == 3) count = 2147483648LL + static_cast<std::int64_t>(bytes.size());

    HostString result;
    std::string effectiveBytes = bytes;
    if (throughCString) {
        result = CString2RB(text, code);
        effectiveBytes = text ? std::string(text) : std::string();
        count = static_cast<std::int64_t>(effectiveBytes.size());
    } else {
        result = REALBuildUnicodeString(text, count, code);
    }

    FUZZ_CHECK(host.raised().empty(), "a host exception was raised: " << host.raised().front().className);
    if (!tracing) FUZZ_CHECK(FuzzHostSession::lines() == 0, "a trace line was written with tracing off");

    const bool noString = !text || count <= 0 || count > 2147483647;
    if (noString) FUZZ_CHECK(result == nullptr, "a string was built from no text");
    if (result) {
        void* string = FuzzHostSession::HostSide(result);
        const standin::RefCounts refs = host.refs(string);
        FUZZ_CHECK(refs.alive && refs.pluginHolds == 1,
                   "the new string is held " << refs.pluginHolds << " times by the plugin");
    }
    if (failure == 0 && !noString) {
        const std::optional<Expected> expected = ExpectedString(effectiveBytes, code, version.value_or(0.0));
        FUZZ_CHECK(expected.has_value() == (result != nullptr),
                   (result ? "a string was built where none can be" : "no string was built"));
        if (result) {
            void* string = FuzzHostSession::HostSide(result);
            FUZZ_CHECK(host.bytes(string) == expected->bytes, "the string holds other bytes");
            FUZZ_CHECK(
                host.encoding(string) == expected->encoding,
                "the string is tagged " << host.encoding(string) << ", expected " << expected->encoding);
        }
    }
    if (result) host.release(host.adopt(FuzzHostSession::HostSide(result)));
    return 0;
}

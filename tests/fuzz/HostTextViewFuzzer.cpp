// HostTextView and HostStringToUTF16 on host strings of any bytes, encoding code, byte-order mark and shape
// (data followed by a zero unit or not), on every road the host version chooses, with a host service or a
// block failing, and on a host without a lock service. Whatever happens the units must be terminated, asked
// twice give the same answer, and the copy must hold them followed by four zero units; the view must give
// back every reference, data record and block. With nothing failing the units must be what the conversion
// rules give.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "hostapi/TextEncodings.h"
#include "platform/ZeroedAlloc.h"
#include "text/HostTextView.h"

namespace {

// Services whose failure the plugin sees as a result (null, false, 0).
constexpr const char* kFailingServices[] = {"REALGetStringEncoding", "PluginGetStringData",
                                            "REALConvertString", "REALBuildString",
                                            "REALBuildStringWithEncoding"};

// Byte-order marks as they appear in data: UTF-16 in both orders, both together, UTF-8, UTF-32.
const std::string kMarks[] = {"",
                              "\xFF\xFE",
                              "\xFE\xFF",
                              std::string("\xFF\xFE\xFE\xFF", 4),
                              "\xEF\xBB\xBF",
                              std::string("\xFF\xFE\x00\x00", 4)};

std::u16string Widened(const std::string& bytes) {
    std::u16string units;
    for (char c : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return units;
}

// The host's UTF-16 for the text, then the view's own rules: whole units, the other byte order exchanged,
// a leading mark dropped, and then a leading swapped mark dropped.
std::u16string HostRoad(const std::string& bytes, TextEncoding code) {
    std::optional<std::string> data = standin::ConvertText(bytes, code, standin::kEncodingUTF16);
    if (!data) return {};
    std::u16string units(data->size() / 2, u'\0');
    if (!units.empty()) std::memcpy(&units[0], data->data(), units.size() * 2);
    if (!units.empty() && units[0] == 0xFFFE)
        for (char16_t& unit : units) unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
    if (!units.empty() && units[0] == 0xFEFF) units.erase(0, 1);
    if (!units.empty() && units[0] == 0xFFFE) units.erase(0, 1);
    return units;
}

std::u16string ExpectedUnits(const std::string& bytes, TextEncoding code) {
    switch (code) {
        case kTextEncodingMacRoman:
        case kTextEncodingISOLatin1:
        case kTextEncodingWindowsLatin1:
        case kTextEncodingASCII:
        case kTextEncodingUTF8:
            return HasByteAbove7F(bytes) ? HostRoad(bytes, code) : Widened(bytes);
        case kTextEncodingUndeclared:
            return HasByteAbove7F(bytes) ? HostRoad(bytes, kTextEncodingWindowsLatin1) : Widened(bytes);
        default:
            return HostRoad(bytes, code);
    }
}

std::string Show(const WCHAR* units, std::int64_t length) {
    std::string out;
    for (std::int64_t i = 0; i < length && i < 24; ++i) out += std::to_string(units[i]) + " ";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::optional<double> version = FuzzHostVersion(input.ConsumeIntegral<std::uint8_t>());
    const TextEncoding code = input.ConsumeIntegralInRange(0, 15) == 0
                                  ? input.ConsumeIntegral<std::uint32_t>()
                                  : input.PickValueInArray(kFuzzEncodings);
    const bool terminated = input.ConsumeIntegralInRange(0, 3) != 0;
    const std::string& mark = input.PickValueInArray(kMarks);
    // 0: nothing fails; 1: a host service fails once, after some calls; 2: the n-th block fails.
    const int failure = input.ConsumeIntegralInRange(0, 7) < 5 ? 0 : input.ConsumeIntegralInRange(1, 2);
    const char* failingService = input.PickValueInArray(kFailingServices);
    const int failAfter = input.ConsumeIntegralInRange(0, 3);
    // A host that offers no lock service: the view takes no lock and gives none back, and reads all the same.
    const bool withoutLocks = input.ConsumeIntegralInRange(0, 7) == 0;
    const std::string bytes = mark + input.ConsumeRemainingBytesAsString();

    FuzzHostSession session(version);
    standin::StandInHost& host = session.host();
    void* string = host.makeRawString(bytes, code, standin::StringShape{terminated});
    if (withoutLocks) host.withdraw("REALLockString");
    if (failure == 1) host.failNext(failingService, 1, failAfter);
    if (failure == 2) posix_testing::FailNthGlobalAlloc(failAfter + 1);

    std::u16string viewed;
    {
        HostTextView view;
        view.Attach(FuzzHostSession::PluginString(string));
        const std::int32_t length = view.UTF16Length();
        const WCHAR* units = view.UTF16Data();
        FUZZ_CHECK(length >= 0, "a length of " << length);
        FUZZ_CHECK(units != nullptr && units[length] == 0, "the units are not terminated");
        FUZZ_CHECK(view.UTF16Data() == units && view.UTF16Length() == length,
                   "asked again, the view answers otherwise");
        viewed.assign(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(length));
        if (failure == 0) {
            const std::u16string expected = ExpectedUnits(bytes, code);
            FUZZ_CHECK(viewed == expected, "the view gives "
                                               << length << " units: " << Show(units, length) << "; expected "
                                               << expected.size() << " units: "
                                               << Show(reinterpret_cast<const WCHAR*>(expected.data()),
                                                       static_cast<std::int64_t>(expected.size())));
        }
        view.Release();
        FUZZ_CHECK(view.UTF16Length() == 0 && view.UTF16Data()[0] == 0, "a released view is not empty");
    }

    if (failure == 1) host.failNext(failingService, 1, failAfter);
    if (failure == 2) posix_testing::FailNthGlobalAlloc(failAfter + 1);
    WCHAR* block = HostStringToUTF16(FuzzHostSession::PluginString(string));
    if (failure == 0) {
        FUZZ_CHECK(block != nullptr, "no copy of a string");
        FUZZ_CHECK(std::memcmp(block, viewed.data(), viewed.size() * 2) == 0,
                   "the copy differs from the view");
    }
    if (block) {
        // The copy is the latest block taken: 2n + 8 bytes for n units, so at least four zero units follow
        // the text, enough for a list of names that ends in two zero units.
        const std::size_t length = (posix_testing::LastGlobalAllocBytes() - 8) / 2;
        if (failure == 0) FUZZ_CHECK(length == viewed.size(), "a copy of " << length << " units");
        for (std::size_t i = 0; i < 4; ++i)
            FUZZ_CHECK(block[length + i] == 0, "the copy lacks its zero units");
        ZeroedFree(block);
    }
    posix_testing::FailNthGlobalAlloc(0);
    host.release(string);
    return 0;
}

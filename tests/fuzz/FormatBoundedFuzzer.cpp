// FormatBounded with formats of any shape: literal bytes and directives with flags, widths and precisions,
// taking their values from a fixed argument list (a text, a signed and an unsigned number, another text), as
// the registration code passes names and declarations. It must never write past the capacity; a text that
// fits comes back whole and terminated with its length, anything else as -1 with an empty buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "registration/FormatBounded.h"

namespace {

enum class Argument { Text, Signed, Unsigned };
// The argument list every call passes, in this order; each directive takes the next one.
constexpr Argument kArguments[] = {Argument::Text, Argument::Signed, Argument::Unsigned, Argument::Text};

// Only combinations whose behaviour the C library defines: no '0' or '#' on texts, no '#' on %d.
std::string Directive(FuzzedDataProvider& input, Argument argument) {
    std::string directive = "%";
    const char* flags = argument == Argument::Text ? "-" : argument == Argument::Signed ? "-+ 0" : "-#0";
    for (const char* flag = flags; *flag; ++flag)
        if (input.ConsumeBool()) directive += *flag;
    if (input.ConsumeBool()) directive += std::to_string(input.ConsumeIntegralInRange(0, 1500));
    if (input.ConsumeBool()) directive += "." + std::to_string(input.ConsumeIntegralInRange(0, 400));
    switch (argument) {
        case Argument::Text:
            return directive + 's';
        case Argument::Signed:
            return directive + (input.ConsumeBool() ? 'd' : 'i');
        case Argument::Unsigned:
            return directive + input.PickValueInArray({'u', 'x', 'X', 'o'});
    }
    return directive;
}

std::string Format(FuzzedDataProvider& input) {
    std::string format;
    std::size_t nextArgument = 0;
    while (input.remaining_bytes() > 0 && format.size() < 600) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
            case 0:
            case 1:
                for (char c : input.ConsumeBytesAsString(input.ConsumeIntegralInRange(1, 24))) {
                    if (c == '\0') c = ' ';
                    format += c;
                    if (c == '%') format += '%';  // a literal percent sign
                }
                break;
            case 2:
                format += "%%";
                break;
            default:
                if (nextArgument < std::size(kArguments))
                    format += Directive(input, kArguments[nextArgument++]);
                break;
        }
    }
    return format;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::size_t capacity = input.ConsumeIntegralInRange<std::size_t>(0, 1200);
    const bool nullBuffer = input.ConsumeIntegralInRange(0, 15) == 0;
    const std::string first = input.ConsumeRandomLengthString(300);
    const std::string second = input.ConsumeRandomLengthString(300);
    const int signedValue = input.ConsumeIntegral<int>();
    const unsigned unsignedValue = input.ConsumeIntegral<unsigned>();
    const std::string format = Format(input);

    // What the C library makes of it, unbounded.
    const int expected =
        std::snprintf(nullptr, 0, format.c_str(), first.c_str(), signedValue, unsignedValue, second.c_str());
    std::vector<char> reference(expected >= 0 ? static_cast<std::size_t>(expected) + 1 : 1, '\0');
    if (expected >= 0)
        std::snprintf(reference.data(), reference.size(), format.c_str(), first.c_str(), signedValue,
                      unsignedValue, second.c_str());

    // Exactly `capacity` bytes, so that AddressSanitizer sees a write past the end; one guard byte stands in
    // for a buffer of no bytes.
    constexpr char kUntouched = static_cast<char>(0xA5);
    std::unique_ptr<char[]> buffer(new char[capacity > 0 ? capacity : 1]);
    std::memset(buffer.get(), kUntouched, capacity > 0 ? capacity : 1);

    const int result = FormatBounded(nullBuffer ? nullptr : buffer.get(), capacity, format.c_str(),
                                     first.c_str(), signedValue, unsignedValue, second.c_str());

    if (nullBuffer || capacity == 0) {
        FUZZ_CHECK(result == -1, "no buffer to write into, yet the result is " << result);
        FUZZ_CHECK(buffer[0] == kUntouched, "a buffer of no bytes was written");
        return 0;
    }
    if (expected >= 0 && static_cast<std::size_t>(expected) < capacity) {
        FUZZ_CHECK(result == expected, "the text fits, yet the result is " << result << " for " << expected
                                                                           << " characters, format \""
                                                                           << format << "\"");
        FUZZ_CHECK(std::memcmp(buffer.get(), reference.data(), static_cast<std::size_t>(expected) + 1) == 0,
                   "the buffer differs from the formatted text, format \"" << format << "\"");
    } else {
        FUZZ_CHECK(result == -1,
                   "a text of " << expected << " characters into " << capacity << " bytes gave " << result);
        FUZZ_CHECK(buffer[0] == '\0', "a failed format left a non-empty buffer");
    }
    return 0;
}

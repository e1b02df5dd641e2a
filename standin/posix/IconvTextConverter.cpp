/*
 * Converts text between encodings with iconv. ConvertWithPlatform maps both encodings to iconv
 * names, takes the pair's converter from a cache that lives until the program ends, and feeds it
 * the text in a loop that enlarges the output as needed. An encoding without a name, a converter
 * that cannot be opened and text that does not convert all give no value rather than partial text.
 */
#include <iconv.h>

#include <cerrno>
#include <map>
#include <utility>

#include "../PlatformTextConverter.h"

namespace standin {
namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kNativeUTF16 = "UTF-16LE";
constexpr const char* kNativeUTF32 = "UTF-32LE";
#else
constexpr const char* kNativeUTF16 = "UTF-16BE";
constexpr const char* kNativeUTF32 = "UTF-32BE";
#endif

const char* IconvName(TextEncoding encoding) {
    switch (encoding) {
        case kEncodingUTF8:
            return "UTF-8";
        case kEncodingUTF16:
            return kNativeUTF16;  // byte-order marks are kept as characters
        case kEncodingUTF32:
            return kNativeUTF32;
        case kEncodingASCII:
            return "ASCII";
        case kEncodingISOLatin1:
            return "ISO-8859-1";
        case kEncodingWindowsLatin1:
            return "CP1252";
        case kEncodingMacRoman:
            return "MACINTOSH";
        default:
            return nullptr;
    }
}

// Converters are opened once per pair of encodings and kept; the host is used from one thread at a time.
class ConverterCache {
  public:
    ~ConverterCache() {
        for (auto& entry : converters_) iconv_close(entry.second);
    }
    iconv_t get(const char* to, const char* from) {
        // The key compares the addresses of the names, not their text. That works because
        // IconvName returns string literals; names built at run time would need another key.
        auto key = std::make_pair(to, from);
        auto found = converters_.find(key);
        if (found != converters_.end()) return found->second;
        iconv_t converter = iconv_open(to, from);
        // A failed open is handed back but not stored, so the destructor closes only real
        // converters.
        if (converter == reinterpret_cast<iconv_t>(-1)) return converter;
        converters_.emplace(key, converter);
        return converter;
    }

  private:
    std::map<std::pair<const char*, const char*>, iconv_t> converters_;
};

}  // namespace

std::optional<std::string> ConvertWithPlatform(std::string_view bytes, TextEncoding from, TextEncoding to) {
    const char* fromName = IconvName(from);
    const char* toName = IconvName(to);
    if (!fromName || !toName) return std::nullopt;
    static ConverterCache cache;
    iconv_t converter = cache.get(toName, fromName);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state

    // Four bytes for each input byte and 16 more: 3 bytes start with room for 28.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* input = const_cast<char*>(bytes.data());
    std::size_t inputLeft = bytes.size();
    std::size_t written = 0;
    for (;;) {
        // Worked out anew on each pass, because resize may move the buffer.
        char* output = &out[written];
        std::size_t outputLeft = out.size() - written;
        // With the input used up, one more call with a null input writes what the converter still
        // holds. Empty input goes straight to it.
        const bool flushing = inputLeft == 0;
        std::size_t result = flushing ? iconv(converter, nullptr, nullptr, &output, &outputLeft)
                                      : iconv(converter, &input, &inputLeft, &output, &outputLeft);
        written = out.size() - outputLeft;
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing) break;
            continue;
        }
        if (errno != E2BIG) return std::nullopt;  // EILSEQ: not representable or malformed; EINVAL: cut short
        out.resize(out.size() * 2);
    }
    out.resize(written);
    return out;
}

}  // namespace standin

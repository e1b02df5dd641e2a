#include "PlatformTextConverter.h"
#include "StandInHost.h"

namespace standin {
namespace {

// Text with no declared encoding is read as Windows Latin 1.
TextEncoding Effective(TextEncoding encoding) {
    return encoding == kEncodingUnknown ? kEncodingWindowsLatin1 : encoding;
}

}  // namespace

std::optional<std::string> ConvertText(std::string_view bytes, TextEncoding from, TextEncoding to) {
    if (Effective(from) == Effective(to)) return std::string(bytes);
    return ConvertWithPlatform(bytes, Effective(from), Effective(to));
}

}  // namespace standin

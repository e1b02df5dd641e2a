/*
 * Makes host strings from raw bytes: the UTF-8 entry point only measures and checks its text, then
 * leaves the building to the general one.
 */
#include "hostapi/HostStringBuilder.h"

#include <cstring>

#include "hostapi/HostFunctions.h"
#include "hostapi/HostVersions.h"
#include "hostapi/TextEncodings.h"

HostString BuildHostString(const char* bytes, std::int32_t count, TextEncoding encoding) {
    if (HostVersion >= kHostVersionBuildWithEncoding)
        return REALBuildStringWithEncoding(bytes, count, encoding);
    HostString string = REALBuildString(bytes, count);
    if (!string) return nullptr;
    REALSetStringEncoding(string, encoding);
    return string;
}

HostString BuildUTF8HostString(const char* text) {
    if (!text) return nullptr;
    const auto count = static_cast<std::int64_t>(std::strlen(text));
    // The range is checked before the cast below, which would turn a length of 2147483648 into a
    // negative count.
    if (count <= 0 || count > kMaxHostStringBytes) return nullptr;
    return BuildHostString(text, static_cast<std::int32_t>(count), kTextEncodingUTF8);
}

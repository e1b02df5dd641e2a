/*
 * Reads a file's last write time from Windows and turns it into whole seconds since 1970, or
 * nullopt when the attributes cannot be read.
 */
#include <windows.h>

#include "e2e/E2ePlatform.h"

namespace e2e {

std::wstring WidePath(const std::string& utf8);

std::optional<std::int64_t> ModificationTimeUtc(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    const std::uint64_t ticks = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime;
    constexpr std::uint64_t kTicksPerSecond = 10000000;
    constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600;
    // 116444736015000000 ticks are 11644473601 whole seconds, which gives 1. Both sides are
    // signed, so times before 1970 come out negative.
    return static_cast<std::int64_t>(ticks / kTicksPerSecond) -
           static_cast<std::int64_t>(kSecondsFrom1601To1970);
}

}  // namespace e2e

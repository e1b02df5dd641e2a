#include "platform/posix/SystemPath.h"

#include <cerrno>
#include <cstdint>

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11644473600;

// Writes the UTF-8 bytes of the code point at `out`; returns the end of what it wrote.
char* PutUTF8(char* out, std::uint32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

bool SystemPathFromWide(const WCHAR* path, std::string& systemPath) {
    systemPath.clear();
    if (!path) return true;
    const WCHAR* p = path;
    if (p[0] == u'\\' && p[1] == u'\\' && p[2] == u'?' && p[3] == u'\\') p += 4;
    // Written in place: at most three bytes per unit (a surrogate pair's four bytes come from two units).
    std::size_t units = 0;
    while (p[units]) ++units;
    systemPath.resize(3 * units);
    char* const begin = &systemPath[0];
    char* out = begin;
    for (; *p; ++p) {
        std::uint32_t cp = *p;
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(p[1]) - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A lone surrogate names no file the system can spell; a replacement could name another one.
            systemPath.resize(static_cast<std::size_t>(out - begin));
            SetLastError(ERROR_INVALID_NAME);
            return false;
        } else if (cp == u'\\') {
            cp = u'/';
        }
        out = PutUTF8(out, cp);
    }
    systemPath.resize(static_cast<std::size_t>(out - begin));
    return true;
}

DWORD WindowsErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ELOOP:
            return ERROR_INVALID_NAME;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

FILETIME FileTimeFromUnix(long long seconds, long nanoseconds) {
    FILETIME fileTime{0, 0};
    const std::int64_t since1601 = static_cast<std::int64_t>(seconds) + kEpochDifference;
    if (since1601 < 0) return fileTime;
    const auto ticks = static_cast<std::uint64_t>(since1601) * kTicksPerSecond +
                       static_cast<std::uint64_t>(nanoseconds / 100);
    fileTime.dwLowDateTime = static_cast<DWORD>(ticks);
    fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return fileTime;
}

bool UnixFromFileTime(const FILETIME& fileTime, long long& seconds, long& nanoseconds) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    if (ticks > static_cast<std::uint64_t>(INT64_MAX)) return false;
    const auto signedTicks = static_cast<std::int64_t>(ticks);
    seconds = static_cast<long long>(signedTicks / kTicksPerSecond - kEpochDifference);
    nanoseconds = static_cast<long>((signedTicks % kTicksPerSecond) * 100);
    return true;
}

#include "platform/posix/SystemPath.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11644473600;
// The first tick count without calendar fields (FileTimeToSystemTime refuses it and every later one).
constexpr std::uint64_t kNoCalendarTicks = std::uint64_t{1} << 63;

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

std::size_t LongPathPrefixLength(const WCHAR* units, std::size_t count) {
    const bool prefixed = units && count >= 4 && units[0] == u'\\' && units[1] == u'\\' && units[2] == u'?' &&
                          units[3] == u'\\';
    return prefixed ? 4 : 0;
}

PathForm FormOf(const WCHAR* units, std::size_t count) {
    const std::size_t start = LongPathPrefixLength(units, count);
    return start < count && units[start] == u'/' ? PathForm::kPosix : PathForm::kWindows;
}

DWORD SystemPath::Spell(const WCHAR* path) {
    std::size_t count = 0;
    if (path) {
        while (path[count]) ++count;
    }
    return Spell(path, count);
}

DWORD SystemPath::Spell(const WCHAR* units, std::size_t count) {
    length_ = 0;
    text_[0] = 0;
    if (!units) return 0;
    const WCHAR* p = units + LongPathPrefixLength(units, count);
    const WCHAR* const end = units + count;
    // A POSIX path keeps its backslashes; in Windows form each becomes the system's separator.
    const WCHAR backslashSpelling = FormOf(units, count) == PathForm::kPosix ? u'\\' : u'/';
    char* out = text_;
    // Room for the terminator is kept. Past the room the text is still read, for a lone surrogate.
    char* const limit = text_ + sizeof text_ - 1;
    bool tooLong = false;
    while (p < end) {
        // A run of ASCII, the common case: a byte a unit, as far as there is room.
        const std::size_t room = tooLong ? 0 : static_cast<std::size_t>(limit - out);
        const std::size_t run = std::min(static_cast<std::size_t>(end - p), room);
        std::size_t ascii = 0;
        while (ascii < run && p[ascii] < 0x80) {
            const WCHAR unit = p[ascii];
            out[ascii] = static_cast<char>(unit == u'\\' ? backslashSpelling : unit);
            ++ascii;
        }
        p += ascii;
        out += ascii;
        if (p == end) break;
        std::uint32_t cp = *p++;
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (cp > 0xDBFF || p == end || *p < 0xDC00 || *p > 0xDFFF) {
                text_[0] = 0;
                return ERROR_INVALID_NAME;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(*p) - 0xDC00);
            ++p;
        }
        if (tooLong) continue;
        const std::ptrdiff_t bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (limit - out < bytes) {
            tooLong = true;
            continue;
        }
        out = PutUTF8(out, cp == u'\\' ? backslashSpelling : cp);
    }
    *out = 0;
    length_ = static_cast<std::size_t>(out - text_);
    return tooLong ? ERROR_FILENAME_EXCED_RANGE : 0;
}

DWORD SystemPath::Join(std::initializer_list<std::string_view> parts) {
    length_ = 0;
    for (std::string_view part : parts) {
        if (part.size() > sizeof text_ - 1 - length_) {
            text_[0] = 0;
            length_ = 0;
            return ERROR_FILENAME_EXCED_RANGE;
        }
        std::memcpy(text_ + length_, part.data(), part.size());
        length_ += part.size();
    }
    text_[length_] = 0;
    return 0;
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
    // The whole seconds since 1601 of the last time with calendar fields.
    constexpr std::int64_t kLastSecond = static_cast<std::int64_t>(kNoCalendarTicks / kTicksPerSecond);
    std::uint64_t ticks = kNoCalendarTicks;
    if (seconds >= -kEpochDifference && seconds <= kLastSecond - kEpochDifference) {
        ticks = static_cast<std::uint64_t>(seconds + kEpochDifference) * kTicksPerSecond +
                static_cast<std::uint64_t>(nanoseconds / 100);
        // The last second is cut by 2^63 (at .4775808).
        if (ticks > kNoCalendarTicks) ticks = kNoCalendarTicks;
    }
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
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

#include "platform/posix/SystemPath.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/posix/UTF8.h"

std::size_t LongPathPrefixLength(const WCHAR* units, std::size_t count) {
    const bool prefixed = units && count >= 4 && units[0] == u'\\' && units[1] == u'\\' && units[2] == u'?' &&
                          units[3] == u'\\';
    return prefixed ? 4 : 0;
}

PathForm FormOf(const WCHAR* units, std::size_t count) {
    const std::size_t start = LongPathPrefixLength(units, count);
    return start < count && units[start] == u'/' ? PathForm::kPosix : PathForm::kWindows;
}

namespace {

// The number of leading units of `units` below 0x80, up to `count`: looked at in blocks, each as a whole, the
// units after the last whole block as the last block's worth, which overlaps it.
std::size_t AsciiRun(const WCHAR* units, std::size_t count) {
    constexpr std::size_t kBlock = 16;
    const auto blockIsAscii = [units](std::size_t start) {
        unsigned any = 0;
        for (std::size_t at = 0; at < kBlock; ++at) any |= units[start + at];
        return any < 0x80;
    };
    std::size_t done = 0;
    for (; count - done >= kBlock; done += kBlock) {
        if (!blockIsAscii(done)) break;
    }
    if (done > 0 && count - done < kBlock && blockIsAscii(count - kBlock)) return count;
    while (done < count && units[done] < 0x80) ++done;
    return done;
}

// Spells `count` ASCII units a byte each, a backslash as `backslash`. The text and its spelling do not
// overlap, which lets the compiler spell many units at a time.
void SpellAscii(const WCHAR* __restrict units, std::size_t count, char* __restrict out, char backslash) {
    for (std::size_t at = 0; at < count; ++at)
        out[at] = units[at] == u'\\' ? backslash : static_cast<char>(units[at]);
}

}  // namespace

DWORD SystemPath::Spell(const WCHAR* path) {
    std::size_t count = 0;
    return SpellCounting(path, count);
}

DWORD SystemPath::SpellCounting(const WCHAR* path, std::size_t& count) {
    // Counted first: with the count known, the spelling goes many units at a time.
    count = 0;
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
    const char backslashSpelling = FormOf(units, count) == PathForm::kPosix ? '\\' : '/';
    char* out = text_;
    // Room for the terminator is kept. Past the room the text is still read, for a lone surrogate.
    char* const limit = text_ + sizeof text_ - 1;
    bool tooLong = false;
    while (p < end) {
        // A run of ASCII, the common case: a byte a unit, as far as there is room.
        const std::size_t room = tooLong ? 0 : static_cast<std::size_t>(limit - out);
        const std::size_t run = std::min(static_cast<std::size_t>(end - p), room);
        const std::size_t ascii = AsciiRun(p, run);
        SpellAscii(p, ascii, out, backslashSpelling);
        p += ascii;
        out += ascii;
        if (p == end) break;
        std::uint32_t cp = *p++;
        if (utf8::IsSurrogate(cp)) {
            if (!utf8::IsHighSurrogate(cp) || p == end || !utf8::IsLowSurrogate(*p)) {
                text_[0] = 0;
                return ERROR_INVALID_NAME;
            }
            cp = utf8::CodePointOfPair(cp, *p);
            ++p;
        }
        if (tooLong) continue;
        if (static_cast<std::size_t>(limit - out) < utf8::Length(cp)) {
            tooLong = true;
            continue;
        }
        out = utf8::Put(out, cp == u'\\' ? static_cast<std::uint32_t>(backslashSpelling) : cp);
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

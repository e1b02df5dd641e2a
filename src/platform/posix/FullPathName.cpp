// The whole path of a file name, made as Windows makes it for a name in Windows form and left to the system
// for one of its own.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Win32.h"
#include "platform/posix/SystemPath.h"
#include "platform/posix/UTF8.h"

namespace {

// No length (a failure), with the error as the last error.
DWORD NoPathWith(DWORD error) {
    SetLastError(error);
    return 0;
}

// Appends the UTF-8 text as UTF-16; false when it is not valid UTF-8.
bool AppendUtf8(std::u16string& out, const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned lead = *p++;
        std::size_t more = 0;
        std::uint32_t cp = lead;
        if (lead >= 0xF0 && lead < 0xF5) {
            more = 3;
            cp = lead & 0x07;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            more = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xC2) {
            more = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0x80) {
            return false;  // a continuation byte, or a lead no code point has
        }
        for (std::size_t k = 0; k < more; ++k) {
            if ((*p & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (*p++ & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF name nothing the system spells.
        if (cp < (more == 3 ? 0x10000u : more == 2 ? 0x800u : 0u) || utf8::IsSurrogate(cp) || cp > 0x10FFFF)
            return false;
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return true;
}

// Drops the last name of a whole path ("/a/b" becomes "/a"); the root stays.
void DropLastName(std::u16string& whole) {
    const std::size_t slash = whole.rfind(u'/');
    whole.resize(slash == 0 || slash == std::u16string::npos ? 1 : slash);
}

// The whole path of a name in Windows form, from the current folder unless it begins with a separator.
DWORD WholeWindowsFormPath(const WCHAR* name, std::size_t count, std::u16string& whole) {
    const PathForm form = PathForm::kWindows;
    if (IsSeparator(form, name[0])) {
        whole = u"/";
    } else {
        // The current folder is the system's path: its names are taken as they are, a backslash included.
        char current[PATH_MAX];
        if (!getcwd(current, sizeof current)) return WindowsErrorFromErrno(errno);
        if (!AppendUtf8(whole, current)) return ERROR_INVALID_NAME;
    }
    std::size_t at = 0;
    while (at < count) {
        while (at < count && IsSeparator(form, name[at])) ++at;
        const std::size_t start = at;
        while (at < count && !IsSeparator(form, name[at])) ++at;
        const std::u16string_view part(name + start, at - start);
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            DropLastName(whole);
            continue;
        }
        if (whole.back() != u'/') whole += u'/';
        whole += part;
    }
    if (IsSeparator(form, name[count - 1]) && whole.back() != u'/') whole += u'/';
    return 0;
}

}  // namespace

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
    if (!fileName) return NoPathWith(ERROR_INVALID_PARAMETER);
    std::size_t count = 0;
    while (fileName[count]) ++count;
    if (count == 0) return NoPathWith(ERROR_INVALID_NAME);

    std::u16string whole;
    // What separates the names of the result: a name given back as it is keeps its form.
    const char16_t* separators = u"/";
    if (LongPathPrefixLength(fileName, count) > 0 || FormOf(fileName, count) == PathForm::kPosix) {
        whole.assign(fileName, count);
        if (FormOf(fileName, count) == PathForm::kWindows) separators = u"/\\";
    } else if (const DWORD error = WholeWindowsFormPath(fileName, count, whole)) {
        return NoPathWith(error);
    }

    if (!buffer || whole.size() >= bufferLength) return static_cast<DWORD>(whole.size() + 1);
    std::memcpy(buffer, whole.data(), whole.size() * sizeof(WCHAR));
    buffer[whole.size()] = 0;
    if (filePart) {
        const std::size_t lastName = whole.find_last_of(separators) + 1;
        *filePart = lastName == whole.size() ? nullptr : buffer + lastName;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(whole.size());
}

#include "files/PathRules.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "diagnostics/DebugLog.h"
#include "platform/PathForm.h"

namespace {

// The file search's wildcards: `*` and `?`, and the "<", ">" and '"' with which the search matches as the
// old DOS names did (Windows and Wine match "a.tx>" to "a.txt").
constexpr char kWildcards[] = "*?<>\"";

// COM and LPT ports also answer to the superscript digits one to three.
constexpr WCHAR kSuperscriptOne = 0x00B9;
constexpr WCHAR kSuperscriptTwo = 0x00B2;
constexpr WCHAR kSuperscriptThree = 0x00B3;

constexpr const char* kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
constexpr const char* kNumberedDeviceNames[] = {"COM", "LPT"};

WCHAR UpperCaseAscii(WCHAR unit) {
    return unit >= 'a' && unit <= 'z' ? static_cast<WCHAR>(unit - 'a' + 'A') : unit;
}

// Whether the `length` units are the ASCII text, upper and lower case alike.
bool EqualsIgnoringCase(const WCHAR* units, std::size_t length, const char* text) {
    if (std::strlen(text) != length) return false;
    for (std::size_t at = 0; at < length; ++at) {
        if (UpperCaseAscii(units[at]) != static_cast<WCHAR>(text[at])) return false;
    }
    return true;
}

bool IsDriveLetter(WCHAR unit) {
    return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
}

// The units of a leading \\?\ or \\.\ (the device namespace, the long-path form's too); 0 without one.
std::size_t DeviceNamespacePrefix(const WCHAR* path, std::size_t length) {
    const bool prefixed = length >= 4 && path[0] == '\\' && path[1] == '\\' &&
                          (path[2] == '?' || path[2] == '.') && path[3] == '\\';
    return prefixed ? 4 : 0;
}

bool HoldsAWildcard(const WCHAR* path, std::size_t length) {
    // The '?' of a leading \\?\ is the prefix's own.
    const bool extended = DeviceNamespacePrefix(path, length) == 4 && path[2] == '?';
    for (std::size_t at = extended ? 4 : 0; at < length; ++at) {
        if (path[at] < 0x80 && path[at] != 0 && std::strchr(kWildcards, static_cast<char>(path[at])))
            return true;
    }
    return false;
}

// Whether the name is a reserved device name: the units before its first '.' or ':', without the blanks at
// their end, are one, whatever follows ("NUL", "nul.txt", "COM1 .log", "aux:").
bool IsReservedDeviceName(const WCHAR* name, std::size_t length) {
    std::size_t base = 0;
    while (base < length && name[base] != '.' && name[base] != ':') ++base;
    while (base > 0 && name[base - 1] == ' ') --base;
    for (const char* device : kDeviceNames) {
        if (EqualsIgnoringCase(name, base, device)) return true;
    }
    if (base != 4) return false;
    const WCHAR number = name[3];
    const bool numbered = (number >= '1' && number <= '9') || number == kSuperscriptOne ||
                          number == kSuperscriptTwo || number == kSuperscriptThree;
    for (const char* device : kNumberedDeviceNames) {
        if (numbered && EqualsIgnoringCase(name, 3, device)) return true;
    }
    return false;
}

// Whether the last name of the path (before any separators at its end; after a drive "C:" when it is the
// first) is a reserved device name.
bool LastNameIsADevice(const WCHAR* path, std::size_t length) {
    std::size_t end = length;
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !IsSeparator(path[start - 1])) --start;
    if (start == 0 && end >= 2 && IsDriveLetter(path[0]) && path[1] == ':') start = 2;
    return IsReservedDeviceName(path + start, end - start);
}

const char* ReasonOf(PathRefusal refusal) {
    switch (refusal) {
        case PathRefusal::kPattern:
            return "a pattern names no one item";
        case PathRefusal::kDevice:
            return "a device is no file";
        case PathRefusal::kTooLongForShell:
            return "longer than the shell takes";
        case PathRefusal::kNone:
            break;
    }
    return "";
}

}  // namespace

PathRefusal FileNameRefusal(const WCHAR* path) {
    if (!path || !IsWindowsFormPath(path)) return PathRefusal::kNone;
    const std::size_t length = std::char_traits<WCHAR>::length(path);
    if (HoldsAWildcard(path, length)) return PathRefusal::kPattern;
    if (LastNameIsADevice(path, length)) return PathRefusal::kDevice;
    return PathRefusal::kNone;
}

PathRefusal ShellPathRefusal(const WCHAR* path) {
    const PathRefusal refusal = FileNameRefusal(path);
    if (refusal != PathRefusal::kNone || !path || !IsWindowsFormPath(path)) return refusal;
    return std::char_traits<WCHAR>::length(path) > kShellPathLimit ? PathRefusal::kTooLongForShell
                                                                   : PathRefusal::kNone;
}

bool TracedRefusal(const char* tag, PathRefusal refusal, const WCHAR* path) {
    if (refusal == PathRefusal::kNone) return false;
    if (DebugFlag) {
        char line[96];
        std::snprintf(line, sizeof line, "%s refused, %s:", tag, ReasonOf(refusal));
        DebugLogWide(line, path);
    }
    return true;
}

std::int32_t ExchangeCodeOf(PathRefusal refusal) {
    return static_cast<std::int32_t>(refusal == PathRefusal::kTooLongForShell ? ERROR_FILENAME_EXCED_RANGE
                                                                              : ERROR_INVALID_NAME);
}

bool DropTrailingSeparators(WCHAR* path) {
    if (!path || !IsWindowsFormPath(path)) return false;
    const std::size_t length = std::char_traits<WCHAR>::length(path);
    std::size_t end = length;
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    // Only separators, or a prefix with nothing behind it: no name to keep.
    if (end <= DeviceNamespacePrefix(path, length)) return false;
    // A drive's root keeps its separator: "C:" alone is the drive's current folder.
    const std::size_t kept = path[end - 1] == ':' ? end + 1 : end;
    if (kept >= length) return false;
    for (std::size_t at = kept; at < length; ++at) path[at] = 0;
    return true;
}

#include "tools/SystemServices.h"

#include <windows.h>

#include <shellapi.h>

namespace filetime_tool {
namespace {

std::string Utf8Of(const wchar_t* text, int length = -1) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
    if (length < 0) result.pop_back();  // the terminator counted in size
    return result;
}

std::wstring WideOf(const std::string& utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &result[0], size);
    return result;
}

std::int64_t TicksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

}  // namespace

std::vector<std::string> Utf8Arguments(int, char**) {
    // argv is in the ANSI code page, which cannot hold every name; the wide command line can.
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return arguments;
    for (int at = 1; at < count; ++at) arguments.push_back(Utf8Of(wide[at]));
    LocalFree(wide);
    return arguments;
}

std::string ExecutableFolder() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
    if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return {};
    std::wstring path(buffer, length);
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::string()
                                           : Utf8Of(path.c_str(), static_cast<int>(separator));
}

std::optional<std::int64_t> UtcSecondsOf(const CalendarFields& fields) {
    if (fields.year < 1601 || fields.year > 30827 || fields.month < 1 || fields.month > 12 ||
        fields.day < 1 || fields.day > 31 || fields.hour < 0 || fields.hour > 23 || fields.minute < 0 ||
        fields.minute > 59 || fields.second < 0 || fields.second > 59) {
        return std::nullopt;  // beyond what the 16-bit fields can carry unchanged
    }
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(fields.year);
    time.wMonth = static_cast<WORD>(fields.month);
    time.wDay = static_cast<WORD>(fields.day);
    time.wHour = static_cast<WORD>(fields.hour);
    time.wMinute = static_cast<WORD>(fields.minute);
    time.wSecond = static_cast<WORD>(fields.second);
    FILETIME fileTime;
    // The platform's calendar rejects a day the month does not have.
    if (!SystemTimeToFileTime(&time, &fileTime)) return std::nullopt;
    return TicksOf(fileTime) / kTicksPerSecond - kSecondsFrom1601To1970;
}

std::int32_t LocalOffsetSecondsNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FILETIME local;
    if (!FileTimeToLocalFileTime(&now, &local)) return 0;
    return static_cast<std::int32_t>((TicksOf(local) - TicksOf(now)) / kTicksPerSecond);
}

std::string PathProblemForPlugin(const std::string&) {
    return {};
}

std::string WhyTimeWasNotWritten(bool, const std::string& utf8Path) {
    const DWORD attributes = GetFileAttributesW(WideOf(utf8Path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return "the item is read-only";
    return "the setter could not write it (the item may be in use or not writable by this user, or the file "
           "system may not keep this time)";
}

std::optional<FileIdentity> IdentityOf(const std::string& utf8Path) {
    const std::wstring path = WideOf(utf8Path);
    if (path.empty()) return std::nullopt;
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace filetime_tool

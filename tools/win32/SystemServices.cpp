/*
 * Answers the tool's questions about Windows: its arguments, its own folder, the local zone
 * offset, what an item is and why work on it failed. Text is UTF-8 towards the caller and UTF-16
 * towards the system, so paths and messages pass through the two converters at the edge. Examining
 * an item and identifying it share one way of opening it, which leaves its failure reason in the
 * thread's last error; that must be read before another system call replaces it.
 */
#include "tools/SystemServices.h"

#include <windows.h>

#include <shellapi.h>

namespace filetime_tool {
namespace {

// The first call measures and the second fills. A negative length means the text ends at its
// terminator, which is then counted too: L"é" measures 3 bytes and yields 2. An explicit length
// counts no terminator, so nothing is dropped.
std::string Utf8Of(const wchar_t* text, int length = -1) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
    if (length < 0) result.pop_back();  // the terminator counted in size
    return result;
}

// Empty input and malformed UTF-8 both give an empty result, which OpenForLooking treats as an
// invalid name. The strict flag is needed only while measuring, since the same bytes are converted
// afterwards.
std::wstring WideOf(const std::string& utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &result[0], size);
    return result;
}

// The high half is widened before the shift, which would otherwise exceed its 32 bits. The signed
// result lets a difference go negative, as for zones west of Greenwich.
std::int64_t TicksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

constexpr std::int64_t kTicksPerSecond = 10000000;

// The system's message for an error code, as one line without the closing full stop.
std::string SystemMessage(DWORD error) {
    wchar_t* buffer = nullptr;
    // With the allocating flag the system stores a new buffer's address through this argument,
    // hence the cast; LocalFree must release it. Inserts are ignored because no arguments are
    // supplied for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message = length > 0 && buffer ? Utf8Of(buffer, static_cast<int>(length)) : std::string();
    if (buffer) LocalFree(buffer);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' ||
                                message.back() == '.'))
        message.pop_back();
    for (char& c : message) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return message.empty() ? "Windows error " + std::to_string(error) : message;
}

// The item itself (a link as the link) or what a link points to; the handle may be invalid.
HANDLE OpenForLooking(const std::string& utf8Path, bool followLink) {
    const std::wstring path = WideOf(utf8Path);
    if (path.empty()) {
        // No system call has failed here, so the error is set by hand for WhyNotExamined to
        // report.
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // Without backup semantics, folders could not be opened.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Access 0 asks for metadata only, so no right to read the contents is needed.
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

}  // namespace

std::vector<std::string> Utf8Arguments(int, char**) {
    // argv is in the ANSI code page, which cannot hold every name; the wide command line can.
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return arguments;
    // Starts at 1 to skip the program's name.
    for (int at = 1; at < count; ++at) arguments.push_back(Utf8Of(wide[at]));
    LocalFree(wide);
    return arguments;
}

std::string ExecutableFolder() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
    // A length equal to the buffer's size means the path was cut off.
    if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return {};
    std::wstring path(buffer, length);
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::string()
                                           : Utf8Of(path.c_str(), static_cast<int>(separator));
}

std::int32_t LocalOffsetSecondsNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FILETIME local;
    if (!FileTimeToLocalFileTime(&now, &local)) return 0;
    // Local minus universal time: two hours ahead is 72,000,000,000 ticks, giving 7200.
    return static_cast<std::int32_t>((TicksOf(local) - TicksOf(now)) / kTicksPerSecond);
}

// Unlike the conversion used for the present, this one applies the daylight saving rule of the
// instant itself. An instant before 1601 or a failed conversion gives 0, which a caller cannot
// tell from a zone at UTC. Whole seconds lose nothing in the millisecond fields of SYSTEMTIME.
std::int32_t LocalOffsetSecondsAtInstant(std::int64_t seconds) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    if (seconds < -kSecondsFrom1601To1970) return 0;
    const ULONGLONG ticks = static_cast<ULONGLONG>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
    const FILETIME instant{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal;
    SYSTEMTIME local;
    FILETIME localTime;
    if (!FileTimeToSystemTime(&instant, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) ||
        !SystemTimeToFileTime(&local, &localTime))
        return 0;
    return static_cast<std::int32_t>((TicksOf(localTime) - TicksOf(instant)) / kTicksPerSecond);
}

bool UseLocalZoneRule(const char*) {
    return false;  // the file time conversions follow the system's zone, whatever TZ says
}

Platform RunningPlatform() {
    // Wine's ntdll has an export of its own that Windows' has not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") ? Platform::Wine : Platform::Windows;
}

// An empty result means the item could be opened.
std::string WhyNotExamined(const std::string& utf8Path, bool followLink) {
    HANDLE handle = OpenForLooking(utf8Path, followLink);
    if (handle == INVALID_HANDLE_VALUE) return SystemMessage(GetLastError());
    CloseHandle(handle);
    return {};
}

std::string WhyTimeWasNotWritten(bool, const std::string& utf8Path, std::int64_t) {
    const DWORD attributes = GetFileAttributesW(WideOf(utf8Path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return SystemMessage(GetLastError());
    if (attributes & FILE_ATTRIBUTE_READONLY) return "the item is read-only";
    return "the setter could not write it (the item may be in use or not writable by this user, or the file "
           "system may not keep this time)";
}

std::string FileSystemRangeNote(std::int64_t) {
    return {};  // NTFS keeps every file time
}

std::optional<FileIdentity> IdentityOf(const std::string& utf8Path, bool followLink) {
    HANDLE handle = OpenForLooking(utf8Path, followLink);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = GetFileInformationByHandle(handle, &information);
    // Closed before the outcome is checked, so both returns release the handle.
    CloseHandle(handle);
    if (!known) return std::nullopt;
    // Volume and index together name the item, so two hard links to one file compare equal. The
    // index is joined from halves: high 1 and low 5 give 4294967301.
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace filetime_tool

/*
 * Makes, dates, reads and removes files for the tests directly through Win32, so that the plugin's
 * work can be checked without the plugin. A ScratchFolder makes a new folder under the temporary
 * one, File and Folder fill it, and its destructor deletes the whole tree. Item paths get the
 * extended-length prefix just before the system call, while callers keep the plain form. Failing
 * to make something throws, whereas failing to open an item for its times or contents is reported
 * as an empty optional or false. Times are FILETIMEs in UTC, which Ticks turns into one number for
 * comparing.
 */
#include "Win32Files.h"

#include <cstdio>
#include <stdexcept>

namespace wintest {
namespace {

// Opens a file or a folder (backup semantics) for reading or writing its attributes.
HANDLE OpenItem(const std::wstring& path, DWORD access) {
    // Sharing reads, writes and deletion lets this open succeed beside other handles and keeps it
    // from blocking them.
    return CreateFileW(ExtendedLength(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Works from the leaves up, because RemoveDirectoryW takes only an empty folder. The path must
// already carry the extended-length prefix, which the children inherit. Failures are passed over,
// so an item that cannot be deleted stays behind with the folders above it.
void RemoveTree(const std::wstring& extendedPath) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((extendedPath + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = extendedPath + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &entry));
        // An open search holds a handle to the folder, so it is closed before the folder is
        // removed.
        FindClose(search);
    }
    RemoveDirectoryW(extendedPath.c_str());
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
    // The conversion call treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only measures, the second fills. With the length given, no closing NUL is
    // added and a NUL inside the text is converted like other characters.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    // Measured first, since the lengths differ: the two units of U+1F600 become four bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], size, nullptr,
                        nullptr);
    return utf8;
}

std::wstring ExtendedLength(const std::wstring& path) {
    // A path that has the prefix is left alone, so applying this twice does no harm. Behind the
    // prefix Windows does not resolve dots or turn slashes round, so the path must be a whole one
    // from the drive letter on, with backslashes.
    return path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path;
}

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and that of Windows does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

ScratchFolder::ScratchFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // When the buffer is too small the call returns the size it needs, hence the upper check as
    // well as the one for zero.
    if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        // The temporary path ends with a backslash, so the name follows directly. Process id and
        // tick count keep parallel runs apart, and the attempt number changes the name when it is
        // taken.
        std::wstring candidate = std::wstring(temp, length) + L"filetime-" +
                                 std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(attempt);
        // Creation fails on a name that exists, so success means that the folder is new and may be
        // deleted whole later.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("no scratch folder can be made");
}

ScratchFolder::~ScratchFolder() {
    // Runs only after a constructor that did not throw, so path_ names a folder made by this
    // object.
    RemoveTree(ExtendedLength(path_));
}

std::wstring ScratchFolder::File(const std::wstring& name, std::string_view contents) {
    const std::wstring path = path_ + L"\\" + name;
    // CREATE_NEW makes a name used twice an error instead of overwriting the first file. The name
    // may contain folders, which must exist.
    HANDLE file = CreateFileW(ExtendedLength(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make " + Utf8(path));
    DWORD written = 0;
    const BOOL ok = WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    // Closed before the check, so that the handle is not left open when the check throws.
    CloseHandle(file);
    if (!ok || written != contents.size()) throw std::runtime_error("cannot write " + Utf8(path));
    return path;
}

std::wstring ScratchFolder::Folder(const std::wstring& name) {
    const std::wstring path = path_ + L"\\" + name;
    // Makes the last folder of the name only; a nested one needs its parents made first, one call
    // each.
    if (!CreateDirectoryW(ExtendedLength(path).c_str(), nullptr)) {
        throw std::runtime_error("cannot make the folder " + Utf8(path));
    }
    return path;
}

std::optional<ItemTimes> TimesOf(const std::wstring& path) {
    // The right to read attributes is enough for the times; the contents are not opened for
    // reading.
    HANDLE item = OpenItem(path, FILE_READ_ATTRIBUTES);
    if (item == INVALID_HANDLE_VALUE) return std::nullopt;
    ItemTimes times{};
    const BOOL ok = GetFileTime(item, &times.creation, &times.access, &times.write);
    CloseHandle(item);
    if (!ok) return std::nullopt;
    return times;
}

bool SetTimes(const std::wstring& path, const FILETIME* creation, const FILETIME* access,
              const FILETIME* write) {
    HANDLE item = OpenItem(path, FILE_WRITE_ATTRIBUTES);
    if (item == INVALID_HANDLE_VALUE) return false;
    // A null pointer leaves that time of the item as it is.
    const BOOL ok = SetFileTime(item, creation, access, write);
    CloseHandle(item);
    return ok != FALSE;
}

FILETIME UtcTime(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(year);
    fields.wMonth = static_cast<WORD>(month);
    fields.wDay = static_cast<WORD>(day);
    fields.wHour = static_cast<WORD>(hour);
    fields.wMinute = static_cast<WORD>(minute);
    fields.wSecond = static_cast<WORD>(second);
    FILETIME time{};
    // Fields that name no date, such as 30 February, make the conversion fail.
    if (!SystemTimeToFileTime(&fields, &time)) throw std::invalid_argument("not a date");
    return time;
}

std::int64_t Ticks(FILETIME time) {
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 0 give 4294967296.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

std::string FieldsOf(FILETIME time) {
    SYSTEMTIME fields{};
    // The fields are UTC, and the part below a second is not shown.
    if (!FileTimeToSystemTime(&time, &fields)) return "out of range";
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", fields.wYear, fields.wMonth,
                  fields.wDay, fields.wHour, fields.wMinute, fields.wSecond);
    return text;
}

bool Exists(const std::wstring& path) {
    // True for files and folders alike; a failure to read the attributes for whatever reason
    // counts as absent.
    return GetFileAttributesW(ExtendedLength(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> Contents(const std::wstring& path) {
    // A folder cannot be opened without backup semantics, and a file that is open elsewhere for
    // writing is refused by the sharing mode: both give nullopt.
    HANDLE file = CreateFileW(ExtendedLength(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    // Filled in pieces of up to 4096 bytes until a read brings none. An empty file gives an empty
    // string, not nullopt.
    std::string contents;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) contents.append(buffer, read);
    CloseHandle(file);
    return contents;
}

}  // namespace wintest

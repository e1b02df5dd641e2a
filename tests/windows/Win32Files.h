// What the Windows tests need of the file system, through the Win32 services themselves and independently of
// the plugin: scratch folders, file times read and set through a handle, text conversion for paths.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wintest {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The path in the extended-length form (\\?\ in front), which the file services take at any length.
std::wstring ExtendedLength(const std::wstring& path);

// True when the program runs under Wine rather than on Windows.
bool RunningUnderWine();

// A new folder of its own in the temporary folder; removed with everything in it (long paths too) at the end.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    // Makes a file or a folder under this one (relative, backslash-separated names); returns its full path.
    std::wstring File(const std::wstring& name, std::string_view contents = "contents");
    std::wstring Folder(const std::wstring& name);

  private:
    std::wstring path_;
};

// The three times of a file or folder.
struct ItemTimes {
    FILETIME creation;
    FILETIME access;
    FILETIME write;
};

// Read through a handle (GetFileTime); none when the item cannot be opened.
std::optional<ItemTimes> TimesOf(const std::wstring& path);
// Null leaves a time as it is. False when the item cannot be opened or the times not set.
bool SetTimes(const std::wstring& path, const FILETIME* creation, const FILETIME* access,
              const FILETIME* write);

// The file time of calendar fields read as UTC.
FILETIME UtcTime(int year, int month, int day, int hour, int minute, int second);
std::int64_t Ticks(FILETIME time);
// The UTC calendar fields of a file time, "YYYY-MM-DD hh:mm:ss".
std::string FieldsOf(FILETIME time);

bool Exists(const std::wstring& path);
// The contents of a file; none when it cannot be read.
std::optional<std::string> Contents(const std::wstring& path);

}  // namespace wintest

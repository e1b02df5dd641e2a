// What the stand-in's file and shell services share: Windows paths read as system paths, and system errors
// reported as Windows error codes.
#pragma once

#include <limits.h>

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "platform/Win32.h"

// How the units of a path are read. Once a leading \\?\ is dropped, a path that begins with '/' is a POSIX
// path, taken as it stands: a backslash is an ordinary character of a name, as Linux allows. Any other path
// is in Windows form, where a backslash separates names as '/' does.
enum class PathForm { kPosix, kWindows };
PathForm FormOf(const WCHAR* units, std::size_t count);
inline bool IsSeparator(PathForm form, WCHAR unit) {
    return unit == u'/' || (form == PathForm::kWindows && unit == u'\\');
}
// The units of a path without its leading \\?\, if it has one.
std::size_t LongPathPrefixLength(const WCHAR* units, std::size_t count);

// The system path for a UTF-16 path: UTF-16 read as UTF-8, a leading \\?\ dropped, and in Windows form each
// backslash a '/'.
// It is spelled in storage of its own, as long as the system takes a path (PATH_MAX bytes with the
// terminator), so that spelling a path costs no allocation.
class SystemPath {
  public:
    SystemPath() { text_[0] = 0; }
    SystemPath(const SystemPath&) = delete;
    SystemPath& operator=(const SystemPath&) = delete;

    // Spells the zero-terminated path (null spells the empty path), or its first `count` units. Returns 0,
    // ERROR_INVALID_NAME when the text is no valid UTF-16 (a lone surrogate names no file the system can
    // spell; a replacement could name another one), or ERROR_FILENAME_EXCED_RANGE when the spelling is
    // longer than the system takes. An invalid text is told before a length: the system never sees either.
    DWORD Spell(const WCHAR* path);
    DWORD Spell(const WCHAR* units, std::size_t count);
    // Spells the zero-terminated path as Spell does and counts its units before the terminator into `count`
    // (0 for null). An ASCII path that fits is spelled and counted in one pass.
    DWORD SpellCounting(const WCHAR* path, std::size_t& count);
    // The parts, already spelled for the system, one after the other: 0, or ERROR_FILENAME_EXCED_RANGE.
    DWORD Join(std::initializer_list<std::string_view> parts);

    const char* c_str() const { return text_; }
    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }

  private:
    std::size_t length_ = 0;
    char text_[PATH_MAX];  // not cleared beforehand: a spelling writes what it uses
};

// The Windows error code that best tells what an errno value says.
DWORD WindowsErrorFromErrno(int error);

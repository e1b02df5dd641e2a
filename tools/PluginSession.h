// One start-up of the plugin, as the host makes it: the library is loaded, a stand-in host of the chosen
// version hands REALPluginMain its resolver, and what the plugin registered is read back. Start-up runs once
// per process, so a process holds one session.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/RegisteredMembers.h"
#include "standin/StandInHost.h"
#include "tools/DateText.h"
#include "tools/PluginMembers.h"

namespace filetime_tool {

struct SessionOptions {
    std::string library;                // empty: FILETIME_LIBRARY, else beside or installed (ChooseLibrary)
    std::optional<double> hostVersion;  // none: the host does not report a version
    bool trace = false;                 // switch Debugging on after start-up (switchTraceOn)
};

inline constexpr double kDefaultHostVersion = 2020.02;

// A date the plugin returned, as the host shows it.
struct DateReading {
    CalendarFields fields;
    std::int32_t offsetSeconds = 0;  // east of UTC
    // False for local fields that may name two instants (in a repeated hour): the offset is a guess.
    bool offsetCertain = true;
    // Seconds since 1970-01-01 00:00:00 UTC.
    std::int64_t instant() const { return SecondsOfUtcFields(fields) - offsetSeconds; }
};

class PluginSession {
  public:
    // Throws ToolError (no library) when the library cannot be found or loaded, or lacks the entry point; the
    // message names the way to give another.
    explicit PluginSession(const SessionOptions& options);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // Debugging on, through the registered property; ToolError (no library) when the host did not receive
    // it.
    void switchTraceOn();
    // Debugging was switched on: every call of a member shows in the trace.
    bool tracing() const { return tracing_; }

    const std::string& libraryPath() const { return libraryPath_; }
    std::optional<double> hostVersion() const { return hostVersion_; }
    standin::StandInHost& host() { return *host_; }
    const standin::RegisteredMembers& registered() const { return *registered_; }

    // The FolderItem date members of that kind, in the order registered; ToolError (no library) when there
    // are none.
    std::vector<FolderItemDateMember> dateMembers(bool dateTime) const;
    // The member of that name; ToolError (no library) when it was not registered with a getter and a
    // setter.
    FolderItemDateMember dateMember(const std::string& name) const;
    // The same, or null when there is none.
    const FolderItemDateMember* findDateMember(const std::string& name) const;

    // Calls through the registered members. A host exception raised by the plugin, or a member that cannot
    // be called as registered, becomes a ToolError. A nil result is none.
    std::optional<DateReading> readDate(const FolderItemDateMember& member, const std::string& path,
                                        bool utc);
    // A reading that names the instant the item holds. In UTC, the plugin's reading. In local time, the
    // local fields with the offset of their date, or where they may name two instants (in a repeated hour,
    // where the offset a date object gets for them is a guess at one of them) the offset that takes them to
    // the UTC reading, which is made for these only.
    std::optional<DateReading> readTime(const FolderItemDateMember& member, const std::string& path,
                                        bool utc);
    void writeDate(const FolderItemDateMember& member, const std::string& path, bool utc,
                   const CalendarFields& value);
    std::int32_t exchangeFiles(const std::string& first, const std::string& second);

  private:
    // The FolderItem of the path, one for all the calls on one path in a row, as a host hands a program's
    // one FolderItem to each member it calls; the session holds it until the next path.
    standin::HostObject folderItemOf(const std::string& path);
    void expectNoException(const std::string& call);

    std::string libraryPath_;
    std::optional<double> hostVersion_;
    std::unique_ptr<standin::StandInHost> host_;
    std::unique_ptr<standin::RegisteredMembers> registered_;
    std::vector<FolderItemDateMember> dateMembers_;  // what registered_ holds, read once
    std::string folderItemPath_;
    standin::HostObject folderItem_ = nullptr;
    std::size_t exceptionsSeen_ = 0;
    bool tracing_ = false;
};

// Where the library is looked for: the given path, else FILETIME_LIBRARY, else the built library's file
// name next to this program (the build tree, and the Windows package), else in the installed library folder
// relative to this program's (../lib on Linux); made absolute, so that the system does not search its own
// folders for it. Where neither file exists, the one next to this program, and the other place looked.
enum class LibrarySource { Option, Environment, Beside, Installed };
struct LibraryChoice {
    std::string path;
    LibrarySource source = LibrarySource::Beside;
    std::string otherPlace;  // also looked there, in vain; empty when not
};
LibraryChoice ChooseLibrary(const std::string& given);

// For --version: "library PATH" for the library a command would load, or why there is none, with the way
// to name one.
std::string LibraryReport(const std::string& given);

}  // namespace filetime_tool

// The commands of filetime. Each takes a session that has run start-up and writes its report to `out`;
// problems are thrown as ToolError. The inputs are checked before the session exists.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/DateText.h"
#include "tools/PluginSession.h"

namespace filetime_tool {

void RunMembers(PluginSession& session, bool json, std::ostream& out);

struct GetRequest {
    std::vector<std::string> paths;  // checked, absolute
    bool utc = false;
    bool dateTime = false;
    bool json = false;
};
void RunGet(PluginSession& session, const GetRequest& request, std::ostream& out);

enum class TimeKind { Modified, Accessed, Created };
struct SetRequest {
    std::string path;  // checked, absolute
    TimeKind kind = TimeKind::Modified;
    CalendarFields value;
    bool utc = false;
    bool dateTime = false;
};
// ToolError (failed) when the time does not read back as written.
void RunSet(PluginSession& session, const SetRequest& request, std::ostream& out);

// ToolError (failed) when the result is not 0 or the items were not exchanged.
void RunExchange(PluginSession& session, const std::string& first, const std::string& second,
                 std::ostream& out);

// Makes a scratch folder and shows a get, a set and an exchange on it; the status to exit with.
int RunDemo(PluginSession& session, bool keep, std::ostream& out, std::ostream& err);

// The member name behind a kind of time: "ModificationDateXKZ", "AccessDateTimeXKZ", ...
std::string MemberNameFor(TimeKind kind, bool dateTime);

// The text of a reading, or "nil".
std::string DateText(const std::optional<DateReading>& reading);

// The whole program: arguments after the program name; the status to exit with.
int RunFileTime(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace filetime_tool

// The commands of filetime. Each takes a session that has run start-up and writes its report to `out`;
// problems are thrown as ToolError. The inputs are checked before the session exists.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/DateText.h"
#include "tools/Json.h"
#include "tools/PluginSession.h"
#include "tools/ToolError.h"

namespace filetime_tool {

void RunMembers(PluginSession& session, bool json, std::ostream& out);

struct GetRequest {
    std::vector<std::string> operands;  // the paths as given, each checked on its own
    bool utc = false;
    bool dateTime = false;
    bool json = false;
};
// What get shows of each path: --member and --values.
struct GetSelection {
    // The members to read, in this order, by name or short name ("modified", "accessed", "created");
    // every member of the kind when empty.
    std::vector<std::string> members;
    bool valuesOnly = false;  // one value a line, nothing else
};
// Each path on its own: one that cannot be read is reported on `err` and the others are read. The status
// to exit with: success when every path was read.
int RunGet(PluginSession& session, const GetRequest& request, std::ostream& out, std::ostream& err,
           const GetSelection& selection = {});

enum class TimeKind { Modified, Accessed, Created };
struct TimeToSet {
    TimeKind kind = TimeKind::Modified;
    CalendarFields value;
    bool utc = false;  // the value is in UTC (written through the UTC switch), else in local time
};
struct SetRequest {
    std::vector<std::string> operands;  // the paths as given, each done on its own
    std::vector<TimeToSet> times;       // at most one of each kind
    std::string reference;              // a path whose modification and access times are set; empty: none
    bool dateTime = false;
    bool utc = false;    // --utc was given (each time says itself how it is written)
    bool quiet = false;  // errors only
    bool json = false;
};
// Every time on every path, each read back and checked; a failure is reported on `err` and the rest is
// done. The status to exit with: success when every time of every path reads back as written.
int RunSet(PluginSession& session, const SetRequest& request, std::ostream& out, std::ostream& err);

// An exchange whose result code is not 0 (status failed).
class ExchangeFailed : public ToolError {
  public:
    ExchangeFailed(std::int32_t result, bool untouched, const std::string& message)
        : ToolError(kExitFailed, message), result_(result), untouched_(untouched) {}
    std::int32_t result() const { return result_; }
    bool untouched() const { return untouched_; }  // both items are where they were

  private:
    std::int32_t result_;
    bool untouched_;
};

// The operands as given. ExchangeFailed when the result is not 0; ToolError (failed) when one names
// nothing or the items were not exchanged; (usage) when both name the same item. With `json`, the report is
// one JSON document, also when the exchange failed.
void RunExchange(PluginSession& session, const std::string& first, const std::string& second,
                 std::ostream& out, bool json = false);

struct DemoOptions {
    bool keep = false;                // leave the scratch folder in place
    std::vector<std::string> echoed;  // the options the demo was given, shown with every step it runs
};
// Makes a scratch folder and shows the plugin at work on it, step by step, each as the command that does
// the same and the line of a host program that does the same; the status to exit with.
int RunDemo(PluginSession& session, const DemoOptions& options, std::ostream& out, std::ostream& err);

// The member name behind a kind of time: "ModificationDateXKZ", "AccessDateTimeXKZ", ...
std::string MemberNameFor(TimeKind kind, bool dateTime);

// The text of a reading, or "nil".
std::string DateText(const std::optional<DateReading>& reading);

// "modification time", "access time", "creation time".
const char* TimeWords(TimeKind kind);

// The document every --json report begins with: {"hostVersion": "2020.02", ...} (null for a host that
// reports none).
JsonValue JsonDocumentFor(const PluginSession& session);

// The --json report of get and set: that document with "utc", "type" ("Date" or "DateTime") and the items.
void WriteItemsDocument(std::ostream& out, const PluginSession& session, bool utc, bool dateTime,
                        JsonValue items);

// JSON holds UTF-8 only; a path that is not UTF-8 shows there with its other bytes as '?'.
std::string Utf8ForJson(const std::string& text);

// One path's part of a command. A ToolError about that path alone (status failed) is written to `err` as
// "filetime: MESSAGE" and its message returned; any other ends the command. None when the work was done.
std::optional<std::string> ForOnePath(std::ostream& out, std::ostream& err,
                                      const std::function<void()>& work);

// The whole program: arguments after the program name; the status to exit with.
int RunFileTime(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace filetime_tool

// filetime set: each time through its registered setter, on each path, then read back and checked.
#include <algorithm>
#include <ostream>

#include "tools/Commands.h"
#include "tools/Paths.h"
#include "tools/SystemServices.h"
#include "tools/ToolError.h"

namespace filetime_tool {
namespace {

std::optional<std::int64_t> InstantOf(const std::optional<DateReading>& reading) {
    if (!reading) return std::nullopt;
    return reading->instant();
}

std::string WithNote(const std::string& text, const std::string& note) {
    return note.empty() ? text : text + "; " + note;
}

// One time of one path: written, read back, checked. The report line(s); ToolError (failed) when the time
// does not read back as written.
std::string SetOneTime(PluginSession& session, const std::string& path, const TimeToSet& time, bool dateTime,
                       std::size_t width) {
    const FolderItemDateMember member = session.dateMember(MemberNameFor(time.kind, dateTime));
    const std::string what = std::string("the ") + TimeWords(time.kind) + " of " + path;
    // What the setter is to write: the fields as UTC, or as local time with the offset in force now (the
    // platform's rule for a local file time, whatever the season of the date).
    const std::int32_t offsetNow = time.utc ? 0 : LocalOffsetSecondsNow();
    const std::int64_t wanted = SecondsOfUtcFields(time.value) - offsetNow;
    // Checked here too for a time taken from a reference item.
    if (const std::string problem = InstantProblem(wanted, "the time"); !problem.empty())
        throw ToolError(kExitFailed, what + " was not written: " + problem);

    // Shown as asked (local or UTC); compared in UTC, where no local time is ambiguous.
    const std::optional<DateReading> before = session.readTime(member, path, time.utc);
    const std::optional<std::int64_t> instantBefore = InstantOf(session.readDate(member, path, true));

    session.writeDate(member, path, time.utc, time.value);

    const std::optional<DateReading> after = session.readTime(member, path, time.utc);
    const std::optional<std::int64_t> now = InstantOf(session.readDate(member, path, true));
    if (!now || !after) {
        throw ToolError(kExitFailed, what + " was written as " + FormatIso8601(time.value, offsetNow) +
                                         " but cannot be read back (" + member.name + " is nil)");
    }
    if (*now != wanted) {
        if (instantBefore == now) {
            throw ToolError(kExitFailed,
                            what + " was not changed: " +
                                WhyTimeWasNotWritten(time.kind == TimeKind::Created, path, wanted));
        }
        throw ToolError(kExitFailed, WithNote(what + " reads back as " + DateText(after) + ", not as written",
                                              FileSystemRangeNote(wanted)));
    }

    std::string report = "  " + member.name + std::string(width + 2 - member.name.size(), ' ') +
                         DateText(after) + "  (was " + DateText(before) + ")\n";
    if (!time.utc && after->fields != time.value) {
        report += "  note: a local time is written with the offset in force now (" + FormatOffset(offsetNow) +
                  ") and read with the offset of its date (" + FormatOffset(after->offsetSeconds) + ")\n";
    }
    return report;
}

// The modification and access times of the reference item, in UTC.
std::vector<TimeToSet> ReferenceTimes(PluginSession& session, const std::string& reference, bool dateTime) {
    const std::string path = ExistingItemPath(reference, true);
    std::vector<TimeToSet> times;
    for (const TimeKind kind : {TimeKind::Modified, TimeKind::Accessed}) {
        const FolderItemDateMember member = session.dateMember(MemberNameFor(kind, dateTime));
        const std::optional<DateReading> reading = session.readDate(member, path, true);
        if (!reading) {
            throw ToolError(kExitFailed, reference + ": its " + TimeWords(kind) + " cannot be read (" +
                                             member.name + " is nil)");
        }
        times.push_back(TimeToSet{kind, UtcFieldsOfSeconds(reading->instant()), true});
    }
    return times;
}

}  // namespace

const char* TimeWords(TimeKind kind) {
    switch (kind) {
        case TimeKind::Modified:
            return "modification time";
        case TimeKind::Accessed:
            return "access time";
        case TimeKind::Created:
            return "creation time";
    }
    return "time";
}

std::string MemberNameFor(TimeKind kind, bool dateTime) {
    const char* stem = kind == TimeKind::Modified   ? "Modification"
                       : kind == TimeKind::Accessed ? "Access"
                                                    : "Creation";
    return std::string(stem) + (dateTime ? "DateTimeXKZ" : "DateXKZ");
}

int RunSet(PluginSession& session, const SetRequest& request, std::ostream& out, std::ostream& err) {
    std::vector<TimeToSet> times = request.times;
    if (!request.reference.empty()) {
        // Without the reference's times nothing is set: a failure here ends the command.
        for (const TimeToSet& time : ReferenceTimes(session, request.reference, request.dateTime))
            times.push_back(time);
    }
    std::stable_sort(times.begin(), times.end(),
                     [](const TimeToSet& a, const TimeToSet& b) { return a.kind < b.kind; });
    std::size_t width = 0;
    for (const TimeToSet& time : times)
        width = std::max(width, MemberNameFor(time.kind, request.dateTime).size());

    bool allDone = true;
    for (const std::string& operand : request.operands) {
        std::string path;
        if (ForOnePath(out, err, [&] { path = ExistingItemPath(operand, true); })) {
            allDone = false;
            continue;
        }
        bool named = false;
        for (const TimeToSet& time : times) {
            std::string report;
            if (ForOnePath(out, err,
                           [&] { report = SetOneTime(session, path, time, request.dateTime, width); })) {
                allDone = false;
                continue;
            }
            if (!named) out << path << '\n';
            named = true;
            out << report;
        }
    }
    return allDone ? kExitSuccess : kExitFailed;
}

}  // namespace filetime_tool

// filetime set: one time through the registered setter, then read back and checked.
#include <ostream>

#include "tools/Commands.h"
#include "tools/SystemServices.h"
#include "tools/ToolError.h"

namespace filetime_tool {
namespace {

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

std::optional<std::int64_t> InstantOf(const std::optional<DateReading>& reading) {
    if (!reading) return std::nullopt;
    const std::optional<std::int64_t> seconds = UtcSecondsOf(reading->fields);
    if (!seconds) return std::nullopt;
    return *seconds - reading->offsetSeconds;
}

std::string OffsetText(std::int32_t offsetSeconds) {
    const std::string text = FormatIso8601(CalendarFields{2000, 1, 1, 0, 0, 0}, offsetSeconds);
    return text.substr(text.size() - 6);
}

}  // namespace

std::string MemberNameFor(TimeKind kind, bool dateTime) {
    const char* stem = kind == TimeKind::Modified   ? "Modification"
                       : kind == TimeKind::Accessed ? "Access"
                                                    : "Creation";
    return std::string(stem) + (dateTime ? "DateTimeXKZ" : "DateXKZ");
}

void RunSet(PluginSession& session, const SetRequest& request, std::ostream& out) {
    const FolderItemDateMember member = session.dateMember(MemberNameFor(request.kind, request.dateTime));
    // Shown as asked (local or UTC); compared in UTC, where no local time is ambiguous.
    const std::optional<DateReading> before = session.readDate(member, request.path, request.utc);
    const std::optional<std::int64_t> instantBefore = InstantOf(session.readDate(member, request.path, true));

    session.writeDate(member, request.path, request.utc, request.value);

    const std::optional<DateReading> after = session.readDate(member, request.path, request.utc);
    const std::optional<std::int64_t> now = InstantOf(session.readDate(member, request.path, true));
    // What the setter is to write: the fields as UTC, or as local time with the offset in force now (the
    // platform's rule for a local file time, whatever the season of the date).
    const std::int32_t offsetNow = request.utc ? 0 : LocalOffsetSecondsNow();
    const std::int64_t wanted = *UtcSecondsOf(request.value) - offsetNow;
    const std::string what = std::string("the ") + TimeWords(request.kind) + " of " + request.path;

    if (!now || !after)
        throw ToolError(kExitFailed, what + " cannot be read back (" + member.name + " is nil)");
    if (*now != wanted) {
        if (instantBefore == now) {
            throw ToolError(kExitFailed,
                            what + " was not changed: " +
                                WhyTimeWasNotWritten(request.kind == TimeKind::Created, request.path));
        }
        throw ToolError(kExitFailed, what + " reads back as " + DateText(after) + ", not as written");
    }

    out << request.path << '\n';
    out << "  " << member.name << "  " << DateText(after) << "  (was " << DateText(before) << ")\n";
    if (!request.utc && after->fields != request.value) {
        out << "  note: a local time is written with the offset in force now (" << OffsetText(offsetNow)
            << ") and read with the offset of its date (" << OffsetText(after->offsetSeconds) << ")\n";
    }
}

}  // namespace filetime_tool

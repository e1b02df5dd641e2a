// filetime set: each time through its registered setter, on each path, then read back and checked.
#include <algorithm>
#include <ostream>

#include "tools/Commands.h"
#include "tools/LocalInstants.h"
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

// One time of one path as it was and as it reads after the write.
struct TimeWritten {
    std::string member;
    std::optional<DateReading> before;
    DateReading after;
    std::string note;  // empty: none
};

// Which of the two instants next to local fields that name one instant twice or not at all was written.
std::string WhichInstant(const CalendarFields& fields, const LocalInstants& instants, std::int64_t written) {
    const std::string shown = FormatIso8601(fields, 0).substr(0, 19);
    const std::string utc = FormatIso8601(UtcFieldsOfSeconds(written), 0);
    const std::string offset = FormatOffset(static_cast<std::int32_t>(SecondsOfUtcFields(fields) - written));
    if (instants.kind == LocalInstants::Kind::Repeated) {
        return "local " + shown + " comes twice (the clock is put back): written as the " +
               (written == instants.earlier ? "first" : "second") + ", " + utc + " (" + offset + ")";
    }
    return "local " + shown + " never comes (the clock is put forward): written with " + offset +
           ", the offset " + (written == instants.earlier ? "after" : "before") + " the change, as " + utc;
}

// One time of one path: written, read back, checked. ToolError (failed), "OPERAND: reason", when the time
// does not read back as written. `readBefore`: the time as it was, when the caller has read it already.
TimeWritten SetOneTime(PluginSession& session, const std::string& operand, const std::string& path,
                       const TimeToSet& time, bool dateTime, const std::optional<DateReading>* readBefore) {
    const FolderItemDateMember member = session.dateMember(MemberNameFor(time.kind, dateTime));
    const std::string what = std::string("the ") + TimeWords(time.kind);
    // What the setter may write: the fields as UTC, or the instant they name in local time; in the hour the
    // clock shows twice, either of its two instants, and in the hour it skips, either instant next to it.
    const LocalInstants wanted = time.utc
                                     ? LocalInstants{LocalInstants::Kind::One, SecondsOfUtcFields(time.value)}
                                     : LocalInstantsOf(time.value);
    // Checked here too for a time taken from a reference item.
    if (const std::string problem = InstantProblem(wanted.earlier, "the time"); !problem.empty())
        throw ToolError(kExitFailed, operand + ": " + problem + " (" + what + " was not written)");

    // Shown as asked (local or UTC); compared in UTC, where no local time is ambiguous.
    TimeWritten written;
    written.member = member.name;
    written.before = readBefore ? *readBefore : session.readTime(member, path, time.utc);
    const std::optional<std::int64_t> instantBefore = InstantOf(written.before);

    session.writeDate(member, path, time.utc, time.value);

    const std::optional<DateReading> after = session.readTime(member, path, time.utc);
    const std::optional<std::int64_t> now = InstantOf(after);
    if (!now || !after) {
        // The instant written, in the offset its date has there (zero in UTC).
        const auto offset = static_cast<std::int32_t>(SecondsOfUtcFields(time.value) - wanted.earlier);
        throw ToolError(kExitFailed, operand + ": " + what + " was written as " +
                                         FormatIso8601(time.value, offset) + " but cannot be read back (" +
                                         member.name + " is nil)");
    }
    if (!wanted.holds(*now)) {
        if (instantBefore == now) {
            throw ToolError(kExitFailed,
                            operand + ": " +
                                WhyTimeWasNotWritten(time.kind == TimeKind::Created, path, wanted.earlier) +
                                " (" + what + " was not changed)");
        }
        throw ToolError(kExitFailed, WithNote(operand + ": " + what + " reads back as " + DateText(after) +
                                                  ", not as written",
                                              FileSystemRangeNote(wanted.earlier)));
    }
    written.after = *after;
    if (wanted.kind != LocalInstants::Kind::One) written.note = WhichInstant(time.value, wanted, *now);
    return written;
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
    const bool report = !request.quiet && !request.json;

    JsonValue items = JsonValue::EmptyArray();
    bool allDone = true;
    for (const std::string& operand : request.operands) {
        std::string path;
        // The first time as it was, read with the path's check: an item whose time the plugin reads is one
        // the system examines, and the system is asked only where it reads nil, for its reason. With the
        // trace on it is asked first, so that the trace shows no call on a path that cannot be examined.
        std::optional<DateReading> firstBefore;
        bool firstRead = false;
        if (const std::optional<std::string> failure = ForOnePath(out, err, [&] {
                path = ItemPathOf(operand);
                const FolderItemDateMember* first =
                    times.empty()
                        ? nullptr
                        : session.findDateMember(MemberNameFor(times.front().kind, request.dateTime));
                if (session.tracing() || !first) {
                    ExamineItemPath(operand, path, true);
                    return;
                }
                firstBefore = session.readTime(*first, path, times.front().utc);
                firstRead = true;
                if (!firstBefore) ExamineItemPath(operand, path, true);
            })) {
            allDone = false;
            if (request.json) {
                JsonValue item = JsonValue::EmptyObject();
                item.Add("path", Utf8ForJson(operand));
                item.Add("error", Utf8ForJson(*failure));
                items.Append(std::move(item));
            }
            continue;
        }
        JsonValue item = JsonValue::EmptyObject();
        item.Add("path", path);
        JsonValue members = JsonValue::EmptyObject();
        JsonValue was = JsonValue::EmptyObject();
        JsonValue errors = JsonValue::EmptyObject();
        JsonValue notes = JsonValue::EmptyArray();
        bool named = false;
        for (const TimeToSet& time : times) {
            TimeWritten written;
            const bool isFirst = &time == &times.front();
            if (const std::optional<std::string> failure = ForOnePath(out, err, [&] {
                    written = SetOneTime(session, operand, path, time, request.dateTime,
                                         isFirst && firstRead ? &firstBefore : nullptr);
                })) {
                allDone = false;
                if (request.json)
                    errors.Add(MemberNameFor(time.kind, request.dateTime), Utf8ForJson(*failure));
                continue;
            }
            if (request.json) {
                members.Add(written.member, DateText(written.after));
                was.Add(written.member, written.before ? JsonValue(DateText(written.before)) : JsonValue());
                if (!written.note.empty()) notes.Append(written.note);
            }
            if (!report) continue;
            if (!named) out << path << '\n';
            named = true;
            out << "  " << written.member << std::string(width + 2 - written.member.size(), ' ')
                << DateText(written.after) << "  (was " << DateText(written.before) << ")\n";
            if (!written.note.empty()) out << "  note: " << written.note << '\n';
        }
        if (!request.json) continue;
        item.Add("members", std::move(members));
        item.Add("was", std::move(was));
        item.Add("errors", std::move(errors));
        item.Add("notes", std::move(notes));
        items.Append(std::move(item));
    }

    if (request.json) WriteItemsDocument(out, session, request.utc, request.dateTime, std::move(items));
    return allDone ? kExitSuccess : kExitFailed;
}

}  // namespace filetime_tool

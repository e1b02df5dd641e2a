// filetime get: every date member of each path, through the registered getters.
#include <algorithm>
#include <ostream>

#include "tools/Commands.h"
#include "tools/Json.h"
#include "tools/Paths.h"
#include "tools/ToolError.h"

namespace filetime_tool {
namespace {

struct ShortMemberName {
    const char* shortName;
    TimeKind kind;
};
constexpr ShortMemberName kShortMemberNames[] = {
    {"modified", TimeKind::Modified},
    {"accessed", TimeKind::Accessed},
    {"created", TimeKind::Created},
};

std::string MemberNamesInShort(const std::vector<FolderItemDateMember>& members) {
    std::string names;
    for (const ShortMemberName& entry : kShortMemberNames) names += std::string(entry.shortName) + ", ";
    for (std::size_t at = 0; at < members.size(); ++at)
        names += members[at].name + (at + 1 < members.size() ? ", " : "");
    return names;
}

// The members named by --member, in the order given: a short name stands for the member of the kind read
// (Date, or DateTime with --datetime), a member's name is taken in any case, as the host language takes it.
// ToolError (usage) for a name that is no date member of this kind.
std::vector<FolderItemDateMember> ChosenMembers(const PluginSession& session,
                                                const std::vector<FolderItemDateMember>& members,
                                                const GetRequest& request, const GetSelection& selection) {
    if (selection.members.empty()) return members;
    std::vector<FolderItemDateMember> chosen;
    for (const std::string& typed : selection.members) {
        std::string name = typed;
        for (const ShortMemberName& entry : kShortMemberNames) {
            if (typed == entry.shortName) name = MemberNameFor(entry.kind, request.dateTime);
        }
        const auto found = std::find_if(members.begin(), members.end(), [&](const FolderItemDateMember& m) {
            return EqualsIgnoringCase(m.name, name);
        });
        if (found != members.end()) {
            chosen.push_back(*found);
            continue;
        }
        std::string hint = "the names: " + MemberNamesInShort(members);
        for (const FolderItemDateMember& other : FolderItemDateMembers(session.registered())) {
            if (EqualsIgnoringCase(other.name, name) && other.isDateTime() != request.dateTime) {
                hint = other.isDateTime() ? "a DateTime member: add --datetime"
                                          : "a Date member: leave out --datetime";
            }
        }
        throw ToolError(kExitUsage, "no FolderItem " + std::string(request.dateTime ? "DateTime" : "Date") +
                                        " member '" + typed + "' (" + hint + ") (see filetime get --help)");
    }
    return chosen;
}

bool AnyRead(const std::vector<std::optional<DateReading>>& readings) {
    return std::any_of(readings.begin(), readings.end(), [](const auto& r) { return r.has_value(); });
}

}  // namespace

int RunGet(PluginSession& session, const GetRequest& request, std::ostream& out, std::ostream& err,
           const GetSelection& selection) {
    const std::vector<FolderItemDateMember> every = session.dateMembers(request.dateTime);
    const std::vector<FolderItemDateMember> members = ChosenMembers(session, every, request, selection);
    std::size_t width = 0;
    for (const FolderItemDateMember& member : members) width = std::max(width, member.name.size());

    JsonValue items = JsonValue::EmptyArray();
    bool allRead = true;
    for (const std::string& operand : request.operands) {
        std::string path;
        const std::optional<std::string> failure = ForOnePath(out, err, [&] {
            // The path a report names, once the system could examine it: a path that cannot be examined is
            // reported as given.
            const std::string absolute = ItemPathOf(operand);
            // An item the plugin's file search finds is one the system examines: the system is asked only
            // where every reading is nil, for its reason. With the trace on it is asked first, so that the
            // trace shows no call on a path that cannot be examined.
            if (session.tracing()) ExamineItemPath(operand, absolute, true);
            path = absolute;
            // Every reading of the path first, so that a failure leaves no half report behind.
            std::vector<std::optional<DateReading>> readings;
            readings.reserve(members.size());
            for (const FolderItemDateMember& member : members)
                readings.push_back(session.readTime(member, path, request.utc));
            // An item whose every member reads nil is one the platform does not find; where only some
            // members were asked for, the others tell.
            bool found = AnyRead(readings);
            for (std::size_t m = 0; !found && m < every.size() && members.size() < every.size(); ++m)
                found = session.readDate(every[m], path, true).has_value();
            if (!found) {
                path.clear();
                ExamineItemPath(operand, absolute, true);
                path = absolute;
                throw ToolError(kExitFailed, operand +
                                                 ": its times cannot be read (every member is nil: the "
                                                 "platform's file search does not find this item)");
            }
            if (request.json) {
                JsonValue item = JsonValue::EmptyObject();
                item.Add("path", path);
                JsonValue values = JsonValue::EmptyObject();
                for (std::size_t m = 0; m < members.size(); ++m)
                    values.Add(members[m].name, readings[m] ? JsonValue(DateText(readings[m])) : JsonValue());
                item.Add("members", std::move(values));
                items.Append(std::move(item));
                return;
            }
            if (selection.valuesOnly) {
                for (const std::optional<DateReading>& reading : readings) out << DateText(reading) << '\n';
                return;
            }
            // The path's report is written whole, in one call.
            std::string report = path + '\n';
            report.reserve(report.size() + members.size() * (width + 40));
            for (std::size_t m = 0; m < members.size(); ++m) {
                report.append("  ").append(members[m].name).append(width + 2 - members[m].name.size(), ' ');
                if (readings[m])
                    AppendIso8601(report, readings[m]->fields, readings[m]->offsetSeconds);
                else
                    report.append("nil");
                report += '\n';
            }
            out << report;
        });
        if (!failure) continue;
        allRead = false;
        if (request.json) {
            JsonValue item = JsonValue::EmptyObject();
            item.Add("path", path.empty() ? Utf8ForJson(operand) : path);
            item.Add("error", Utf8ForJson(*failure));
            items.Append(std::move(item));
        }
    }

    if (request.json) WriteItemsDocument(out, session, request.utc, request.dateTime, std::move(items));
    return allRead ? kExitSuccess : kExitFailed;
}

}  // namespace filetime_tool

// filetime get: every date member of each path, through the registered getters.
#include <algorithm>
#include <ostream>

#include "tools/Commands.h"
#include "tools/Json.h"

namespace filetime_tool {

std::string DateText(const std::optional<DateReading>& reading) {
    return reading ? FormatIso8601(reading->fields, reading->offsetSeconds) : "nil";
}

void RunGet(PluginSession& session, const GetRequest& request, std::ostream& out) {
    const std::vector<FolderItemDateMember> members = session.dateMembers(request.dateTime);
    // Every reading first, so that a failure leaves no half report behind.
    std::vector<std::vector<std::optional<DateReading>>> readings;
    for (const std::string& path : request.paths) {
        std::vector<std::optional<DateReading>> row;
        for (const FolderItemDateMember& member : members)
            row.push_back(session.readDate(member, path, request.utc));
        readings.push_back(std::move(row));
    }

    if (request.json) {
        JsonValue document = JsonValue::EmptyObject();
        document.Add("hostVersion", session.hostVersion() ? JsonValue(*session.hostVersion()) : JsonValue());
        document.Add("utc", request.utc);
        document.Add("type", request.dateTime ? "DateTime" : "Date");
        JsonValue items = JsonValue::EmptyArray();
        for (std::size_t at = 0; at < request.paths.size(); ++at) {
            JsonValue item = JsonValue::EmptyObject();
            item.Add("path", request.paths[at]);
            JsonValue values = JsonValue::EmptyObject();
            for (std::size_t m = 0; m < members.size(); ++m) {
                const std::optional<DateReading>& reading = readings[at][m];
                values.Add(members[m].name, reading ? JsonValue(DateText(reading)) : JsonValue());
            }
            item.Add("members", std::move(values));
            items.Append(std::move(item));
        }
        document.Add("items", std::move(items));
        out << document.Text();
        return;
    }

    std::size_t width = 0;
    for (const FolderItemDateMember& member : members) width = std::max(width, member.name.size());
    for (std::size_t at = 0; at < request.paths.size(); ++at) {
        out << request.paths[at] << '\n';
        for (std::size_t m = 0; m < members.size(); ++m) {
            out << "  " << members[m].name << std::string(width + 2 - members[m].name.size(), ' ')
                << DateText(readings[at][m]) << '\n';
        }
    }
}

}  // namespace filetime_tool

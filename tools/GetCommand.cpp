// filetime get: every date member of each path, through the registered getters.
#include <algorithm>
#include <ostream>

#include "standin/StandInHost.h"
#include "tools/Commands.h"
#include "tools/Json.h"
#include "tools/Paths.h"
#include "tools/ToolError.h"

namespace filetime_tool {

std::string DateText(const std::optional<DateReading>& reading) {
    return reading ? FormatIso8601(reading->fields, reading->offsetSeconds) : "nil";
}

namespace {

// JSON holds UTF-8 only; a path that is not UTF-8 shows there with its other bytes as '?'.
std::string Utf8ForJson(const std::string& text) {
    if (standin::ConvertText(text, standin::kEncodingUTF8, standin::kEncodingUTF16)) return text;
    std::string shown = text;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    return shown;
}

}  // namespace

std::optional<std::string> ForOnePath(std::ostream& out, std::ostream& err,
                                      const std::function<void()>& work) {
    try {
        work();
        return std::nullopt;
    } catch (const ToolError& error) {
        if (error.status() != kExitFailed) throw;
        out.flush();
        err << "filetime: " << error.what() << '\n';
        err.flush();
        return std::string(error.what());
    }
}

int RunGet(PluginSession& session, const GetRequest& request, std::ostream& out, std::ostream& err) {
    const std::vector<FolderItemDateMember> members = session.dateMembers(request.dateTime);
    std::size_t width = 0;
    for (const FolderItemDateMember& member : members) width = std::max(width, member.name.size());

    JsonValue items = JsonValue::EmptyArray();
    bool allRead = true;
    for (const std::string& operand : request.operands) {
        std::string path;
        const std::optional<std::string> failure = ForOnePath(out, err, [&] {
            path = ExistingItemPath(operand, true);
            // Every reading of the path first, so that a failure leaves no half report behind.
            std::vector<std::optional<DateReading>> readings;
            readings.reserve(members.size());
            for (const FolderItemDateMember& member : members)
                readings.push_back(session.readTime(member, path, request.utc));
            if (std::none_of(readings.begin(), readings.end(), [](const auto& r) { return r.has_value(); })) {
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

    if (request.json) {
        JsonValue document = JsonValue::EmptyObject();
        document.Add("hostVersion", session.hostVersion() ? JsonValue(*session.hostVersion()) : JsonValue());
        document.Add("utc", request.utc);
        document.Add("type", request.dateTime ? "DateTime" : "Date");
        document.Add("items", std::move(items));
        out << document.Text();
    }
    return allRead ? kExitSuccess : kExitFailed;
}

}  // namespace filetime_tool

// What several commands share: a reading as text, paths in JSON, the report of one path that could not be
// done, the words and member names of the kinds of time, and the head of every JSON document.
#include <ostream>

#include "standin/StandInHost.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/Json.h"
#include "tools/ToolError.h"

namespace filetime_tool {

std::string DateText(const std::optional<DateReading>& reading) {
    return reading ? FormatIso8601(reading->fields, reading->offsetSeconds) : "nil";
}

std::string Utf8ForJson(const std::string& text) {
    // The conversion serves only as a test; text that passes it is returned unchanged.
    if (standin::ConvertText(text, standin::kEncodingUTF8, standin::kEncodingUTF16)) return text;
    std::string shown = text;
    for (char& c : shown) {
        // Where char is signed, a byte such as 0xE9 is negative and would slip through without the
        // cast. Each byte from 0x80 up becomes one '?', so the length and the ASCII part stay as
        // they were.
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    return shown;
}

std::optional<std::string> ForOnePath(std::ostream& out, std::ostream& err,
                                      const std::function<void()>& work) {
    try {
        work();
        return std::nullopt;
    } catch (const ToolError& error) {
        // Only kExitFailed is kept to this one path, so that the caller can go on with the next;
        // an error with another status passes through.
        if (error.status() != kExitFailed) throw;
        // Flushing out first, and err after the message, keeps the two in order when they share a
        // terminal.
        out.flush();
        err << "filetime: " << error.what() << '\n';
        err.flush();
        return std::string(error.what());
    }
}

const char* TimeWords(TimeKind kind) {
    switch (kind) {
        case TimeKind::Modified:
            return "modification time";
        case TimeKind::Accessed:
            return "access time";
        case TimeKind::Created:
            return "creation time";
    }
    // Reached only by a value outside the three kinds.
    return "time";
}

std::string MemberNameFor(TimeKind kind, bool dateTime) {
    // Modified gives "ModificationDateXKZ", or "ModificationDateTimeXKZ" with dateTime; a kind
    // that is neither of the first two gets the Creation name.
    const char* stem = kind == TimeKind::Modified   ? "Modification"
                       : kind == TimeKind::Accessed ? "Access"
                                                    : "Creation";
    return std::string(stem) + (dateTime ? "DateTimeXKZ" : "DateXKZ");
}

JsonValue JsonDocumentFor(const PluginSession& session) {
    JsonValue document = JsonValue::EmptyObject();
    // The member is added in both cases, so readers find the key even when there is no host
    // version.
    document.Add("hostVersion",
                 session.hostVersion() ? JsonValue(HostVersionText(*session.hostVersion())) : JsonValue());
    return document;
}

void WriteItemsDocument(std::ostream& out, const PluginSession& session, bool utc, bool dateTime,
                        JsonValue items) {
    JsonValue document = JsonDocumentFor(session);
    document.Add("utc", utc);
    document.Add("type", dateTime ? "DateTime" : "Date");
    document.Add("items", std::move(items));
    out << document.Text();
}

}  // namespace filetime_tool

// The reference audit: what the plugin still holds, and the misuse seen.
#include <ostream>
#include <sstream>

#include "HostState.h"
#include "StandInHost.h"

namespace standin {
namespace {

// The line gives the plugin's total, with the allowance beside it, not the excess: 3 held with 1
// allowed reads as 3 references (1 allowed).
std::string HoldLine(const std::string& what, const Holds& holds, std::string_view origin) {
    std::ostringstream line;
    line << "the plugin holds " << holds.plugin << " reference(s) to " << what;
    if (holds.allowed > 0) line << " (" << holds.allowed << " allowed)";
    line << "; host holds " << holds.host << ", made by " << origin << ", locked " << holds.locks
         << ", unlocked " << holds.unlocks;
    return line.str();
}

}  // namespace

// Reads the state without changing it, so it can be called repeatedly. An entry is listed when it
// is alive and the plugin holds more than is allowed: 2 against 1 is listed, 1 against 1 is not.
// The host's own holds do not count.
AuditReport StandInHost::audit() const {
    AuditReport report;
    report.errors = state_->errors;
    auto held = [&](const auto& entry) {
        if (entry.holds.alive && entry.holds.plugin > entry.holds.allowed)
            report.holds.push_back(HoldLine(state_->describe(entry), entry.holds, entry.origin));
    };
    state_->objects.ForEach(held);
    state_->strings.ForEach(held);
    // String data has no allowance: whatever is still in the table is listed.
    for (const auto& [token, data] : state_->stringData) {
        std::ostringstream line;
        line << "string data from PluginGetStringData not handed back: " << data.length << " bytes in "
             << EncodingName(data.encoding) << " of string #" << data.stringId;
        report.holds.push_back(line.str());
    }
    return report;
}

std::ostream& operator<<(std::ostream& out, const AuditReport& report) {
    if (report.clean()) return out << "reference audit: clean\n";
    out << "reference audit:\n";
    for (const std::string& hold : report.holds) out << "  hold: " << hold << '\n';
    for (const std::string& error : report.errors) out << "  error: " << error << '\n';
    return out;
}

}  // namespace standin

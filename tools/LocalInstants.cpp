#include "tools/LocalInstants.h"

#include <algorithm>

#include "tools/SystemServices.h"

namespace filetime_tool {

LocalInstants LocalInstantsOf(const CalendarFields& fields) {
    // No offset is a day from UTC: the instants lie within a day of the fields read as UTC, and where the
    // offset changes there, the offsets a day before and a day after are the two of the change.
    constexpr std::int64_t kDay = 86'400;
    const std::int64_t local = SecondsOfUtcFields(fields);
    const std::int32_t before = LocalOffsetSecondsAtInstant(local - kDay);
    const std::int32_t after = LocalOffsetSecondsAtInstant(local + kDay);
    auto names = [local](std::int32_t offset) {
        return LocalOffsetSecondsAtInstant(local - offset) == offset;
    };
    const bool beforeNames = names(before);
    const bool afterNames = after != before && names(after);
    LocalInstants instants;
    if (after == before || beforeNames != afterNames) {
        instants.earlier = local - (afterNames ? after : before);
        return instants;
    }
    instants.kind = beforeNames ? LocalInstants::Kind::Repeated : LocalInstants::Kind::Skipped;
    instants.earlier = local - std::max(before, after);
    instants.later = local - std::min(before, after);
    return instants;
}

}  // namespace filetime_tool

#include "Constructors.h"

#include <cstring>

#include "LocalTime.h"
#include "ServiceEntryPoints.h"

namespace standin {
namespace {

const char* const kDateFieldNames[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};

void SetInteger(ObjectEntry& entry, const char* name, std::int32_t value) {
    entry.properties.At(name).integer = value;
}

void SetDateFields(ObjectEntry& entry, const DateFields& fields) {
    for (std::size_t at = 0; at < fields.size(); ++at) SetInteger(entry, kDateFieldNames[at], fields[at]);
}

// The object a constructor entry point was called on, when it is a live object of the constructor's class.
// `caller` names the constructor in reports: "Date constructor".
ObjectEntry* Constructing(HostObject object, const char* className, const char* caller,
                          const char* declaration) {
    HostState* state = CurrentHost();
    if (!state) return nullptr;
    if (!object) {
        state->error(std::string(caller) + ": called on nil");
        return nullptr;
    }
    ObjectEntry* entry = state->liveObject(object, caller);
    if (entry && entry->className != className) {
        state->error(std::string(caller) + " " + declaration + ": called on " + state->describe(*entry));
        return nullptr;
    }
    return entry;
}

void DateWithOffset(HostObject object, std::int32_t year, std::int32_t month, std::int32_t day,
                    std::int32_t hour, std::int32_t minute, std::int32_t second, double gmtOffset) {
    if (ObjectEntry* date = Constructing(object, "Date", "Date constructor", kDateConstructorWithOffset)) {
        ConstructDate(*date, {year, month, day, hour, minute, second}, gmtOffset);
    }
}

void DateLocal(HostObject object, std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
               std::int32_t minute, std::int32_t second) {
    if (ObjectEntry* date = Constructing(object, "Date", "Date constructor", kDateConstructorLocal)) {
        ConstructDate(*date, {year, month, day, hour, minute, second}, std::nullopt);
    }
}

void TimeZoneWithSeconds(HostObject object, std::int32_t secondsFromGMT) {
    if (ObjectEntry* timeZone =
            Constructing(object, "TimeZone", "TimeZone constructor", kTimeZoneConstructor)) {
        ConstructTimeZone(*timeZone, secondsFromGMT);
    }
}

void DateTimeInZone(HostObject object, std::int32_t year, std::int32_t month, std::int32_t day,
                    std::int32_t hour, std::int32_t minute, std::int32_t second, std::int32_t nanosecond,
                    HostObject timeZone) {
    ObjectEntry* dateTime = Constructing(object, "DateTime", "DateTime constructor", kDateTimeConstructor);
    if (!dateTime) return;
    HostState& state = *CurrentHost();
    ObjectEntry* zone = state.liveObject(timeZone, "DateTime constructor");
    if (zone && zone->className != "TimeZone") {
        state.error("DateTime constructor: the time zone is " + state.describe(*zone));
        zone = nullptr;
    }
    ConstructDateTime(state, *dateTime, {year, month, day, hour, minute, second}, nanosecond, zone);
}

struct ConstructorRow {
    const char* className;
    const char* declaration;
    void* entry;
};

template <typename Function>
void* EntryOf(Function* function) {
    return reinterpret_cast<void*>(function);
}

const ConstructorRow kConstructors[] = {
    {"Date", kDateConstructorWithOffset, EntryOf(&DateWithOffset)},
    {"Date", kDateConstructorLocal, EntryOf(&DateLocal)},
    {"TimeZone", kTimeZoneConstructor, EntryOf(&TimeZoneWithSeconds)},
    {"DateTime", kDateTimeConstructor, EntryOf(&DateTimeInZone)},
};

}  // namespace

void ConstructDate(ObjectEntry& date, const DateFields& fields, std::optional<double> gmtOffset) {
    ConstructorCall call;
    call.declaration = gmtOffset ? kDateConstructorWithOffset : kDateConstructorLocal;
    call.integers.assign(fields.begin(), fields.end());
    call.gmtOffset = gmtOffset;
    date.constructed = std::move(call);
    SetDateFields(date, fields);
    double offset = gmtOffset.value_or(kLocalTimeOffset);
    date.offsetCertain = true;
    if (offset == kLocalTimeOffset) {
        const LocalOffset local =
            LocalOffsetOf(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
        offset = local.seconds / 3600.0;
        date.offsetCertain = !local.mayNameTwoInstants;
    }
    date.properties.At("GMTOffset").real = offset;
}

void ConstructTimeZone(ObjectEntry& timeZone, std::int32_t secondsFromGMT) {
    timeZone.constructed = ConstructorCall{kTimeZoneConstructor, {secondsFromGMT}, std::nullopt, nullptr};
    SetInteger(timeZone, "SecondsFromGMT", secondsFromGMT);
}

void ConstructDateTime(HostState& state, ObjectEntry& dateTime, const DateFields& fields,
                       std::int32_t nanosecond, ObjectEntry* timeZone) {
    ConstructorCall call;
    call.declaration = kDateTimeConstructor;
    call.integers.assign(fields.begin(), fields.end());
    call.integers.push_back(nanosecond);
    call.timeZone = timeZone ? timeZone->handle() : nullptr;
    dateTime.constructed = std::move(call);
    SetDateFields(dateTime, fields);
    SetInteger(dateTime, "Nanosecond", nanosecond);

    PropertySlot& zone = dateTime.properties.At("TimeZone");
    if (timeZone) state.take(*timeZone, Holder::Host);
    HostObject previous = zone.object;
    zone.object = timeZone ? timeZone->handle() : nullptr;
    if (previous) state.drop(state.objectByHandle.at(previous), Holder::Host, "DateTime constructor");
}

namespace services {

void* REALLoadObjectMethod(HostObject object, const char* declaration) {
    HostState* state = BeginService(Service::LoadObjectMethod);
    if (!state || !object || !declaration) return nullptr;
    ObjectEntry* entry = state->liveObject(object, "REALLoadObjectMethod");
    if (!entry || state->withdrawnConstructors.count(std::string_view(declaration)) != 0) return nullptr;
    for (const ConstructorRow& row : kConstructors) {
        if (entry->className == row.className && std::strcmp(declaration, row.declaration) == 0)
            return row.entry;
    }
    return nullptr;
}

}  // namespace services
}  // namespace standin

#include "Constructors.h"

#include <algorithm>
#include <cstring>

#include "HostClasses.h"
#include "LocalTime.h"
#include "ServiceEntryPoints.h"

namespace standin {
namespace {

void SetDateFields(ObjectEntry& entry, const DateFields& fields) {
    static_assert(std::tuple_size<DateFields>::value == kDateFieldCount, "the six calendar fields");
    // The six fields lie side by side from kFirstDateFieldPlace in Date and DateTime alike, so one
    // loop serves both.
    for (std::size_t at = 0; at < fields.size(); ++at)
        entry.properties.AtPlace(kFirstDateFieldPlace + at).integer = fields[at];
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
    // liveObject reports an unknown or released handle itself, so a null entry needs no second
    // error here.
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
    // Dereferenced without a test: Constructing returned an entry, so there is a current host.
    HostState& state = *CurrentHost();
    // A null zone passes quietly and a wrong one with an error; in both cases the DateTime is
    // still constructed, without a zone.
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

// Function pointers go into the table as void*, the form in which REALLoadObjectMethod returns
// them; the caller has to cast back to the exact signature.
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

// The call as constructorCall() reports it, with its integer arguments so far (a date's fields first).
ConstructedBy& RecordCall(ObjectEntry& object, std::string_view declaration, const std::int32_t* integers,
                          std::size_t count) {
    ConstructedBy& call = object.constructedBy;
    object.constructed = true;
    // Starts from an empty record, so a second constructor call on the same object leaves nothing
    // of the first, such as its time zone.
    call = ConstructedBy{};
    call.declaration = declaration;
    std::copy(integers, integers + count, call.integers.begin());
    call.integerCount = count;
    return call;
}

}  // namespace

void ConstructDate(ObjectEntry& date, const DateFields& fields, std::optional<double> gmtOffset) {
    RecordCall(date, gmtOffset ? kDateConstructorWithOffset : kDateConstructorLocal, fields.data(),
               fields.size())
        .gmtOffset = gmtOffset;
    SetDateFields(date, fields);
    double offset = gmtOffset.value_or(kLocalTimeOffset);
    date.offsetCertain = true;
    // The call record keeps the offset as it was passed; the property gets the resolved one.
    if (offset == kLocalTimeOffset) {
        const LocalOffset local =
            LocalOffsetOf(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
        // Dividing by 3600.0 keeps part hours: 19800 seconds give 5.5.
        offset = local.seconds / 3600.0;
        // A local time that may name two instants, as when clocks are set back, leaves the offset
        // uncertain.
        date.offsetCertain = !local.mayNameTwoInstants;
    }
    date.properties.AtPlace(kDateGMTOffsetPlace).real = offset;
}

void ConstructTimeZone(ObjectEntry& timeZone, std::int32_t secondsFromGMT) {
    RecordCall(timeZone, kTimeZoneConstructor, &secondsFromGMT, 1);
    timeZone.properties.AtPlace(kTimeZoneSecondsPlace).integer = secondsFromGMT;
}

void ConstructDateTime(HostState& state, ObjectEntry& dateTime, const DateFields& fields,
                       std::int32_t nanosecond, ObjectEntry* timeZone) {
    ConstructedBy& call = RecordCall(dateTime, kDateTimeConstructor, fields.data(), fields.size());
    // The nanosecond follows the six date fields: it goes to index 6 and the count becomes 7.
    call.integers[call.integerCount++] = nanosecond;
    call.timeZone = timeZone ? timeZone->handle() : nullptr;
    SetDateFields(dateTime, fields);
    dateTime.properties.AtPlace(kDateTimeNanosecondPlace).integer = nanosecond;

    PropertySlot& zone = dateTime.properties.AtPlace(kDateTimeTimeZonePlace);
    // The new zone is taken before the old one is dropped. When both are the same object with a
    // single hold, its count goes 1, 2, 1 and not through 0, which would release it.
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
        // Date has two rows, so the class alone does not decide; the declaration must match
        // character for character.
        if (entry->className == row.className && std::strcmp(declaration, row.declaration) == 0)
            return row.entry;
    }
    return nullptr;
}

}  // namespace services
}  // namespace standin

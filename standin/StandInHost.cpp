/*
 * Carries out the test-facing side of the host: the public methods turn names and handles into
 * entries of one HostState, then read or change them there. The lookup helpers in the anonymous
 * namespace hold the rules for names and handles that match nothing. The make functions create a
 * value with one host hold first and fill it in afterwards. Wrong use by the test throws, while a
 * wrong hand-over by the plugin goes to the state's error list. The constructor publishes the
 * state as the current host and the destructor takes it back, so both sides work on the same
 * state.
 */
#include "StandInHost.h"

#include <cstring>
#include <stdexcept>

#include "Constructors.h"
#include "HostClasses.h"
#include "HostState.h"

namespace standin {
namespace {

// Passed as the origin of the values a test makes, in the place where a service passes its own
// name.
const char* const kTestOrigin = "the test";

// Since it cannot return, callers may dereference their lookup result straight after the check.
[[noreturn]] void Unknown(const char* what, std::string_view name) {
    throw std::invalid_argument(std::string("stand-in host: unknown ") + what + " \"" + std::string(name) +
                                "\"");
}

[[noreturn]] void NotOurs(const void* handle) {
    throw std::invalid_argument("stand-in host: " + std::to_string(reinterpret_cast<std::uintptr_t>(handle)) +
                                " is neither an object nor a string of this host");
}

Service ServiceNamed(std::string_view name) {
    std::optional<Service> service = FindService(name);
    if (!service) Unknown("service", name);
    return *service;
}

const HostClass& ClassNamed(std::string_view name) {
    const HostClass* hostClass = FindClass(name);
    if (!hostClass) Unknown("class", name);
    return *hostClass;
}

// The state is const but the entry is not, so const inspection methods and changing ones can share
// this lookup. Null means that the handle is no string of this host.
StringEntry* FindStringEntry(const HostState& state, const void* handle) {
    return state.stringByHandle.find(handle);
}

ObjectEntry* FindObjectEntry(const HostState& state, const void* handle) {
    return state.objectByHandle.find(handle);
}

ObjectEntry& ObjectOf(const HostState& state, HostObject object) {
    ObjectEntry* entry = FindObjectEntry(state, object);
    if (!entry) NotOurs(object);
    return *entry;
}

// Finds released strings too, because their entries stay. Callers that need the text go through
// LiveStringOf instead.
StringEntry& StringOf(const HostState& state, HostString string) {
    StringEntry* entry = FindStringEntry(state, string);
    if (!entry) NotOurs(string);
    return *entry;
}

// The text of a released string is gone.
const StringEntry& LiveStringOf(const HostState& state, HostString string) {
    const StringEntry& entry = StringOf(state, string);
    // The entry outlives its text, so finding it does not yet prove that there are data to read.
    if (!entry.holds.alive)
        throw std::logic_error("stand-in host: " + state.describe(entry) + " is released");
    return entry;
}

// Strings are tried first without throwing; only ObjectOf throws, when the handle is no object
// either.
Holds& HoldsOf(const HostState& state, void* handle) {
    if (StringEntry* string = FindStringEntry(state, handle)) return string->holds;
    return ObjectOf(state, handle).holds;
}

// A slot of another type counts as missing: asking for the Integer "Year" of a Date as a Double
// gives null, not a converted number.
const PropertySlot* SlotOf(const ObjectEntry& entry, std::string_view name, PropertyType type) {
    const PropertySlot* slot = entry.properties.Find(name);
    return slot && slot->type == type ? slot : nullptr;
}

// Unlike SlotOf this throws, since its callers change the slot and a quiet miss would leave the
// test believing that its change was made.
PropertySlot& IntegerSlot(ObjectEntry& entry, std::string_view name) {
    PropertySlot* slot = entry.properties.Find(name);
    if (!slot || slot->type != PropertyType::Integer) {
        Unknown(("integer property of " + std::string(entry.className)).c_str(), name);
    }
    return *slot;
}

std::string Converted(std::string_view utf8, TextEncoding encoding) {
    std::optional<std::string> bytes = ConvertText(utf8, kEncodingUTF8, encoding);
    if (!bytes) {
        throw std::invalid_argument("stand-in host: \"" + std::string(utf8) + "\" cannot be written in " +
                                    EncodingName(encoding));
    }
    return *bytes;
}

}  // namespace

// The check comes before anything is changed. When it throws, this destructor does not run, so the
// host that is alive stays the current one.
StandInHost::StandInHost(std::optional<double> version) {
    if (CurrentHost()) throw std::logic_error("stand-in host: another host is still alive");
    state_ = std::make_unique<HostState>(version);
    SetCurrentHost(state_.get());
}

// The body runs before state_ is destroyed, so the current host is already null when the state's
// memory goes.
StandInHost::~StandInHost() {
    SetCurrentHost(nullptr);
}

// A plain function without a host of its own: a plugin that keeps the pointer gets answers from
// whichever host is current at the time of the call.
HostResolver StandInHost::resolver() const {
    return &ResolveService;
}

void StandInHost::withdraw(std::string_view service) {
    state_->services[static_cast<std::size_t>(ServiceNamed(service))].withdrawn = true;
}

// Does not go through ServiceNamed, so a name outside the service table is accepted as well; one
// that was never asked for gives 0.
std::int32_t StandInHost::lookups(std::string_view name) const {
    auto found = state_->lookups.find(name);
    return found == state_->lookups.end() ? 0 : found->second;
}

std::int32_t StandInHost::calls(std::string_view service) const {
    return state_->services[static_cast<std::size_t>(ServiceNamed(service))].calls;
}

// Replaces an earlier plan instead of adding to it. With count 2 and skip 1 the next call goes
// through and the two after it fail.
void StandInHost::failNext(std::string_view service, std::int32_t count, std::int32_t skip) {
    ServiceState& serviceState = state_->services[static_cast<std::size_t>(ServiceNamed(service))];
    serviceState.failCount = count;
    serviceState.failSkip = skip;
}

std::optional<std::int32_t> StandInHost::announcedApiLevel() const {
    return state_->announcedApiLevel;
}

const std::vector<Registration>& StandInHost::registrations() const {
    return state_->registrations;
}

// ClassNamed runs first, so an unknown name throws before the set is touched.
void StandInHost::withdrawClass(std::string_view className) {
    state_->withdrawnClasses.insert(std::string(ClassNamed(className).name));
}

void StandInHost::withdrawConstructor(std::string_view declaration) {
    // The whole text must match, letter case included: the local Date constructor spells "hour"
    // where the one with an offset spells "Hour".
    for (const char* known :
         {kDateConstructorWithOffset, kDateConstructorLocal, kTimeZoneConstructor, kDateTimeConstructor}) {
        if (declaration == known) {
            // Inserts the constant and not the caller's view, so the set does not depend on how
            // long the caller's text lives.
            state_->withdrawnConstructors.insert(known);
            return;
        }
    }
    Unknown("constructor", declaration);
}

// Conversion comes first, so text that cannot be written in the encoding throws before a string
// entry exists.
HostString StandInHost::makeString(std::string_view utf8, TextEncoding encoding) {
    return makeRawString(Converted(utf8, encoding), encoding);
}

// The bytes are neither converted nor checked here, which lets a test build text that is malformed
// in its stated encoding.
HostString StandInHost::makeRawString(std::string_view bytes, TextEncoding encoding, StringShape shape) {
    return state_->newString(bytes, encoding, shape, kTestOrigin, Holder::Host).handle();
}

HostObject StandInHost::makeObject(std::string_view className) {
    return state_->newObject(ClassNamed(className), kTestOrigin, Holder::Host).handle();
}

HostObject StandInHost::makeDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                 std::int32_t minute, std::int32_t second, double gmtOffset) {
    HostObject date = makeObject("Date");
    ConstructDate(ObjectOf(*state_, date), {year, month, day, hour, minute, second}, gmtOffset);
    return date;
}

HostObject StandInHost::makeTimeZone(std::int32_t secondsFromGMT) {
    HostObject timeZone = makeObject("TimeZone");
    ConstructTimeZone(ObjectOf(*state_, timeZone), secondsFromGMT);
    return timeZone;
}

HostObject StandInHost::makeDateTime(std::int32_t year, std::int32_t month, std::int32_t day,
                                     std::int32_t hour, std::int32_t minute, std::int32_t second,
                                     std::int32_t nanosecond, HostObject timeZone) {
    // A null time zone is allowed and is passed on as null, whereas a handle that is not an object
    // of this host throws.
    ObjectEntry* zone = timeZone ? &ObjectOf(*state_, timeZone) : nullptr;
    // Checked before makeObject, so a refused zone leaves no half-made DateTime behind for
    // instances() to list.
    if (zone && zone->className != "TimeZone") {
        throw std::invalid_argument("stand-in host: a DateTime's time zone must be a TimeZone");
    }
    HostObject dateTime = makeObject("DateTime");
    ConstructDateTime(*state_, ObjectOf(*state_, dateTime), {year, month, day, hour, minute, second},
                      nanosecond, zone);
    return dateTime;
}

HostObject StandInHost::makeFolderItem(std::string_view utf8Path, TextEncoding pathEncoding) {
    return makeFolderItemWithPathBytes(Converted(utf8Path, pathEncoding), pathEncoding);
}

HostObject StandInHost::makeFolderItemWithPathBytes(std::string_view pathBytes, TextEncoding pathEncoding,
                                                    StringShape shape) {
    HostObject folderItem = makeObject("FolderItem");
    ObjectEntry& entry = ObjectOf(*state_, folderItem);
    // The length is passed on explicitly because a path may contain zero bytes: "A" in UTF-16 is
    // the two bytes 41 and 00 in one order or the other. No host string is made yet; the entry
    // only keeps what is needed to hand the path out.
    entry.pathBytes.assign(pathBytes.data(), pathBytes.size());
    entry.pathEncoding = pathEncoding;
    entry.pathShape = shape;
    return folderItem;
}

// Gives back a host hold only. References that the plugin holds are counted apart and need its own
// unlock, or adopt() first.
void StandInHost::release(void* objectOrString) {
    if (StringEntry* string = FindStringEntry(*state_, objectOrString)) {
        state_->drop(*string, Holder::Host, "release by the test");
    } else {
        state_->drop(ObjectOf(*state_, objectOrString), Holder::Host, "release by the test");
    }
}

void* StandInHost::adopt(void* objectOrString) {
    // A plugin may answer with nil, which carries no reference to move.
    if (!objectOrString) return nullptr;
    Holds& holds = HoldsOf(*state_, objectOrString);
    // Moves the reference between columns and keeps the total: plugin 1 and host 0 become plugin 0
    // and host 1. The test then owes one release().
    if (holds.alive && holds.plugin > 0) {
        --holds.plugin;
        ++holds.host;
        return objectOrString;
    }
    // No hold moves on this path, so the test gains nothing to release. The fault is the plugin's,
    // hence it is recorded for the audit and the test goes on.
    StringEntry* string = FindStringEntry(*state_, objectOrString);
    state_->error("adopt: " +
                  (string ? state_->describe(*string) : state_->describe(ObjectOf(*state_, objectOrString))) +
                  (holds.alive ? " came back from the plugin without a reference of its own"
                               : " came back from the plugin after its release"));
    return objectOrString;
}

// Sets the allowance, replacing an earlier one, and leaves the counts themselves alone.
void StandInHost::allowPluginHold(void* objectOrString, std::int32_t count) {
    HoldsOf(*state_, objectOrString).allowed = count;
}

std::string StandInHost::className(HostObject object) const {
    return std::string(ObjectOf(*state_, object).className);
}

std::optional<std::int32_t> StandInHost::integerProperty(HostObject object, std::string_view name) const {
    const PropertySlot* slot = SlotOf(ObjectOf(*state_, object), name, PropertyType::Integer);
    return slot ? std::optional<std::int32_t>(slot->integer) : std::nullopt;
}

std::optional<double> StandInHost::doubleProperty(HostObject object, std::string_view name) const {
    const PropertySlot* slot = SlotOf(ObjectOf(*state_, object), name, PropertyType::Double);
    return slot ? std::optional<double>(slot->real) : std::nullopt;
}

std::optional<std::string> StandInHost::stringProperty(HostObject object, std::string_view name) const {
    const PropertySlot* slot = SlotOf(ObjectOf(*state_, object), name, PropertyType::String);
    // None covers three cases: no such property, a property of another type, and a string property
    // that is null.
    if (!slot || !slot->string) return std::nullopt;
    // StringOf is enough without a check for release, as a stored string property has a host hold
    // on its string.
    return state_->utf8Text(StringOf(*state_, slot->string));
}

// The handle is lent: no hold is added, so the test must not release() it on account of this call.
// Null means either a nil value or no object property of that name.
HostObject StandInHost::objectProperty(HostObject object, std::string_view name) const {
    const PropertySlot* slot = SlotOf(ObjectOf(*state_, object), name, PropertyType::Object);
    return slot ? slot->object : nullptr;
}

std::optional<std::array<std::int32_t, 6>> StandInHost::calendarFields(HostObject object) const {
    const ObjectEntry& entry = ObjectOf(*state_, object);
    if (entry.className != "Date" && entry.className != "DateTime") return std::nullopt;
    std::array<std::int32_t, kDateFieldCount> fields{};
    // Both classes keep the six fields side by side in the same order, so they are read by place:
    // at 0 is Year and at 5 is Second. The return type compiles only while kDateFieldCount is 6.
    for (std::size_t at = 0; at < fields.size(); ++at)
        fields[at] = entry.properties.AtPlace(kFirstDateFieldPlace + at).integer;
    return fields;
}

// Refers to the live list, so later writes show up in it and may move its elements; copy it to
// compare before and after.
const std::vector<PropertyWrite>& StandInHost::writes(HostObject object) const {
    return ObjectOf(*state_, object).writes;
}

std::optional<ConstructorCall> StandInHost::constructorCall(HostObject object) const {
    const ObjectEntry& entry = ObjectOf(*state_, object);
    if (!entry.constructed) return std::nullopt;
    return entry.constructedBy.Call();
}

std::vector<HostObject> StandInHost::instances(std::string_view className) const {
    std::vector<HostObject> found;
    // No check for release is made here, and a class name that matches nothing gives an empty list
    // instead of throwing.
    state_->objects.ForEach([&](const ObjectEntry& entry) {
        if (entry.className == className) found.push_back(entry.handle());
    });
    return found;
}

bool StandInHost::offsetIsCertain(HostObject date) const {
    return ObjectOf(*state_, date).offsetCertain;
}

std::int32_t StandInHost::pathRequests(HostObject folderItem) const {
    return ObjectOf(*state_, folderItem).pathRequests;
}

const std::vector<RaisedException>& StandInHost::raised() const {
    return state_->raised;
}

void StandInHost::setIntegerProperty(HostObject object, std::string_view name, std::int32_t value) {
    IntegerSlot(ObjectOf(*state_, object), name).integer = value;
}

// The flag is separate from the value: a later setIntegerProperty leaves it set.
void StandInHost::failPropertyRead(HostObject object, std::string_view name) {
    IntegerSlot(ObjectOf(*state_, object), name).failRead = true;
}

// Two failures differ here: a released string throws, while live text that does not convert gives
// none.
std::optional<std::string> StandInHost::text(HostString string) const {
    return state_->utf8Text(LiveStringOf(*state_, string));
}

// Returns a copy, zero bytes included, which stays valid after the string is released.
std::string StandInHost::bytes(HostString string) const {
    return std::string(LiveStringOf(*state_, string).data());
}

// Works for a released string too, unlike text() and bytes().
TextEncoding StandInHost::encoding(HostString string) const {
    return StringOf(*state_, string).encoding();
}

// Released strings are listed as well, so check refs().alive before asking one for its text or
// bytes.
std::vector<HostString> StandInHost::strings() const {
    std::vector<HostString> all;
    state_->strings.ForEach([&](const StringEntry& entry) { all.push_back(entry.handle()); });
    return all;
}

RefCounts StandInHost::refs(void* objectOrString) const {
    const Holds& holds = HoldsOf(*state_, objectOrString);
    // Filled by position: the first four members have the same type, so a changed order in
    // RefCounts would compile and swap the counts.
    return RefCounts{holds.plugin, holds.host, holds.locks, holds.unlocks, holds.alive};
}

}  // namespace standin

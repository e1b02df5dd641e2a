/*
 * Answers the plugin's service lookups with small free functions that all work on one global
 * BareState. The BareHost constructor creates that state, Resolve then finds an entry in kServices
 * by name, and the entries count holds or store fields in the state. A constructor call thus
 * travels from NewInstance to LoadObjectMethod to the returned function, and BareHost::fields
 * reads back what it stored. Handles are plain addresses into the state, so they last until the
 * host is destroyed.
 */
#include "BareHost.h"

#include <cstring>
#include <deque>
#include <stdexcept>

#include "standin/StandInHost.h"

namespace bench {

// The words must come first: the address of this array is the handle given out, and Words reads
// the count and encoding straight from it.
struct BareString {
    std::uintptr_t words[4] = {};  // holds, text address - 1, encoding, byte length
    std::string text;
};

// The hold count is only counted: nothing here frees an object when it reaches zero.
struct BareObject {
    std::int32_t holds = 0;
    std::int32_t fields[7] = {};  // year, month, day, hour, minute, second, nanosecond
    double gmtOffset = 0.0;
    void* timeZone = nullptr;
    BareString* path = nullptr;  // FolderItem only
};

namespace {

// The slots of BareState::knownNames: three classes, their constructors, the six Date fields.
enum KnownName {
    kDateClass,
    kDateTimeClass,
    kTimeZoneClass,
    kDateMethod,
    kDateTimeMethod,
    kTimeZoneMethod,
    kFirstField,
    kKnownNames = kFirstField + 6
};

struct BareState {
    double version = 0.0;
    std::int32_t announcedApiLevel = 0;
    std::int32_t registrations = 0;
    // A deque's emplace_back leaves existing elements where they are, so handles given out earlier
    // stay valid as more are made.
    std::deque<BareString> strings;  // stable addresses
    std::deque<BareObject> objects;
    // The instances PluginNewInstance hands out: one per class, used again once the caller drops it.
    BareObject date;
    BareObject dateTime;
    BareObject timeZone;
    // The addresses of the names and declarations looked up so far (see Names).
    const char* knownNames[kKnownNames] = {};
};

// The entries are plain functions without an object argument, so they reach the host through this
// pointer. It is null while no host exists.
BareState* current = nullptr;

constexpr std::uint32_t kUTF8 = 0x08000100;
const char* const kDateFieldNames[6] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};

// Whether the text is the expected name. A host keeps what it looked up: the plugin passes its names as
// constant texts, so each is compared once and known by its address from then on.
bool Names(const char* text, const char* expected, KnownName slot) {
    // Bound by reference, so that a text match below updates the slot itself. The slot keeps the
    // address matched last; the same name at another address goes through strcmp and then replaces
    // it.
    const char*& known = current->knownNames[slot];
    if (known && text == known) return true;
    if (std::strcmp(text, expected) != 0) return false;
    known = text;
    return true;
}

BareObject* Object(void* handle) {
    return static_cast<BareObject*>(handle);
}

std::uintptr_t* Words(void* string) {
    return static_cast<std::uintptr_t*>(string);
}

// The text is stored in its final place before its address is taken, because a short std::string
// may keep its characters inside itself. The count starts at 1, the hold of whoever asked for the
// string.
BareString& NewString(BareState& state, const std::string& text) {
    BareString& string = state.strings.emplace_back();
    string.text = text;
    string.words[0] = 1;
    // Readers add 1 to reach the first character, as the record's layout demands.
    string.words[1] = reinterpret_cast<std::uintptr_t>(string.text.data()) - 1;
    string.words[2] = kUTF8;
    string.words[3] = string.text.size();
    return string;
}

// --- The services
double GetVersion() {
    return current->version;
}
void AnnounceVersion(std::int32_t level) {
    current->announcedApiLevel = level;
}
void Register(void*) {
    ++current->registrations;
}
void LockObject(void* object) {
    if (object) ++Object(object)->holds;
}
void UnlockObject(void* object) {
    if (object) --Object(object)->holds;
}
void LockString(void* string) {
    if (string) ++Words(string)[0];
}
void UnlockString(void* string) {
    if (string) --Words(string)[0];
}
std::uint32_t GetStringEncoding(void* string) {
    return string ? static_cast<std::uint32_t>(Words(string)[2]) : 0;
}
void* PathFromFolderItem(void* folderItem) {
    BareString* path = folderItem ? Object(folderItem)->path : nullptr;
    if (!path) return nullptr;
    // The caller receives a hold of its own, to be given back through UnlockString; the
    // FolderItem's hold remains.
    ++path->words[0];
    return path->words;
}

// Returns the shared instance of the class with one more hold, or null for an unknown class.
// Fields from an earlier use are not cleared; the constructor entry overwrites those it sets.
void* NewInstance(const char* className) {
    BareObject* object = nullptr;
    if (Names(className, "Date", kDateClass)) {
        object = &current->date;
    } else if (Names(className, "DateTime", kDateTimeClass)) {
        object = &current->dateTime;
    } else if (Names(className, "TimeZone", kTimeZoneClass)) {
        object = &current->timeZone;
    }
    if (object) ++object->holds;
    return object;
}

void StoreFields(BareObject* object, std::int32_t year, std::int32_t month, std::int32_t day,
                 std::int32_t hour, std::int32_t minute, std::int32_t second) {
    const std::int32_t fields[6] = {year, month, day, hour, minute, second};
    // Copies six of the seven fields; the nanosecond is left as it was, and DateTimeInZone sets it
    // separately.
    std::memcpy(object->fields, fields, sizeof fields);
}

void DateWithOffset(void* date, std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                    std::int32_t minute, std::int32_t second, double gmtOffset) {
    StoreFields(Object(date), year, month, day, hour, minute, second);
    Object(date)->gmtOffset = gmtOffset;
}

void DateTimeInZone(void* dateTime, std::int32_t year, std::int32_t month, std::int32_t day,
                    std::int32_t hour, std::int32_t minute, std::int32_t second, std::int32_t nanosecond,
                    void* timeZone) {
    StoreFields(Object(dateTime), year, month, day, hour, minute, second);
    Object(dateTime)->fields[6] = nanosecond;
    Object(dateTime)->timeZone = timeZone;
}

void TimeZoneWithSeconds(void* timeZone, std::int32_t seconds) {
    // A time zone has no calendar fields, so its offset borrows the slot of the second.
    Object(timeZone)->fields[5] = seconds;
}

// Turns a function of any signature into the untyped address the table holds; the caller must cast
// it back to the same signature.
template <typename Function>
void* EntryOf(Function* function) {
    return reinterpret_cast<void*>(function);
}

// The instance's address tells its class, so only the three shared instances have constructors. An
// object from makeDate, or a declaration that differs in any character, yields null.
void* LoadObjectMethod(void* object, const char* declaration) {
    if (object == &current->date && Names(declaration, standin::kDateConstructorWithOffset, kDateMethod))
        return EntryOf(&DateWithOffset);
    if (object == &current->dateTime && Names(declaration, standin::kDateTimeConstructor, kDateTimeMethod))
        return EntryOf(&DateTimeInZone);
    if (object == &current->timeZone && Names(declaration, standin::kTimeZoneConstructor, kTimeZoneMethod))
        return EntryOf(&TimeZoneWithSeconds);
    return nullptr;
}

// First looks for the name by address alone, then by text, which also fills the slot. The first
// "Month" misses all six addresses, fails against "Year", matches at field 1 and is kept in slot
// kFirstField + 1; later calls with that address stop in the first loop. An unknown name returns 0
// and leaves the value untouched.
std::uint8_t GetPropValueInteger(void* object, const char* name, std::int32_t* value) {
    int field = 0;
    while (field < 6 && name != current->knownNames[kFirstField + field]) ++field;
    if (field == 6) {
        field = 0;
        while (field < 6 && !Names(name, kDateFieldNames[field], static_cast<KnownName>(kFirstField + field)))
            ++field;
    }
    if (field == 6) return 0;
    *value = Object(object)->fields[field];
    return 1;
}

struct ServiceRow {
    const char* name;
    void* entry;
};

const ServiceRow kServices[] = {
    {"REALGetRBVersion", EntryOf(&GetVersion)},
    {"RegisterPluginVersion", EntryOf(&AnnounceVersion)},
    {"PluginRegisterClassExtension", EntryOf(&Register)},
    {"PluginRegisterMethod", EntryOf(&Register)},
    {"PluginRegisterModule", EntryOf(&Register)},
    {"REALLockObject", EntryOf(&LockObject)},
    {"REALUnlockObject", EntryOf(&UnlockObject)},
    {"REALLockString", EntryOf(&LockString)},
    {"REALUnlockString", EntryOf(&UnlockString)},
    {"REALGetStringEncoding", EntryOf(&GetStringEncoding)},
    {"REALpathFromFolderItem", EntryOf(&PathFromFolderItem)},
    {"PluginNewInstance", EntryOf(&NewInstance)},
    {"REALLoadObjectMethod", EntryOf(&LoadObjectMethod)},
    {"REALGetPropValueInteger", EntryOf(&GetPropValueInteger)},
};

// Null tells the caller that the service is not offered, or that no host exists. The linear search
// costs only at lookup, since the caller gets the entry's address.
void* Resolve(const char* name) {
    if (!current || !name) return nullptr;
    for (const ServiceRow& row : kServices) {
        if (std::strcmp(name, row.name) == 0) return row.entry;
    }
    return nullptr;
}

}  // namespace

BareHost::BareHost(double version) {
    // Throwing here leaves the existing host's state alone, as the destructor does not run for an
    // object whose constructor threw.
    if (current) throw std::logic_error("one bare host at a time");
    current = new BareState;
    current->version = version;
}

BareHost::~BareHost() {
    delete current;
    // Lets the next host be constructed and makes Resolve answer null until then.
    current = nullptr;
}

BareHost::Resolver BareHost::resolver() {
    return &Resolve;
}

void* BareHost::makeFolderItem(const std::string& path) {
    BareObject& item = current->objects.emplace_back();
    item.holds = 1;
    item.path = &NewString(*current, path);
    return &item;
}

void* BareHost::makeDate(const std::int32_t fields[6]) {
    BareObject& date = current->objects.emplace_back();
    date.holds = 1;
    std::memcpy(date.fields, fields, 6 * sizeof(std::int32_t));
    return &date;
}

void* BareHost::makeString(const std::string& text) {
    return NewString(*current, text).words;
}

// Lowers the count only, so the fields stay readable afterwards, until a constructor entry writes
// the shared instance again.
void BareHost::drop(void* object) {
    UnlockObject(object);
}

const std::int32_t* BareHost::fields(void* object) {
    return Object(object)->fields;
}

std::int32_t BareHost::announcedApiLevel() const {
    return current->announcedApiLevel;
}

std::int32_t BareHost::registrations() const {
    return current->registrations;
}

}  // namespace bench

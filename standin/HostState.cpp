#include "HostState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "HostClasses.h"

namespace standin {
namespace {

// Not owned: whoever sets it must keep the state alive while it is current. Null means there is no
// current host.
HostState* gCurrentHost = nullptr;

constexpr std::size_t kTextHead = 8;  // keeps the text aligned and its preceding byte inside the block
constexpr std::size_t kTextTail = 8;  // room for a zero unit of any width
constexpr std::uint8_t kUnterminatedFill = 0x5A;
// Forgotten entries kept for reuse, at most: a host of many calls makes and forgets about one per call.
constexpr std::size_t kSpareEntries = 64;

// The limit counts input bytes before escaping, so the result can be longer than kPreviewBytes. A
// newline becomes \x0A; bytes above 0x7F pass unchanged, as parts of UTF-8 characters.
std::string Quoted(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8.substr(0, kPreviewBytes)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    if (utf8.size() > kPreviewBytes) out += "...";
    return out + "\"";
}

std::string Hex(std::string_view bytes) {
    std::string out = "bytes";
    // Half the byte limit, since each byte takes three characters here.
    for (char c : bytes.substr(0, kPreviewBytes / 2)) {
        char digits[4];
        std::snprintf(digits, sizeof digits, " %02X", static_cast<unsigned char>(c));
        out += digits;
    }
    if (bytes.size() > kPreviewBytes / 2) out += " ...";
    return out;
}

std::string Preview(std::string_view bytes, TextEncoding encoding) {
    // Text that does not convert from its encoding is shown as raw bytes.
    std::optional<std::string> utf8 = ConvertText(bytes, encoding, kEncodingUTF8);
    return utf8 ? Quoted(*utf8) : Hex(bytes);
}

// The record's hold word has to equal the sum of both counts, so this must follow every change to
// a string's holds. Objects are counted without it.
void StoreHolds(StringEntry& entry) {
    entry.record[kRecordHoldsWord] = static_cast<std::uintptr_t>(entry.holds.plugin + entry.holds.host);
}

template <typename Entry>
void Take(Entry& entry, Holder holder) {
    (holder == Holder::Plugin ? entry.holds.plugin : entry.holds.host) += 1;
}

// False, with an error, when the holder has nothing to drop.
template <typename Entry>
bool Drop(HostState& state, Entry& entry, Holder holder, std::string_view service) {
    std::int32_t& count = holder == Holder::Plugin ? entry.holds.plugin : entry.holds.host;
    // Tested per holder: the plugin cannot use up a hold of the host, even while the entry is
    // alive. The count stays at 0.
    if (count == 0) {
        state.error(std::string(service) + ": " + state.describe(entry) + " released below zero: the " +
                    (holder == Holder::Plugin ? "plugin" : "host") + " holds no reference to it");
        return false;
    }
    --count;
    return true;
}

// The live entry for a handle the plugin passed, or null: quietly for a null handle, with an error for a
// handle this host never made (`kind` names what it should have been) and for one already released.
template <typename Entry>
Entry* Live(HostState& state, const EntryIndex<Entry>& byHandle, const void* handle, std::string_view service,
            const char* kind) {
    if (!handle) return nullptr;
    Entry* found = byHandle.find(handle);
    // Released entries remain indexed until they are forgotten. Until then late use is named as
    // such below; after that the handle counts as unknown here.
    if (!found) {
        std::ostringstream message;
        message << service << ": " << handle << " is not " << kind << " of this host";
        state.error(message.str());
        return nullptr;
    }
    if (!found->holds.alive) {
        state.error(std::string(service) + ": " + state.describe(*found) + " used after its release");
        return nullptr;
    }
    return found;
}

}  // namespace

HostState* CurrentHost() {
    return gCurrentHost;
}
void SetCurrentHost(HostState* state) {
    gCurrentHost = state;
}

std::string EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case kEncodingMacRoman:
            return "Mac Roman";
        case kEncodingUTF16:
            return "UTF-16";
        case kEncodingISOLatin1:
            return "ISO Latin 1";
        case kEncodingWindowsLatin1:
            return "Windows Latin 1";
        case kEncodingASCII:
            return "ASCII";
        case kEncodingUTF8:
            return "UTF-8";
        case kEncodingUTF32:
            return "UTF-32";
        case kEncodingUnknown:
            return "no declared encoding";
        default: {
            char code[32];
            std::snprintf(code, sizeof code, "encoding 0x%08X", static_cast<unsigned>(encoding));
            return code;
        }
    }
}

TextStorage MakeTextStorage(std::string_view bytes, StringShape shape) {
    TextStorage storage;
    // The trailing parentheses zero the whole block. For 5 bytes it has 8 + 5 + 8 = 21: text at 8
    // to 12, zeros at 13 to 20.
    storage.block.reset(new std::uint8_t[kTextHead + bytes.size() + kTextTail]());
    storage.text = storage.block.get() + kTextHead;
    if (!bytes.empty()) std::memcpy(storage.text, bytes.data(), bytes.size());
    // Half the tail is filled: in the example of 5 bytes 13 to 16, while 17 to 20 stay zero. Code
    // that counts on a terminator picks up wrong bytes, yet a bytewise reader still stops inside
    // the block.
    if (!shape.zeroTerminated) std::memset(storage.text + bytes.size(), kUnterminatedFill, kTextTail / 2);
    return storage;
}

void PropertySlots::Add(std::string_view name, PropertyType type) {
    if (count_ == kMost) throw std::length_error("stand-in host: a class of more than eight properties");
    slots_[count_].first = name;
    // A reused entry may still have old values in its slots, so the slot is reset before its type
    // is set.
    slots_[count_].second = PropertySlot{};
    slots_[count_].second.type = type;
    ++count_;
}

namespace {

// Property names are a few letters long: a loop of our own beats a call of memcmp.
bool SameName(std::string_view own, std::string_view name) {
    if (own.size() != name.size()) return false;
    for (std::size_t at = 0; at < own.size(); ++at) {
        if (own[at] != name[at]) return false;
    }
    return true;
}

}  // namespace

PropertySlot* PropertySlots::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    // The search starts after the last hit and wraps round, so reading properties in class order
    // hits at the first comparison. In a Date with its seven, a hit on Month at 1 sets next_ to 2,
    // where Day is; a hit at 6 sets it to 0. A miss looks at count_ slots and leaves next_ alone.
    for (std::size_t looked = 0, at = next_; looked < count_; ++looked, at = at + 1 == count_ ? 0 : at + 1) {
        if (SameName(slots_[at].first, name)) {
            next_ = at + 1 == count_ ? 0 : at + 1;
            return &slots_[at].second;
        }
    }
    return nullptr;
}

const PropertySlot* PropertySlots::Find(std::string_view name) const {
    return const_cast<PropertySlots*>(this)->Find(name);
}

PropertySlot& PropertySlots::AtPlace(std::size_t place) {
    // Checked against the properties this object has, not the capacity: place 7 exists in a
    // DateTime and throws for a Date.
    if (place >= count_) throw std::out_of_range("stand-in host: no property at " + std::to_string(place));
    return slots_[place].second;
}

const PropertySlot& PropertySlots::AtPlace(std::size_t place) const {
    return const_cast<PropertySlots*>(this)->AtPlace(place);
}

PropertySlot& PropertySlots::At(std::string_view name) {
    if (PropertySlot* slot = Find(name)) return *slot;
    throw std::out_of_range("stand-in host: no property " + std::string(name));
}

std::string_view StringEntry::data() const {
    // After the release the text is gone, and the view shows the kept start of it, at most
    // kPreviewBytes bytes.
    if (!storage.text) return std::string_view(releasedBytes.data(), releasedLength);
    return std::string_view(reinterpret_cast<const char*>(storage.text), length);
}

HostState::HostState(std::optional<double> hostVersion) : version(hostVersion) {
    // Room for the remembered releases and as many live entries, so that a host of many calls is not
    // rehashed as it goes.
    stringByHandle.reserve(2 * kRememberedReleases);
    objectByHandle.reserve(2 * kRememberedReleases);
}

void HostState::error(std::string message) {
    errors.push_back(std::move(message));
}

namespace {

// An entry forgotten earlier, for reuse, or a new one when none is kept.
template <typename Entry>
std::unique_ptr<Entry> SpareOrNew(std::vector<std::unique_ptr<Entry>>& spares) {
    // A spare comes back with old contents; newString and newObject have to reset its fields.
    if (spares.empty()) return std::make_unique<Entry>();
    std::unique_ptr<Entry> entry = std::move(spares.back());
    spares.pop_back();
    return entry;
}

// Forgets the entry: no handle finds it any more; it is kept for reuse while few are.
template <typename Entry>
void Forget(EntryIndex<Entry>& byHandle, EntriesInOrder<Entry>& entries,
            std::vector<std::unique_ptr<Entry>>& spares, Entry& oldest) {
    // The handle is erased first because it is read from the entry, which the next step takes out
    // of the list. An entry that finds the spares full is destroyed on return.
    byHandle.erase(oldest.handle());
    std::unique_ptr<Entry> forgotten = entries.Forget(oldest);
    if (forgotten && spares.size() < kSpareEntries) spares.push_back(std::move(forgotten));
}

}  // namespace

StringEntry& HostState::newString(std::string_view bytes, TextEncoding encoding, StringShape shape,
                                  std::string_view origin, Holder holder) {
    // Every field as a new entry's: the ones not set below are reset.
    std::unique_ptr<StringEntry> entry = SpareOrNew(spareStrings);
    entry->holds = Holds{};
    entry->releasedLength = 0;
    // Strings and objects draw from one sequence, so a number in a report names one entry of
    // either kind.
    entry->id = nextId++;
    entry->storage = MakeTextStorage(bytes, shape);
    entry->length = bytes.size();
    entry->shape = shape;
    entry->origin = origin;
    // Readers of the record have to add 1 to this address to reach the text.
    entry->record[kRecordTextWord] = reinterpret_cast<std::uintptr_t>(entry->storage.text - 1);
    entry->record[kRecordEncodingWord] = encoding;
    entry->record[kRecordLengthWord] = static_cast<std::uintptr_t>(bytes.size());
    Take(*entry, holder);
    // Take changes the count alone; without this a reused entry's record would still show the
    // holds of its earlier use.
    StoreHolds(*entry);
    StringEntry& result = strings.Add(std::move(entry));
    stringByHandle.insert(result.handle(), &result);
    return result;
}

StringEntry* HostState::liveString(HostString string, std::string_view service) {
    return Live(*this, stringByHandle, string, service, "a string");
}

std::optional<std::string> HostState::utf8Text(const StringEntry& entry) const {
    return dataIn(entry, kEncodingUTF8);
}

std::optional<std::string> HostState::dataIn(const StringEntry& entry, TextEncoding encoding) const {
    // For a released string this converts the kept start, not the whole text.
    return ConvertText(entry.data(), entry.encoding(), encoding);
}

ObjectEntry& HostState::newObject(const HostClass& hostClass, std::string_view origin, Holder holder) {
    // Every field as a new entry's: the ones not set below are reset, the blocks of the vector and the
    // string kept for reuse.
    std::unique_ptr<ObjectEntry> entry = SpareOrNew(spareObjects);
    entry->holds = Holds{};
    entry->properties.Clear();
    entry->writes.clear();
    entry->constructed = false;
    entry->offsetCertain = true;
    entry->pathBytes.clear();
    entry->pathEncoding = kEncodingUTF8;
    entry->pathShape = StringShape{};
    entry->pathRequests = 0;
    entry->id = nextId++;
    entry->className = hostClass.name;
    entry->origin = origin;
    // Adding in the table's order gives each property its place, which AtPlace relies on.
    for (const HostProperty& property : hostClass.properties)
        entry->properties.Add(property.name, property.type);
    Take(*entry, holder);
    ObjectEntry& result = objects.Add(std::move(entry));
    objectByHandle.insert(result.handle(), &result);
    return result;
}

ObjectEntry* HostState::liveObject(HostObject object, std::string_view service) {
    return Live(*this, objectByHandle, object, service, "an object");
}

bool HostState::classOffered(std::string_view className) const {
    return FindClass(className) && withdrawnClasses.count(className) == 0;
}

void HostState::take(StringEntry& entry, Holder holder) {
    Take(entry, holder);
    StoreHolds(entry);
}

void HostState::take(ObjectEntry& entry, Holder holder) {
    Take(entry, holder);
}

void HostState::drop(StringEntry& entry, Holder holder, std::string_view service) {
    // A refused drop must stop here: with both counts already 0, the test below would release the
    // entry a second time.
    if (!Drop(*this, entry, holder, service)) return;
    StoreHolds(entry);
    // With one hold each, the plugin's drop leaves a sum of 1 and the string lives; the host's
    // drop then reaches 0.
    if (entry.holds.plugin + entry.holds.host == 0) release(entry);
}

void HostState::drop(ObjectEntry& entry, Holder holder, std::string_view service) {
    if (!Drop(*this, entry, holder, service)) return;
    if (entry.holds.plugin + entry.holds.host == 0) release(entry);
}

void HostState::release(StringEntry& entry) {
    entry.holds.alive = false;
    // This view points into the text, so its bytes are copied before the storage goes. The length
    // field stays, and describe goes on giving the full size.
    const std::string_view start = entry.data().substr(0, kPreviewBytes);
    std::memcpy(entry.releasedBytes.data(), start.data(), start.size());
    entry.releasedLength = start.size();
    // Freeing the text now lets a memory checker catch a read through the record after the release.
    entry.storage = TextStorage{};
    if (StringEntry* oldest = releasedStrings.Push(&entry)) forget(*oldest);
}

// Gives back the host's holds on what the properties name. A slot is cleared before its drop,
// because the drop may release the held entry at once; a DateTime can so release its TimeZone from
// within this call.
void HostState::release(ObjectEntry& entry) {
    entry.holds.alive = false;
    for (auto& [name, slot] : entry.properties) {
        if (slot.string) {
            HostString held = slot.string;
            slot.string = nullptr;
            drop(stringByHandle.at(held), Holder::Host, "release of " + std::string(entry.className));
        }
        if (slot.object) {
            HostObject held = slot.object;
            slot.object = nullptr;
            drop(objectByHandle.at(held), Holder::Host, "release of " + std::string(entry.className));
        }
    }
    // Queued last: releases nested in the loop can push older entries out, but not this one, whose
    // slots were still being walked.
    if (ObjectEntry* oldest = releasedObjects.Push(&entry)) forget(*oldest);
}

void HostState::forget(StringEntry& oldest) {
    Forget(stringByHandle, strings, spareStrings, oldest);
}

void HostState::forget(ObjectEntry& oldest) {
    Forget(objectByHandle, objects, spareObjects, oldest);
}

std::string HostState::describe(const StringEntry& entry) const {
    std::ostringstream out;
    out << "string #" << entry.id << " (" << EncodingName(entry.encoding()) << ", " << entry.length
        << " bytes) " << Preview(entry.data(), entry.encoding());
    if (!entry.holds.alive) out << " [released]";
    return out.str();
}

std::string HostState::describe(const ObjectEntry& entry) const {
    std::ostringstream out;
    out << entry.className << " #" << entry.id;
    if (entry.className == "FolderItem") out << " path " << Preview(entry.pathBytes, entry.pathEncoding);
    if (!entry.properties.empty()) {
        out << " {";
        const char* separator = "";
        // By name, as a reader looks them up.
        std::vector<const PropertySlots::Named*> sorted;
        // Pointers are sorted, not the slots, whose order is fixed by their places. A Date thus
        // prints Day, GMTOffset, Hour, Minute, Month, Second, Year.
        for (const PropertySlots::Named& named : entry.properties) sorted.push_back(&named);
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
        for (const PropertySlots::Named* named : sorted) {
            const auto& [name, slot] = *named;
            out << separator << name << '=';
            separator = ", ";
            switch (slot.type) {
                case PropertyType::Integer:
                    out << slot.integer;
                    break;
                case PropertyType::Double:
                    out << slot.real;
                    break;
                case PropertyType::String: {
                    const StringEntry* held = stringByHandle.find(slot.string);
                    out << (held ? Preview(held->data(), held->encoding()) : std::string("nil"));
                    break;
                }
                case PropertyType::Object: {
                    if (const ObjectEntry* held = objectByHandle.find(slot.object)) {
                        // Class and number suffice here, so a held object does not make describe
                        // recurse.
                        out << held->className << " #" << held->id;
                    } else {
                        out << "nil";
                    }
                    break;
                }
            }
        }
        out << '}';
    }
    if (!entry.holds.alive) out << " [released]";
    return out.str();
}

}  // namespace standin

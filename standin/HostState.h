// The stand-in host's state: its strings and objects with their reference counts, what the services were
// asked, and the errors seen. The service entry points reach it through CurrentHost().
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceTable.h"
#include "StandInHost.h"

namespace standin {

struct HostClass;

// The host string record: pointer-sized words; the plugin reads words 1 and 3.
inline constexpr std::size_t kStringRecordWords = 4;
inline constexpr std::size_t kRecordHoldsWord = 0;     // plugin and host holds together
inline constexpr std::size_t kRecordTextWord = 1;      // address one byte before the first text byte
inline constexpr std::size_t kRecordEncodingWord = 2;  // the string's TextEncoding
inline constexpr std::size_t kRecordLengthWord = 3;    // text length in bytes

// The bytes of a string that reports show.
inline constexpr std::size_t kPreviewBytes = 64;

// The StringDataRecord that PluginGetStringData fills: five pointer-sized words.
inline constexpr std::size_t kStringDataWords = 5;
inline constexpr std::size_t kDataAddressWord = 0;
inline constexpr std::size_t kDataLengthWord = 1;
inline constexpr std::size_t kDataTokenWord = 2;  // words 2 to 4 are the host's
inline constexpr std::size_t kDataEncodingWord = 3;
inline constexpr std::size_t kDataMarkWord = 4;

struct Holds {
    std::int32_t plugin = 0;
    std::int32_t host = 0;
    std::int32_t locks = 0;
    std::int32_t unlocks = 0;
    std::int32_t allowed = 0;  // plugin holds the audit lets pass
    bool alive = true;
};

enum class Holder { Plugin, Host };

// Text bytes laid out with room before them (so the address one byte before the text is inside the block)
// and a tail after them: zeros, or non-zero bytes followed by zeros for unterminated data.
struct TextStorage {
    std::unique_ptr<std::uint8_t[]> block;
    std::uint8_t* text = nullptr;
};
TextStorage MakeTextStorage(std::string_view bytes, StringShape shape);

struct StringEntry {
    std::uint64_t id = 0;
    // The record the HostString handle points to; the plugin reads it and the host writes it through the
    // handle, also where the entry is seen as const.
    mutable std::array<std::uintptr_t, kStringRecordWords> record{};
    TextStorage storage;  // emptied when the string is released
    std::size_t length = 0;
    StringShape shape;
    std::string_view origin;  // a service's name or the test's: text that lives as long as the program
    Holds holds;
    // The first bytes, kept for reports once the storage is gone.
    std::array<char, kPreviewBytes> releasedBytes{};
    std::size_t releasedLength = 0;

    HostString handle() const { return record.data(); }
    TextEncoding encoding() const { return static_cast<TextEncoding>(record[kRecordEncodingWord]); }
    std::string_view data() const;
};

enum class PropertyType { Integer, Double, String, Object };

struct PropertySlot {
    PropertyType type = PropertyType::Integer;
    std::int32_t integer = 0;
    double real = 0.0;
    HostString string = nullptr;  // held by the host
    HostObject object = nullptr;  // held by the host
    bool failRead = false;
};

// The properties of an object, in the order of its class; each named by its class's text.
class PropertySlots {
  public:
    using Named = std::pair<std::string_view, PropertySlot>;
    // Properties of a class, at most: a DateTime's eight.
    static constexpr std::size_t kMost = 8;

    // Throws std::length_error past kMost. The new property holds its type's zero value.
    void Add(std::string_view name, PropertyType type);
    // No properties: as a new object's before its class's are added.
    void Clear() {
        count_ = 0;
        next_ = 0;
    }
    // Null when the object has no property of that name.
    PropertySlot* Find(std::string_view name);
    const PropertySlot* Find(std::string_view name) const;
    // Throws std::out_of_range when the object has no property of that name.
    PropertySlot& At(std::string_view name);
    // The property at that place in its class's order; throws std::out_of_range past the last.
    PropertySlot& AtPlace(std::size_t place);
    const PropertySlot& AtPlace(std::size_t place) const;

    bool empty() const { return count_ == 0; }
    Named* begin() { return slots_.data(); }
    Named* end() { return slots_.data() + count_; }
    const Named* begin() const { return slots_.data(); }
    const Named* end() const { return slots_.data() + count_; }

  private:
    std::array<Named, kMost> slots_{};
    std::size_t count_ = 0;
    // Where the next look begins: after the property found last, since properties are mostly asked for in
    // the order of their class.
    mutable std::size_t next_ = 0;
};

// What ConstructorCall reports, held without a heap block: at most a DateTime's seven integers.
struct ConstructedBy {
    static constexpr std::size_t kMostIntegers = 7;
    std::string_view declaration;
    std::array<std::int32_t, kMostIntegers> integers{};
    std::size_t integerCount = 0;
    std::optional<double> gmtOffset;
    HostObject timeZone = nullptr;

    ConstructorCall Call() const {
        return ConstructorCall{declaration,
                               std::vector<std::int32_t>(integers.begin(), integers.begin() + integerCount),
                               gmtOffset, timeZone};
    }
};

struct ObjectEntry {
    std::uint64_t id = 0;
    std::string_view className;  // the class's own text
    std::string_view origin;     // a service's name or the test's: text that lives as long as the program
    Holds holds;
    PropertySlots properties;
    std::vector<PropertyWrite> writes;
    // The constructor call that made it, when one did; kept in place, since most objects are dates.
    bool constructed = false;
    ConstructedBy constructedBy;
    // A Date made from local fields: false where they may name two instants, and its offset is the earlier's.
    bool offsetCertain = true;
    // FolderItem: the path as REALpathFromFolderItem hands it out.
    std::string pathBytes;
    TextEncoding pathEncoding = kEncodingUTF8;
    StringShape pathShape;
    std::int32_t pathRequests = 0;

    HostObject handle() const { return const_cast<ObjectEntry*>(this); }
};

// Entries of one kind in the order they were made (by increasing id); a forgotten one leaves a hole, and the
// holes are dropped as they pile up.
template <typename Entry>
class EntriesInOrder {
  public:
    Entry& Add(std::unique_ptr<Entry> entry) {
        const std::uint64_t id = entry->id;
        slots_.push_back(Slot{id, std::move(entry)});
        return *slots_.back().entry;
    }
    // Takes the entry out and hands it back (null when it is not here), for the caller to reuse or destroy.
    std::unique_ptr<Entry> Forget(const Entry& entry) {
        const auto begin = slots_.begin() + static_cast<std::ptrdiff_t>(first_);
        // The oldest entries go first, so the one asked for is mostly the first kept.
        auto place = begin != slots_.end() && begin->id == entry.id
                         ? begin
                         : std::lower_bound(begin, slots_.end(), entry.id,
                                            [](const Slot& slot, std::uint64_t id) { return slot.id < id; });
        if (place == slots_.end() || place->entry.get() != &entry) return nullptr;
        std::unique_ptr<Entry> forgotten = std::move(place->entry);
        ++holes_;
        while (first_ < slots_.size() && !slots_[first_].entry) {
            ++first_;
            --holes_;
        }
        const std::size_t kept = slots_.size() - first_;
        if (holes_ > kept / 2 + kHolesKept || first_ > kept + kHolesKept) {
            // The slots before first_ are holes too.
            slots_.erase(
                std::remove_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.entry; }),
                slots_.end());
            first_ = 0;
            holes_ = 0;
        }
        return forgotten;
    }
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (std::size_t at = first_; at < slots_.size(); ++at) {
            if (slots_[at].entry) visit(*slots_[at].entry);
        }
    }

  private:
    struct Slot {
        std::uint64_t id;
        std::unique_ptr<Entry> entry;  // null once forgotten
    };
    static constexpr std::size_t kHolesKept = 64;
    std::vector<Slot> slots_;
    std::size_t first_ = 0;  // the slots before it are holes
    std::size_t holes_ = 0;  // from first_ on
};

// Entries of one kind by their handles: a flat table of open addressing (linear probing, a removal shifts
// the run after it back), so that adding and forgetting an entry allocates nothing once the table has grown
// to the host's working size. The entry found last is kept at hand, since a caller mostly asks about one
// object or string several times in a row.
template <typename Entry>
class EntryIndex {
  public:
    void reserve(std::size_t count) {
        if (2 * count > slots_.size()) Grow(count);
    }
    void insert(const void* handle, Entry* entry) {
        if (!handle) return;
        if (used_ + 1 > slots_.size() / 2) Grow(used_ + 1);
        std::size_t at = Home(handle);
        while (slots_[at].handle && slots_[at].handle != handle) at = (at + 1) & mask_;
        if (!slots_[at].handle) ++used_;
        slots_[at] = Slot{handle, entry};
    }
    void erase(const void* handle) {
        if (lastHandle_ == handle) lastHandle_ = nullptr;
        if (!handle || slots_.empty()) return;
        std::size_t hole = Home(handle);
        while (slots_[hole].handle != handle) {
            if (!slots_[hole].handle) return;
            hole = (hole + 1) & mask_;
        }
        // Each later slot of the run moves into the hole when its home does not lie between the hole and it.
        for (std::size_t at = (hole + 1) & mask_; slots_[at].handle; at = (at + 1) & mask_) {
            const std::size_t home = Home(slots_[at].handle);
            if (((at - home) & mask_) >= ((at - hole) & mask_)) {
                slots_[hole] = slots_[at];
                hole = at;
            }
        }
        slots_[hole] = Slot{};
        --used_;
    }
    // Null for a handle of no entry.
    Entry* find(const void* handle) const {
        if (handle && handle == lastHandle_) return lastEntry_;
        if (!handle || slots_.empty()) return nullptr;
        for (std::size_t at = Home(handle); slots_[at].handle; at = (at + 1) & mask_) {
            if (slots_[at].handle == handle) {
                lastHandle_ = handle;
                lastEntry_ = slots_[at].entry;
                return lastEntry_;
            }
        }
        return nullptr;
    }
    // Throws std::out_of_range for a handle of no entry.
    Entry& at(const void* handle) const {
        if (Entry* entry = find(handle)) return *entry;
        throw std::out_of_range("stand-in host: no entry for a handle");
    }

  private:
    struct Slot {
        const void* handle = nullptr;  // null: a free slot
        Entry* entry = nullptr;
    };
    static constexpr std::size_t kFewestSlots = 16;
    // Fibonacci hashing of the address: its low bits are the same for every block of an alignment.
    static constexpr std::uint64_t kHashFactor = 0x9E3779B97F4A7C15ULL;

    std::size_t Home(const void* handle) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
        return static_cast<std::size_t>((bits * kHashFactor) >> shift_) & mask_;
    }
    // At least twice as many slots as `count` entries, a power of two.
    void Grow(std::size_t count) {
        std::size_t size = kFewestSlots;
        int bits = 4;
        while (size < 2 * count) {
            size *= 2;
            ++bits;
        }
        std::vector<Slot> old(size);
        old.swap(slots_);
        mask_ = size - 1;
        shift_ = 64 - bits;
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.handle) insert(slot.handle, slot.entry);
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t used_ = 0;
    mutable const void* lastHandle_ = nullptr;
    mutable Entry* lastEntry_ = nullptr;
};

// The last `Most` entries released, oldest first, in a ring that allocates nothing.
template <typename Entry, std::size_t Most>
class LatestReleases {
  public:
    // Keeps the entry; when the ring was full, hands back the oldest, which it no longer keeps.
    Entry* Push(Entry* entry) {
        Entry* oldest = nullptr;
        if (count_ == Most) {
            oldest = ring_[first_];
            first_ = (first_ + 1) % Most;
            --count_;
        }
        ring_[(first_ + count_) % Most] = entry;
        ++count_;
        return oldest;
    }

  private:
    std::array<Entry*, Most> ring_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// Data handed out by PluginGetStringData until PluginDisposeStringData takes them back.
struct StringDataEntry {
    std::uint64_t stringId = 0;
    TextEncoding encoding = 0;
    std::size_t length = 0;
    TextStorage storage;
};

struct ServiceState {
    bool withdrawn = false;
    std::int32_t calls = 0;
    std::int32_t failSkip = 0;
    std::int32_t failCount = 0;
};

struct HostState {
    explicit HostState(std::optional<double> hostVersion);

    std::optional<double> version;
    std::array<ServiceState, kServiceCount> services{};
    std::map<std::string, std::int32_t, std::less<>> lookups;
    std::optional<std::int32_t> announcedApiLevel;
    std::vector<Registration> registrations;
    std::set<std::string, std::less<>> withdrawnClasses;
    std::set<std::string, std::less<>> withdrawnConstructors;
    std::vector<RaisedException> raised;
    std::vector<std::string> errors;

    // Entries by creation order and by handle. Released entries stay known for a while, so that a use after
    // release is reported as such; the oldest released ones are forgotten beyond kRememberedReleases.
    EntriesInOrder<StringEntry> strings;
    EntriesInOrder<ObjectEntry> objects;
    EntryIndex<StringEntry> stringByHandle;
    EntryIndex<ObjectEntry> objectByHandle;
    // Enough for a use after release to be told in any test, few enough to keep a host of many calls small.
    static constexpr std::size_t kRememberedReleases = 256;
    LatestReleases<StringEntry, kRememberedReleases> releasedStrings;
    LatestReleases<ObjectEntry, kRememberedReleases> releasedObjects;
    // Forgotten entries, made anew for the next string or object instead of a fresh allocation each.
    std::vector<std::unique_ptr<StringEntry>> spareStrings;
    std::vector<std::unique_ptr<ObjectEntry>> spareObjects;
    std::map<std::uint64_t, StringDataEntry> stringData;  // by token
    std::uint64_t nextId = 1;

    bool offers(Service service) const {
        if (services[static_cast<std::size_t>(service)].withdrawn) return false;
        return service != Service::GetRBVersion || version.has_value();
    }
    void error(std::string message);

    // Strings.
    StringEntry& newString(std::string_view bytes, TextEncoding encoding, StringShape shape,
                           std::string_view origin, Holder holder);
    // Live entry for a handle the plugin passed; reports unknown and released handles (null passes quietly).
    StringEntry* liveString(HostString string, std::string_view service);
    std::optional<std::string> utf8Text(const StringEntry& entry) const;
    // The text in another encoding (a copy when the encoding is the same); none when it does not convert.
    std::optional<std::string> dataIn(const StringEntry& entry, TextEncoding encoding) const;

    // Objects.
    ObjectEntry& newObject(const HostClass& hostClass, std::string_view origin, Holder holder);
    ObjectEntry* liveObject(HostObject object, std::string_view service);
    bool classOffered(std::string_view className) const;

    // Reference counting; an entry whose holds reach zero is released.
    void take(StringEntry& entry, Holder holder);
    void take(ObjectEntry& entry, Holder holder);
    void drop(StringEntry& entry, Holder holder, std::string_view service);
    void drop(ObjectEntry& entry, Holder holder, std::string_view service);

    // For reports.
    std::string describe(const StringEntry& entry) const;
    std::string describe(const ObjectEntry& entry) const;

  private:
    void release(StringEntry& entry);
    void release(ObjectEntry& entry);
    void forget(StringEntry& oldest);
    void forget(ObjectEntry& oldest);
};

// The host alive now, or null.
HostState* CurrentHost();
void SetCurrentHost(HostState* state);

std::string EncodingName(TextEncoding encoding);

}  // namespace standin

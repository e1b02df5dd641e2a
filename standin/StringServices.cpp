// Building, converting and reading host strings.
#include <sstream>

#include "HostState.h"
#include "ServiceEntryPoints.h"

namespace standin::services {
namespace {

// Written when a record is filled and checked when it comes back. Tokens are running numbers that
// an unfilled record might hold by chance, so the token alone would prove little.
constexpr std::uintptr_t kStringDataMark = 0x53444154;  // "SDAT"

// A negative count gives null without an error, null bytes with a count of 5 give null and an
// error, and null bytes with a count of 0 make an empty string. The plugin holds the new string.
HostString Build(HostState& state, const void* bytes, std::int32_t count, TextEncoding encoding,
                 std::string_view service) {
    if (count < 0) return nullptr;
    if (!bytes && count > 0) {
        state.error(std::string(service) + ": null bytes with a byte count of " + std::to_string(count));
        return nullptr;
    }
    const std::string_view text =
        count == 0 ? std::string_view() : std::string_view(static_cast<const char*>(bytes), count);
    return state.newString(text, encoding, StringShape{}, service, Holder::Plugin).handle();
}

// Data in the wanted encoding; unchanged (shape included) when the string already is in it.
struct HandOut {
    std::string bytes;
    // Kept with the bytes so that a deliberately unterminated string stays unterminated when
    // handed out in its own encoding; converted data get the normal four zero bytes.
    StringShape shape;
};

std::optional<HandOut> HandOutIn(const HostState& state, const StringEntry& entry, TextEncoding encoding) {
    // Equal encodings skip the conversion, so malformed bytes come out exactly as they went in.
    if (encoding == entry.encoding()) return HandOut{std::string(entry.data()), entry.shape};
    std::optional<std::string> converted = state.dataIn(entry, encoding);
    if (!converted) return std::nullopt;
    return HandOut{std::move(*converted), StringShape{}};
}

}  // namespace

HostString REALBuildString(const void* bytes, std::int32_t count) {
    HostState* state = BeginService(Service::BuildString);
    if (!state) return nullptr;
    // The caller names no encoding, so the bytes are kept as they are and only labelled unknown.
    return Build(*state, bytes, count, kEncodingUnknown, "REALBuildString");
}

HostString REALBuildStringWithEncoding(const void* bytes, std::int32_t count, TextEncoding encoding) {
    HostState* state = BeginService(Service::BuildStringWithEncoding);
    if (!state) return nullptr;
    return Build(*state, bytes, count, encoding, "REALBuildStringWithEncoding");
}

// Makes a new string even when the encoding is already right. The source keeps its holds, so the
// plugin then has both to unlock.
HostString REALConvertString(HostString string, TextEncoding encoding) {
    HostState* state = BeginService(Service::ConvertString);
    if (!state) return nullptr;
    StringEntry* entry = state->liveString(string, "REALConvertString");
    if (!entry) return nullptr;
    std::optional<HandOut> converted = HandOutIn(*state, *entry, encoding);
    if (!converted) return nullptr;
    return state->newString(converted->bytes, encoding, converted->shape, "REALConvertString", Holder::Plugin)
        .handle();
}

void REALSetStringEncoding(HostString string, TextEncoding encoding) {
    HostState* state = BeginService(Service::SetStringEncoding);
    if (!state) return;
    if (StringEntry* entry = state->liveString(string, "REALSetStringEncoding")) {
        // Changes the label, not the bytes: C3 A9 reads as two characters in Windows Latin 1 but
        // as a single "é" once set to UTF-8.
        entry->record[kRecordEncodingWord] = encoding;
    }
}

// The failure result 0 is also the value of kEncodingMacRoman, so the result alone does not tell
// the two apart.
TextEncoding REALGetStringEncoding(HostString string) {
    HostState* state = BeginService(Service::GetStringEncoding);
    if (!state) return 0;
    StringEntry* entry = state->liveString(string, "REALGetStringEncoding");
    return entry ? entry->encoding() : 0;
}

// All checks come before the first write, so a call that returns 0 leaves the plugin's record
// untouched.
std::uint8_t PluginGetStringData(HostString string, TextEncoding encoding, void* stringDataRecord) {
    HostState* state = BeginService(Service::GetStringData);
    if (!state) return 0;
    if (!stringDataRecord) {
        state->error("PluginGetStringData: no record to fill");
        return 0;
    }
    StringEntry* entry = state->liveString(string, "PluginGetStringData");
    if (!entry) return 0;
    std::optional<HandOut> data = HandOutIn(*state, *entry, encoding);
    if (!data) return 0;

    // Each call gets its own token and its own copy of the data, so two calls for one string need
    // two disposals.
    const std::uint64_t token = state->nextId++;
    StringDataEntry& held = state->stringData[token];
    held.stringId = entry->id;
    held.encoding = encoding;
    // Counts bytes, not characters, and leaves out what follows the text: "A" in UTF-16 has length
    // 2.
    held.length = data->bytes.size();
    held.storage = MakeTextStorage(data->bytes, data->shape);

    // The record is filled by word index, so it must have room for all five words.
    auto* words = static_cast<std::uintptr_t*>(stringDataRecord);
    words[kDataAddressWord] = reinterpret_cast<std::uintptr_t>(held.storage.text);
    words[kDataLengthWord] = static_cast<std::uintptr_t>(held.length);
    words[kDataTokenWord] = static_cast<std::uintptr_t>(token);
    words[kDataEncodingWord] = encoding;
    words[kDataMarkWord] = kStringDataMark;
    return 1;
}

void PluginDisposeStringData(void* stringDataRecord) {
    HostState* state = BeginService(Service::DisposeStringData);
    if (!state) return;
    if (!stringDataRecord) {
        state->error("PluginDisposeStringData: no record");
        return;
    }
    auto* words = static_cast<std::uintptr_t*>(stringDataRecord);
    // A wrong mark and an unknown token end in the same refusal. The record is not cleared on
    // disposal, so a second attempt passes the mark but no longer finds its token.
    auto held = words[kDataMarkWord] == kStringDataMark ? state->stringData.find(words[kDataTokenWord])
                                                        : state->stringData.end();
    if (held == state->stringData.end()) {
        state->error(
            "PluginDisposeStringData: the record holds no data of this host (never filled, or "
            "handed back before)");
        return;
    }
    // A changed address is reported but does not stop the disposal, because the token, not the
    // address, identifies the data.
    if (words[kDataAddressWord] != reinterpret_cast<std::uintptr_t>(held->second.storage.text)) {
        std::ostringstream message;
        message << "PluginDisposeStringData: the record's data address was changed to "
                << reinterpret_cast<const void*>(words[kDataAddressWord]);
        state->error(message.str());
    }
    // The entry owns the storage, so the address still standing in the record must not be read
    // after this.
    state->stringData.erase(held);
}

}  // namespace standin::services

// A plugin for the command-line host's tests that claims what it does not do: its modification setter
// writes nothing, its getter reads nil, and its ExchangeFilesXKZ returns 0 without renaming anything. It
// knows the host only through the binary interface (its records word by word), and the tool is seen to
// check what a plugin reports instead of taking its word.
#include <cstdint>

namespace {

using Word = std::uintptr_t;
using Resolver = void* (*)(const char* name);

constexpr Word kApiLevel = 13;
constexpr Word kMethodFlags = 792;  // what the real plugin gives its module methods
constexpr std::size_t kMethodWords = 6;
constexpr std::size_t kModuleWords = 27;

void* ModificationGetter(void*, std::uint32_t) {
    return nullptr;
}
void ModificationSetter(void*, std::uint32_t, void*) {}
std::int32_t ExchangeWithoutRenaming(void*, void*) {
    return 0;
}

struct MethodRow {
    Word function;
    const char* declaration;
};

// The records the host keeps pointing at: filled once, never freed.
Word methods[3][kMethodWords];
Word module[kModuleWords];

void Fill(Word (&method)[kMethodWords], const MethodRow& row) {
    method[0] = row.function;
    method[2] = reinterpret_cast<Word>(row.declaration);
    method[3] = kMethodFlags;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(Resolver resolve) {
    const MethodRow rows[3] = {
        {reinterpret_cast<Word>(&ModificationSetter),
         "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)"},
        {reinterpret_cast<Word>(&ModificationGetter),
         "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date"},
        {reinterpret_cast<Word>(&ExchangeWithoutRenaming),
         "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer"},
    };
    for (int at = 0; at < 3; ++at) Fill(methods[at], rows[at]);
    module[0] = kApiLevel;
    module[1] = reinterpret_cast<Word>("EmptyPromisesXKZ");
    module[2] = reinterpret_cast<Word>(&methods[0][0]);
    module[3] = 3;

    auto announce = reinterpret_cast<void (*)(std::int32_t)>(resolve("RegisterPluginVersion"));
    auto registerModule = reinterpret_cast<void (*)(void*)>(resolve("PluginRegisterModule"));
    if (!announce || !registerModule) return;
    announce(static_cast<std::int32_t>(kApiLevel));
    registerModule(module);
}

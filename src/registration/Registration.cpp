#include "registration/Registration.h"

#include <cstring>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "hostapi/HostVersions.h"
#include "platform/ZeroedAlloc.h"
#include "registration/DeclarationClauses.h"
#include "registration/DefinitionConverters.h"
#include "registration/FlagRules.h"
#include "registration/FlagWords.h"
#include "registration/FormatBounded.h"
#include "registration/HeapText.h"

const char* PluginName = nullptr;

namespace {

constexpr std::size_t kModuleNameCapacity = 100;

// Hosts from 2013.0 up to 3000.0 take extensions and global methods only as modules.
bool TakesDirectRegistration() {
    return HostVersion >= kHostVersionDirectRegistration || HostVersion < kHostVersionModulesOnly;
}

// Holds what is made for a generated module until the module is handed to the host; a module that cannot be
// completed releases it all again.
class ModuleUnderConstruction {
  public:
    // ownsDeclarations: the entries' declarations are rewritten copies made for this module; property: the
    // one property the module carries.
    ModuleUnderConstruction(bool ownsDeclarations, PropertyDefinition* property)
        : ownsDeclarations_(ownsDeclarations), property_(property) {}
    ~ModuleUnderConstruction() {
        if (entries_ && ownsDeclarations_) {
            for (std::uint32_t i = 0; i < entryCount_; ++i)
                FreeHeapText(const_cast<char*>(entries_[i].declaration));
        }
        ZeroedFree(entries_);
        FreeHeapText(name_);
        ZeroedFree(module_);
    }
    ModuleUnderConstruction(const ModuleUnderConstruction&) = delete;
    ModuleUnderConstruction& operator=(const ModuleUnderConstruction&) = delete;

    // A zero-filled module record and a heap copy of its name; false, after the warning line, when there is
    // no memory for them.
    bool begin(const char* composedName) {
        module_ = static_cast<ModuleDefinition*>(ZeroedAlloc(sizeof(ModuleDefinition)));
        if (module_) name_ = CopyHeapText(composedName);
        if (!name_) {
            DebugLogMessage("Warning: Failed to allocate memory for module definition.");
            return false;
        }
        return true;
    }
    bool allocateEntries(std::int64_t count) {
        entries_ = static_cast<MethodDefinition*>(
            ZeroedAlloc(count * static_cast<std::int64_t>(sizeof(MethodDefinition))));
        if (!entries_) {
            DebugLogMessage("Warning: Failed to allocate memory for method definitions.");
            return false;
        }
        return true;
    }
    // An entry is its source method marked with kGeneratedEntryFlag.
    void append(MethodDefinition entry) {
        entry.flags |= kGeneratedEntryFlag;
        entries_[entryCount_++] = entry;
    }
    // Fills the module and hands it over: from here on it and everything it points to belong to the host.
    void registerWithHost() {
        module_->version = ApiLevel;
        module_->name = name_;
        module_->methods = entries_;
        module_->methodCount = entryCount_;
        module_->properties = property_;
        module_->propertyCount = 1;
        module_->flags = kModuleFlags;
        ModuleDefinition* module = module_;
        module_ = nullptr;
        name_ = nullptr;
        entries_ = nullptr;
        RegisterModule(module);
    }

  private:
    bool ownsDeclarations_;
    PropertyDefinition* property_;
    ModuleDefinition* module_ = nullptr;
    char* name_ = nullptr;
    MethodDefinition* entries_ = nullptr;
    std::uint32_t entryCount_ = 0;
};

// Hands a record to the host in the layout of the API level: the current one with the level as its version,
// or the old one, converted and copied over the record, which the host keeps reading. A record that cannot be
// converted is not registered.
template <typename Record, typename ConvertToOldLayout>
void RegisterInHostLayout(Record* record, ConvertToOldLayout convertToOldLayout,
                          void (*registerWithHost)(Record*)) {
    if (ApiLevel >= kApiLevelCurrentLayout) {
        record->version = ApiLevel;
        registerWithHost(record);
        return;
    }
    auto* oldLayout = convertToOldLayout(record);
    if (!oldLayout) return;
    std::memcpy(record, oldLayout, sizeof *oldLayout);
    registerWithHost(record);
    ZeroedFree(oldLayout);
}

// An extension-method entry: the function the host calls for it and its rewritten declaration, the flags and
// the attribute pair of its method.
MethodDefinition GeneratedEntry(const MethodDefinition& method, EntryPoint function,
                                const char* declaration) {
    MethodDefinition entry = method;
    entry.function = function;
    entry.setter = nullptr;
    entry.declaration = declaration;
    return entry;
}

}  // namespace

void SetPluginName(const char* name) {
    PluginName = name;
    for (const char* c = name; *c != '\0'; ++c) {
        // The line is read by tools that watch the trace: kept letter for letter, "containts" included.
        if (*c == ' ') DebugLogText("Warning: plugin name containts space character", name);
    }
}

void RegisterClassExtension(ClassDefinition* classDefinition, PropertyDefinition* moduleProperty) {
    AdjustClassFlags(classDefinition);
    if (!TakesDirectRegistration()) {
        RegisterExtensionModule(classDefinition, moduleProperty);
        return;
    }
    RegisterInHostLayout(classDefinition, ConvertClassToOldLayout, PluginRegisterClassExtension);
}

void RegisterGlobalMethods(MethodDefinition* methods, std::int32_t count,
                           PropertyDefinition* moduleProperty) {
    if (methods && count > 0) {
        for (std::int32_t i = 0; i < count; ++i) AdjustFlagsForHost(methods[i].flags);
    }
    if (TakesDirectRegistration()) {
        // In the current layout whatever the API level: the old one is its prefix.
        if (methods) {
            for (std::int32_t i = 0; i < count; ++i) PluginRegisterMethod(&methods[i]);
        }
        return;
    }
    if (!methods) return;
    char name[kModuleNameCapacity] = {};
    if (FormatBounded(name, sizeof name, "%s%s", PluginName, "GlobalsXKZ") < 0) return;
    ModuleUnderConstruction globals{false, moduleProperty};
    if (!globals.begin(name) || !globals.allocateEntries(count)) return;
    // Global methods keep their declarations; each entry is a whole copy of its method.
    for (std::int32_t i = 0; i < count; ++i) globals.append(methods[i]);
    globals.registerWithHost();
}

void RegisterExtensionModule(ClassDefinition* classDefinition, PropertyDefinition* moduleProperty) {
    const std::uint32_t methodCount = LowWord(classDefinition->methodCount);
    if (methodCount == 0) return;
    const MethodDefinition* methods = classDefinition->methods;
    char name[kModuleNameCapacity] = {};
    if (FormatBounded(name, sizeof name, "%s%s%s", classDefinition->name, PluginName, "ExtensionXKZ") < 0)
        return;
    ModuleUnderConstruction extension{true, moduleProperty};
    if (!extension.begin(name)) return;
    std::int64_t getters = 0;
    std::int64_t setters = 0;
    for (std::uint32_t i = 0; i < methodCount; ++i) {
        if (methods[i].function) ++getters;
        if (methods[i].setter) ++setters;
    }
    if (!extension.allocateEntries(getters + setters)) return;
    for (std::uint32_t i = 0; i < methodCount; ++i) {
        const MethodDefinition& method = methods[i];
        if (method.setter) {
            char* extended = AddExtendsClause(method.declaration, classDefinition->name);
            char* declaration = extended ? AddAssignsClause(extended) : nullptr;
            if (!declaration) return;
            extension.append(GeneratedEntry(method, method.setter, declaration));
        }
        if (method.function) {
            char* declaration = AddExtendsClause(method.declaration, classDefinition->name);
            if (!declaration) return;
            extension.append(GeneratedEntry(method, method.function, declaration));
        }
    }
    extension.registerWithHost();
}

void RegisterModule(ModuleDefinition* moduleDefinition) {
    if (!moduleDefinition) return;
    MarkModuleMembers(moduleDefinition);
    AdjustModuleFlags(moduleDefinition);
    if (moduleDefinition->flags == 0) moduleDefinition->flags = kModuleFlags;
    RegisterInHostLayout(moduleDefinition, ConvertModuleToOldLayout, PluginRegisterModule);
}

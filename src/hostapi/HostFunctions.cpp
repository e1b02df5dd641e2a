/*
 * Turns typed calls into calls through entry points that the host hands out by name. Each wrapper
 * fixes a service and a result type at compile time and goes through CallHost, which gets the
 * untyped pointer from ResolveHostService and casts it to the matching function type. Names come
 * from a constant table indexed by the service's number, and found pointers are kept in a second
 * table with the same index. ConnectHost has to run first: until it stores a resolver, nothing
 * resolves and the wrappers do nothing or answer zero. None of this state is guarded by a lock.
 */
#include "hostapi/HostFunctions.h"

#include "hostapi/HostVersions.h"

namespace {

// The fallback is a second name to try when the host does not know the first; null means there is
// none.
struct HostServiceNames {
    HostService service;
    const char* name;
    const char* fallback;
};

// One row per HostService, in its order (checked below, so that neither can change without the other).
constexpr HostServiceNames kHostServiceNames[kHostServiceCount] = {
    {HostService::BuildString, "REALBuildString", nullptr},
    {HostService::BuildStringWithEncoding, "REALBuildStringWithEncoding", nullptr},
    {HostService::ConvertString, "REALConvertString", nullptr},
    {HostService::SetStringEncoding, "REALSetStringEncoding", nullptr},
    {HostService::GetStringEncoding, "REALGetStringEncoding", nullptr},
    {HostService::GetStringData, "PluginGetStringData", nullptr},
    {HostService::DisposeStringData, "PluginDisposeStringData", nullptr},
    {HostService::LockString, "REALLockString", nullptr},
    {HostService::UnlockString, "REALUnlockString", nullptr},
    {HostService::LockObject, "REALLockObject", nullptr},
    {HostService::UnlockObject, "REALUnlockObject", nullptr},
    {HostService::NewInstance, "PluginNewInstance", nullptr},
    {HostService::LoadObjectMethod, "REALLoadObjectMethod", nullptr},
    {HostService::GetPropValueInteger, "REALGetPropValueInteger", "REALGetPropValueInt"},
    {HostService::SetPropValueInteger, "REALSetPropValueInteger", "REALSetPropValueInt"},
    {HostService::SetPropValueDouble, "REALSetPropValueDouble", nullptr},
    {HostService::SetPropValueString, "REALSetPropValueString", nullptr},
    {HostService::RaiseException, "RuntimeRaiseException", nullptr},
    {HostService::RegisterClassExtension, "PluginRegisterClassExtension", nullptr},
    {HostService::RegisterMethod, "PluginRegisterMethod", nullptr},
    {HostService::RegisterModule, "PluginRegisterModule", nullptr},
    {HostService::PathFromFolderItem, "REALpathFromFolderItem", nullptr},
};

// A service added to the enumeration without a row fails here too: the array grows with Count, and
// its last row is then zero-filled, with a null name.
constexpr bool InServiceOrder(const HostServiceNames (&rows)[kHostServiceCount]) {
    for (std::size_t at = 0; at < kHostServiceCount; ++at) {
        if (rows[at].service != static_cast<HostService>(at) || !rows[at].name) return false;
    }
    return true;
}
static_assert(InServiceOrder(kHostServiceNames),
              "kHostServiceNames has one named row per HostService, in order");

// Calls a service with the caller's arguments, or answers the zero result of its type when the host does not
// offer it.
template <HostService S, typename Result, typename... Args>
Result CallHost(Args... args) {
    using Entry = Result (*)(Args...);
    // The function type is built from the types the wrapper passes, and nothing checks it against
    // the host's function. Changing a wrapper's parameter or result type therefore changes the
    // binary call itself.
    auto entry = reinterpret_cast<Entry>(ResolveHostService(S));
    // For a void service Result() is simply an empty return; for pointers it is null, for numbers
    // 0.
    if (!entry) return Result();
    return entry(args...);
}

// Boolean services answer one byte; non-zero is true.
template <HostService S, typename... Args>
bool CallHostBoolean(Args... args) {
    // Reading the answer as HostBoolean and comparing it with zero keeps a byte such as 2 true.
    return CallHost<S, HostBoolean, Args...>(args...) != 0;
}

}  // namespace

HostResolver ConnectedHostResolver = nullptr;
double HostVersion = 0.0;
std::uint32_t ApiLevel = kApiLevelOldLayout;
void* HostFunctionTable[kHostServiceCount] = {};
std::uint32_t HostConnectionCount = 0;

// The thresholds are tested from the highest down, so the first match is the highest level
// reached, and a version equal to a threshold already has its level.
std::uint32_t ApiLevelForHostVersion(double version) {
    if (version >= kHostVersionApiLevel13) return kApiLevel13;
    if (version >= kHostVersionApiLevel12) return kApiLevel12;
    if (version >= kHostVersionApiLevel11) return kApiLevel11;
    if (version >= kHostVersionApiLevel10) return kApiLevelCurrentLayout;
    return kApiLevelOldLayout;
}

void ConnectHost(HostResolver resolver) {
    ConnectedHostResolver = resolver;
    // Counted for a null resolver as well, so objects cached under the previous connection become
    // recognisably stale in either case.
    ++HostConnectionCount;
    for (void*& slot : HostFunctionTable) slot = nullptr;
    HostVersion = 0.0;
    if (resolver) {
        using VersionEntry = double (*)();
        // Asked straight from the resolver because the version is no HostService and has no slot;
        // it is needed just once per connection.
        if (auto version = reinterpret_cast<VersionEntry>(resolver("REALGetRBVersion")))
            HostVersion = version();
    }
    // Must follow the version query. Without a resolver or a version entry it works from 0.0, not
    // from the previous host's version.
    ApiLevel = ApiLevelForHostVersion(HostVersion);
}

// The service indexes the table unchecked, so Count must not be passed.
const char* HostServiceName(HostService service) {
    return kHostServiceNames[static_cast<unsigned>(service)].name;
}

const char* HostServiceFallbackName(HostService service) {
    return kHostServiceNames[static_cast<unsigned>(service)].fallback;
}

// Binding the slot by reference lets a found entry be stored in place. For GetPropValueInteger the
// first call asks for "REALGetPropValueInteger", then, if that gives null, for
// "REALGetPropValueInt"; whichever answers fills the slot, and later calls skip both lookups.
void* ResolveHostService(HostService service) {
    void*& slot = HostFunctionTable[static_cast<unsigned>(service)];
    if (slot) return slot;
    if (!ConnectedHostResolver) return nullptr;
    const HostServiceNames& names = kHostServiceNames[static_cast<unsigned>(service)];
    void* entry = ConnectedHostResolver(names.name);
    if (!entry && names.fallback) entry = ConnectedHostResolver(names.fallback);
    // A failed lookup leaves the slot null, which is what makes the next call ask again.
    if (entry) slot = entry;
    return entry;
}

HostString REALBuildString(const char* bytes, std::int32_t count) {
    return CallHost<HostService::BuildString, HostString>(bytes, count);
}

HostString REALBuildStringWithEncoding(const char* bytes, std::int32_t count, TextEncoding encoding) {
    return CallHost<HostService::BuildStringWithEncoding, HostString>(bytes, count, encoding);
}

HostString REALConvertString(HostString string, TextEncoding encoding) {
    return CallHost<HostService::ConvertString, HostString>(string, encoding);
}

void REALSetStringEncoding(HostString string, TextEncoding encoding) {
    CallHost<HostService::SetStringEncoding, void>(string, encoding);
}

TextEncoding REALGetStringEncoding(HostString string) {
    return CallHost<HostService::GetStringEncoding, TextEncoding>(string);
}

bool PluginGetStringData(HostString string, TextEncoding encoding, void* stringDataRecord) {
    // False also when the service is missing; the record is then left untouched.
    return CallHostBoolean<HostService::GetStringData>(string, encoding, stringDataRecord);
}

void PluginDisposeStringData(void* stringDataRecord) {
    CallHost<HostService::DisposeStringData, void>(stringDataRecord);
}

void REALLockString(HostString string) {
    CallHost<HostService::LockString, void>(string);
}

void REALUnlockString(HostString string) {
    CallHost<HostService::UnlockString, void>(string);
}

void REALLockObject(HostObject object) {
    CallHost<HostService::LockObject, void>(object);
}

void REALUnlockObject(HostObject object) {
    CallHost<HostService::UnlockObject, void>(object);
}

bool LockHostString(HostString string) {
    // REALLockString returns nothing, so a missing service has to be detected beforehand. This
    // lookup also fills the slot that the call below uses.
    if (!string || !ResolveHostService(HostService::LockString)) return false;
    REALLockString(string);
    return true;
}

// True means one reference was requested, which the caller gives back with one REALUnlockObject;
// after false there is nothing to give back.
bool LockHostObject(HostObject object) {
    if (!object || !ResolveHostService(HostService::LockObject)) return false;
    REALLockObject(object);
    return true;
}

HostObject PluginNewInstance(const char* className) {
    return CallHost<HostService::NewInstance, HostObject>(className);
}

void* REALLoadObjectMethod(HostObject object, const char* declaration) {
    return CallHost<HostService::LoadObjectMethod, void*>(object, declaration);
}

bool REALGetPropValueInteger(HostObject object, const char* property, std::int32_t* value) {
    // When the service is missing, the value is not written, so callers should test the result
    // before reading it.
    return CallHostBoolean<HostService::GetPropValueInteger>(object, property, value);
}

bool REALSetPropValueInteger(HostObject object, const char* property, std::int32_t value) {
    return CallHostBoolean<HostService::SetPropValueInteger>(object, property, value);
}

bool REALSetPropValueDouble(HostObject object, const char* property, double value) {
    return CallHostBoolean<HostService::SetPropValueDouble>(object, property, value);
}

bool REALSetPropValueString(HostObject object, const char* property, HostString value) {
    return CallHostBoolean<HostService::SetPropValueString>(object, property, value);
}

// Without the service this returns having raised nothing, and code after the call runs on.
void RuntimeRaiseException(HostObject exception) {
    CallHost<HostService::RaiseException, void>(exception);
}

// The definition's pointer is passed on as it is; no copy is made here.
void PluginRegisterClassExtension(ClassDefinition* classDefinition) {
    CallHost<HostService::RegisterClassExtension, void>(classDefinition);
}

void PluginRegisterMethod(MethodDefinition* methodDefinition) {
    CallHost<HostService::RegisterMethod, void>(methodDefinition);
}

void PluginRegisterModule(ModuleDefinition* moduleDefinition) {
    CallHost<HostService::RegisterModule, void>(moduleDefinition);
}

HostString REALpathFromFolderItem(HostObject folderItem) {
    return CallHost<HostService::PathFromFolderItem, HostString>(folderItem);
}

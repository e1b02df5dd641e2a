// The plugin's only way to the host: the connection made at start-up (resolver, version, API level) and one
// wrapper per host service, named as the service. A wrapper resolves its service on first use, caches the
// entry point in the HostFunctionTable, and answers the service's zero result while the host does not offer
// it (asking again on the next call).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/HostTypes.h"

struct ClassDefinition;
struct MethodDefinition;
struct ModuleDefinition;

// Set by ConnectHost, once per process, before anything else of the plugin runs.
extern HostResolver ConnectedHostResolver;
extern double HostVersion;      // 0.0 when the host does not report a version
extern std::uint32_t ApiLevel;  // 9 to 13

// Counts the connections made; a value cached from a host (an object it made) belongs to the connection it
// was made under.
extern std::uint32_t HostConnectionCount;

// Stores the resolver (null included), asks for "REALGetRBVersion", derives ApiLevel, and starts the service
// cache empty: entry points cached for an earlier resolver do not belong to this one.
void ConnectHost(HostResolver resolver);

// The API level that a host of this version understands.
std::uint32_t ApiLevelForHostVersion(double version);

// The cached services, in the order of the HostFunctionTable.
enum class HostService : unsigned {
    BuildString,
    BuildStringWithEncoding,
    ConvertString,
    SetStringEncoding,
    GetStringEncoding,
    GetStringData,
    DisposeStringData,
    LockString,
    UnlockString,
    LockObject,
    UnlockObject,
    NewInstance,
    LoadObjectMethod,
    GetPropValueInteger,
    SetPropValueInteger,
    SetPropValueDouble,
    SetPropValueString,
    RaiseException,
    RegisterClassExtension,
    RegisterMethod,
    RegisterModule,
    PathFromFolderItem,
    Count
};

inline constexpr std::size_t kHostServiceCount = static_cast<std::size_t>(HostService::Count);

// One slot per cached service; null until the service first resolves, never changed afterwards.
extern void* HostFunctionTable[kHostServiceCount];

// The entry point of a service, resolving it (with its fallback name) when its slot is empty; null when the
// host offers it under neither name.
void* ResolveHostService(HostService service);

// Service names, as the host knows them.
const char* HostServiceName(HostService service);
const char* HostServiceFallbackName(HostService service);

// --- The wrappers
// -------------------------------------------------------------------------------------------
HostString REALBuildString(const char* bytes, std::int32_t count);
HostString REALBuildStringWithEncoding(const char* bytes, std::int32_t count, TextEncoding encoding);
HostString REALConvertString(HostString string, TextEncoding encoding);
void REALSetStringEncoding(HostString string, TextEncoding encoding);
TextEncoding REALGetStringEncoding(HostString string);
bool PluginGetStringData(HostString string, TextEncoding encoding, void* stringDataRecord);
void PluginDisposeStringData(void* stringDataRecord);
void REALLockString(HostString string);
void REALUnlockString(HostString string);
void REALLockObject(HostObject object);
void REALUnlockObject(HostObject object);

// A lock that could not be taken (the host offers no lock service) must not be given back: that would drop a
// reference that someone else owns. These take a lock when they can and say whether they did.
bool LockHostString(HostString string);
bool LockHostObject(HostObject object);
HostObject PluginNewInstance(const char* className);
void* REALLoadObjectMethod(HostObject object, const char* declaration);
bool REALGetPropValueInteger(HostObject object, const char* property, std::int32_t* value);
bool REALSetPropValueInteger(HostObject object, const char* property, std::int32_t value);
bool REALSetPropValueDouble(HostObject object, const char* property, double value);
bool REALSetPropValueString(HostObject object, const char* property, HostString value);
void RuntimeRaiseException(HostObject exception);
void PluginRegisterClassExtension(ClassDefinition* classDefinition);
void PluginRegisterMethod(MethodDefinition* methodDefinition);
void PluginRegisterModule(ModuleDefinition* moduleDefinition);
HostString REALpathFromFolderItem(HostObject folderItem);

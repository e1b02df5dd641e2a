// The services the stand-in host offers through its resolver, with the name each is asked for by.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace standin {

struct HostState;

enum class Service : unsigned {
    GetRBVersion,
    RegisterPluginVersion,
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
    GetPropValueInt,  // the older name of the same service
    SetPropValueInteger,
    SetPropValueInt,  // the older name of the same service
    SetPropValueDouble,
    SetPropValueString,
    RaiseException,
    RegisterClassExtension,
    RegisterMethod,
    RegisterModule,
    PathFromFolderItem,
    Count
};

inline constexpr std::size_t kServiceCount = static_cast<std::size_t>(Service::Count);

const char* ServiceName(Service service);
std::optional<Service> FindService(std::string_view name);

// The resolver handed to the plugin: answers for the current host.
void* ResolveService(const char* name);

// Starts one call of a service: counts it, notes a call of a withdrawn service as an error, and applies the
// test's failure plan. Null when the call is to do nothing (no host alive, or a planned failure).
HostState* BeginService(Service service);

}  // namespace standin

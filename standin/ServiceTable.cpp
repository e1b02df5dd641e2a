/*
 * Links service names, Service values and entry point addresses, and keeps the books on lookups
 * and calls. ResolveService counts a lookup and hands out an address only if the current host
 * offers the service. An entry point such as REALLockString then opens with BeginService, which
 * counts the call and can make it fail as planned. Both work on the state that CurrentHost returns
 * and give null without one. Rows are indexed by the numeric value of a Service, so their order
 * must follow the enumeration.
 */
#include "ServiceTable.h"

#include <string>

#include "HostState.h"
#include "ServiceEntryPoints.h"

namespace standin {
namespace {

struct ServiceRow {
    Service service;
    const char* name;
    void* entry;
};

template <typename Function>
void* EntryOf(Function* function) {
    // The cast drops the signature, so whoever receives the address must cast it back to the exact
    // function type before calling.
    return reinterpret_cast<void*>(function);
}

// In the order of the Service enumeration.
const ServiceRow kServiceRows[] = {
    {Service::GetRBVersion, "REALGetRBVersion", EntryOf(&services::REALGetRBVersion)},
    {Service::RegisterPluginVersion, "RegisterPluginVersion", EntryOf(&services::RegisterPluginVersion)},
    {Service::BuildString, "REALBuildString", EntryOf(&services::REALBuildString)},
    {Service::BuildStringWithEncoding, "REALBuildStringWithEncoding",
     EntryOf(&services::REALBuildStringWithEncoding)},
    {Service::ConvertString, "REALConvertString", EntryOf(&services::REALConvertString)},
    {Service::SetStringEncoding, "REALSetStringEncoding", EntryOf(&services::REALSetStringEncoding)},
    {Service::GetStringEncoding, "REALGetStringEncoding", EntryOf(&services::REALGetStringEncoding)},
    {Service::GetStringData, "PluginGetStringData", EntryOf(&services::PluginGetStringData)},
    {Service::DisposeStringData, "PluginDisposeStringData", EntryOf(&services::PluginDisposeStringData)},
    {Service::LockString, "REALLockString", EntryOf(&services::REALLockString)},
    {Service::UnlockString, "REALUnlockString", EntryOf(&services::REALUnlockString)},
    {Service::LockObject, "REALLockObject", EntryOf(&services::REALLockObject)},
    {Service::UnlockObject, "REALUnlockObject", EntryOf(&services::REALUnlockObject)},
    {Service::NewInstance, "PluginNewInstance", EntryOf(&services::PluginNewInstance)},
    {Service::LoadObjectMethod, "REALLoadObjectMethod", EntryOf(&services::REALLoadObjectMethod)},
    {Service::GetPropValueInteger, "REALGetPropValueInteger", EntryOf(&services::REALGetPropValueInteger)},
    {Service::GetPropValueInt, "REALGetPropValueInt", EntryOf(&services::REALGetPropValueInt)},
    {Service::SetPropValueInteger, "REALSetPropValueInteger", EntryOf(&services::REALSetPropValueInteger)},
    {Service::SetPropValueInt, "REALSetPropValueInt", EntryOf(&services::REALSetPropValueInt)},
    {Service::SetPropValueDouble, "REALSetPropValueDouble", EntryOf(&services::REALSetPropValueDouble)},
    {Service::SetPropValueString, "REALSetPropValueString", EntryOf(&services::REALSetPropValueString)},
    {Service::RaiseException, "RuntimeRaiseException", EntryOf(&services::RuntimeRaiseException)},
    {Service::RegisterClassExtension, "PluginRegisterClassExtension",
     EntryOf(&services::PluginRegisterClassExtension)},
    {Service::RegisterMethod, "PluginRegisterMethod", EntryOf(&services::PluginRegisterMethod)},
    {Service::RegisterModule, "PluginRegisterModule", EntryOf(&services::PluginRegisterModule)},
    {Service::PathFromFolderItem, "REALpathFromFolderItem", EntryOf(&services::REALpathFromFolderItem)},
};
// Checks the number of rows, not their order. RowOf trusts the position, so a new service needs
// its row at the same place as its enumerator.
static_assert(sizeof(kServiceRows) / sizeof(kServiceRows[0]) == kServiceCount, "one row per service");

const ServiceRow& RowOf(Service service) {
    return kServiceRows[static_cast<std::size_t>(service)];
}

}  // namespace

const char* ServiceName(Service service) {
    return RowOf(service).name;
}

std::optional<Service> FindService(std::string_view name) {
    for (const ServiceRow& row : kServiceRows) {
        if (name == row.name) return row.service;
    }
    return std::nullopt;
}

void* ResolveService(const char* name) {
    HostState* state = CurrentHost();
    if (!state || !name) return nullptr;
    // Counted before the name is looked up, so lookups also holds names that are unknown or not
    // offered.
    ++state->lookups[name];
    std::optional<Service> service = FindService(name);
    if (!service || !state->offers(*service)) return nullptr;
    return RowOf(*service).entry;
}

HostState* BeginService(Service service) {
    HostState* state = CurrentHost();
    if (!state) return nullptr;
    ServiceState& serviceState = state->services[static_cast<std::size_t>(service)];
    // Counted first, so the total includes calls that are planned to fail and calls to a service
    // that is not offered.
    ++serviceState.calls;
    // This case is reported, but it does not return null by itself; the planned failures below
    // still apply.
    if (!state->offers(service)) {
        state->error(std::string(ServiceName(service)) + ": called although the host does not offer it");
    }
    // Skips are used up before failures. With failSkip 2 and failCount 1, two calls go through,
    // the third gets null and the fourth goes through again. While failCount is 0, failSkip is not
    // touched.
    if (serviceState.failCount > 0) {
        if (serviceState.failSkip > 0) {
            --serviceState.failSkip;
        } else {
            --serviceState.failCount;
            return nullptr;
        }
    }
    return state;
}

}  // namespace standin

// The version exchange and the registration services. Registrations are recorded as they come, in order;
// the records they point to stay the plugin's and are read elsewhere.
#include "HostState.h"
#include "ServiceEntryPoints.h"

namespace standin::services {
namespace {

void Register(Service service, RegistrationKind kind, const void* record) {
    HostState* state = BeginService(service);
    if (!state) return;
    if (!record) state->error(std::string(ServiceName(service)) + ": no record");
    state->registrations.push_back(Registration{kind, record});
}

}  // namespace

double REALGetRBVersion() {
    HostState* state = BeginService(Service::GetRBVersion);
    return state ? state->version.value_or(0.0) : 0.0;
}

void RegisterPluginVersion(std::int32_t apiLevel) {
    if (HostState* state = BeginService(Service::RegisterPluginVersion)) state->announcedApiLevel = apiLevel;
}

void PluginRegisterClassExtension(void* classDefinition) {
    Register(Service::RegisterClassExtension, RegistrationKind::ClassExtension, classDefinition);
}

void PluginRegisterMethod(void* methodDefinition) {
    Register(Service::RegisterMethod, RegistrationKind::Method, methodDefinition);
}

void PluginRegisterModule(void* moduleDefinition) {
    Register(Service::RegisterModule, RegistrationKind::Module, moduleDefinition);
}

}  // namespace standin::services

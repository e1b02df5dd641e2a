// References the plugin takes and gives back.
#include "HostState.h"
#include "ServiceEntryPoints.h"

namespace standin::services {
namespace {

template <typename Entry>
void Lock(HostState& state, Entry& entry) {
    // The hold is taken in the plugin's name before the tally rises. Only handles that liveString
    // or liveObject accepted get here, so locks counts no attempts on refused ones.
    state.take(entry, Holder::Plugin);
    ++entry.holds.locks;
}

template <typename Entry>
void Unlock(HostState& state, Entry& entry, const char* service) {
    // Remembered before the drop because drop may leave the plugin's count as it was. Only a
    // release that lowers the count is tallied: 2 falling to 1 adds an unlock, 2 staying 2 does
    // not.
    const std::int32_t held = entry.holds.plugin;
    state.drop(entry, Holder::Plugin, service);
    if (entry.holds.plugin < held) ++entry.holds.unlocks;
}

}  // namespace

void REALLockString(HostString string) {
    HostState* state = BeginService(Service::LockString);
    // Null means there is no current host or this call was planned to fail; the string is then
    // left alone.
    if (!state) return;
    if (StringEntry* entry = state->liveString(string, "REALLockString")) Lock(*state, *entry);
}

void REALUnlockString(HostString string) {
    HostState* state = BeginService(Service::UnlockString);
    if (!state) return;
    if (StringEntry* entry = state->liveString(string, "REALUnlockString")) {
        Unlock(*state, *entry, "REALUnlockString");
    }
}

void REALLockObject(HostObject object) {
    HostState* state = BeginService(Service::LockObject);
    if (!state) return;
    if (ObjectEntry* entry = state->liveObject(object, "REALLockObject")) Lock(*state, *entry);
}

void REALUnlockObject(HostObject object) {
    HostState* state = BeginService(Service::UnlockObject);
    if (!state) return;
    if (ObjectEntry* entry = state->liveObject(object, "REALUnlockObject")) {
        Unlock(*state, *entry, "REALUnlockObject");
    }
}

}  // namespace standin::services

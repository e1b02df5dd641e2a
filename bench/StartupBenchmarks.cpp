// Start-up on the module path: REALPluginMain with a host that reports 2020.02. Start-up runs once per
// process and changes the plugin's tables in place, so every iteration loads the built library afresh
// (dlopen; that dlclose unloads it again is checked), hands a fresh host's resolver to REALPluginMain, and
// unloads it. The floor is the platform's part of starting any plugin: loading the library, finding its entry
// point and unloading it. Making and dropping the host is not timed.
#include <dlfcn.h>

#include <memory>

#include "BareHost.h"
#include "BenchSupport.h"

namespace bench {
namespace {

using PluginEntry = void (*)(standin::HostResolver resolver);

constexpr double kHostVersion = 2020.02;
constexpr std::int32_t kApiLevel = 13;
constexpr std::size_t kModules = 2;  // the FolderItem extension module and the globals module

struct Library {
    void* handle = nullptr;
    PluginEntry entry = nullptr;
};

Library Load() {
    Library library;
    library.handle = dlopen(FILETIME_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library.handle)
        library.entry = reinterpret_cast<PluginEntry>(dlsym(library.handle, "REALPluginMain"));
    return library;
}

// True when the library is no longer loaded, so that the next load starts from its pristine tables.
bool Unload(Library& library) {
    dlclose(library.handle);
    library = {};
    void* still = dlopen(FILETIME_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!still) return true;
    dlclose(still);
    return false;
}

// One timed start-up per iteration with a host made by `makeHost`, untimed; `started` tells whether the
// plugin announced its level and registered its two modules with that host.
template <typename Host, typename MakeHost, typename Started>
void StartEachIteration(benchmark::State& state, MakeHost makeHost, Started started) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Host> host = makeHost();
        state.ResumeTiming();
        Library library = Load();
        if (!library.entry) return Fail(state, dlerror());
        library.entry(host->resolver());
        const bool unloaded = Unload(library);
        state.PauseTiming();
        const bool ok = started(*host);
        host.reset();
        state.ResumeTiming();
        if (!unloaded)
            return Fail(state, "dlclose left the library loaded: the next start-up would not be fresh");
        if (!ok) return Fail(state, "start-up did not announce API level 13 and register two modules");
    }
}

void WithBareHost(benchmark::State& state) {
    StartEachIteration<BareHost>(
        state, [] { return std::make_unique<BareHost>(kHostVersion); },
        [](const BareHost& host) {
            return host.announcedApiLevel() == kApiLevel && host.registrations() == kModules;
        });
}

void WithStandInHost(benchmark::State& state) {
    StartEachIteration<standin::StandInHost>(
        state, [] { return std::make_unique<standin::StandInHost>(kHostVersion); },
        [](const standin::StandInHost& host) {
            if (host.announcedApiLevel() != kApiLevel || host.registrations().size() != kModules)
                return false;
            for (const standin::Registration& registration : host.registrations()) {
                if (registration.kind != standin::RegistrationKind::Module) return false;
            }
            return true;
        });
}

void FloorOfStartup(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<BareHost>(kHostVersion);
        state.ResumeTiming();
        Library library = Load();
        if (!library.entry) return Fail(state, dlerror());
        const bool unloaded = Unload(library);
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
        if (!unloaded) return Fail(state, "dlclose left the library loaded");
    }
}

int RegisterStartupBenchmarks() {
    Register("startup/bare", WithBareHost);
    Register("startup/standin", WithStandInHost);
    Register("startup/floor", FloorOfStartup);
    return 0;
}

const int registered = RegisterStartupBenchmarks();

}  // namespace
}  // namespace bench

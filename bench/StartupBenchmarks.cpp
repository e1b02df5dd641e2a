// Start-up on the module path: REALPluginMain with a host that reports 2020.02. Start-up runs once per
// process and changes the plugin's tables in place, so every iteration loads the built library afresh
// (dlopen; dlclose unloads it again, which is checked), hands a fresh stand-in host's resolver to
// REALPluginMain, and unloads it. The floor is the platform's part of starting any plugin: loading the
// library, finding its entry point and unloading it. Making and dropping the host is not timed.
#include <dlfcn.h>

#include <memory>
#include <vector>

#include "BenchSupport.h"

namespace bench {
namespace {

using PluginEntry = void (*)(standin::HostResolver resolver);

constexpr double kHostVersion = 2020.02;
constexpr std::int32_t kApiLevel = 13;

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

// What the plugin asks the host for during start-up, recorded through a resolver that passes every lookup on.
struct Recording {
    standin::HostResolver resolver = nullptr;
    std::vector<std::string> lookups;
};
Recording* recording = nullptr;

void* RecordingResolver(const char* name) {
    recording->lookups.emplace_back(name);
    return recording->resolver(name);
}

// The host's side of start-up: every lookup the plugin made, the version query, the announcement and the
// registrations, with the records the plugin handed over.
void ReplayStartup(const HostServices& services, standin::HostResolver resolver,
                   const std::vector<std::string>& lookups, const std::vector<void*>& records) {
    for (const std::string& name : lookups) benchmark::DoNotOptimize(resolver(name.c_str()));
    benchmark::DoNotOptimize(services.getVersion());
    services.announceVersion(kApiLevel);
    for (void* record : records) services.registerModule(record);
}

// The service calls and records of one start-up, or an error text.
std::string RecordStartup(std::vector<std::string>& lookups, std::vector<void*>& records) {
    standin::StandInHost host{kHostVersion};
    Recording made{host.resolver(), {}};
    recording = &made;
    Library library = Load();
    if (!library.entry) return dlerror();
    library.entry(&RecordingResolver);
    recording = nullptr;
    if (!Unload(library))
        return "dlclose left the library loaded: every start-up after the first would not be fresh";
    if (host.announcedApiLevel() != kApiLevel) return "the plugin did not announce API level 13";
    for (const standin::Registration& registration : host.registrations()) {
        if (registration.kind != standin::RegistrationKind::Module) return "start-up took another path";
        records.push_back(const_cast<void*>(registration.record));
    }
    if (records.size() != 2) return "start-up did not register two modules";
    lookups = made.lookups;
    return {};
}

void PluginStartup(benchmark::State& state) {
    std::vector<std::string> lookups;
    std::vector<void*> records;
    if (std::string error = RecordStartup(lookups, records); !error.empty()) return Fail(state, error);
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<standin::StandInHost>(kHostVersion);
        state.ResumeTiming();
        Library library = Load();
        library.entry(host->resolver());
        const bool unloaded = Unload(library);
        state.PauseTiming();
        const bool registered = host->registrations().size() == records.size();
        host.reset();
        state.ResumeTiming();
        if (!unloaded || !registered) return Fail(state, "a start-up was not like the first");
    }
}

void HostPartOfStartup(benchmark::State& state) {
    std::vector<std::string> lookups;
    std::vector<void*> records;
    if (std::string error = RecordStartup(lookups, records); !error.empty()) return Fail(state, error);
    // The services' entry points are the same for every stand-in host; each call serves the host alive then.
    std::unique_ptr<HostServices> services;
    {
        standin::StandInHost host{kHostVersion};
        services = std::make_unique<HostServices>(host.resolver());
        const std::string differences = CompareServiceCalls(
            host,
            [&] {
                Library library = Load();
                library.entry(host.resolver());
                Unload(library);
            },
            [&] { ReplayStartup(*services, host.resolver(), lookups, records); });
        if (!differences.empty()) return Fail(state, "the replay is not the plugin's: " + differences);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<standin::StandInHost>(kHostVersion);
        state.ResumeTiming();
        ReplayStartup(*services, host->resolver(), lookups, records);
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}

void FloorOfStartup(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<standin::StandInHost>(kHostVersion);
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
    Register("startup/plugin", PluginStartup);
    Register("startup/host", HostPartOfStartup);
    Register("startup/floor", FloorOfStartup);
    return 0;
}

const int registered = RegisterStartupBenchmarks();

}  // namespace
}  // namespace bench

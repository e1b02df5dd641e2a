// What the benchmarks share: the run's scratch folder, the stand-in host's services reached through its
// resolver (for replaying the host's part of a member call alone), and the check that a replay makes exactly
// the service calls that the plugin makes.
//
// Every measured piece of work comes in up to four forms, named by the last part of the benchmark's name:
//   plugin    the plugin's member, linked in-process, called as the host calls it, with the stand-in host;
//   host      the stand-in host's side of the same call alone: the services the plugin calls, in its order;
//   services  the Windows services the member calls, on the POSIX stand-in for them (src/platform/posix);
//   floor     the bare platform sequence that a hand-written program needs for the same answer.
// scripts/bench turns them into ratios over the floor.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "StandInHost.h"
#include "plugin/HostTypes.h"

namespace bench {

using standin::HostObject;
using standin::HostString;

// The same handles in the plugin's own types, for calling its functions in-process.
inline ::HostObject PluginObject(HostObject object) {
    return static_cast<::HostObject>(object);
}
inline ::HostString PluginString(HostString string) {
    return static_cast<::HostString>(string);
}

// The scratch folder of this run: made on first use, removed with everything in it when the program ends.
const std::string& ScratchFolder();
// A file of that name in the scratch folder, made (empty) if it is not there; its path.
std::string ScratchFile(const std::string& name);
// A path as the Windows services take it: zero-terminated UTF-16, ASCII only here.
std::u16string WidePath(const std::string& asciiPath);

// Reports a broken benchmark: the run goes on, the program's exit code tells of it.
void Fail(benchmark::State& state, const std::string& message);
bool AnyFailure();

// The host services the plugin calls, with the types of the binary interface, as the stand-in's resolver
// hands them out.
struct HostServices {
    explicit HostServices(standin::HostResolver resolver);

    void (*lockObject)(HostObject);
    void (*unlockObject)(HostObject);
    void (*lockString)(HostString);
    void (*unlockString)(HostString);
    std::uint32_t (*getStringEncoding)(HostString);
    HostString (*pathFromFolderItem)(HostObject);
    HostObject (*newInstance)(const char*);
    void* (*loadObjectMethod)(HostObject, const char*);
    std::uint8_t (*getPropValueInteger)(HostObject, const char*, std::int32_t*);
    double (*getVersion)();
    void (*announceVersion)(std::int32_t);
    void (*registerModule)(void*);
};

// What the host does for the FolderItemPath of one call, once the FolderItem is locked: hand out the path,
// and the locks, the encoding query and the unlocks of the path string that the plugin's ASCII road makes.
void ReplayPathOfFolderItem(const HostServices& services, HostObject folderItem);

// The difference between the service calls (and resolver lookups) that `plugin` and `replay` make, each run
// once on `host` after a first run of `plugin`; empty when they make the same calls.
std::string CompareServiceCalls(const standin::StandInHost& host, const std::function<void()>& plugin,
                                const std::function<void()>& replay);

// A value the plugin handed to the host, given back as the host would after using it.
inline void DropResult(standin::StandInHost& host, HostObject result) {
    if (result) host.release(host.adopt(result));
}

// Registers a benchmark under `name`, timed in wall-clock time (file operations may wait in the kernel).
template <typename Function, typename... Args>
benchmark::internal::Benchmark* Register(const std::string& name, Function function, Args... args) {
    return benchmark::RegisterBenchmark(name.c_str(), function, args...)->UseRealTime();
}

}  // namespace bench

// What the benchmarks share: the run's scratch folder, failure reporting, registration.
//
// Every measured piece of work comes in up to four forms, named by the last part of the benchmark's name:
//   bare      the plugin's function, linked in-process and called as the host calls it, with the bare host
//             (BareHost.h), whose services cost next to nothing: the plugin's work and the platform's;
//   standin   the same call with the stand-in host (host/), which records and audits every service call;
//   services  the Windows services the plugin calls for it, on the POSIX stand-in (src/platform/posix);
//   floor     the bare platform sequence that a hand-written program needs for the same answer.
// scripts/bench turns them into ratios over the floor.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "hostapi/HostTypes.h"
#include "standin/StandInHost.h"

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
// A file of that name in the scratch folder, made with a line of text if it is not there; its path.
std::string ScratchFile(const std::string& name);
// Where a measured item lies in the scratch folder: under a short name, under a name of 250 bytes (near the
// 255 a Linux file system takes, so that the path's own cost shows), or 50 folders deep (under 260 units, so
// that no long-path form is needed).
enum class PathShape { Short, LongName, Deep };
// The part of a benchmark's name that tells the shape: "", "/name250" or "/depth50".
const char* ShapeSuffix(PathShape shape);
// The path of the file `stem`.txt in the scratch folder's folder `area`, in that shape, made with a line of
// text if it is not there.
std::string ShapedFile(const std::string& area, const std::string& stem, PathShape shape);

// A path as the Windows services take it: zero-terminated UTF-16, ASCII only here.
std::u16string WidePath(const std::string& asciiPath);

// Reports a broken benchmark: the run goes on, the program's exit code tells of it.
void Fail(benchmark::State& state, const std::string& message);
bool AnyFailure();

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

// The ASCII widening of a 200-character path: a UTF-8 host string of pure ASCII made into UTF-16 units by the
// plugin itself, in a zero-filled block of its own. The floor copies the same 200 bytes.
#include <cstring>

#include "BareHost.h"
#include "BenchSupport.h"
#include "hostapi/HostFunctions.h"
#include "text/HostTextView.h"

namespace bench {
namespace {

constexpr std::size_t kPathLength = 200;

std::string LongAsciiPath() {
    std::string path = "C:\\Users\\Benchmark\\Documents\\";
    while (path.size() < kPathLength) path += "Folder" + std::to_string(path.size()) + "\\";
    // The prefix has 29 characters and the loop stops at 201, so the cut to 196 leaves exactly the
    // four that ".txt" needs to reach 200.
    path.resize(kPathLength - 4);
    return path + ".txt";
}

// Takes a new view on each call, so nothing a view kept from the previous pass can shorten the
// work.
void Widen(::HostString text) {
    HostTextView view;
    view.Attach(text);
    benchmark::DoNotOptimize(view.UTF16Data());
    view.Release();
}

// Compares the length first, then the units up to the first zero, so a stray zero inside the text
// fails too.
bool WidensTo(::HostString text, const std::string& path) {
    HostTextView view;
    view.Attach(text);
    return view.UTF16Length() == static_cast<std::int32_t>(kPathLength) &&
           std::u16string(view.UTF16Data()) == WidePath(path);
}

void WithBareHost(benchmark::State& state) {
    BareHost host;
    ConnectHost(BareHost::resolver());
    const std::string path = LongAsciiPath();
    ::HostString text = PluginString(host.makeString(path));
    // Checked before the timed loop, so a wrong conversion ends in a failure instead of a time.
    if (!WidensTo(text, path)) return Fail(state, "the widened text is not the path");
    for (auto _ : state) Widen(text);
}

void WithStandInHost(benchmark::State& state) {
    standin::StandInHost host{2020.02};
    ConnectHost(host.resolver());
    const std::string path = LongAsciiPath();
    ::HostString text = PluginString(host.makeString(path, standin::kEncodingUTF8));
    if (!WidensTo(text, path)) return Fail(state, "the widened text is not the path");
    for (auto _ : state) Widen(text);
}

void FloorOfWidening(benchmark::State& state) {
    const std::string path = LongAsciiPath();
    char copy[kPathLength];
    for (auto _ : state) {
        benchmark::DoNotOptimize(path.data());
        std::memcpy(copy, path.data(), kPathLength);
        // Makes the compiler treat the copy as used; otherwise it could drop the memcpy, whose
        // result nothing reads.
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}

int RegisterWideningBenchmarks() {
    Register("widening/bare", WithBareHost);
    Register("widening/standin", WithStandInHost);
    Register("widening/floor", FloorOfWidening);
    return 0;
}

// Initialising this constant runs the registration; the 0 returned serves only as its value.
const int registered = RegisterWideningBenchmarks();

}  // namespace
}  // namespace bench

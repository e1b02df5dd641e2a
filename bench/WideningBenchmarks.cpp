// The ASCII widening of a 200-character path: a UTF-8 host string of pure ASCII made into UTF-16 units by the
// plugin itself, in a zero-filled block of its own. The floor copies the same 200 bytes.
#include <cstring>

#include "BenchSupport.h"
#include "plugin/HostFunctions.h"
#include "text/HostTextView.h"

namespace bench {
namespace {

constexpr std::size_t kPathLength = 200;

std::string LongAsciiPath() {
    std::string path = "C:\\Users\\Benchmark\\Documents\\";
    while (path.size() < kPathLength) path += "Folder" + std::to_string(path.size()) + "\\";
    path.resize(kPathLength - 4);
    return path + ".txt";
}

void ReplayWidening(const HostServices& services, HostString text) {
    services.lockString(text);
    services.getStringEncoding(text);
    services.lockString(text);  // the byte view of the ASCII test
    services.unlockString(text);
    services.unlockString(text);
}

void Widen(HostString text) {
    HostTextView view;
    view.Attach(PluginString(text));
    benchmark::DoNotOptimize(view.UTF16Data());
    view.Release();
}

void PluginWidening(benchmark::State& state) {
    standin::StandInHost host{2020.02};
    ConnectHost(host.resolver());
    const std::string path = LongAsciiPath();
    HostString text = host.makeString(path, standin::kEncodingUTF8);
    HostTextView check;
    check.Attach(PluginString(text));
    if (check.UTF16Length() != static_cast<std::int32_t>(kPathLength) ||
        std::u16string(check.UTF16Data()) != WidePath(path)) {
        return Fail(state, "the widened text is not the path");
    }
    check.Release();
    for (auto _ : state) Widen(text);
}

void HostPartOfWidening(benchmark::State& state) {
    standin::StandInHost host{2020.02};
    ConnectHost(host.resolver());
    const HostServices services(host.resolver());
    HostString text = host.makeString(LongAsciiPath(), standin::kEncodingUTF8);
    const std::string differences = CompareServiceCalls(
        host, [&] { Widen(text); }, [&] { ReplayWidening(services, text); });
    if (!differences.empty()) return Fail(state, "the replay is not the plugin's: " + differences);
    for (auto _ : state) ReplayWidening(services, text);
}

void FloorOfWidening(benchmark::State& state) {
    const std::string path = LongAsciiPath();
    char copy[kPathLength];
    for (auto _ : state) {
        benchmark::DoNotOptimize(path.data());
        std::memcpy(copy, path.data(), kPathLength);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}

int RegisterWideningBenchmarks() {
    Register("widening/plugin", PluginWidening);
    Register("widening/host", HostPartOfWidening);
    Register("widening/floor", FloorOfWidening);
    return 0;
}

const int registered = RegisterWideningBenchmarks();

}  // namespace
}  // namespace bench

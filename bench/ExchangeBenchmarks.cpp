// An exchange of two files' names, under short names, under names of 250 bytes and 50 folders deep. The floor
// is three bare renames through a free name.
#include <cstdio>

#include "BareHost.h"
#include "BenchSupport.h"
#include "diagnostics/DebugLog.h"
#include "files/ExchangeFiles.h"
#include "hostapi/HostFunctions.h"
#include "platform/Win32.h"

namespace bench {
namespace {

struct Pair {
    std::string first;
    std::string second;
};

Pair Files(PathShape shape) {
    return {ShapedFile("exchange", "first", shape), ShapedFile("exchange", "second", shape)};
}

constexpr PathShape kShapes[] = {PathShape::Short, PathShape::LongName, PathShape::Deep};

// The plugin's exchange with either host: the same two files trade places again and again.
template <typename Host>
void Exchanges(benchmark::State& state, Host& host, PathShape shape) {
    ConnectHost(host.resolver());
    const Pair files = Files(shape);
    ::HostObject first = PluginObject(host.makeFolderItem(files.first));
    ::HostObject second = PluginObject(host.makeFolderItem(files.second));
    if (DebugFlag) return Fail(state, "tracing is on");
    for (auto _ : state) {
        if (ExchangeFilesXKZ(first, second) != 0) return Fail(state, "the exchange failed");
    }
}

void WithBareHost(benchmark::State& state, PathShape shape) {
    BareHost host;
    Exchanges(state, host, shape);
}

void WithStandInHost(benchmark::State& state, PathShape shape) {
    standin::StandInHost host{2020.02};
    Exchanges(state, host, shape);
}

// A shell path list: the path and one more zero unit after its terminator.
std::u16string PathList(const std::u16string& path) {
    return path + u'\0';
}

int Rename(const std::u16string& from, const std::u16string& to, FILEOP_FLAGS flags, LPVOID* mappings) {
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_RENAME;
    operation.pFrom = from.c_str();
    operation.pTo = to.c_str();
    operation.fFlags = flags;
    const int code = SHFileOperationW(&operation);
    if (mappings) *mappings = operation.hNameMappings;
    return code;
}

// The shell operations of an exchange: onto the taken name (the shell picks a free one and reports it), the
// second item onto the freed first name, the first item from the picked name onto the second.
void ServicesOfExchange(benchmark::State& state, PathShape shape) {
    const Pair files = Files(shape);
    const std::u16string first = PathList(WidePath(files.first));
    const std::u16string second = PathList(WidePath(files.second));
    constexpr FILEOP_FLAGS kFlags = FOF_SILENT | FOF_RENAMEONCOLLISION | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    for (auto _ : state) {
        LPVOID handle = nullptr;
        if (Rename(first, second, kFlags | FOF_WANTMAPPINGHANDLE, &handle) != 0 || !handle) {
            return Fail(state, "the first rename found no free name");
        }
        const auto* object = static_cast<const std::uintptr_t*>(handle);
        const auto* mapping = reinterpret_cast<const SHNAMEMAPPINGW*>(object[1]);
        const std::u16string collision = PathList(mapping[object[0] - 1].pszNewPath);
        // The other two ask for the mapping too, which tells a name taken meanwhile.
        LPVOID secondHandle = nullptr;
        LPVOID thirdHandle = nullptr;
        const int code = Rename(second, first, kFlags | FOF_WANTMAPPINGHANDLE, &secondHandle) != 0
                             ? 1
                             : Rename(collision, second, kFlags | FOF_WANTMAPPINGHANDLE, &thirdHandle);
        const bool failed = code != 0 || secondHandle || thirdHandle;
        SHFreeNameMappings(handle);
        SHFreeNameMappings(secondHandle);
        SHFreeNameMappings(thirdHandle);
        if (failed) return Fail(state, "a rename failed");
    }
}

void FloorOfExchange(benchmark::State& state, PathShape shape) {
    const Pair files = Files(shape);
    // Where the shell puts the first file: the second's name numbered before its extension.
    const std::string parked = files.second.substr(0, files.second.size() - 4) + " (2).txt";
    for (auto _ : state) {
        if (std::rename(files.first.c_str(), parked.c_str()) != 0 ||
            std::rename(files.second.c_str(), files.first.c_str()) != 0 ||
            std::rename(parked.c_str(), files.second.c_str()) != 0) {
            return Fail(state, "a rename failed");
        }
    }
}

int RegisterExchangeBenchmarks() {
    for (const PathShape shape : kShapes) {
        const std::string name = std::string("exchange") + ShapeSuffix(shape);
        Register(name + "/bare", WithBareHost, shape);
        Register(name + "/standin", WithStandInHost, shape);
        Register(name + "/services", ServicesOfExchange, shape);
        Register(name + "/floor", FloorOfExchange, shape);
    }
    return 0;
}

const int registered = RegisterExchangeBenchmarks();

}  // namespace
}  // namespace bench

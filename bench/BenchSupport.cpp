#include "BenchSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

// Every service the stand-in host offers, by the names of the binary interface.
const char* const kServiceNames[] = {
    "REALGetRBVersion",
    "RegisterPluginVersion",
    "REALBuildString",
    "REALBuildStringWithEncoding",
    "REALConvertString",
    "REALSetStringEncoding",
    "REALGetStringEncoding",
    "PluginGetStringData",
    "PluginDisposeStringData",
    "REALLockString",
    "REALUnlockString",
    "REALLockObject",
    "REALUnlockObject",
    "PluginNewInstance",
    "REALLoadObjectMethod",
    "REALGetPropValueInteger",
    "REALGetPropValueInt",
    "REALSetPropValueInteger",
    "REALSetPropValueInt",
    "REALSetPropValueDouble",
    "REALSetPropValueString",
    "RuntimeRaiseException",
    "PluginRegisterClassExtension",
    "PluginRegisterMethod",
    "PluginRegisterModule",
    "REALpathFromFolderItem",
};

struct CallCounts {
    std::vector<std::int32_t> calls;
    std::vector<std::int32_t> lookups;
};

CallCounts CountsOf(const standin::StandInHost& host) {
    CallCounts counts;
    for (const char* name : kServiceNames) {
        counts.calls.push_back(host.calls(name));
        counts.lookups.push_back(host.lookups(name));
    }
    return counts;
}

class Scratch {
  public:
    Scratch() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/filetime-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder in " + pattern);
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::atomic<int> failures{0};

template <typename Entry>
Entry Resolve(standin::HostResolver resolver, const char* name) {
    void* entry = resolver(name);
    if (!entry) throw std::runtime_error(std::string("the stand-in host does not offer ") + name);
    return reinterpret_cast<Entry>(entry);
}

}  // namespace

const std::string& ScratchFolder() {
    static const Scratch scratch;
    return scratch.path();
}

std::string ScratchFile(const std::string& name) {
    const std::string path = ScratchFolder() + "/" + name;
    if (access(path.c_str(), F_OK) != 0) std::ofstream(path) << "FileTime benchmark\n";
    return path;
}

std::u16string WidePath(const std::string& asciiPath) {
    return std::u16string(asciiPath.begin(), asciiPath.end());
}

void Fail(benchmark::State& state, const std::string& message) {
    ++failures;
    std::fprintf(stderr, "benchmark failure: %s\n", message.c_str());
    state.SkipWithError(message.c_str());
}

bool AnyFailure() {
    return failures.load() != 0;
}

HostServices::HostServices(standin::HostResolver resolver)
    : lockObject(Resolve<decltype(lockObject)>(resolver, "REALLockObject")),
      unlockObject(Resolve<decltype(unlockObject)>(resolver, "REALUnlockObject")),
      lockString(Resolve<decltype(lockString)>(resolver, "REALLockString")),
      unlockString(Resolve<decltype(unlockString)>(resolver, "REALUnlockString")),
      getStringEncoding(Resolve<decltype(getStringEncoding)>(resolver, "REALGetStringEncoding")),
      pathFromFolderItem(Resolve<decltype(pathFromFolderItem)>(resolver, "REALpathFromFolderItem")),
      newInstance(Resolve<decltype(newInstance)>(resolver, "PluginNewInstance")),
      loadObjectMethod(Resolve<decltype(loadObjectMethod)>(resolver, "REALLoadObjectMethod")),
      getPropValueInteger(Resolve<decltype(getPropValueInteger)>(resolver, "REALGetPropValueInteger")),
      getVersion(Resolve<decltype(getVersion)>(resolver, "REALGetRBVersion")),
      announceVersion(Resolve<decltype(announceVersion)>(resolver, "RegisterPluginVersion")),
      registerModule(Resolve<decltype(registerModule)>(resolver, "PluginRegisterModule")) {}

void ReplayPathOfFolderItem(const HostServices& services, HostObject folderItem) {
    HostString path = services.pathFromFolderItem(folderItem);
    services.lockString(path);         // the text view's own reference
    services.getStringEncoding(path);  // UTF-8: the ASCII test follows
    services.lockString(path);         // the byte view of the ASCII test
    services.unlockString(path);
    services.unlockString(path);  // the text view released
    services.unlockString(path);  // the path dropped
}

std::string CompareServiceCalls(const standin::StandInHost& host, const std::function<void()>& plugin,
                                const std::function<void()>& replay) {
    plugin();  // fills the plugin's cache of service entry points, which the host would see only once
    const CallCounts before = CountsOf(host);
    plugin();
    const CallCounts afterPlugin = CountsOf(host);
    replay();
    const CallCounts afterReplay = CountsOf(host);

    std::ostringstream differences;
    for (std::size_t i = 0; i < std::size(kServiceNames); ++i) {
        const std::int32_t pluginCalls = afterPlugin.calls[i] - before.calls[i];
        const std::int32_t replayCalls = afterReplay.calls[i] - afterPlugin.calls[i];
        const std::int32_t pluginLookups = afterPlugin.lookups[i] - before.lookups[i];
        const std::int32_t replayLookups = afterReplay.lookups[i] - afterPlugin.lookups[i];
        if (pluginCalls != replayCalls) {
            differences << kServiceNames[i] << ": the plugin calls it " << pluginCalls
                        << " times, the replay " << replayCalls << "; ";
        }
        if (pluginLookups != replayLookups) {
            differences << kServiceNames[i] << ": the plugin looks it up " << pluginLookups
                        << " times, the replay " << replayLookups << "; ";
        }
    }
    return differences.str();
}

}  // namespace bench

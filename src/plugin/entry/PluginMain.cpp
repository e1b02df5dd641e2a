// The library's front door: the host calls REALPluginMain once, right after loading the library.
#include <cstdint>

#include "hostapi/HostFunctions.h"
#include "platform/Export.h"
#include "plugin/PluginInit.h"

FILETIME_EXPORT void REALPluginMain(HostResolver resolver) {
    ConnectHost(resolver);
    if (!resolver) return;
    // Asked for once and not cached; a host without it still gets the members.
    using AnnounceEntry = void (*)(std::int32_t);
    if (auto announce = reinterpret_cast<AnnounceEntry>(resolver("RegisterPluginVersion"))) {
        announce(static_cast<std::int32_t>(ApiLevel));
    }
    PluginInit();
}

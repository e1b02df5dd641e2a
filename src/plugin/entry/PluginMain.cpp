// The library's front door: the host calls REALPluginMain once, right after loading the library.
#include <cstdint>

#include "platform/Export.h"
#include "plugin/HostFunctions.h"

FILETIME_EXPORT void REALPluginMain(HostResolver resolver) {
    ConnectHost(resolver);
    if (!resolver) return;
    using AnnounceEntry = void (*)(std::int32_t);
    if (auto announce = reinterpret_cast<AnnounceEntry>(resolver("RegisterPluginVersion"))) {
        announce(static_cast<std::int32_t>(ApiLevel));
    }
}

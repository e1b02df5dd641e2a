// Loading the plugin library as the host loads it (dlopen on POSIX systems, LoadLibraryW on Windows), for
// the end-to-end tests and the command-line host.
#pragma once

#include <string>

#include "StandInHost.h"

namespace standin {

using PluginEntry = void (*)(HostResolver resolver);

// The entry point REALPluginMain of the library at `path` (UTF-8); null with the reason in `error` when the
// library cannot be loaded or exports no such entry. The library stays loaded for the rest of the process:
// the host keeps pointing at the records the plugin registered.
PluginEntry LoadPluginEntry(const std::string& path, std::string& error);

}  // namespace standin

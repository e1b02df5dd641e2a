// The host's way of loading a plugin on Linux.
#include <dlfcn.h>

#include "e2e/E2ePlatform.h"

namespace e2e {

PluginEntry LoadPluginEntry(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = dlerror();
        return nullptr;
    }
    void* entry = dlsym(library, "REALPluginMain");
    if (!entry) error = path + " exports no REALPluginMain";
    return reinterpret_cast<PluginEntry>(entry);
}

}  // namespace e2e

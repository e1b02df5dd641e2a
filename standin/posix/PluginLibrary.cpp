/*
 * Loads a shared library and returns the address of its REALPluginMain, or null with the reason in
 * error; the library is not closed, so the address stays valid.
 */
#include "../PluginLibrary.h"

#include <dlfcn.h>

namespace standin {

PluginEntry LoadPluginEntry(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = reason ? reason : path + " cannot be loaded";
        return nullptr;
    }
    void* entry = dlsym(library, "REALPluginMain");
    if (!entry) error = path + " exports no REALPluginMain";
    return reinterpret_cast<PluginEntry>(entry);
}

}  // namespace standin

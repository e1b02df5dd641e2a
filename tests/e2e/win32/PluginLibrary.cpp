// The host's way of loading a plugin on Windows.
#include <windows.h>

#include "e2e/E2ePlatform.h"

namespace e2e {

std::wstring WidePath(const std::string& utf8);

// Null means failure, with the failed step told in error; on success error is left untouched. The
// library is not freed here, since the returned pointer leads into it.
PluginEntry LoadPluginEntry(const std::string& path, std::string& error) {
    HMODULE library = LoadLibraryW(WidePath(path).c_str());
    if (!library) {
        error = "LoadLibraryW failed for " + path + " with error " + std::to_string(GetLastError());
        return nullptr;
    }
    FARPROC entry = GetProcAddress(library, "REALPluginMain");
    if (!entry) error = path + " exports no REALPluginMain";
    return reinterpret_cast<PluginEntry>(reinterpret_cast<void*>(entry));
}

}  // namespace e2e

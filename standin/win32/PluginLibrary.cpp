/*
 * Loads a plugin DLL from a UTF-8 path and returns the address of its REALPluginMain, or null with
 * the reason in error. The library is not freed, since the address is valid only while it stays
 * loaded.
 */
#include "../PluginLibrary.h"

#include <windows.h>

namespace standin {
namespace {

std::wstring WidePath(const std::string& utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
    // The empty string stands for failure, and LoadPluginEntry tests for it before loading.
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    // The first call has already refused malformed text, so no flag is needed here.
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
    return wide;
}

}  // namespace

PluginEntry LoadPluginEntry(const std::string& path, std::string& error) {
    const std::wstring wide = WidePath(path);
    if (wide.empty()) {
        error = path + " is not a UTF-8 path";
        return nullptr;
    }
    HMODULE library = LoadLibraryW(wide.c_str());
    if (!library) {
        error = path + ": LoadLibraryW failed with error " + std::to_string(GetLastError());
        return nullptr;
    }
    FARPROC entry = GetProcAddress(library, "REALPluginMain");
    if (!entry) error = path + " exports no REALPluginMain";
    return reinterpret_cast<PluginEntry>(reinterpret_cast<void*>(entry));
}

}  // namespace standin

#include <windows.h>

#include <string>

namespace e2e {

// A UTF-8 path as Windows takes it. The build hands the tests the library's path as the build tree knows it,
// which under Wine is a Unix path: it is reached through the drive that maps the root (Z:).
std::wstring WidePath(const std::string& utf8) {
    std::string path = utf8;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(units > 0 ? units - 1 : 0, L'\0');
    if (units > 1) MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), units);
    return wide;
}

}  // namespace e2e

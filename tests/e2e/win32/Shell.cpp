#include <windows.h>

#include "e2e/E2ePlatform.h"

namespace e2e {

// Windows does; Wine, recognised by the version export of its ntdll, does not.
bool ShellRenamesOnCollision() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

}  // namespace e2e

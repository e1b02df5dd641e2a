// Library load notifications: there are no thread notifications to switch off outside Windows.
#include "platform/Win32.h"

BOOL DisableThreadLibraryCalls(HMODULE) {
    return TRUE;
}

#include "platform/PathForm.h"

// Every path the Windows services take is in Windows form.
bool IsWindowsFormPath(const WCHAR*) {
    return true;
}

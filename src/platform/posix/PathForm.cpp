#include "platform/PathForm.h"

#include <cstddef>

#include "platform/posix/SystemPath.h"

bool IsWindowsFormPath(const WCHAR* path) {
    std::size_t count = 0;
    if (path) {
        while (path[count]) ++count;
    }
    return FormOf(path, count) == PathForm::kWindows;
}

#include "platform/PathForm.h"

#include <cstddef>

#include "platform/posix/SystemPath.h"

namespace {
// The units that decide the form: a leading \\?\ and the unit after it.
constexpr std::size_t kFormUnits = 5;
}  // namespace

bool IsWindowsFormPath(const WCHAR* path) {
    // The form is read from the path's start, so a long path costs no more than a short one.
    std::size_t count = 0;
    if (path) {
        while (count < kFormUnits && path[count]) ++count;
    }
    return FormOf(path, count) == PathForm::kWindows;
}

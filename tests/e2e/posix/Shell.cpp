#include "e2e/E2ePlatform.h"

namespace e2e {

// The POSIX stand-in of the shell finds the free name as Windows does.
bool ShellRenamesOnCollision() {
    return true;
}

}  // namespace e2e

/*
 * Reads a file's modification time in whole seconds since 1970, or nullopt when stat fails.
 */
#include <sys/stat.h>

#include "e2e/E2ePlatform.h"

namespace e2e {

std::optional<std::int64_t> ModificationTimeUtc(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return static_cast<std::int64_t>(status.st_mtime);
}

}  // namespace e2e

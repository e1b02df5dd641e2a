// The platform's character-set converter behind ConvertText: iconv on POSIX systems, the code-page services
// on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "StandInHost.h"

namespace standin {

// Converts between two different encodings of the host's table (no declared encoding already mapped to
// Windows Latin 1); none when the text cannot be represented, is malformed, or an encoding is unknown.
std::optional<std::string> ConvertWithPlatform(std::string_view bytes, TextEncoding from, TextEncoding to);

}  // namespace standin

// The result codes of ExchangeFilesXKZ in words.
#pragma once

#include <cstdint>
#include <string>

namespace filetime_tool {

struct ExchangeResultCode {
    std::int32_t code;
    const char* meaning;
};

// Every code this program can put in words, for the help text and the README.
extern const ExchangeResultCode kExchangeResultCodes[];
extern const std::size_t kExchangeResultCodeCount;

// "exchanged", "a path could not be had", "access denied", ...; for a code not in the table, what kind of
// code it is.
std::string ExchangeResultInWords(std::int32_t code);

}  // namespace filetime_tool

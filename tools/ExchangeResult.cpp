/*
 * Turns a result code into a phrase by looking it up in a fixed table, and falls back to a text
 * with the number itself for a code the table lacks. The table and its count are also visible to
 * other files through the header, so a new entry shows up wherever they are listed.
 */
#include "tools/ExchangeResult.h"

#include <cstdio>

namespace filetime_tool {

// 0 and -1 are the method's own; the others are what the shell's file operation returns: Windows error
// codes, and the shell's older codes of its own (0x71 and up, 0x402, 0x10000).
const ExchangeResultCode kExchangeResultCodes[] = {
    {0, "exchanged"},
    {-1, "the path of an item could not be had"},
    {2, "an item to rename was not found"},
    {3, "a folder of the path was not found"},
    {5, "access denied"},
    {8, "not enough memory"},
    {17, "the items are on different volumes"},
    {32, "the item is in use by another program"},
    {82, "no private name could be made for the move"},
    {87, "the shell was given an invalid parameter"},
    {123, "the name is not valid"},
    {145, "the folder at the target is not empty"},
    {183, "a name is taken: no free name was found, or another program took one during the exchange"},
    {206, "the name or path is too long"},
    {0x71, "source and target are the same item"},
    {0x73, "source and target are in different folders"},
    {0x75, "the operation was cancelled"},
    {0x78, "access to the source was denied"},
    {0x7C, "a path is not valid"},
    {0x402, "an unknown error, typically a path that is not valid"},
    {0x10000, "an error at the target"},
};
// Counted here because the header declares the array without a size, so sizeof works only where
// the entries are.
const std::size_t kExchangeResultCodeCount = sizeof kExchangeResultCodes / sizeof kExchangeResultCodes[0];

// The first match wins, so a second entry for the same code would never be reached.
std::string ExchangeResultInWords(std::int32_t code) {
    for (std::size_t at = 0; at < kExchangeResultCodeCount; ++at) {
        if (kExchangeResultCodes[at].code == code) return kExchangeResultCodes[at].meaning;
    }
    char text[64];
    // Both notations are given, as such codes are listed in either: 1223 becomes "error 1223
    // (0x4C7)". The longest result has 49 characters and fits the buffer.
    std::snprintf(text, sizeof text, "the shell reported error %d (0x%X)", static_cast<int>(code),
                  static_cast<unsigned>(code));
    return text;
}

}  // namespace filetime_tool

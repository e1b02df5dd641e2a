// filetime exchange: two items swap names through ExchangeFilesXKZ; the result code in words, and a look at
// where the items are afterwards.
#include <ostream>

#include "tools/Commands.h"
#include "tools/ExchangeResult.h"
#include "tools/Paths.h"
#include "tools/SystemServices.h"
#include "tools/ToolError.h"

namespace filetime_tool {
namespace {

// What is at a path after the call, told by the identities from before.
std::string WhatIsAt(const std::string& path, const std::optional<FileIdentity>& identity,
                     const FileIdentity& first, const FileIdentity& second, const std::string& firstPath,
                     const std::string& secondPath) {
    if (!identity) return path + " is gone";
    if (*identity == first) return path + " holds the item from " + firstPath;
    if (*identity == second) return path + " holds the item from " + secondPath;
    return path + " holds another item";
}

}  // namespace

void RunExchange(PluginSession& session, const std::string& firstOperand, const std::string& secondOperand,
                 std::ostream& out) {
    // The names themselves are exchanged: a symbolic link is the link.
    const std::string first = ExistingItemPath(firstOperand, false);
    const std::string second = ExistingItemPath(secondOperand, false);
    const std::optional<FileIdentity> firstBefore = IdentityOf(first);
    const std::optional<FileIdentity> secondBefore = IdentityOf(second);
    if (!firstBefore) throw ToolError(kExitFailed, first + ": " + WhyNotExamined(first, false));
    if (!secondBefore) throw ToolError(kExitFailed, second + ": " + WhyNotExamined(second, false));
    if (*firstBefore == *secondBefore)
        throw ToolError(kExitUsage, first + " and " + second + " are the same item");
    // A symbolic link to the other item names it too: exchanged, the link would end up pointing at itself.
    if (IdentityOf(first, true) == secondBefore) {
        throw ToolError(kExitUsage, first + " and " + second + " are the same item (" + first +
                                        " is a symbolic link that resolves to " + second + ")");
    }
    if (IdentityOf(second, true) == firstBefore) {
        throw ToolError(kExitUsage, first + " and " + second + " are the same item (" + second +
                                        " is a symbolic link that resolves to " + first + ")");
    }

    const std::int32_t result = session.exchangeFiles(first, second);

    const std::optional<FileIdentity> atFirst = IdentityOf(first);
    const std::optional<FileIdentity> atSecond = IdentityOf(second);
    const bool exchanged = atFirst == secondBefore && atSecond == firstBefore;
    const bool untouched = atFirst == firstBefore && atSecond == secondBefore;
    const std::string code =
        "ExchangeFilesXKZ returned " + std::to_string(result) + " (" + ExchangeResultInWords(result) + ")";
    const std::string state =
        untouched ? "both items are where they were"
                  : WhatIsAt(first, atFirst, *firstBefore, *secondBefore, first, second) + ", " +
                        WhatIsAt(second, atSecond, *firstBefore, *secondBefore, first, second);
    if (result != 0) throw ExchangeFailed(result, untouched, code + "; " + state);
    if (!exchanged) throw ToolError(kExitFailed, code + ", but the items were not exchanged: " + state);
    out << "exchanged " << first << " and " << second << ": " << code << '\n';
}

}  // namespace filetime_tool

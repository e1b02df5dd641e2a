// filetime exchange: two items swap names through ExchangeFilesXKZ; the result code in words, and a look at
// where the items are afterwards.
#include <ostream>

#include "tools/Commands.h"
#include "tools/ExchangeResult.h"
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

void RunExchange(PluginSession& session, const std::string& first, const std::string& second,
                 std::ostream& out) {
    const std::optional<FileIdentity> firstBefore = IdentityOf(first);
    const std::optional<FileIdentity> secondBefore = IdentityOf(second);
    if (!firstBefore) throw ToolError(kExitFailed, "no such file or folder: " + first);
    if (!secondBefore) throw ToolError(kExitFailed, "no such file or folder: " + second);
    if (*firstBefore == *secondBefore)
        throw ToolError(kExitUsage, first + " and " + second + " are the same item");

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
    if (result != 0) throw ToolError(kExitFailed, code + "; " + state);
    if (!exchanged) throw ToolError(kExitFailed, code + ", but the items were not exchanged: " + state);
    out << "exchanged " << first << " and " << second << ": " << code << '\n';
}

}  // namespace filetime_tool

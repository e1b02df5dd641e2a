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

// What a path names after the call, told by the identities of the two items from before.
enum class Holding { FirstItem, SecondItem, Nothing, AnotherItem };

// Identities are compared, not names, since after an exchange each name stands for a different
// item. A missing identity is tested first because the lines below dereference it. An item that
// matches neither earlier identity, such as one another program put there meanwhile, is
// AnotherItem.
Holding HoldingOf(const std::optional<FileIdentity>& identity, const FileIdentity& first,
                  const FileIdentity& second) {
    if (!identity) return Holding::Nothing;
    if (*identity == first) return Holding::FirstItem;
    if (*identity == second) return Holding::SecondItem;
    return Holding::AnotherItem;
}

// These words are the values of "holds" in the JSON report. The switch has no default, and
// AnotherItem leaves it for the last return, so the function returns a string whatever value it is
// given.
const char* HoldingWords(Holding holding) {
    switch (holding) {
        case Holding::FirstItem:
            return "first item";
        case Holding::SecondItem:
            return "second item";
        case Holding::Nothing:
            return "nothing";
        case Holding::AnotherItem:
            break;
    }
    return "another item";
}

// Names an item by the operand it came from: with operands a and b, SecondItem at a gives "a holds
// the item from b".
std::string WhatIsAt(const std::string& operand, Holding holding, const std::string& firstOperand,
                     const std::string& secondOperand) {
    switch (holding) {
        case Holding::FirstItem:
            return operand + " holds the item from " + firstOperand;
        case Holding::SecondItem:
            return operand + " holds the item from " + secondOperand;
        case Holding::Nothing:
            return operand + " is gone";
        case Holding::AnotherItem:
            break;
    }
    return operand + " holds another item";
}

// The --json report: the paths and what each holds now (as far as the exchange got), the result code.
struct ExchangeReport {
    // First the operands as typed, then each replaced by its resolved path once that is known.
    std::string paths[2];
    std::string errors[2];  // why a path was not taken; empty when it was
    // Stays empty until the call has returned, so an exchange given up earlier reports no "holds"
    // at all.
    std::optional<Holding> holdings[2];
    // Empty means that no code came back. 0 cannot stand for that, because 0 is the code for
    // success.
    std::optional<std::int32_t> result;
    // Set from where the items are found afterwards, not from the result code.
    bool exchanged = false;

    // "result", "meaning" and "exchanged" are present in every report, the first two as null when
    // there is no code; "error" and "holds" are left out of an item that has none.
    std::string text(const PluginSession& session) const {
        JsonValue document = JsonDocumentFor(session);
        document.Add("result", result ? JsonValue(*result) : JsonValue());
        document.Add("meaning", result ? JsonValue(ExchangeResultInWords(*result)) : JsonValue());
        document.Add("exchanged", exchanged);
        JsonValue items = JsonValue::EmptyArray();
        for (int at = 0; at < 2; ++at) {
            JsonValue item = JsonValue::EmptyObject();
            item.Add("path", Utf8ForJson(paths[at]));
            if (!errors[at].empty()) item.Add("error", Utf8ForJson(errors[at]));
            if (holdings[at]) item.Add("holds", HoldingWords(*holdings[at]));
            items.Append(std::move(item));
        }
        document.Add("items", std::move(items));
        return document.Text();
    }
};

// Fills the report step by step and throws ToolError on failure, so the caller can still write out
// what was reached. All the checks come before the call; a throw from one of them means that
// nothing was moved.
void Exchange(PluginSession& session, const std::string& firstOperand, const std::string& secondOperand,
              ExchangeReport& report) {
    // The names themselves are exchanged: a symbolic link is the link.
    report.paths[0] = firstOperand;
    // Both operands are stored before either is resolved, so the report names the second path even
    // when the first one fails.
    report.paths[1] = secondOperand;
    const std::string operands[2] = {firstOperand, secondOperand};
    std::string paths[2];
    for (int at = 0; at < 2; ++at) {
        try {
            paths[at] = ExistingItemPath(operands[at], false);
            report.paths[at] = paths[at];
        } catch (const ToolError& error) {
            // The text goes into the report before the rethrow, as the report is all that
            // RunExchange still has of this step.
            report.errors[at] = error.what();
            throw;
        }
    }
    // These must be read before the call: afterwards nothing else tells which item came from which
    // path.
    const std::optional<FileIdentity> firstBefore = IdentityOf(paths[0]);
    const std::optional<FileIdentity> secondBefore = IdentityOf(paths[1]);
    // Past this loop both identities hold a value, which the dereferences below rely on.
    for (int at = 0; at < 2; ++at) {
        if (!(at == 0 ? firstBefore : secondBefore)) {
            report.errors[at] = operands[at] + ": " + WhyNotExamined(paths[at], false);
            throw ToolError(kExitFailed, report.errors[at]);
        }
    }
    // Catches one item given under two spellings. The usage status makes RunExchange leave out the
    // JSON report.
    if (*firstBefore == *secondBefore) {
        throw ToolError(kExitUsage,
                        secondOperand + ": the same item as " + firstOperand + " (nothing exchanged)");
    }
    // A symbolic link to the other item names it too: exchanged, the link would end up pointing at itself.
    if (IdentityOf(paths[0], true) == secondBefore) {
        throw ToolError(kExitUsage, firstOperand + ": a symbolic link that resolves to " + secondOperand +
                                        ", the same item (nothing exchanged)");
    }
    // The same test the other way round. If no identity comes back for the resolved path, the
    // empty optional cannot equal firstBefore, which holds a value, and the exchange goes on.
    if (IdentityOf(paths[1], true) == firstBefore) {
        throw ToolError(kExitUsage, secondOperand + ": a symbolic link that resolves to " + firstOperand +
                                        ", the same item (nothing exchanged)");
    }

    const std::int32_t result = session.exchangeFiles(paths[0], paths[1]);
    // Stored before anything else can throw, so that a failure report carries the code.
    report.result = result;

    // Both paths are looked at again whatever the code was, since a failed call may have moved one
    // item already.
    const Holding atFirst = HoldingOf(IdentityOf(paths[0]), *firstBefore, *secondBefore);
    const Holding atSecond = HoldingOf(IdentityOf(paths[1]), *firstBefore, *secondBefore);
    report.holdings[0] = atFirst;
    report.holdings[1] = atSecond;
    report.exchanged = atFirst == Holding::SecondItem && atSecond == Holding::FirstItem;
    // Not the opposite of exchanged: if the first path holds nothing and the second its own item,
    // both are false, and the state text then describes each path by itself.
    const bool untouched = atFirst == Holding::FirstItem && atSecond == Holding::SecondItem;
    const std::string code = "ExchangeFilesXKZ returned " + std::to_string(result);
    const std::string state = untouched
                                  ? "both items are where they were"
                                  : WhatIsAt(firstOperand, atFirst, firstOperand, secondOperand) + ", " +
                                        WhatIsAt(secondOperand, atSecond, firstOperand, secondOperand);
    if (result != 0) {
        throw ExchangeFailed(result, untouched,
                             firstOperand + ": " + ExchangeResultInWords(result) + " (" + code +
                                 "; not exchanged with " + secondOperand + ": " + state + ")");
    }
    // A result of 0 is not enough. If both items are still in place, this fails with
    // "ExchangeFilesXKZ returned 0, but both items are where they were".
    if (!report.exchanged) {
        throw ToolError(kExitFailed, firstOperand + ": not exchanged with " + secondOperand + " after all (" +
                                         code + ", but " + state + ")");
    }
}

}  // namespace

// Success and failure both write the JSON report to out; a failure is rethrown after it, so the
// caller still gets the message and the status. Exceptions other than ToolError pass through
// without a report.
void RunExchange(PluginSession& session, const std::string& first, const std::string& second,
                 std::ostream& out, bool json) {
    ExchangeReport report;
    try {
        Exchange(session, first, second, report);
    } catch (const ToolError& error) {
        // A line that cannot be understood gets no report; one that was tried does, as far as it got.
        if (json && error.status() == kExitFailed) out << report.text(session);
        throw;
    }
    if (json) {
        out << report.text(session);
        return;
    }
    // Exchange throws for every other code, so 0 can be written here as a constant.
    out << "exchanged " << first << " and " << second << ": ExchangeFilesXKZ returned 0 ("
        << ExchangeResultInWords(0) << ")\n";
}

}  // namespace filetime_tool

// AddExtendsClause and AddAssignsClause on declarations and class names of any length and shape (any bytes
// but the terminator), and AddAssignsClause also on texts that AddExtendsClause did not make. A rewritten
// text is exactly what the rules compose, or null when it would not fit the 1000-byte work buffer; nothing
// is written beyond the buffer; AddAssignsClause gives back the text it was handed on every way (libFuzzer's
// leak check sees a text kept), and its error line comes only for a text with neither parenthesis nor blank.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "registration/DeclarationClauses.h"
#include "registration/HeapText.h"

namespace {

std::string NoTerminators(std::string text) {
    for (char& c : text) {
        if (c == '\0') c = '(';  // a terminator in the middle would only shorten the text
    }
    return text;
}

// What the rules compose; the caller judges whether it fits.
std::string ExpectedExtends(const std::string& declaration, const std::string& className) {
    const std::size_t position = declaration.find_first_of("( ");
    const std::string clause = "(extends ref as " + className;
    if (position == std::string::npos) return declaration + clause + ")";
    if (declaration[position] == '(')
        return declaration.substr(0, position) + clause + ", " + declaration.substr(position + 1);
    return declaration.substr(0, position) + clause + ")" + declaration.substr(position);
}

// None when the text has neither a closing parenthesis nor a blank.
std::optional<std::string> ExpectedAssigns(const std::string& text) {
    const std::size_t close = text.find(')');
    if (close != std::string::npos)
        return text.substr(0, close) + ", assigns value" + text.substr(close + 1) + ")";
    const std::size_t blank = text.find(' ');
    if (blank != std::string::npos)
        return text.substr(0, blank) + "(assigns value" + text.substr(blank) + ")";
    return std::nullopt;
}

// A text of this length certainly fits the work buffer, and one of at least its capacity certainly does not;
// the exact bound in between is the unit tests' matter.
void CheckFit(const char* result, const std::string& expected, const char* what) {
    if (expected.size() + 2 < kDeclarationCapacity) {
        FUZZ_CHECK(result != nullptr, what << ": no text, yet " << expected.size() << " characters fit");
    }
    if (expected.size() >= kDeclarationCapacity) {
        FUZZ_CHECK(result == nullptr, what << ": a text of " << expected.size() << " characters");
    }
    if (result)
        FUZZ_CHECK(result == expected, what << ": \"" << result << "\", expected \"" << expected << "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool extendsFirst = input.ConsumeIntegralInRange(0, 3) != 0;
    const std::string className = NoTerminators(input.ConsumeRandomLengthString(1200));
    const std::string declaration = NoTerminators(input.ConsumeRemainingBytesAsString());
    FuzzHostSession session(2020.02);  // the error line goes to the debugger output

    std::string handed = declaration;
    if (extendsFirst) {
        char* extended = AddExtendsClause(declaration.c_str(), className.c_str());
        CheckFit(extended, ExpectedExtends(declaration, className), "AddExtendsClause");
        if (!extended) return 0;
        handed = extended;
        // The setter form is made from the getter form, which AddAssignsClause takes over.
        char* setter = AddAssignsClause(extended);
        const std::optional<std::string> expected = ExpectedAssigns(handed);
        FUZZ_CHECK(expected.has_value(), "AddExtendsClause left neither a closing parenthesis nor a blank");
        CheckFit(setter, *expected, "AddAssignsClause");
        FreeHeapText(setter);
        FUZZ_CHECK(FuzzHostSession::lines() == 0, "a line for a text that has a parenthesis");
        return 0;
    }

    char* text = CopyHeapText(declaration.c_str());
    char* rewritten = AddAssignsClause(text);
    const std::optional<std::string> expected = ExpectedAssigns(declaration);
    if (expected) {
        CheckFit(rewritten, *expected, "AddAssignsClause");
        FUZZ_CHECK(FuzzHostSession::lines() == 0, "an error line for a text with a parenthesis or blank");
    } else {
        FUZZ_CHECK(rewritten == nullptr, "a setter form of a text with neither parenthesis nor blank");
        FUZZ_CHECK(FuzzHostSession::lines() == 1,
                   "no error line for a text with neither parenthesis nor blank");
    }
    FreeHeapText(rewritten);
    return 0;
}

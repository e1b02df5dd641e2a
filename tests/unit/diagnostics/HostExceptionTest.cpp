// Host exceptions: raising by class name with its fallback, the translation of standard-library exceptions,
// and the guard around the text conversion.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>

#include "diagnostics/HostException.h"
#include "hostapi/TextEncodings.h"
#include "support/CaseNames.h"
#include "support/PluginFixture.h"
#include "text/NativeTextToHostString.h"

namespace {

using case_names::operator<<;  // cases print as their names in test reports

struct RaiseCase {
    const char* name;
    const char* className;
    // May be null. Null and empty text are both expected to end as no message at all, not as an
    // empty string.
    const char* message;
    // The test calls this without checking it, so a row with nothing to prepare passes Nothing; an
    // empty std::function would throw std::bad_function_call.
    std::function<void(standin::StandInHost&)> prepare;
    std::optional<std::string> raisedClass;  // none: nothing is raised
    // With raisedClass set, nullopt means the exception arrives without a message. With
    // raisedClass empty it is not compared.
    std::optional<std::string> raisedMessage;
    int instancesMade;
};

void Nothing(standin::StandInHost&) {}

// The rows separate three kinds of failure. A class that cannot be had falls back to
// RuntimeException and keeps its message; a message that cannot be built or set is dropped while
// the class stays; and when no instance can be made or raised, the call ends quietly.
const RaiseCase kRaiseCases[] = {
    {"NilFolderItem", "NilObjectException", "folderitem is nil", Nothing, "NilObjectException",
     "folderitem is nil", 1},
    {"UnknownClassFallsBack", "NoSuchException", "it failed", Nothing, "RuntimeException", "it failed", 1},
    {"WithdrawnClassFallsBack", "OutOfMemoryException", "no memory",
     [](standin::StandInHost& host) { host.withdrawClass("OutOfMemoryException"); }, "RuntimeException",
     "no memory", 1},
    {"NoInstanceAtAll", "NilObjectException", "folderitem is nil",
     [](standin::StandInHost& host) {
         // Both classes have to go: with only the first withdrawn, the row would end in the
         // RuntimeException fallback, as WithdrawnClassFallsBack does.
         host.withdrawClass("NilObjectException");
         host.withdrawClass("RuntimeException");
     },
     std::nullopt, std::nullopt, 0},
    {"NoNewInstanceService", "NilObjectException", "folderitem is nil",
     [](standin::StandInHost& host) { host.withdraw("PluginNewInstance"); }, std::nullopt, std::nullopt, 0},
    {"EmptyMessageIsNull", "NilObjectException", "", Nothing, "NilObjectException", std::nullopt, 1},
    {"NullMessage", "NilObjectException", nullptr, Nothing, "NilObjectException", std::nullopt, 1},
    {"MessageNotBuilt", "NilObjectException", "folderitem is nil",
     [](standin::StandInHost& host) { host.failNext("REALBuildStringWithEncoding"); }, "NilObjectException",
     std::nullopt, 1},
    {"MessageNotSet", "NilObjectException", "folderitem is nil",
     [](standin::StandInHost& host) { host.failNext("REALSetPropValueString"); }, "NilObjectException",
     std::nullopt, 1},
    {"NoRaiseService", "NilObjectException", "folderitem is nil",
     [](standin::StandInHost& host) { host.withdraw("RuntimeRaiseException"); }, std::nullopt, std::nullopt,
     1},
    {"Utf8Message", "RuntimeException", "caf\xC3\xA9", Nothing, "RuntimeException", "caf\xC3\xA9", 1},
};

class RaiseHostExceptionTest : public PluginFixture, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(RaiseHostExceptionTest, RaisesTheNamedClassOrItsFallback) {
    const RaiseCase& c = GetParam();
    // Has to come before the raise, because the withdrawals and planned failures must already be
    // in place when the services are used.
    c.prepare(host());
    RaiseHostException(c.className, c.message);

    const auto& raised = host().raised();
    if (!c.raisedClass) {
        EXPECT_TRUE(raised.empty());
    } else {
        // An assertion rather than an expectation, since raised[0] below would be out of range on
        // an empty list.
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0].className, *c.raisedClass);
        // Both sides are optional, so nullopt matches only nullopt: an empty string raised for
        // EmptyMessageIsNull would fail here.
        EXPECT_EQ(raised[0].message, c.raisedMessage);
        EXPECT_EQ(raised[0].errorNumber, 0);
        EXPECT_EQ(host().integerProperty(raised[0].instance, "ErrorNumber"), 0);
    }
    int made = 0;
    // These are the classes the rows can end up instantiating. A row that uses a further class
    // needs it added here, or its instances escape both the count and the reference check.
    for (const char* exceptionClass : {"NilObjectException", "OutOfMemoryException", "RuntimeException"}) {
        for (void* instance : host().instances(exceptionClass)) {
            ++made;
            EXPECT_EQ(host().refs(instance).pluginHolds, 0) << "the plugin keeps no reference";
            // "ErrorNumber" is set to 0 after "Message" (when that write was made).
            const auto& writes = host().writes(instance);
            // Stops before back(), which is undefined on an empty container.
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes.back().name, "ErrorNumber");
            // std::get throws if the variant holds another type, so this also pins the property as
            // a 32-bit integer.
            EXPECT_EQ(std::get<std::int32_t>(writes.back().value), 0);
            // Two writes must be "Message" and then "ErrorNumber". A single write is "ErrorNumber"
            // alone, which the check on back() has already settled.
            if (writes.size() == 2) {
                EXPECT_EQ(writes.front().name, "Message");
            }
            // Three or more writes would pass by the branch above unseen; this bound catches them.
            EXPECT_LE(writes.size(), 2u);
        }
    }
    // Catches an object that was made and then abandoned, which the list of raised exceptions
    // alone would not show.
    EXPECT_EQ(made, c.instancesMade);
    // The message string is given back in every case.
    for (void* string : host().strings()) EXPECT_EQ(host().refs(string).pluginHolds, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RaiseHostExceptionTest, ::testing::ValuesIn(kRaiseCases),
                         case_names::ByName());

// An exception whose description is chosen by the test, null included.
class DescribedException : public std::exception {
  public:
    // Keeps the pointer without copying the text, so the text must outlive the exception; the rows
    // pass a literal or null.
    explicit DescribedException(const char* description) : description_(description) {}
    const char* what() const noexcept override { return description_; }

  private:
    const char* description_;
};

// Its dynamic type is not std::overflow_error itself, so the row passes only if derived classes
// are matched too, not just the exact type.
class DerivedOverflow : public std::overflow_error {
  public:
    DerivedOverflow() : std::overflow_error("derived") {}
};

// Each row fills exactly one of message and baseText. With both null the test would build a
// std::string from a null pointer, which is undefined.
struct TranslateCase {
    const char* name;
    // Throws instead of handing over an exception object, so the handler sees the full dynamic
    // type; a copy held as std::exception would be sliced.
    std::function<void()> raise;
    const char* hostClass;
    // The whole message; null where the library writes the description: then the base text, ": " and what().
    const char* message;
    const char* baseText;
};

// An empty or null description changes the ending: "too big" gives "C++ reports overflow error:
// too big", while "" gives "C++ reports overflow error." with a full stop and no colon.
// std::length_error is neither a range nor an overflow type, so it takes the general
// RuntimeException text.
const TranslateCase kTranslateCases[] = {
    {"BadAlloc", [] { throw std::bad_alloc(); }, "OutOfMemoryException", nullptr,
     "Failed to allocate memory"},
    {"BadArrayNewLength", [] { throw std::bad_array_new_length(); }, "OutOfMemoryException", nullptr,
     "Failed to allocate memory"},
    {"RangeError", [] { throw std::range_error("index 7"); }, "OutOfBoundsException",
     "C++ reports range error: index 7", nullptr},
    {"OutOfRange", [] { throw std::out_of_range("index 7"); }, "OutOfBoundsException",
     "C++ reports range error: index 7", nullptr},
    {"Overflow", [] { throw std::overflow_error("too big"); }, "OutOfBoundsException",
     "C++ reports overflow error: too big", nullptr},
    {"OverflowEmptyDescription", [] { throw std::overflow_error(""); }, "OutOfBoundsException",
     "C++ reports overflow error.", nullptr},
    {"DerivedOverflow", [] { throw DerivedOverflow(); }, "OutOfBoundsException",
     "C++ reports overflow error: derived", nullptr},
    {"Underflow", [] { throw std::underflow_error("too small"); }, "OutOfBoundsException",
     "C++ reports underflow error: too small", nullptr},
    {"BadCast", [] { throw std::bad_cast(); }, "IllegalCastException", nullptr, "C++ Illegal Cast Exception"},
    {"LengthErrorIsOutsideTheTable", [] { throw std::length_error("string too long"); }, "RuntimeException",
     "C++ Exception: string too long", nullptr},
    {"OtherEmptyDescription", [] { throw DescribedException(""); }, "RuntimeException", "C++ Exception.",
     nullptr},
    {"OtherNullDescription", [] { throw DescribedException(nullptr); }, "RuntimeException", "C++ Exception.",
     nullptr},
};

class TranslateCppExceptionTest : public PluginFixture,
                                  public ::testing::WithParamInterface<TranslateCase> {};

TEST_P(TranslateCppExceptionTest, RaisesTheFittingHostException) {
    const TranslateCase& c = GetParam();
    std::string expected;
    try {
        c.raise();
        // FAIL returns from the test, so a row that throws nothing stops here instead of comparing
        // against an empty expected text.
        FAIL() << "nothing thrown";
    } catch (const std::exception& exception) {
        // Computed inside the handler, while the exception and its what() text are alive. For
        // BadAlloc this gives "Failed to allocate memory: " followed by the library's own wording.
        expected = c.message ? c.message : std::string(c.baseText) + ": " + exception.what();
        TranslateCppException(exception);
    }
    const auto& raised = host().raised();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].className, c.hostClass);
    EXPECT_EQ(raised[0].message, expected);
    EXPECT_EQ(raised[0].errorNumber, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, TranslateCppExceptionTest, ::testing::ValuesIn(kTranslateCases),
                         case_names::ByName());

// Host services that throw once (the next call goes to the host), standing in for anything that throws
// inside the conversion. The exception translation builds its message through the same service.
std::function<void()> pendingBuildThrow;
// Separate from pendingBuildThrow so that one service can throw while the other still passes its
// calls to the host.
std::function<void()> pendingConvertThrow;
// The host's own entries, to which the replacements forward. Both are null until
// ConversionGuardTest::SetUp fills them, so the replacements must not be called before that.
void* hostBuildWithEncoding = nullptr;
void* hostConvert = nullptr;

HostString ThrowingBuild(const char* bytes, std::int32_t count, TextEncoding encoding) {
    // The slot is emptied before the stored function runs. Clearing it afterwards would never
    // happen, as the throw skips the rest, and the translation's own call through this service
    // would then throw again.
    if (auto raise = std::exchange(pendingBuildThrow, nullptr)) raise();
    return reinterpret_cast<HostString (*)(const char*, std::int32_t, TextEncoding)>(hostBuildWithEncoding)(
        bytes, count, encoding);
}

HostString ThrowingConvert(HostString string, TextEncoding encoding) {
    if (auto raise = std::exchange(pendingConvertThrow, nullptr)) raise();
    return reinterpret_cast<HostString (*)(HostString, TextEncoding)>(hostConvert)(string, encoding);
}

struct GuardCase {
    const char* name;
    // Only "REALConvertString" is told apart by the test; any other name arms the build service.
    const char* throwingService;
    TextEncoding code;
    std::function<void()> raise;
    const char* hostClass;
    // Null where the text ends in the library's own wording; then only its beginning is checked.
    const char* message;
};

// The thrown int and the thrown character pointer do not derive from std::exception, so a handler
// for that type misses them; they are expected to give the fixed sentence instead. The UTF-16 rows
// are the ones that reach REALConvertString.
const GuardCase kGuardCases[] = {
    {"StandardException", "REALBuildStringWithEncoding", kTextEncodingUTF8,
     [] { throw std::out_of_range("where"); }, "OutOfBoundsException", "C++ reports range error: where"},
    {"UnnamedException", "REALBuildStringWithEncoding", kTextEncodingUTF8, [] { throw 42; },
     "RuntimeException", "Sorry, but there was an unnamed C++ Exception."},
    {"DuringUTF16Conversion", "REALConvertString", kREALTextEncodingUTF16, [] { throw std::bad_alloc(); },
     "OutOfMemoryException", nullptr},
    {"UnnamedDuringUTF16Conversion", "REALConvertString", kREALTextEncodingUTF16, [] { throw "text"; },
     "RuntimeException", "Sorry, but there was an unnamed C++ Exception."},
};

class ConversionGuardTest : public PluginFixture, public ::testing::WithParamInterface<GuardCase> {
  protected:
    void SetUp() override {
        PluginFixture::SetUp();
        // Both entries are stored before the replacements go in, so no replacement can run while
        // its forwarding pointer is still null.
        hostBuildWithEncoding = HostEntry("REALBuildStringWithEncoding");
        hostConvert = HostEntry("REALConvertString");
        OverrideService("REALBuildStringWithEncoding", reinterpret_cast<void*>(&ThrowingBuild));
        OverrideService("REALConvertString", reinterpret_cast<void*>(&ThrowingConvert));
    }
    // The slots are globals and outlive the test. A throw left unspent, because its service was
    // not reached, would otherwise go off in a later test or in the base class's own teardown,
    // hence the clearing first.
    void TearDown() override {
        pendingBuildThrow = nullptr;
        pendingConvertThrow = nullptr;
        PluginFixture::TearDown();
    }
};

TEST_P(ConversionGuardTest, NothingEscapesAndTheResultIsNull) {
    const GuardCase& c = GetParam();
    // A reference, so that arming it sets the global slot and the later check sees whether that
    // slot was spent.
    std::function<void()>& pending =
        std::string(c.throwingService) == "REALConvertString" ? pendingConvertThrow : pendingBuildThrow;
    pending = c.raise;
    // Four bytes with zeros among them, which is "AB" in little-endian UTF-16. The length is
    // passed as 4 because a search for the terminator would stop after the first byte.
    const char text[] = "A\0B\0";
    HostString result = nullptr;
    // If the call did throw, result would keep its initial null and the next check would pass, so
    // the escape has to be tested for itself.
    EXPECT_NO_THROW(result = REALBuildUnicodeString(text, 4, c.code));
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(pending) << "the service was not reached";

    const auto& raised = host().raised();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].className, c.hostClass);
    ASSERT_TRUE(raised[0].message.has_value());
    if (c.message) {
        EXPECT_EQ(*raised[0].message, c.message);
    } else {
        // rfind limited to position 0 returns 0 only when the text starts with these words.
        EXPECT_EQ(raised[0].message->rfind("Failed to allocate memory", 0), 0u) << *raised[0].message;
    }
    // Temporaries built before the throw are given back (the audit at the end says so too).
    for (void* string : host().strings()) EXPECT_EQ(host().refs(string).pluginHolds, 0);
}

INSTANTIATE_TEST_SUITE_P(Throws, ConversionGuardTest, ::testing::ValuesIn(kGuardCases), case_names::ByName());

}  // namespace

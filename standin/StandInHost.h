// The stand-in host: the host's side of the plugin interface, for unit tests, end-to-end tests and the
// command-line host. It knows the plugin only through the binary interface (resolver, plain C entry points,
// records read by word offset) and includes nothing of the plugin.
//
//   standin::StandInHost host{2020.02};              // or {std::nullopt}: "REALGetRBVersion" not offered
//   host.withdraw("REALBuildString");                // the resolver answers null for it from now on
//   REALPluginMain(host.resolver());
//   HostObject item = host.makeFolderItem("C:\\a.txt", standin::kEncodingUTF16);  // held by the test
//   HostObject date = host.adopt(getter(item, 1));   // the plugin's new Date, taken over by the test
//   EXPECT_EQ(host.integerProperty(date, "Year"), 2021);
//   EXPECT_TRUE(host.audit().clean()) << host.audit();
//
// Only one host is alive at a time: while it lives it is the process-wide current host that the resolver and
// every service entry point use. References are counted in two columns: the plugin's (new values that a
// service hands out, REALLockObject/REALLockString, minus the unlocks) and the host's own (the test's values,
// a DateTime's hold on its TimeZone, a raised exception, a stored string property). audit() reports what the
// plugin still holds and every misuse seen (unlock below zero, unknown or released handles, ...).
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace standin {

using HostObject = void*;
using HostString = void*;
using HostResolver = void* (*)(const char* name);
using TextEncoding = std::uint32_t;

inline constexpr TextEncoding kEncodingMacRoman = 0x00000000;
inline constexpr TextEncoding kEncodingUTF16 = 0x00000100;  // native byte order
inline constexpr TextEncoding kEncodingISOLatin1 = 0x00000201;
inline constexpr TextEncoding kEncodingWindowsLatin1 = 0x00000500;
inline constexpr TextEncoding kEncodingASCII = 0x00000600;
inline constexpr TextEncoding kEncodingUTF8 = 0x08000100;
inline constexpr TextEncoding kEncodingUTF32 = 0x0C000100;    // native byte order
inline constexpr TextEncoding kEncodingUnknown = 0x0000FFFF;  // converted as Windows Latin 1

// The constructors that REALLoadObjectMethod finds, by their declaration texts.
inline constexpr const char kDateConstructorWithOffset[] =
    "Constructor(Year as Integer, Month as Integer, Day as Integer, Hour as Integer, Minute as Integer, "
    "Second "
    "as Integer, GMTOffset as Double)";
inline constexpr const char kDateConstructorLocal[] =
    "Constructor(Year as Integer, Month as Integer, Day as Integer, hour as Integer, minute as Integer, "
    "second "
    "as Integer)";
inline constexpr const char kTimeZoneConstructor[] = "Constructor(gmtOffsetInSeconds As Integer)";
inline constexpr const char kDateTimeConstructor[] =
    "Constructor(year As integer, month As integer, day As integer, hour As integer = 0, minute As integer = "
    "0, "
    "second As integer = 0, nanoseconds As Integer = 0, timezone As TimeZone = Nil)";

// The GMT offset that asks the 7-argument Date constructor for local time.
inline constexpr double kLocalTimeOffset = -10000.0;

// How a string's data sit in memory. Normally they are followed by four zero bytes; unterminated data are
// followed by non-zero bytes instead (readable, so a reader that checks the unit after the text is safe).
struct StringShape {
    bool zeroTerminated = true;
};

// One property write made through a service, in the order made.
struct PropertyWrite {
    std::string name;
    std::variant<std::int32_t, double, HostString> value;  // as passed
    std::optional<std::string> text;  // a string value as UTF-8 at the time of the write; none for null
    bool accepted = false;            // false: the class has no property of that name and type
};

// The arguments a constructor entry point was called with.
struct ConstructorCall {
    std::string_view declaration;        // one of the constructor texts above
    std::vector<std::int32_t> integers;  // in the order of the declaration
    std::optional<double> gmtOffset;     // the 7-argument Date constructor only
    HostObject timeZone = nullptr;       // the DateTime constructor only
};

// What RuntimeRaiseException was handed; the host keeps the instance alive.
struct RaisedException {
    HostObject instance = nullptr;
    std::string className;
    std::optional<std::string> message;  // "Message" as UTF-8; none when it was never set or set to null
    std::int32_t errorNumber = 0;
};

enum class RegistrationKind { ClassExtension, Method, Module };

struct Registration {
    RegistrationKind kind;
    const void* record;
};

struct RefCounts {
    std::int32_t pluginHolds = 0;
    std::int32_t hostHolds = 0;
    std::int32_t locks = 0;    // REALLockObject / REALLockString
    std::int32_t unlocks = 0;  // REALUnlockObject / REALUnlockString, the refused ones not counted
    bool alive = false;
};

struct AuditReport {
    std::vector<std::string> holds;   // what the plugin still holds beyond what the test allowed
    std::vector<std::string> errors;  // misuse seen since the host was made
    bool clean() const { return holds.empty() && errors.empty(); }
};
std::ostream& operator<<(std::ostream& out, const AuditReport& report);

struct HostState;

class StandInHost {
  public:
    // version: what "REALGetRBVersion" answers; none: the service is not offered. Throws std::logic_error
    // while another host is alive.
    explicit StandInHost(std::optional<double> version);
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    // --- Services and the resolver. Every name-taking call throws std::invalid_argument for a name the
    // host does not know, so that a misspelt name cannot pass unnoticed.
    HostResolver resolver() const;
    void withdraw(std::string_view service);
    std::int32_t lookups(std::string_view name) const;  // how often the resolver was asked, offered or not
    std::int32_t calls(std::string_view service) const;
    // The next `count` calls of the service, after `skip` calls that go through, do nothing and return the
    // service's zero result (null, false, 0).
    void failNext(std::string_view service, std::int32_t count = 1, std::int32_t skip = 0);
    std::optional<std::int32_t> announcedApiLevel() const;
    const std::vector<Registration>& registrations() const;

    // --- Classes and constructors.
    void withdrawClass(std::string_view className);          // PluginNewInstance then yields null
    void withdrawConstructor(std::string_view declaration);  // REALLoadObjectMethod then yields null

    // --- Values made by the test; each comes with one host hold, the test's, dropped with release().
    HostString makeString(std::string_view utf8, TextEncoding encoding);  // converted; throws if it cannot be
    HostString makeRawString(std::string_view bytes, TextEncoding encoding, StringShape shape = {});
    HostObject makeObject(std::string_view className);
    HostObject makeDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                        std::int32_t minute, std::int32_t second, double gmtOffset = 0.0);
    HostObject makeTimeZone(std::int32_t secondsFromGMT);
    HostObject makeDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                            std::int32_t minute, std::int32_t second, std::int32_t nanosecond,
                            HostObject timeZone);
    // pathEncoding: the encoding in which REALpathFromFolderItem hands the path out.
    HostObject makeFolderItem(std::string_view utf8Path, TextEncoding pathEncoding = kEncodingUTF8);
    HostObject makeFolderItemWithPathBytes(std::string_view pathBytes, TextEncoding pathEncoding,
                                           StringShape shape = {});
    void release(void* objectOrString);
    // Moves one reference from the plugin to the test (a value the plugin returned to the host).
    void* adopt(void* objectOrString);
    // The plugin may keep up to `count` references without the audit reporting them.
    void allowPluginHold(void* objectOrString, std::int32_t count);

    // --- Objects. Inspection of a handle the host never made throws std::invalid_argument.
    std::string className(HostObject object) const;
    std::optional<std::int32_t> integerProperty(HostObject object, std::string_view name) const;
    std::optional<double> doubleProperty(HostObject object, std::string_view name) const;
    std::optional<std::string> stringProperty(HostObject object, std::string_view name) const;  // UTF-8
    HostObject objectProperty(HostObject object, std::string_view name) const;
    // Year, Month, Day, Hour, Minute and Second of a Date or DateTime in one read, as integerProperty reads
    // them; none for an object of another class.
    std::optional<std::array<std::int32_t, 6>> calendarFields(HostObject object) const;
    const std::vector<PropertyWrite>& writes(HostObject object) const;
    std::optional<ConstructorCall> constructorCall(HostObject object) const;
    // False for a Date made from local fields that may name two instants (in a repeated hour): its GMTOffset
    // is the earlier instant's, whichever was meant (standin/LocalTime.h).
    bool offsetIsCertain(HostObject date) const;
    std::vector<HostObject> instances(std::string_view className) const;  // made so far, in order
    std::int32_t pathRequests(HostObject folderItem) const;
    const std::vector<RaisedException>& raised() const;
    // Seams for property reads: a value set here is not recorded as a write; a failed read answers false.
    void setIntegerProperty(HostObject object, std::string_view name, std::int32_t value);
    void failPropertyRead(HostObject object, std::string_view name);

    // --- Strings.
    std::optional<std::string> text(HostString string) const;  // as UTF-8; none when it does not convert
    std::string bytes(HostString string) const;
    TextEncoding encoding(HostString string) const;
    std::vector<HostString> strings() const;  // every string made so far, in order

    // --- Reference audit.
    RefCounts refs(void* objectOrString) const;
    AuditReport audit() const;

  private:
    std::unique_ptr<HostState> state_;
};

// The host's text conversion; none when the text cannot be represented in the target encoding.
std::optional<std::string> ConvertText(std::string_view bytes, TextEncoding from, TextEncoding to);

}  // namespace standin

#include "tools/PluginSession.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "standin/LocalTime.h"
#include "standin/PluginLibrary.h"
#include "tools/SystemServices.h"
#include "tools/ToolError.h"

#ifndef FILETIME_DEFAULT_LIBRARY
#error "the build names the library's file in FILETIME_DEFAULT_LIBRARY"
#endif
#ifndef FILETIME_INSTALLED_LIBRARY_FOLDER
#error \
    "the build names the installed library's folder, relative to the tool's, in FILETIME_INSTALLED_LIBRARY_FOLDER"
#endif

namespace filetime_tool {
namespace {

constexpr char kLibraryVariable[] = "FILETIME_LIBRARY";

// One host reference this program holds (a value it made, or one the plugin handed back), dropped at the
// end of the scope.
class HeldValue {
  public:
    // Takes over a reference the caller already has and adds none of its own; null stands for
    // holding nothing.
    HeldValue(standin::StandInHost& host, void* value) : host_(host), value_(value) {}
    ~HeldValue() { reset(nullptr); }
    // A copy would release the same reference a second time.
    HeldValue(const HeldValue&) = delete;
    HeldValue& operator=(const HeldValue&) = delete;

    void* get() const { return value_; }
    // The old reference is dropped before the new value is stored, so the new one must bring a
    // reference of its own.
    void reset(void* value) {
        if (value_) host_.release(value_);
        value_ = value;
    }
    // A value the plugin returned: its reference passes from the plugin to this program.
    void take(void* returned) { reset(returned ? host_.adopt(returned) : nullptr); }

  private:
    standin::StandInHost& host_;
    void* value_;
};

// A property the host object does not have reads as 0.
std::int32_t IntegerOf(const standin::StandInHost& host, standin::HostObject object, const char* name) {
    return host.integerProperty(object, name).value_or(0);
}

// Copies everything it needs into the reading, so the host object may be released afterwards.
// `date` must not be null, and an object of another class is an error that names the call it came
// from.
DateReading ReadingOf(const standin::StandInHost& host, standin::HostObject date, const std::string& call) {
    const std::string className = host.className(date);
    if (className != "Date" && className != "DateTime")
        throw ToolError(kExitFailed, call + " returned a " + className + ", not a date");
    DateReading reading;
    CalendarFields& f = reading.fields;
    // In the order year, month, day, hour, minute, second; all zeros when the host gives no
    // fields.
    const std::array<std::int32_t, 6> fields =
        host.calendarFields(date).value_or(std::array<std::int32_t, 6>{});
    f = CalendarFields{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    if (className == "Date") {
        const double hours = host.doubleProperty(date, "GMTOffset").value_or(0.0);
        // The property is in hours and may have a fraction: 5.5 becomes 19800 seconds. Rounding,
        // not cutting off, keeps a product that falls just short of a whole second from losing
        // one.
        reading.offsetSeconds = static_cast<std::int32_t>(std::lround(hours * 3600.0));
        reading.offsetCertain = host.offsetIsCertain(date);
    } else if (standin::HostObject zone = host.objectProperty(date, "TimeZone")) {
        // The zone gives the offset in seconds directly, so there is nothing to work out from the
        // fields.
        reading.offsetSeconds = IntegerOf(host, zone, "SecondsFromGMT");
    } else {
        // A DateTime without a time zone is in local time, with the offset in force at its date.
        const standin::LocalOffset local =
            standin::LocalOffsetOf(f.year, f.month, f.day, f.hour, f.minute, f.second);
        reading.offsetSeconds = local.seconds;
        // In an hour the clock shows twice the fields fit two offsets; readTime sees this flag and
        // asks for the UTC time as well.
        reading.offsetCertain = !local.mayNameTwoInstants;
    }
    return reading;
}

}  // namespace

namespace {

// When the current folder cannot be had the path is kept as given, so the load is still tried and
// a message still has a path to show. The path is tidied as text only: the file need not exist and
// links are not followed.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), error);
    return error ? path : absolute.lexically_normal().u8string();
}

// More than a day apart, a local and a UTC reading are not of the same time (the item changed between
// the two calls); the local reading's own offset is the better guess then.
constexpr std::int64_t kLargestOffsetSeconds = 86'400;

}  // namespace

namespace {

// Where an installed library is for this program; empty when the system cannot tell where this program is,
// or when that is the folder beside it.
std::string InstalledLibraryPath() {
    // With the tool in /opt/x/bin and "../lib" as the installed folder, this gives the library's
    // file in /opt/x/lib.
    const std::string folder = ExecutableFolder();
    if (folder.empty()) return {};
    const std::filesystem::path installed =
        (std::filesystem::u8path(folder) / FILETIME_INSTALLED_LIBRARY_FOLDER / FILETIME_DEFAULT_LIBRARY)
            .lexically_normal();
    const std::filesystem::path beside = std::filesystem::u8path(folder) / FILETIME_DEFAULT_LIBRARY;
    // Both paths are normalised before they are compared, so the same place written in two ways
    // counts as one. Empty then keeps it from being named twice in a message.
    return installed == beside.lexically_normal() ? std::string() : installed.u8string();
}

}  // namespace

// The option goes before the environment variable, and that before the places searched by default.
// A path the user named is taken even if nothing is there, with no fallback to another library;
// the failure shows up in LibraryProblem.
LibraryChoice ChooseLibrary(const std::string& given) {
    if (!given.empty()) return {Absolute(given), LibrarySource::Option, {}};
    // A variable that is set but empty counts as not set.
    if (const char* variable = std::getenv(kLibraryVariable); variable && *variable)
        return {Absolute(variable), LibrarySource::Environment, {}};
    const std::string folder = ExecutableFolder();
    // Without the tool's own folder there is only the bare file name, which is taken from the
    // current folder.
    if (folder.empty()) return {Absolute(FILETIME_DEFAULT_LIBRARY), LibrarySource::Beside, {}};
    // In the build tree the library is beside this program; installed, in the library folder (../lib).
    const std::filesystem::path beside = std::filesystem::u8path(folder) / FILETIME_DEFAULT_LIBRARY;
    const std::string installed = InstalledLibraryPath();
    // The overloads with an error code do not throw; a place that cannot be examined counts as one
    // without the file.
    std::error_code error;
    if (!installed.empty() && !std::filesystem::exists(beside, error) &&
        std::filesystem::exists(std::filesystem::u8path(installed), error))
        return {installed, LibrarySource::Installed, {}};
    // Also the answer when neither place has the library. The installed path goes along as the
    // other place, so that the message can name both.
    return {beside.u8string(), LibrarySource::Beside, installed};
}

namespace {

// Says who named the path only where the user did; for a place found by default the path alone is
// enough.
std::string LibraryNamed(const LibraryChoice& choice) {
    switch (choice.source) {
        case LibrarySource::Option:
            return choice.path + " (named by --library)";
        case LibrarySource::Environment:
            return choice.path + " (named by " + kLibraryVariable + ")";
        case LibrarySource::Beside:
        case LibrarySource::Installed:
            break;
    }
    return choice.path;
}

// Why the chosen library cannot be had, in the loader's words or ours; empty when it loads and exports the
// entry point (which is not called).
std::string LibraryProblem(const LibraryChoice& choice, standin::PluginEntry* entry) {
    // Examined before loading so that a missing file or a folder gets a short reason in place of
    // the loader's own. The error code only keeps the calls from throwing; the outcome is read
    // from their results.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(choice.path), error)) {
        const bool exists = std::filesystem::exists(std::filesystem::u8path(choice.path), error);
        std::string why = exists ? "not a file" : "No such file or directory";
        if (!choice.otherPlace.empty()) why += ", nor is there one at " + choice.otherPlace;
        return why;
    }
    std::string loaderError;
    const standin::PluginEntry loaded = standin::LoadPluginEntry(choice.path, loaderError);
    // LibraryReport passes null, as it wants the reason alone; the constructor passes a pointer
    // and calls the entry later.
    if (entry) *entry = loaded;
    if (loaded) return {};
    // A loader message that names the symbol is taken to mean that the file was loaded but lacks
    // the entry point.
    if (loaderError.find("REALPluginMain") != std::string::npos)
        return "it is not the FileTime library: it exports no REALPluginMain";
    // The loader's message begins with the path, which the caller names already.
    const std::string prefix = choice.path + ": ";
    // compare() stops at the end of a message shorter than the prefix, so this is simply no match
    // then.
    if (loaderError.compare(0, prefix.size(), prefix) == 0) loaderError.erase(0, prefix.size());
    return loaderError;
}

std::string WayToTheLibrary() {
    return std::string("give the path of the FileTime library (") + FILETIME_DEFAULT_LIBRARY +
           ") with --library PATH or in the environment variable " + kLibraryVariable;
}

}  // namespace

// Makes the same choice and the same test as the constructor, but returns the problem as a line of
// text where the constructor throws, so a report can go on without a library. The library does get
// loaded here.
std::string LibraryReport(const std::string& given) {
    const LibraryChoice choice = ChooseLibrary(given);
    const std::string problem = LibraryProblem(choice, nullptr);
    if (problem.empty()) return "library " + choice.path;
    return "library: none that can be loaded: " + LibraryNamed(choice) + ": " + problem + " (" +
           WayToTheLibrary() + ")";
}

// Throws ToolError when the library cannot be had, before a host is made.
PluginSession::PluginSession(const SessionOptions& options) : hostVersion_(options.hostVersion) {
    const LibraryChoice choice = ChooseLibrary(options.library);
    libraryPath_ = choice.path;
    standin::PluginEntry entry = nullptr;
    if (const std::string problem = LibraryProblem(choice, &entry); !problem.empty()) {
        throw ToolError(kExitNoLibrary, "cannot load the FileTime library " + LibraryNamed(choice) + ": " +
                                            problem + "; " + WayToTheLibrary());
    }
    // The order is fixed: the entry point needs the host's resolver, the registered members are
    // read from the host after the entry point has run, and the date members point into those.
    host_ = std::make_unique<standin::StandInHost>(hostVersion_);
    entry(host_->resolver());
    registered_ = std::make_unique<standin::RegisteredMembers>(*host_);
    dateMembers_ = FolderItemDateMembers(*registered_);
    // Exceptions recorded while the plugin registered are counted as seen, so that the first call
    // is not blamed for them.
    exceptionsSeen_ = host_->raised().size();
}

// Checks for the property first, so an unsupported host gives a clear message; `tracing_` is set
// last and stays as it was if anything before it throws.
void PluginSession::switchTraceOn() {
    if (!registered_->findProperty("Debugging")) {
        throw ToolError(
            kExitNoLibrary,
            "--trace needs the Debugging property, which the plugin does not register with a host of "
            "this version");
    }
    registered_->setBoolean("Debugging", 1);
    tracing_ = true;
}

// The body runs before the data members are destroyed, so the host is still there to take back the
// cached folder item.
PluginSession::~PluginSession() {
    if (folderItem_) host_->release(folderItem_);
}

// A getter is enough here, the setter may be missing. The result is never empty: no match throws.
// The copies still point into the session's registered members and must not outlive the session.
std::vector<FolderItemDateMember> PluginSession::dateMembers(bool dateTime) const {
    std::vector<FolderItemDateMember> wanted;
    for (const FolderItemDateMember& member : dateMembers_) {
        if (member.isDateTime() == dateTime && !member.getterDeclaration.empty()) wanted.push_back(member);
    }
    if (wanted.empty()) {
        throw ToolError(kExitNoLibrary,
                        std::string("the plugin registered no FolderItem ") +
                            (dateTime ? "DateTime" : "Date") + " members with this host" +
                            (dateTime ? " (DateTime members come with hosts from 2019.02 on)" : ""));
    }
    return wanted;
}

// For commands that write as well as read, hence both declarations are required. The name must
// match exactly, and the pointer leads into the session's own list.
const FolderItemDateMember* PluginSession::findDateMember(const std::string& name) const {
    for (const FolderItemDateMember& member : dateMembers_) {
        if (member.name == name && !member.getterDeclaration.empty() && !member.setterDeclaration.empty())
            return &member;
    }
    return nullptr;
}

FolderItemDateMember PluginSession::dateMember(const std::string& name) const {
    if (const FolderItemDateMember* member = findDateMember(name)) return *member;
    // The name is looked at only to decide whether the hint on host versions helps.
    const bool dateTime = name.find("DateTime") != std::string::npos;
    throw ToolError(kExitNoLibrary,
                    "the plugin did not register FolderItem." + name + " with a getter and a setter" +
                        (dateTime ? " (DateTime members come with hosts from 2019.02 on)" : ""));
}

// Keeps one folder item, so several reads of one path share it. The reference stays with the
// session: callers must not release it, and it may be gone after a call with another path. Paths
// are compared as text.
standin::HostObject PluginSession::folderItemOf(const std::string& path) {
    if (folderItem_ && folderItemPath_ == path) return folderItem_;
    // The new item is made before the old one is released, so a failure here leaves the cached
    // item and its path as they were.
    standin::HostObject item = host_->makeFolderItem(path, standin::kEncodingUTF8);
    if (folderItem_) host_->release(folderItem_);
    folderItem_ = item;
    folderItemPath_ = path;
    return folderItem_;
}

// Must follow each call into the plugin, since an exception there is only recorded by the host.
// With 2 seen and 4 recorded, the fourth is reported.
void PluginSession::expectNoException(const std::string& call) {
    const std::vector<standin::RaisedException>& raised = host_->raised();
    if (raised.size() == exceptionsSeen_) return;
    const standin::RaisedException& last = raised.back();
    // Moved on before the throw, so a caller that catches the error and goes on to the next path
    // does not meet the same exception again.
    exceptionsSeen_ = raised.size();
    throw ToolError(kExitFailed, call + " raised " + last.className +
                                     (last.message ? " \"" + *last.message + "\"" : std::string()));
}

// Gives nothing when the plugin returns no date without raising. A call that does not fit the
// declaration arrives as std::logic_error and becomes the exit code for an unsuitable library.
std::optional<DateReading> PluginSession::readDate(const FolderItemDateMember& member,
                                                   const std::string& path, bool utc) {
    standin::HostObject item = folderItemOf(path);
    // Declared outside the try block so that the date lives until ReadingOf has copied it, and is
    // released also when a check below throws.
    HeldValue date(*host_, nullptr);
    try {
        // By the entry found when the members were read; by the declaration for a member made elsewhere.
        const standin::RegisteredMethod& getter =
            member.getter ? *member.getter : registered_->method(member.getterDeclaration);
        // The UTC argument is passed only where the getter declares it; for other members `utc`
        // has no effect on the call.
        date.take(member.takesUtc ? registered_->callGetter(getter, item, utc ? 1 : 0)
                                  : registered_->callGetter(getter, item));
    } catch (const std::logic_error& misfit) {
        throw ToolError(kExitNoLibrary, "cannot call " + member.name + " as registered: " + misfit.what());
    }
    // Comes before the null test, so that a getter that raised is not mistaken for one without a
    // date.
    expectNoException(member.name);
    if (!date.get()) return std::nullopt;
    return ReadingOf(*host_, date.get(), member.name);
}

// Reads like readDate, but settles which of two instants a local time means. Where the clock goes
// back from 03:00 to 02:00 at 01:00 UTC, the fields 02:30 fit both 00:30 and 01:30 UTC; a UTC
// reading of 00:30 gives the offset 7200, one of 01:30 gives 3600.
std::optional<DateReading> PluginSession::readTime(const FolderItemDateMember& member,
                                                   const std::string& path, bool utc) {
    std::optional<DateReading> reading = readDate(member, path, utc);
    if (utc || !reading) return reading;
    // Local fields name one instant, the one their date's offset gives, outside a repeated hour; only where
    // they may name two is the time read in UTC too.
    if (reading->offsetCertain) return reading;
    const std::optional<DateReading> inUtc = readDate(member, path, true);
    // Without a UTC reading the local one stands, with its own offset and still marked as
    // uncertain.
    if (!inUtc) return reading;
    // The local fields are counted as if they were UTC, so the difference to the true instant is
    // the offset.
    const std::int64_t offset = SecondsOfUtcFields(reading->fields) - inUtc->instant();
    // The bounds also make the cast to 32 bits exact. Outside them the reading keeps its offset
    // and stays uncertain.
    if (offset >= -kLargestOffsetSeconds && offset <= kLargestOffsetSeconds) {
        reading->offsetSeconds = static_cast<std::int32_t>(offset);
        reading->offsetCertain = true;
    }
    return reading;
}

// Builds the value in the class the member's type asks for, Date or DateTime, and hands it to the
// setter. Whole seconds only: the last number given to makeDateTime before the zone is 0.
void PluginSession::writeDate(const FolderItemDateMember& member, const std::string& path, bool utc,
                              const CalendarFields& value) {
    const CalendarFields& v = value;
    // Held in the outer scope because the value has to last through the setter call below.
    HeldValue written(*host_, nullptr);
    if (member.isDateTime()) {
        // In UTC the value carries a zone of offset zero; in local time no zone, as a local DateTime has.
        HeldValue zone(*host_, utc ? host_->makeTimeZone(0) : nullptr);
        written.reset(host_->makeDateTime(v.year, v.month, v.day, v.hour, v.minute, v.second, 0, zone.get()));
    } else {
        written.reset(host_->makeDate(v.year, v.month, v.day, v.hour, v.minute, v.second,
                                      utc ? 0.0 : standin::kLocalTimeOffset));
    }
    standin::HostObject item = folderItemOf(path);
    try {
        const standin::RegisteredMethod& setter =
            member.setter ? *member.setter : registered_->method(member.setterDeclaration);
        // The UTC argument is passed to every setter; `takesUtc` describes the getter alone and is
        // not asked here.
        registered_->callSetter(setter, item, utc ? 1 : 0, written.get());
    } catch (const std::logic_error& misfit) {
        throw ToolError(kExitNoLibrary, "cannot call " + member.name + " as registered: " + misfit.what());
    }
    expectNoException(member.name);
}

// Returns the plugin's number as it came; what it means is left to the caller. Only a raised
// exception or a call that does not fit becomes a ToolError here.
std::int32_t PluginSession::exchangeFiles(const std::string& first, const std::string& second) {
    const std::string declaration = GlobalMethodDeclaration(*registered_, "ExchangeFilesXKZ");
    if (declaration.empty()) throw ToolError(kExitNoLibrary, "the plugin did not register ExchangeFilesXKZ");
    // Both items have to exist at once, and folderItemOf keeps just one: asking it for the second
    // would release the first. So they are made here and dropped at the end of the call.
    HeldValue firstItem(*host_, host_->makeFolderItem(first, standin::kEncodingUTF8));
    HeldValue secondItem(*host_, host_->makeFolderItem(second, standin::kEncodingUTF8));
    std::int32_t result = 0;
    try {
        result = registered_->callFunction(declaration, firstItem.get(), secondItem.get());
    } catch (const std::logic_error& misfit) {
        throw ToolError(kExitNoLibrary,
                        std::string("cannot call ExchangeFilesXKZ as registered: ") + misfit.what());
    }
    expectNoException("ExchangeFilesXKZ");
    return result;
}

}  // namespace filetime_tool

// A getter's round trip: the modification time of a file as a host Date or DateTime, in UTC or local time.
// The floor is what a hand-written program needs for the same calendar fields: stat and gmtime_r or
// localtime_r.
#include <sys/stat.h>

#include <ctime>

#include "BenchSupport.h"
#include "dates/HostDates.h"
#include "diagnostics/DebugLog.h"
#include "files/FolderItemDates.h"
#include "platform/Win32.h"
#include "plugin/HostFunctions.h"

namespace bench {
namespace {

using Getter = ::HostObject (*)(::HostObject folderItem, std::uint32_t utc);

enum class Result { Date, DateTime };

struct GetterCase {
    const char* name;
    Getter getter;
    Result result;
    std::uint32_t utc;
};

const GetterCase kGetterCases[] = {
    {"Date/UTC", &getModificationDateXKZ, Result::Date, 1},
    {"Date/local", &getModificationDateXKZ, Result::Date, 0},
    {"DateTime/UTC", &getModificationDateTimeXKZ, Result::DateTime, 1},
    {"DateTime/local", &getModificationDateTimeXKZ, Result::DateTime, 0},
};

// The host's constructors as the plugin calls them.
using DateConstructor = void (*)(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t, double);
using DateTimeConstructor = void (*)(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t, std::int32_t, HostObject);

std::string FilePath() {
    return ScratchFile("getter.txt");
}

// The calendar fields the getter hands to the host's constructor.
std::tm FieldsOf(const std::string& path, bool utc) {
    struct stat entry {};
    stat(path.c_str(), &entry);
    std::tm fields{};
    if (utc)
        gmtime_r(&entry.st_mtime, &fields);
    else
        localtime_r(&entry.st_mtime, &fields);
    return fields;
}

// The host's side of building the result, as the plugin asks for it once the zero-offset TimeZone exists.
HostObject ReplayResult(const HostServices& services, const GetterCase& c, const std::tm& t) {
    const std::int32_t year = t.tm_year + 1900;
    const std::int32_t month = t.tm_mon + 1;
    if (c.result == Result::Date) {
        HostObject date = services.newInstance("Date");
        auto constructor =
            reinterpret_cast<DateConstructor>(services.loadObjectMethod(date, kDateConstructorWithOffset));
        constructor(date, year, month, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, c.utc ? 0.0 : kNoGMTOffset);
        return date;
    }
    HostObject timeZone = c.utc ? CurrentZeroOffsetTimeZone() : nullptr;
    if (timeZone) services.lockObject(timeZone);
    HostObject dateTime = services.newInstance("DateTime");
    auto constructor =
        reinterpret_cast<DateTimeConstructor>(services.loadObjectMethod(dateTime, kDateTimeConstructor));
    constructor(dateTime, year, month, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0, timeZone);
    if (timeZone) services.unlockObject(timeZone);
    return dateTime;
}

HostObject ReplayGetter(const HostServices& services, HostObject folderItem, const GetterCase& c,
                        const std::tm& fields) {
    services.lockObject(folderItem);
    ReplayPathOfFolderItem(services, folderItem);
    HostObject result = ReplayResult(services, c, fields);
    services.unlockObject(folderItem);
    return result;
}

void PluginGetter(benchmark::State& state, GetterCase c) {
    standin::StandInHost host{2020.02};
    ConnectHost(host.resolver());
    HostObject item = host.makeFolderItem(FilePath());
    if (DebugFlag) return Fail(state, "tracing is on");
    for (auto _ : state) {
        HostObject result = c.getter(PluginObject(item), c.utc);
        if (!result) return Fail(state, "the getter answered nil");
        DropResult(host, result);
    }
}

void HostPartOfGetter(benchmark::State& state, GetterCase c) {
    standin::StandInHost host{2020.02};
    ConnectHost(host.resolver());
    const HostServices services(host.resolver());
    HostObject item = host.makeFolderItem(FilePath());
    const std::tm fields = FieldsOf(FilePath(), c.utc != 0);
    // After the first call the plugin's zero-offset TimeZone exists.
    const std::string differences = CompareServiceCalls(
        host, [&] { DropResult(host, c.getter(PluginObject(item), c.utc)); },
        [&] { DropResult(host, ReplayGetter(services, item, c, fields)); });
    if (!differences.empty()) return Fail(state, "the replay is not the plugin's: " + differences);
    for (auto _ : state) DropResult(host, ReplayGetter(services, item, c, fields));
}

// The Windows services the getter calls for the answer: the file search and the calendar conversion.
void ServicesOfGetter(benchmark::State& state, GetterCase c) {
    const std::u16string path = WidePath(FilePath());
    for (auto _ : state) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW(path.c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) return Fail(state, "FindFirstFileW found nothing");
        FindClose(search);
        SYSTEMTIME universal;
        SYSTEMTIME local;
        FileTimeToSystemTime(&entry.ftLastWriteTime, &universal);
        if (!c.utc) SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
        benchmark::DoNotOptimize(universal);
        benchmark::DoNotOptimize(local);
    }
}

void FloorOfGetter(benchmark::State& state, GetterCase c) {
    const std::string path = FilePath();
    for (auto _ : state) {
        struct stat entry;
        if (stat(path.c_str(), &entry) != 0) return Fail(state, "stat failed");
        std::tm fields;
        if (c.utc)
            gmtime_r(&entry.st_mtime, &fields);
        else
            localtime_r(&entry.st_mtime, &fields);
        benchmark::DoNotOptimize(fields);
    }
}

int RegisterGetterBenchmarks() {
    for (const GetterCase& c : kGetterCases) {
        const std::string name = std::string("getter/") + c.name;
        Register(name + "/plugin", PluginGetter, c);
        Register(name + "/host", HostPartOfGetter, c);
        Register(name + "/services", ServicesOfGetter, c);
        Register(name + "/floor", FloorOfGetter, c);
    }
    return 0;
}

const int registered = RegisterGetterBenchmarks();

}  // namespace
}  // namespace bench

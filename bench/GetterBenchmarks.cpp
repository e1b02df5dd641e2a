// A getter's round trip: the modification time of a file as a host Date or DateTime, in UTC or local time,
// and in UTC for a file of a long name and one deep in folders. The floor is what a hand-written program
// needs for the same calendar fields: stat, then gmtime_r or localtime_r.
#include <sys/stat.h>

#include <ctime>

#include "BareHost.h"
#include "BenchSupport.h"
#include "diagnostics/DebugLog.h"
#include "files/FolderItemDates.h"
#include "hostapi/HostFunctions.h"
#include "platform/Win32.h"

namespace bench {
namespace {

using Getter = ::HostObject (*)(::HostObject folderItem, std::uint32_t utc);

struct GetterCase {
    const char* name;
    Getter getter;
    std::uint32_t utc;
    PathShape shape;

    std::string FilePath() const { return ShapedFile("getter", "getter", shape); }
};

const GetterCase kGetterCases[] = {
    {"Date/UTC", &getModificationDateXKZ, 1, PathShape::Short},
    {"Date/local", &getModificationDateXKZ, 0, PathShape::Short},
    {"DateTime/UTC", &getModificationDateTimeXKZ, 1, PathShape::Short},
    {"DateTime/local", &getModificationDateTimeXKZ, 0, PathShape::Short},
    {"Date/UTC", &getModificationDateXKZ, 1, PathShape::LongName},
    {"Date/UTC", &getModificationDateXKZ, 1, PathShape::Deep},
};

// The calendar fields of the file's modification time, as the getter must hand them to the host.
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

bool SameFields(const std::int32_t* made, const std::tm& expected) {
    return made[0] == expected.tm_year + 1900 && made[1] == expected.tm_mon + 1 &&
           made[2] == expected.tm_mday && made[3] == expected.tm_hour && made[4] == expected.tm_min &&
           made[5] == expected.tm_sec;
}

void WithBareHost(benchmark::State& state, GetterCase c) {
    BareHost host;
    ConnectHost(BareHost::resolver());
    ::HostObject item = PluginObject(host.makeFolderItem(c.FilePath()));
    if (DebugFlag) return Fail(state, "tracing is on");
    ::HostObject first = c.getter(item, c.utc);
    if (!first || !SameFields(BareHost::fields(first), FieldsOf(c.FilePath(), c.utc != 0))) {
        return Fail(state, "the getter did not answer the file's time");
    }
    BareHost::drop(first);
    for (auto _ : state) {
        ::HostObject result = c.getter(item, c.utc);
        if (!result) return Fail(state, "the getter answered nil");
        BareHost::drop(result);
    }
}

void WithStandInHost(benchmark::State& state, GetterCase c) {
    standin::StandInHost host{2020.02};
    ConnectHost(host.resolver());
    ::HostObject item = PluginObject(host.makeFolderItem(c.FilePath()));
    if (DebugFlag) return Fail(state, "tracing is on");
    for (auto _ : state) {
        ::HostObject result = c.getter(item, c.utc);
        if (!result) return Fail(state, "the getter answered nil");
        DropResult(host, result);
    }
}

// The Windows services the getter calls for the answer: the file search and the calendar conversion.
void ServicesOfGetter(benchmark::State& state, GetterCase c) {
    const std::u16string path = WidePath(c.FilePath());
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
    const std::string path = c.FilePath();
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
        const std::string name = std::string("getter/") + c.name + ShapeSuffix(c.shape);
        Register(name + "/bare", WithBareHost, c);
        Register(name + "/standin", WithStandInHost, c);
        Register(name + "/services", ServicesOfGetter, c);
        Register(name + "/floor", FloorOfGetter, c);
    }
    return 0;
}

const int registered = RegisterGetterBenchmarks();

}  // namespace
}  // namespace bench

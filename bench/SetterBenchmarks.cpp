// A setter: a host Date written as a file's modification time, in UTC or local time. The floor is the bare
// time write on an open handle, with the open and the close: open, futimens, close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "BareHost.h"
#include "BenchSupport.h"
#include "diagnostics/DebugLog.h"
#include "files/FolderItemDates.h"
#include "hostapi/HostFunctions.h"
#include "platform/Win32.h"

namespace bench {
namespace {

struct SetterCase {
    const char* name;
    std::uint32_t utc;
};

const SetterCase kSetterCases[] = {{"Date/UTC", 1}, {"Date/local", 0}};

// 2021-06-15 12:30:45 UTC.
constexpr std::int32_t kFields[6] = {2021, 6, 15, 12, 30, 45};
constexpr time_t kUnixTime = 1623760245;

std::string FilePath() {
    return ScratchFile("setter.txt");
}

// Local fields are read with the offset in force at their date (mid-June, far from any change of season).
long LocalOffsetAtTheDate() {
    const time_t date = kUnixTime;
    std::tm fields{};
    localtime_r(&date, &fields);
    return fields.tm_gmtoff;
}

bool ModificationTimeIs(const std::string& path, time_t expected) {
    struct stat entry {};
    return stat(path.c_str(), &entry) == 0 && entry.st_mtime == expected;
}

// The time the setter must have written: in UTC the fields' own, in local time shifted by their date's
// offset.
bool WroteTime(const std::string& path, std::uint32_t utc) {
    return ModificationTimeIs(path, utc ? kUnixTime : kUnixTime - LocalOffsetAtTheDate());
}

// The setter with either host's FolderItem and Date: once to see that it writes the time, then timed.
void Sets(benchmark::State& state, SetterCase c, ::HostObject item, ::HostObject value) {
    if (DebugFlag) return Fail(state, "tracing is on");
    utimensat(AT_FDCWD, FilePath().c_str(), nullptr, 0);
    setModificationDateXKZ(item, c.utc, value);
    if (!WroteTime(FilePath(), c.utc)) return Fail(state, "the setter did not write the time");
    for (auto _ : state) setModificationDateXKZ(item, c.utc, value);
}

void WithBareHost(benchmark::State& state, SetterCase c) {
    BareHost host;
    ConnectHost(BareHost::resolver());
    ::HostObject item = PluginObject(host.makeFolderItem(FilePath()));
    ::HostObject value = PluginObject(host.makeDate(kFields));
    Sets(state, c, item, value);
}

void WithStandInHost(benchmark::State& state, SetterCase c) {
    standin::StandInHost host{2020.02};
    ConnectHost(host.resolver());
    ::HostObject item = PluginObject(host.makeFolderItem(FilePath()));
    ::HostObject value = PluginObject(
        host.makeDate(kFields[0], kFields[1], kFields[2], kFields[3], kFields[4], kFields[5], 0.0));
    Sets(state, c, item, value);
}

// The Windows services the setter calls: the calendar conversion, then the open, the time write and the
// close.
void ServicesOfSetter(benchmark::State& state, SetterCase c) {
    const std::u16string path = WidePath(FilePath());
    SYSTEMTIME fields{};
    fields.wYear = kFields[0];
    fields.wMonth = kFields[1];
    fields.wDay = kFields[2];
    fields.wHour = kFields[3];
    fields.wMinute = kFields[4];
    fields.wSecond = kFields[5];
    const FILETIME hold = {0xFFFFFFFF, 0xFFFFFFFF};
    for (auto _ : state) {
        FILETIME time;
        SystemTimeToFileTime(&fields, &time);
        if (!c.utc) {
            SYSTEMTIME universal;
            TzSpecificLocalTimeToSystemTime(nullptr, &fields, &universal);
            SystemTimeToFileTime(&universal, &time);
        }
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return Fail(state, "CreateFileW failed");
        if (!SetFileTime(file, nullptr, &hold, &time)) return Fail(state, "SetFileTime failed");
        CloseHandle(file);
    }
}

void FloorOfSetter(benchmark::State& state, SetterCase) {
    const std::string path = FilePath();
    const struct timespec times[2] = {{0, UTIME_OMIT}, {kUnixTime, 0}};
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return Fail(state, "open failed");
        if (futimens(fd, times) != 0) return Fail(state, "futimens failed");
        close(fd);
    }
}

int RegisterSetterBenchmarks() {
    for (const SetterCase& c : kSetterCases) {
        const std::string name = std::string("setter/") + c.name;
        Register(name + "/bare", WithBareHost, c);
        Register(name + "/standin", WithStandInHost, c);
        Register(name + "/services", ServicesOfSetter, c);
        Register(name + "/floor", FloorOfSetter, c);
    }
    return 0;
}

const int registered = RegisterSetterBenchmarks();

}  // namespace
}  // namespace bench

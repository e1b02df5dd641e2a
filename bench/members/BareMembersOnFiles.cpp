// The members filetime calls on each of many files, called with the bare host (BareHost.h) and nothing
// printed: the least `filetime get --utc` and `filetime set --utc --modified DATE` can cost in a whole
// process, against which scripts/bench-tool measures stat and touch as it measures filetime.
//   filetime_bare_members get FILES...  the three getters (modification, creation, access) in UTC
//   filetime_bare_members set FILES...  the modification time as it was, the setter of 2021-06-15 12:30:45
//                                       UTC, the time read back
// Exits with 1 when a getter answers nil or a time does not read back as written, so that a broken run is
// never taken for a fast one; with 2 for a command line it cannot read.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "BareHost.h"
#include "files/FolderItemDates.h"
#include "hostapi/HostFunctions.h"

namespace {

using Getter = ::HostObject (*)(::HostObject folderItem, std::uint32_t utc);

constexpr std::uint32_t kUtc = 1;
constexpr std::int32_t kWrittenFields[6] = {2021, 6, 15, 12, 30, 45};  // scripts/bench-tool's DATE
constexpr Getter kGettersOfGet[] = {&getModificationDateXKZ, &getCreationDateXKZ, &getAccessDateXKZ};

::HostObject PluginObject(void* object) {
    return static_cast<::HostObject>(object);
}

// The getter's answer, dropped; whether there was one and (when `expected` is given) it has those fields.
bool Reads(Getter getter, ::HostObject item, const std::int32_t* expected) {
    ::HostObject date = getter(item, kUtc);
    if (!date) return false;
    const bool same =
        !expected || std::memcmp(bench::BareHost::fields(date), expected, sizeof kWrittenFields) == 0;
    bench::BareHost::drop(date);
    return same;
}

bool Get(::HostObject item) {
    bool read = true;
    for (const Getter getter : kGettersOfGet) read = Reads(getter, item, nullptr) && read;
    return read;
}

bool Set(::HostObject item, ::HostObject value) {
    const bool readBefore = Reads(&getModificationDateXKZ, item, nullptr);
    setModificationDateXKZ(item, kUtc, value);
    return Reads(&getModificationDateXKZ, item, kWrittenFields) && readBefore;
}

}  // namespace

int main(int argc, char** argv) {
    const bool get = argc >= 2 && std::strcmp(argv[1], "get") == 0;
    const bool set = argc >= 2 && std::strcmp(argv[1], "set") == 0;
    if (!get && !set) {
        std::fputs("usage: filetime_bare_members get|set FILES...\n", stderr);
        return 2;
    }
    bench::BareHost host;
    ConnectHost(bench::BareHost::resolver());
    const ::HostObject value = PluginObject(host.makeDate(kWrittenFields));
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const ::HostObject item = PluginObject(host.makeFolderItem(argv[i]));
        if (!(get ? Get(item) : Set(item, value))) {
            std::fprintf(stderr, "filetime_bare_members: %s: %s\n", argv[i],
                         get ? "a getter answered nil" : "the time does not read back as written");
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

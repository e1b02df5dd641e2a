#include "tools/Usage.h"

#include <cstdio>

#include "tools/ExchangeResult.h"

namespace filetime_tool {
namespace {

constexpr char kGlobalOptionsText[] =
    "Options of every command:\n"
    "  --library PATH     the FileTime library to load (default: $FILETIME_LIBRARY, else the library\n"
    "                     next to this program)\n"
    "  --host-version V   the version the host reports to the plugin, e.g. 2019.01, or none\n"
    "                     (default 2020.02); start-up registers the members for that host\n"
    "  --trace            switch the plugin's Debugging property on; its trace lines go to the\n"
    "                     debugger output (standard error on Linux)\n"
    "  --help, -h         this text\n";

constexpr char kOverview[] =
    "Usage: filetime COMMAND [OPTIONS] [ARGUMENTS]\n"
    "\n"
    "Loads the FileTime plugin library as the host does, runs its start-up with a host of the chosen\n"
    "version, and calls the members it registered.\n"
    "\n"
    "Commands:\n"
    "  members [--json]                          what the plugin registers with the host\n"
    "  get PATH... [--utc] [--datetime] [--json] every date member of each path\n"
    "  set PATH --modified|--accessed|--created \"YYYY-MM-DD hh:mm:ss\" [--utc] [--datetime]\n"
    "                                            write one time through its setter and read it back\n"
    "  exchange A B                              swap the names of A and B with ExchangeFilesXKZ\n"
    "  demo [--keep]                             get, set and exchange on a scratch folder\n"
    "\n"
    "Run filetime COMMAND --help for the details of a command.\n"
    "\n"
    "Exit status: 0 done; 1 the operation did not do what was asked, or a path is missing;\n"
    "2 the command line is wrong; 3 the library cannot be loaded or lacks a member.\n";

constexpr char kMembers[] =
    "Usage: filetime members [--json] [--host-version V]\n"
    "\n"
    "Shows what the plugin registers with a host of that version, as the host reads the records: the\n"
    "registration path (direct, or generated modules), the class extension or module names, every\n"
    "declaration with its flag word, the global method, and the hidden Debugging property.\n"
    "\n"
    "  --json   one JSON document instead of text\n";

constexpr char kGet[] =
    "Usage: filetime get PATH... [--utc] [--datetime] [--json]\n"
    "\n"
    "Reads every date member of FolderItem for each path, one line each, through the registered\n"
    "getters; a member that yields nil shows as nil. Times print as ISO 8601 with their offset from\n"
    "UTC, e.g. 2021-03-04T05:06:07+01:00.\n"
    "\n"
    "  --utc        pass the UTC switch: times in UTC instead of local time\n"
    "  --datetime   the DateTime members instead of the Date members (hosts from 2019.02)\n"
    "  --json       one JSON document instead of text\n";

constexpr char kSet[] =
    "Usage: filetime set PATH (--modified|--accessed|--created) \"YYYY-MM-DD hh:mm:ss\" [--utc] "
    "[--datetime]\n"
    "\n"
    "Writes one time of PATH through the registered setter, then reads it back. When the time does not\n"
    "read back as written (Linux cannot set a creation time, say), says so and exits with status 1.\n"
    "A local time is written with the offset from UTC in force now, and read with the offset of its\n"
    "date, as on Windows; across a daylight-saving change the two differ.\n"
    "\n"
    "  --modified DATE   the modification time (ModificationDateXKZ)\n"
    "  --accessed DATE   the access time (AccessDateXKZ)\n"
    "  --created DATE    the creation time (CreationDateXKZ)\n"
    "  --utc             DATE is in UTC (default: local time)\n"
    "  --datetime        through the DateTime member (ModificationDateTimeXKZ, ...)\n"
    "\n"
    "DATE is YYYY-MM-DD hh:mm:ss (or with a T for the blank), from the year 1601.\n";

constexpr char kDemo[] =
    "Usage: filetime demo [--keep]\n"
    "\n"
    "Makes a scratch folder with two files and shows the plugin at work on them: the members, a get,\n"
    "a set in UTC read back, a creation time that Linux cannot set, and an exchange round trip.\n"
    "\n"
    "  --keep   leave the scratch folder in place (it is removed otherwise)\n";

std::string ExchangeText() {
    std::string text =
        "Usage: filetime exchange A B\n"
        "\n"
        "Swaps the names of the files or folders A and B with ExchangeFilesXKZ (three renames through\n"
        "the shell) and reports its result code in words. Exits with status 1 when the code is not 0, or\n"
        "when the items were not exchanged after all.\n"
        "\n"
        "Result codes:\n";
    for (std::size_t at = 0; at < kExchangeResultCodeCount; ++at) {
        const ExchangeResultCode& row = kExchangeResultCodes[at];
        char hex[16] = "";
        if (row.code > 9) std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(row.code));
        char line[160];
        std::snprintf(line, sizeof line, "  %7d  %-8s %s\n", static_cast<int>(row.code), hex, row.meaning);
        text += line;
    }
    text += "  any other: the shell's error code, as it returned it\n";
    return text;
}

}  // namespace

std::string UsageText(const std::string& command) {
    std::string text;
    if (command == "members") {
        text = kMembers;
    } else if (command == "get") {
        text = kGet;
    } else if (command == "set") {
        text = kSet;
    } else if (command == "exchange") {
        text = ExchangeText();
    } else if (command == "demo") {
        text = kDemo;
    } else {
        text = kOverview;
    }
    return text + "\n" + kGlobalOptionsText;
}

}  // namespace filetime_tool

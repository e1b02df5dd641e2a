/*
 * Builds the help text that Run prints when the parsed command line asks for help. UsageText asks
 * the command table for a row: with one, it calls that row's usage function, and without one it
 * builds the overview from the table's own summary lines. Either way the shared options and the
 * exit status table follow. Nearly all the wording is fixed text; the overview's command list and
 * the result codes of the exchange help are filled in from tables at each call. Nothing here loads
 * the library or keeps state between calls.
 */
#include "tools/Usage.h"

#include <cstdio>

#include "tools/CommandTable.h"
#include "tools/ExchangeResult.h"

namespace filetime_tool {
namespace {

// UsageText appends this to the help of each command, so a command's own text needs to list only
// what is particular to it. The default 2020.02 is typed by hand and has to change together with
// kDefaultHostVersion in PluginSession.h; likewise the search order given for --library follows
// what ChooseLibrary declares.
constexpr char kGlobalOptionsText[] =
    "Options of every command:\n"
    "  --library PATH     the FileTime library to load (default: $FILETIME_LIBRARY, else the library\n"
    "                     next to this program, else the one installed for it (../lib/ on Linux))\n"
    "  --host-version V   the version the host reports to the plugin, as hosts report it: the year and\n"
    "                     two digits for the release (2019.02), the year alone (2011), or none\n"
    "                     (default 2020.02); start-up registers the members for that host\n"
    "  --trace            switch the plugin's Debugging property on; its trace lines go to the\n"
    "                     debugger output (standard error on Linux)\n"
    "  --help, -h         this text (also: filetime help [COMMAND])\n"
    "  --version, -V      the version of filetime and the path of the library it would load (or\n"
    "                     why there is none); exits with 0 either way\n"
    "\n"
    "Options may stand before or after the command and among the paths; -- ends them (filetime get\n"
    "-- -name.txt). A value follows its option as the next argument or after = (--library=PATH); a\n"
    "short option takes it joined as well (-rFILE).\n";

// Ends right after the "Commands:" line, because OverviewText appends the first command's summary
// directly behind it.
constexpr char kOverviewHead[] =
    "Usage: filetime [OPTIONS] COMMAND [OPTIONS] [ARGUMENTS]\n"
    "\n"
    "Loads the FileTime plugin library as the host does, runs its start-up with a host of the chosen\n"
    "version, and calls the members it registered.\n"
    "\n"
    "Commands:\n";
// The leading newline makes the blank line after the last command's summary.
constexpr char kOverviewTail[] =
    "\n"
    "Run filetime help COMMAND (or filetime COMMAND --help) for the details of a command.\n";

// The overview: the commands as the table lists them.
std::string OverviewText() {
    // No separator is put between the entries, so each command's overview text has to bring its
    // own indentation and final newline; without the newline the next command would run on in the
    // same line.
    std::string text = kOverviewHead;
    for (const CommandEntry& command : ToolCommands()) text += command.overview;
    return text + kOverviewTail;
}

// Like the other command texts, it ends with a single newline: UsageText adds the second one,
// which makes the blank line before the shared options.
constexpr char kMembers[] =
    "Usage: filetime members [--json] [--host-version V]\n"
    "\n"
    "Shows what the plugin registers with a host of that version, as the host reads the records: the\n"
    "registration path (direct, or generated modules), the class extension or module names, every\n"
    "declaration with its flag word, the global method, and the hidden Debugging property.\n"
    "\n"
    "  --json   one JSON document instead of text\n";

// The sample 2021-03-04T05:06:07+01:00 names the instant 04:06:07 UTC, since DateReading::instant
// subtracts the offset from the fields. The promise that set accepts what get prints ties this
// text to the DATE forms in kSet: an offset such as +00:19:32 (1172 seconds) is why +hh:mm:ss is
// listed there.
constexpr char kGet[] =
    "Usage: filetime get PATH... [--utc] [--datetime] [--member NAME]... [--values | --json]\n"
    "\n"
    "Reads the date members of FolderItem (all of them, or those --member names) for each path, one\n"
    "line each, through the registered getters; a member that yields nil shows as nil (BackupDateXKZ,\n"
    "AttributeModificationDateXKZ and AddedToDirectoryDateXKZ have no counterpart on the platform).\n"
    "Times print as ISO 8601 with their offset from UTC, e.g. 2021-03-04T05:06:07+01:00, or +00:19:32\n"
    "for an offset with seconds; a local time carries the offset that takes it to the instant the\n"
    "item holds, as the UTC reading tells.\n"
    "What get prints, set accepts. Times are whole seconds. A symbolic link stands for the item it\n"
    "points to, as for stat -L.\n"
    "\n"
    "Each path is read on its own: one that cannot be examined (No such file or directory, Permission\n"
    "denied), or whose every member is nil, is reported on standard error and the others are read;\n"
    "the exit status is 1 then.\n"
    "\n"
    "  --utc            pass the UTC switch: times in UTC instead of local time\n"
    "  --datetime       the DateTime members instead of the Date members (hosts from 2019.02)\n"
    "  --member NAME    only this member, in the order given (repeatable): modified, accessed,\n"
    "                   created, or a member's name (ModificationDateXKZ, BackupDateXKZ, ...; with\n"
    "                   --datetime the DateTime members, ModificationDateTimeXKZ, ...)\n"
    "  --values         one value a line and nothing else, path after path (for scripts):\n"
    "                   filetime get F --member modified --values, as date -r F --iso-8601=seconds\n"
    "  --json           one JSON document instead of text; a path not read has \"error\" for\n"
    "                   \"members\"\n";

// The behaviour described is that of RunSet and SetOneTime, so a change there needs one here. The
// times of --reference are read and written in UTC whether or not --utc is given. The note on a
// repeated or skipped hour comes from WhichInstant, and a time outside the permitted range is
// refused before the setter is called. As an example of the @ form, @1700000000 is 2023-11-14
// 22:13:20 UTC.
constexpr char kSet[] =
    "Usage: filetime set PATH... [--modified DATE] [--accessed DATE] [--created DATE]\n"
    "                            [--reference FILE] [--utc] [--datetime] [--quiet | --json]\n"
    "\n"
    "Writes each time given to each path through the registered setter, then reads it back. Each path\n"
    "and each time is done on its own; one that fails is reported on standard error (Linux cannot set\n"
    "a creation time, say) and the others are done; the exit status is 1 then.\n"
    "A local time is written as the instant it names, with the offset of its own date, as get reads\n"
    "it. In the hour the clock shows twice or skips, the platform reads it with the daylight offset\n"
    "(the earlier of the two instants next to it), and a note says which instant was written. A symbolic\n"
    "link stands for the item it points to: its times are set, as touch does.\n"
    "\n"
    "  --modified DATE    the modification time (ModificationDateXKZ)\n"
    "  --accessed DATE    the access time (AccessDateXKZ)\n"
    "  --created DATE     the creation time (CreationDateXKZ)\n"
    "  --reference FILE, -r FILE\n"
    "                     the modification and access times of FILE, read and written in UTC, as\n"
    "                     touch -r does; whole seconds (a fraction of a second of FILE is dropped)\n"
    "  --utc              a DATE without an offset is in UTC (default: local time)\n"
    "  --datetime         through the DateTime members (ModificationDateTimeXKZ, ...)\n"
    "  --quiet            report errors only\n"
    "  --json             one JSON document instead of text, shaped as get's: for each path, the\n"
    "                     \"members\" written as read back, what each \"was\", \"errors\" and \"notes\"\n"
    "\n"
    "DATE is one of:\n"
    "  YYYY-MM-DD                  midnight of that day\n"
    "  YYYY-MM-DD hh:mm[:ss]       also with a T for the blank: 2021-03-04T05:06:07\n"
    "  ... hh:mm:ssZ, +hh:mm, -hh:mm, +hhmm, +hh:mm:ss\n"
    "                              an exact instant, written in UTC\n"
    "  @SECONDS                    seconds since 1970-01-01 00:00:00 UTC, e.g. @1700000000\n"
    "  now                         the current time\n"
    "A fraction of a second (05:06:07.25) is dropped, with a note: the plugin's times are whole\n"
    "seconds. File times run from 1601-01-01 00:00:01 UTC to 30827-12-31 23:59:59 UTC; the zero file\n"
    "time 1601-01-01 00:00:00 UTC cannot be written, since the platform reads it as \"leave this time\n"
    "unchanged\". A file system may keep less (ext4: 1901-12-13 to 2446-05-10).\n";

// The usage line shows --keep alone because the options shared by all commands are described in
// the text that UsageText adds below.
constexpr char kDemo[] =
    "Usage: filetime demo [--keep]\n"
    "\n"
    "Makes a scratch folder with two files and shows the plugin at work there, each step as the command\n"
    "that does the same and, under it, the line of a host program that does the same: what a program\n"
    "gets, a time set in UTC and read back, a local reading (where the machine runs in UTC, in a zone\n"
    "with daylight saving that the demo chooses) and a UTC reading as JSON, the times of one file given\n"
    "to the other through the DateTime members, a local time set on a day whose offset from UTC is not\n"
    "today's and read back unchanged, the creation time that Linux cannot set, and an exchange there\n"
    "and back. Notes say where the platforms differ. The options of every command (--host-version,\n"
    "--library, --trace) go to every step and are shown with it; a step that needs DateTime members is\n"
    "skipped, with a note, for a host that has none.\n"
    "\n"
    "  --keep   leave the scratch folder in place (it is removed otherwise)\n";

constexpr char kHelp[] =
    "Usage: filetime help [COMMAND]\n"
    "\n"
    "The overview, or the details of a command (the same as filetime COMMAND --help).\n";

}  // namespace

std::string MembersUsage() {
    return kMembers;
}
std::string GetUsage() {
    return kGet;
}
std::string SetUsage() {
    return kSet;
}
std::string DemoUsage() {
    return kDemo;
}
std::string HelpUsage() {
    return kHelp;
}

// Assembled at each call, unlike the fixed texts above, because the list of codes comes from
// kExchangeResultCodes: a row added to that table appears here without an edit, in table order.
std::string ExchangeUsage() {
    std::string text =
        "Usage: filetime exchange A B [--json]\n"
        "\n"
        "Swaps the names of the files or folders A and B with ExchangeFilesXKZ (three renames through\n"
        "the shell) and reports its result code in words. Exits with status 1 when the code is not 0, or\n"
        "when the items were not exchanged after all. A symbolic link is exchanged as a name: the link\n"
        "moves, not what it points to.\n"
        "\n"
        "  --json   one JSON document instead of text: the \"result\" code, its \"meaning\", whether the\n"
        "           items were \"exchanged\", and for each of the two paths what it \"holds\" now (the\n"
        "           \"first item\", the \"second item\", \"nothing\" or \"another item\")\n"
        "\n"
        "Result codes:\n";
    for (std::size_t at = 0; at < kExchangeResultCodeCount; ++at) {
        const ExchangeResultCode& row = kExchangeResultCodes[at];
        // Stays empty for codes up to 9, whose hexadecimal form would show the same digit again.
        // The longest value, 0xFFFFFFFF, takes 10 characters and the terminator, so 16 are enough.
        char hex[16] = "";
        if (row.code > 9) std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(row.code));
        char line[160];
        // The casts give the variadic call the exact types that %d and %X expect. Code 120 would
        // print as "    120" and "0x78", and the empty hex of a small code is still padded to 8,
        // so the meanings line up after 20 characters. With 160 bytes for the line, that leaves
        // 138 for a meaning beside the newline and the terminator; snprintf cuts a longer one, and
        // its newline with it.
        std::snprintf(line, sizeof line, "  %7d  %-8s %s\n", static_cast<int>(row.code), hex, row.meaning);
        text += line;
    }
    text += "  any other: the shell's error code, as it returned it\n";
    return text;
}

// The numbers repeat the ExitStatus values of ToolError.h by hand and must stay equal to them,
// since scripts rely on both. RunFileTime returns the status a ToolError carries, and 70 for any
// other standard exception. For set, one failed path or time is enough for 1, even when the others
// were written.
constexpr char kExitStatusText[] =
    "Exit status:\n"
    "  0   done: every path, every time as asked\n"
    "  1   not done for some path: it cannot be examined (No such file or directory, Permission\n"
    "      denied), its times cannot be read, a time does not read back as written, the exchange\n"
    "      did not exchange\n"
    "  2   the command line cannot be understood: an unknown command or option, a date or host\n"
    "      version that cannot be read or is out of range, the same item named twice\n"
    "  3   the library cannot be loaded, or it does not register a member the command needs with a\n"
    "      host of this version (DateTime members before 2019.02, say)\n"
    "  70  a fault of this program\n";

// Run passes an empty name when no command was given. A name without a row is not reported as an
// error here: it gets the overview, so a caller that wants to reject an unknown command must do so
// before.
std::string UsageText(const std::string& command) {
    const CommandEntry* row = FindToolCommand(command);
    const std::string text = row ? row->usage() : OverviewText();
    return text + "\n" + kGlobalOptionsText + "\n" + kExitStatusText;
}

}  // namespace filetime_tool

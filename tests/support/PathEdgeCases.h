// The paths at the edges of the Windows rules, one call each through a getter, a setter or the exchange, on a
// scratch folder of known items: patterns, trailing separators, long paths in every spelling, paths longer
// than the shell takes, device names. The table runs on Windows under Wine (tests/windows/PathEdgesTest.cpp)
// and, in Windows form, on Linux through the POSIX stand-in (tests/unit/files/posix/PathEdgesTest.cpp), which
// takes every row not marked for Windows only. After each call the folder holds exactly what it should: the
// same items with the same contents at the same names (exchanged ones swapped), and every write time as it
// was but the one a setter wrote.
//
// A platform gives the table a PathEdgeWorld; RunPathEdgeCase makes the items, runs the row and checks it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/CaseNames.h"

namespace path_edges {

using case_names::operator<<;

// What the table needs of a platform: the scratch folder, its items and their write times, the three
// members (the modification members in UTC), the current folder and the trace. Names of items are relative
// to the scratch folder, '\' between their names.
class PathEdgeWorld {
  public:
    virtual ~PathEdgeWorld() = default;

    // The scratch folder in Windows form, without a separator at its end.
    virtual std::string Root() = 0;
    // The scratch folder as a network path (\\server\share\...); empty when there is none.
    virtual std::string NetworkRoot() = 0;
    virtual void MakeFile(const std::string& name, const std::string& contents) = 0;
    virtual void MakeFolder(const std::string& name) = 0;
    // Every item below the scratch folder: a file's contents, kFolder for a folder.
    virtual std::map<std::string, std::string> Items() = 0;
    virtual void SetWriteTime(const std::string& name, std::int64_t seconds) = 0;
    virtual std::optional<std::int64_t> WriteTime(const std::string& name) = 0;
    // The current folder: the scratch folder (true) or the one the program started in (false).
    virtual void EnterScratchFolder(bool enter) = 0;

    // The getter's UTC date as "YYYY-MM-DD hh:mm:ss", none for nil; the setter given a UTC date; the
    // exchange.
    virtual std::optional<std::string> Get(const std::string& path) = 0;
    virtual void Set(const std::string& path, int year, int month, int day, int hour, int minute,
                     int second) = 0;
    virtual std::int32_t Exchange(const std::string& first, const std::string& second) = 0;

    // The trace lines written since the last call, without their prefix (Debugging is on for every row).
    virtual std::vector<std::string> TakeTrace() = 0;
};

inline constexpr char kFolder[] = "<folder>";

enum class Member { kGetter, kSetter, kExchange };
// How the path of a row is spelled: as written; with '/' for every separator after its first unit (which
// keeps it in Windows form on Linux, where "\tmp/..." is one); relative, the scratch folder current.
enum class Spelling { kAsWritten, kSlashes, kRelative };
enum class Where { kEverywhere, kWindowsOnly };

// A row. In paths and names, {root} is the scratch folder, {share} the scratch folder as a network path, {l},
// {m}, {n} are names of 100 units (so that a path through them is longer than MAX_PATH), and {at260} and
// {past260} the names that make "{root}\name" 260 and 261 units long.
struct Case {
    const char* name;
    Member member;
    const char* path;
    const char* second;  // the exchange's second path
    // Getter: the item whose time it reads; setter: the item whose time it writes; exchange: the first of
    // the two items that trade places. Null: none.
    const char* named;
    const char* otherNamed;  // the exchange: the second item
    std::int32_t result;     // the exchange's result
    const char* refused;     // the reason of the trace line "... refused, <reason>: <path>"; null: none
    Spelling spelling = Spelling::kAsWritten;
    Where where = Where::kEverywhere;
};

inline constexpr char kPattern[] = "a pattern names no one item";
inline constexpr char kDevice[] = "a device is no file";
inline constexpr char kTooLong[] = "longer than the shell takes";
inline constexpr std::int32_t kInvalidName = 123;
inline constexpr std::int32_t kTooLongForShell = 206;

inline constexpr Member kGet = Member::kGetter;
inline constexpr Member kSet = Member::kSetter;
inline constexpr Member kSwap = Member::kExchange;

// clang-format off
inline const Case kCases[] = {
    // A pattern names no file, whether it matches one item, several or none, before or after \\?\.
    {"GetPatternMatchingOne", kGet, "{root}\\g?txt", nullptr, nullptr, nullptr, 0, kPattern},
    {"GetPatternMatchingSeveral", kGet, "{root}\\*.txt", nullptr, nullptr, nullptr, 0, kPattern},
    {"GetPatternMatchingNone", kGet, "{root}\\z*", nullptr, nullptr, nullptr, 0, kPattern},
    {"GetOldStylePattern", kGet, "{root}\\f.tx>", nullptr, nullptr, nullptr, 0, kPattern},
    {"GetPatternInAFolder", kGet, "{root}\\d?r\\inside.txt", nullptr, nullptr, nullptr, 0, kPattern},
    {"GetPatternAfterThePrefix", kGet, "\\\\?\\{root}\\g?txt", nullptr, nullptr, nullptr, 0, kPattern},
    {"SetPatternMatchingOne", kSet, "{root}\\g?txt", nullptr, nullptr, nullptr, 0, kPattern},
    {"SetPatternMatchingSeveral", kSet, "{root}\\*.txt", nullptr, nullptr, nullptr, 0, kPattern},
    {"SetPatternMatchingNone", kSet, "{root}\\z*", nullptr, nullptr, nullptr, 0, kPattern},
    {"ExchangeOntoAPatternMatchingOne", kSwap, "{root}\\f.txt", "{root}\\g?txt", nullptr, nullptr, kInvalidName, kPattern},
    {"ExchangeOntoAStarMatchingOne", kSwap, "{root}\\f.txt", "{root}\\g*", nullptr, nullptr, kInvalidName, kPattern},
    {"ExchangeOntoAPatternAtTheEnd", kSwap, "{root}\\f.txt", "{root}\\g.tx?", nullptr, nullptr, kInvalidName, kPattern},
    {"ExchangeOntoAPatternMatchingSeveral", kSwap, "{root}\\f.txt", "{root}\\*.txt", nullptr, nullptr, kInvalidName, kPattern},
    {"ExchangeOntoAPatternMatchingNone", kSwap, "{root}\\f.txt", "{root}\\z*", nullptr, nullptr, kInvalidName, kPattern},
    {"ExchangeFromAPattern", kSwap, "{root}\\g?txt", "{root}\\f.txt", nullptr, nullptr, kInvalidName, kPattern},

    // A trailing separator, '/' as '\': a folder's path, and no file's.
    {"GetFolderWithBackslash", kGet, "{root}\\dir\\", nullptr, "dir", nullptr, 0, nullptr},
    {"GetFolderWithSlash", kGet, "{root}\\dir/", nullptr, "dir", nullptr, 0, nullptr},
    {"GetFolderWithSeveralSeparators", kGet, "{root}\\dir\\//", nullptr, "dir", nullptr, 0, nullptr},
    {"GetFileWithSlash", kGet, "{root}\\f.txt/", nullptr, nullptr, nullptr, 0, nullptr},
    {"SetFolderWithSlash", kSet, "{root}\\dir/", nullptr, "dir", nullptr, 0, nullptr},
    {"SetFileWithSlash", kSet, "{root}\\f.txt/", nullptr, nullptr, nullptr, 0, nullptr},
    {"ExchangeFoldersWithSlashes", kSwap, "{root}\\dir/", "{root}\\dir2/", "dir", "dir2", 0, nullptr},

    // Long paths in every spelling are made whole before they gain \\?\; one that has it is taken as it is.
    {"GetLong", kGet, "{root}\\{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr},
    {"GetLongWithSlashes", kGet, "{root}\\{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr, Spelling::kSlashes},
    {"GetLongWithDots", kGet, "{root}\\{l}\\..\\{l}\\.\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr},
    {"GetLongRelative", kGet, "{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr, Spelling::kRelative},
    {"GetLongWithThePrefix", kGet, "\\\\?\\{root}\\{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr},
    {"GetLongNetworkPath", kGet, "{share}\\{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr, Spelling::kAsWritten, Where::kWindowsOnly},
    {"GetLongFolderWithSlash", kGet, "{root}\\{l}\\{m}\\{n}/", nullptr, "{l}\\{m}\\{n}", nullptr, 0, nullptr},
    {"SetLong", kSet, "{root}\\{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr},
    {"SetLongWithSlashes", kSet, "{root}\\{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr, Spelling::kSlashes},
    {"SetLongWithDots", kSet, "{root}\\{l}\\..\\{l}\\.\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr},
    {"SetLongRelative", kSet, "{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr, Spelling::kRelative},
    {"SetLongWithThePrefix", kSet, "\\\\?\\{root}\\{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr},
    {"SetLongNetworkPath", kSet, "{share}\\{l}\\{m}\\{n}\\long.txt", nullptr, "{l}\\{m}\\{n}\\long.txt", nullptr, 0, nullptr, Spelling::kAsWritten, Where::kWindowsOnly},

    // The shell takes MAX_PATH units at most: a longer path is refused before any rename.
    {"ExchangeAtTheShellsLimit", kSwap, "{root}\\{at260}", "{root}\\f.txt", "{at260}", "f.txt", 0, nullptr},
    {"ExchangeFirstPastTheShellsLimit", kSwap, "{root}\\{past260}", "{root}\\f.txt", nullptr, nullptr, kTooLongForShell, kTooLong},
    {"ExchangeSecondPastTheShellsLimit", kSwap, "{root}\\f.txt", "{root}\\{past260}", nullptr, nullptr, kTooLongForShell, kTooLong},
    {"ExchangeFirstLong", kSwap, "{root}\\{l}\\{m}\\{n}\\long.txt", "{root}\\f.txt", nullptr, nullptr, kTooLongForShell, kTooLong},
    {"ExchangeSecondLong", kSwap, "{root}\\f.txt", "{root}\\{l}\\{m}\\{n}\\long.txt", nullptr, nullptr, kTooLongForShell, kTooLong},

    // A reserved device name as the last name is no file, with or without an extension; names that only
    // look like one are files.
    {"GetNul", kGet, "{root}\\NUL", nullptr, nullptr, nullptr, 0, kDevice},
    {"GetCon", kGet, "{root}\\CON", nullptr, nullptr, nullptr, 0, kDevice},
    {"GetCom1", kGet, "{root}\\COM1", nullptr, nullptr, nullptr, 0, kDevice},
    {"GetNulWithExtension", kGet, "{root}\\nul.txt", nullptr, nullptr, nullptr, 0, kDevice},
    {"GetLpt9WithExtension", kGet, "{root}\\Lpt9.log", nullptr, nullptr, nullptr, 0, kDevice},
    {"GetAuxWithTrailingSlash", kGet, "{root}\\aux/", nullptr, nullptr, nullptr, 0, kDevice},
    {"GetCom10", kGet, "{root}\\COM10", nullptr, "COM10", nullptr, 0, nullptr},
    {"GetNullWithExtension", kGet, "{root}\\NULL.txt", nullptr, "NULL.txt", nullptr, 0, nullptr},
    {"SetNul", kSet, "{root}\\NUL", nullptr, nullptr, nullptr, 0, kDevice},
    {"SetCom1", kSet, "{root}\\COM1", nullptr, nullptr, nullptr, 0, kDevice},
    {"SetNulWithExtension", kSet, "{root}\\nul.txt", nullptr, nullptr, nullptr, 0, kDevice},
    {"SetCom10", kSet, "{root}\\COM10", nullptr, "COM10", nullptr, 0, nullptr},
    {"ExchangeOntoNul", kSwap, "{root}\\f.txt", "{root}\\NUL", nullptr, nullptr, kInvalidName, kDevice},
    {"ExchangeFromCom1", kSwap, "{root}\\COM1", "{root}\\f.txt", nullptr, nullptr, kInvalidName, kDevice},
};
// clang-format on

// The items of the scratch folder. Those marked are made only where a file may have such a name (on Linux):
// there a row shows that the member leaves the file alone; on Windows the name is a device's.
struct Item {
    const char* name;
    const char* contents;  // kFolder for a folder
    bool onlyWhereTheNameIsAFile = false;
};

inline const Item kItems[] = {
    {"f.txt", "first"},
    {"g.txt", "second"},
    {"h.txt", "third"},
    {"dir", kFolder},
    {"dir\\inside.txt", "inside"},
    {"dir2", kFolder},
    {"dir2\\inside.txt", "inside the second"},
    {"{l}", kFolder},
    {"{l}\\{m}", kFolder},
    {"{l}\\{m}\\{n}", kFolder},
    {"{l}\\{m}\\{n}\\long.txt", "long"},
    {"{at260}", "at the limit"},
    {"{past260}", "past the limit"},
    {"COM10", "not a device"},
    {"NULL.txt", "not a device either"},
    {"NUL", "a file named NUL", true},
    {"nul.txt", "a file named nul.txt", true},
    {"COM1", "a file named COM1", true},
};

inline bool IsFolder(const Item& item) {
    return std::string(item.contents) == kFolder;
}

// Replaces every `token` in the text.
inline std::string Replaced(std::string text, const std::string& token, const std::string& value) {
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

// The text with its tokens spelled out for the scratch folder at `root`.
inline std::string Expanded(std::string text, const std::string& root, const std::string& share) {
    text = Replaced(text, "{root}", root);
    text = Replaced(text, "{share}", share);
    text = Replaced(text, "{l}", std::string(100, 'l'));
    text = Replaced(text, "{m}", std::string(100, 'm'));
    text = Replaced(text, "{n}", std::string(100, 'n'));
    // "{root}\" and the name: 260 and 261 units (the names are ASCII).
    text = Replaced(text, "{at260}", std::string(260 - root.size() - 1, 'a'));
    text = Replaced(text, "{past260}", std::string(261 - root.size() - 1, 'p'));
    return text;
}

inline std::string Spelled(std::string path, Spelling spelling) {
    if (spelling == Spelling::kSlashes && !path.empty())
        std::replace(path.begin() + 1, path.end(), '\\', '/');
    return path;
}

// Calendar fields of a time in seconds since 1970, UTC (days to civil dates as in the proleptic Gregorian
// calendar).
struct Civil {
    int year, month, day, hour, minute, second;
};
inline Civil CivilOf(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year,
            month,
            day,
            static_cast<int>(rest / 3600),
            static_cast<int>(rest % 3600 / 60),
            static_cast<int>(rest % 60)};
}
inline std::string FieldsText(std::int64_t seconds) {
    const Civil c = CivilOf(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
    return text;
}

// Each item's write time at the start: a day apart from 2020-01-01 00:00:00 UTC on.
inline constexpr std::int64_t kFirstWriteTime = 1577836800;
inline constexpr std::int64_t kWriteTimeStep = 86400;
// What the setters write: 2022-11-12 13:14:15 UTC.
inline constexpr std::int64_t kNewWriteTime = 1668258855;

// The items after `first` and `second` (and everything in them) traded places.
inline std::map<std::string, std::string> Exchanged(const std::map<std::string, std::string>& items,
                                                    const std::string& first, const std::string& second) {
    auto renamed = [&](const std::string& name) {
        for (const auto& [from, to] : {std::pair{first, second}, std::pair{second, first}}) {
            if (name == from || name.rfind(from + "\\", 0) == 0) return to + name.substr(from.size());
        }
        return name;
    };
    std::map<std::string, std::string> exchanged;
    for (const auto& [name, contents] : items) exchanged[renamed(name)] = contents;
    return exchanged;
}

inline bool RunsHere(const Case& c, bool onWindows) {
    return onWindows || c.where == Where::kEverywhere;
}

// Makes the items, runs the row, and checks what the call returned, what the folder holds and the trace.
inline void RunPathEdgeCase(const Case& c, PathEdgeWorld& world, bool onWindows) {
    const std::string root = world.Root();
    const std::string share = world.NetworkRoot();
    if (std::string(c.path).find("{share}") != std::string::npos && share.empty()) {
        GTEST_SKIP() << "no network path to the scratch folder";
    }
    auto expand = [&](const char* text) { return text ? Expanded(text, root, share) : std::string(); };

    std::map<std::string, std::string> before;
    for (const Item& item : kItems) {
        if (item.onlyWhereTheNameIsAFile && onWindows) continue;
        const std::string name = expand(item.name);
        if (IsFolder(item)) {
            world.MakeFolder(name);
        } else {
            world.MakeFile(name, item.contents);
        }
        before[name] = item.contents;
    }
    ASSERT_EQ(world.Items(), before);
    // Set after everything is made: a folder's write time changes as its items are made.
    std::map<std::string, std::int64_t> timesBefore;
    for (const auto& [name, contents] : before) {
        timesBefore[name] = kFirstWriteTime + kWriteTimeStep * static_cast<std::int64_t>(timesBefore.size());
        world.SetWriteTime(name, timesBefore[name]);
        ASSERT_EQ(world.WriteTime(name), timesBefore[name]) << name;
    }

    const std::string path = Spelled(expand(c.path), c.spelling);
    const std::string second = Spelled(expand(c.second), c.spelling);
    const std::string named = expand(c.named);
    world.EnterScratchFolder(c.spelling == Spelling::kRelative);
    world.TakeTrace();
    std::map<std::string, std::string> expected = before;
    std::map<std::string, std::int64_t> expectedTimes = timesBefore;
    switch (c.member) {
        case Member::kGetter: {
            const std::optional<std::string> read = world.Get(path);
            if (c.named) {
                EXPECT_EQ(read, FieldsText(timesBefore.at(named))) << "the time of " << named;
            } else {
                EXPECT_EQ(read, std::nullopt) << "nil for a path that names no one item";
            }
            break;
        }
        case Member::kSetter: {
            const Civil t = CivilOf(kNewWriteTime);
            world.Set(path, t.year, t.month, t.day, t.hour, t.minute, t.second);
            if (c.named) expectedTimes[named] = kNewWriteTime;
            break;
        }
        case Member::kExchange:
            EXPECT_EQ(world.Exchange(path, second), c.result);
            if (c.named) expected = Exchanged(before, named, expand(c.otherNamed));
            break;
    }
    const std::vector<std::string> trace = world.TakeTrace();
    world.EnterScratchFolder(false);

    EXPECT_EQ(world.Items(), expected) << "every item at its name, nothing else in the folder";
    // The folders an exchange moved keep their times; the times are looked up where each item is now.
    std::map<std::string, std::int64_t> timesAfter;
    for (const auto& [name, contents] : expected) {
        const std::optional<std::int64_t> time = world.WriteTime(name);
        if (time) timesAfter[name] = *time;
    }
    if (c.member != Member::kExchange) {
        EXPECT_EQ(timesAfter, expectedTimes) << "only the time of the item named is written";
    }

    const auto refusal = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find(" refused, ") != std::string::npos;
    });
    if (c.refused) {
        ASSERT_NE(refusal, trace.end()) << ::testing::PrintToString(trace);
        EXPECT_NE(refusal->find(std::string(" refused, ") + c.refused + ": "), std::string::npos) << *refusal;
        // Refused before any file service sees the path: nothing searched, opened or renamed.
        for (const char* step : {"FindFirstFile ", "CreateFileLongPath ", "Rename1"}) {
            for (const std::string& line : trace) EXPECT_NE(line.rfind(step, 0), 0u) << line;
        }
    } else if (refusal != trace.end()) {
        ADD_FAILURE() << "refused: " << *refusal;
    }
}

}  // namespace path_edges

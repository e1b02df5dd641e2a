// The date members of FolderItem as a host from 2013 on finds them: entries of the generated module, with
// the FolderItem as first parameter and, for a setter, the value as last.
#pragma once

#include "LoadedPlugin.h"
#include "Win32Files.h"

enum class ItemTime { Creation, Access, Write };

// The getter and setter strings are whole declarations because callGetter and callSetter are
// handed the declaration, not the bare name. The name serves to label test cases, so it has to
// keep to characters that GoogleTest accepts there.
struct DateMemberForm {
    const char* name;
    ItemTime time;
    bool dateTime;  // the member yields and takes a DateTime rather than a Date
    // UTC has a default in the declaration, yet the tests pass it explicitly, as the argument
    // between the item and, for a setter, the value.
    const char* getter;
    const char* setter;
};

inline constexpr DateMemberForm kModificationDate{
    "ModificationDateXKZ", ItemTime::Write, false,
    "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
    "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)"};
inline constexpr DateMemberForm kCreationDate{
    "CreationDateXKZ", ItemTime::Creation, false,
    "CreationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
    "CreationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)"};
inline constexpr DateMemberForm kAccessDate{
    "AccessDateXKZ", ItemTime::Access, false,
    "AccessDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
    "AccessDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)"};
inline constexpr DateMemberForm kModificationDateTime{
    "ModificationDateTimeXKZ", ItemTime::Write, true,
    "ModificationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime",
    "ModificationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as DateTime)"};
inline constexpr DateMemberForm kCreationDateTime{
    "CreationDateTimeXKZ", ItemTime::Creation, true,
    "CreationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime",
    "CreationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as DateTime)"};
inline constexpr DateMemberForm kAccessDateTime{
    "AccessDateTimeXKZ", ItemTime::Access, true,
    "AccessDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime",
    "AccessDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as DateTime)"};

// Both suites in FileTimesTest.cpp draw their cases from this table: one pairs each of the 6 rows
// with a file and a folder, giving 12 cases, the other uses the rows as they are. A new member is
// tested there only once it is listed here.
inline constexpr DateMemberForm kDateMembers[] = {kModificationDate,     kCreationDate,     kAccessDate,
                                                  kModificationDateTime, kCreationDateTime, kAccessDateTime};

inline FILETIME TimeOf(const wintest::ItemTimes& times, ItemTime which) {
    switch (which) {
        case ItemTime::Creation:
            return times.creation;
        case ItemTime::Access:
            return times.access;
        // Write is answered after the switch, so a value outside the enumerators also returns a
        // time instead of running off the end.
        case ItemTime::Write:
            break;
    }
    return times.write;
}

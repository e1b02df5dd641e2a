# The command lines a user of touch and stat would type, each with its output lines and exit status: dates
# in every form, several paths and times, --reference, errors by the system's reason, readings in a
# repeated hour and at an offset with seconds, local dates written and read back in both seasons and in the
# hours a change repeats or skips, an item whose times cannot be read, the exit statuses, host versions,
# symbolic links, --version and help.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
fresh_scratch()
set(ENV{TZ} "XYZ-3")  # three hours east of UTC, no daylight saving: a local time is 3 h ahead all year

set(a "${SCRATCH}/a.txt")
set(b "${SCRATCH}/b.txt")
set(c "${SCRATCH}/c.txt")
set(missing "${SCRATCH}/missing.txt")
foreach(file a b c)
    file(WRITE "${${file}}" "${file}\n")
endforeach()
set(was "  (was ")
set(wayToTheLibrary "give the path of the FileTime library (libFileTime.so) with --library PATH or in the environment variable FILETIME_LIBRARY")

# --- Dates in: every accepted form, as set writes it and reads it back ----------------------------------
# tool_row(... OUT <path> <member line>): the line begins with the reading, then "(was" and the old one.
set(m "  ModificationDateXKZ  ")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04" --utc OUT "${a}" "${m}2021-03-04T00:00:00+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04 05:06" --utc OUT "${m}2021-03-04T05:06:00+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04 05:06:07" --utc OUT "${m}2021-03-04T05:06:07+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07" --utc OUT "${m}2021-03-04T05:06:07+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06" --utc OUT "${m}2021-03-04T05:06:00+00:00${was}")
# Local time: the fields as given, at +03:00.
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04 05:06:07" OUT "${m}2021-03-04T05:06:07+03:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04" OUT "${m}2021-03-04T00:00:00+03:00${was}")
# An offset or Z makes the instant exact, with or without --utc; it is written and shown in UTC.
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07Z" OUT "${m}2021-03-04T05:06:07+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04 05:06:07Z" --utc OUT "${m}2021-03-04T05:06:07+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07+02:00" OUT "${m}2021-03-04T03:06:07+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07+0200" OUT "${m}2021-03-04T03:06:07+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07-05:30" OUT "${m}2021-03-04T10:36:07+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07+00:19:32" OUT "${m}2021-03-04T04:46:35+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T00:30-01:00" OUT "${m}2021-03-04T01:30:00+00:00${was}")
modification_seconds(seconds "${a}")
if(NOT seconds EQUAL 1614821400)
    fail("set --modified 2021-03-04T00:30-01:00: the file system holds ${seconds}, not 1614821400")
endif()
# The widest offsets taken: 23:30 either way.
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07+23:30" OUT "${m}2021-03-03T05:36:07+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07-23:30" OUT "${m}2021-03-05T04:36:07+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "@1700000000" OUT "${m}2023-11-14T22:13:20+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --modified "@-1" OUT "${m}1969-12-31T23:59:59+00:00${was}")
# Fractions are dropped, with a note.
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07.75Z" OUT "${m}2021-03-04T05:06:07+00:00${was}"
    ERR "filetime: note: the fraction of a second in '2021-03-04T05:06:07.75Z' is dropped (the plugin's times are whole seconds)")
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04 05:06:07.5" --utc OUT "${m}2021-03-04T05:06:07+00:00${was}"
    ERR "filetime: note: the fraction of a second in '2021-03-04 05:06:07.5' is dropped (the plugin's times are whole seconds)")
tool_row(STATUS 0 ARGS set "${a}" --modified "@1700000000.999" OUT "${m}2023-11-14T22:13:20+00:00${was}"
    ERR "filetime: note: the fraction of a second in '@1700000000.999' is dropped (the plugin's times are whole seconds)")
# now: the current time, within the few seconds this takes.
string(TIMESTAMP before "%s" UTC)
tool_row(STATUS 0 ARGS set "${a}" --modified now OUT "${a}" "${m}")
string(TIMESTAMP after "%s" UTC)
modification_seconds(seconds "${a}")
if(seconds LESS before OR seconds GREATER after)
    fail("set --modified now: the file system holds ${seconds}, not a time from ${before} to ${after}")
endif()
# A year past 9999 has the right form and lies within the file times: taken (the creation time then fails
# as on every Linux file, not as a date).
set(noCreation "Linux cannot set the creation time of a file or folder (the creation time was not changed)")
tool_row(STATUS 1 ARGS set "${a}" --created "10000-01-01" --utc NO_OUT
    ERR "filetime: ${a}: ${noCreation}")
tool_row(STATUS 1 ARGS set "${a}" --created "1601-01-01 00:00:01" --utc NO_OUT
    ERR "filetime: ${a}: ${noCreation}")

# --- Dates refused: the form, no such date, out of range and why, the zero file time ---------------------
set(forms "(the forms: YYYY-MM-DD, then a blank or T and hh:mm or hh:mm:ss, then Z or +hh:mm or +hhmm for an exact instant; @SECONDS since 1970 in UTC; now) (see filetime set --help)")
set(before1601 "is before 1601-01-01 00:00:00 UTC, where file times begin (see filetime set --help)")
set(zero "is 1601-01-01 00:00:00 UTC, the zero file time, which the platform reads as \"leave this time unchanged\": it cannot be written (the first time that can is 1601-01-01 00:00:01 UTC) (see filetime set --help)")
modification_seconds(aBefore "${a}")
foreach(text "2021-3-4 5:6:7" "05:06" "05:06:07" "2021-03-04 05" "2021-03-04 05:06:07 " " 2021-03-04 05:06:07"
        "+021-03-04 05:06:07" "021-03-04" "2021-03-04T" "2021-03-04Z" "2021-03-04 05:06.5" "2021-03-04 05:06:07."
        "2021-03-04 05:06:07+1" "2021-03-04 05:06:07+01:0" "2021-03-04 05:06:07 +01:00" "2021-03-04 05:06:07UTC"
        "2021-03-04 05:06:07+01" "@" "@1e3" "@+5" "@12x" "@1.5x" "yesterday" "NOW")
    tool_row(STATUS 2 ARGS set "${a}" --modified "${text}" NO_OUT ERR "filetime: not a date: '${text}' ${forms}")
endforeach()
foreach(text "2021-02-30 05:06:07" "2021-02-29" "2021-13-01" "2021-00-10" "2021-04-31 00:00" "2021-03-04 24:00:00"
        "2021-03-04 23:60:00" "2021-03-04 23:59:60")
    tool_row(STATUS 2 ARGS set "${a}" --modified "${text}" NO_OUT
        ERR "filetime: no such date and time: '${text}' (see filetime set --help)")
endforeach()
tool_row(STATUS 2 ARGS set "${a}" --modified "2021-03-04T05:06:07+24:00" NO_OUT
    ERR "filetime: no such offset from UTC: '2021-03-04T05:06:07+24:00' (see filetime set --help)")
tool_row(STATUS 2 ARGS set "${a}" --modified "1600-12-31 23:59:59" --utc NO_OUT
    ERR "filetime: out of range: '1600-12-31 23:59:59' ${before1601}")
tool_row(STATUS 2 ARGS set "${a}" --modified "0000-01-01" NO_OUT
    ERR "filetime: out of range: '0000-01-01' ${before1601}")
tool_row(STATUS 2 ARGS set "${a}" --modified "@-11644473601" NO_OUT
    ERR "filetime: out of range: '@-11644473601' ${before1601}")
tool_row(STATUS 2 ARGS set "${a}" --modified "1601-01-01T00:30:00+01:00" NO_OUT
    ERR "filetime: out of range: '1601-01-01T00:30:00+01:00' ${before1601}")
# Local 1601-01-01 00:00:01 at +03:00 is three hours before the first file time.
tool_row(STATUS 2 ARGS set "${a}" --modified "1601-01-01 00:00:01" NO_OUT
    ERR "filetime: out of range: '1601-01-01 00:00:01' (local time) ${before1601}")
tool_row(STATUS 2 ARGS set "${a}" --modified "30828-01-01 00:00:00" --utc NO_OUT
    ERR "filetime: out of range: '30828-01-01 00:00:00' is after the year 30827, the last the platform's calendar takes (see filetime set --help)")
tool_row(STATUS 2 ARGS set "${a}" --modified "30828-01-01T00:00:00Z" NO_OUT
    ERR "filetime: out of range: '30828-01-01T00:00:00Z' is after the year 30827, the last the platform's calendar takes (see filetime set --help)")
tool_row(STATUS 2 ARGS set "${a}" --modified "30827-12-31T23:59:59-00:01" NO_OUT
    ERR "filetime: out of range: '30827-12-31T23:59:59-00:01' is after 30827-12-31 23:59:59 UTC, the last time the platform's calendar fields hold (see filetime set --help)")
tool_row(STATUS 2 ARGS set "${a}" --modified "@99999999999999999999" NO_OUT
    ERR "filetime: out of range: '@99999999999999999999' is further from 1970 than any file time (see filetime set --help)")
tool_row(STATUS 2 ARGS set "${a}" --modified "1601-01-01 00:00:00" --utc NO_OUT
    ERR "filetime: '1601-01-01 00:00:00' ${zero}")
tool_row(STATUS 2 ARGS set "${a}" --accessed "@-11644473600" NO_OUT ERR "filetime: '@-11644473600' ${zero}")
tool_row(STATUS 2 ARGS set "${a}" --modified "1601-01-01T03:00:00+03:00" NO_OUT
    ERR "filetime: '1601-01-01T03:00:00+03:00' ${zero}")
tool_row(STATUS 2 ARGS set "${a}" --modified "1601-01-01 03:00" NO_OUT
    ERR "filetime: '1601-01-01 03:00' (local time) ${zero}")
modification_seconds(aAfter "${a}")
if(NOT aAfter EQUAL aBefore)
    fail("a refused date changed the modification time of ${a}: ${aBefore} -> ${aAfter}")
endif()
# The last second the calendar fields hold is taken, and written where the file system stores it (tmpfs).
if(IS_DIRECTORY /dev/shm)
    string(RANDOM LENGTH 8 tag)
    set(lastSecond "/dev/shm/filetime-last-second-${tag}.txt")
    file(WRITE "${lastSecond}" "l\n")
    tool_row(STATUS 0 ARGS set "${lastSecond}" --modified "30827-12-31T23:59:59Z"
        OUT "${lastSecond}" "${m}30827-12-31T23:59:59+00:00${was}")
    file(REMOVE "${lastSecond}")
endif()

# --- Several paths and several times; --reference ---------------------------------------------------------
tool_row(STATUS 1 ARGS set "${a}" "${missing}" "${b}" --modified "2021-03-04 05:06:07Z" --accessed "@1700000000"
    OUT "${a}" "  ModificationDateXKZ  2021-03-04T05:06:07+00:00${was}" "  AccessDateXKZ        2023-11-14T22:13:20+00:00${was}"
        "${b}" "  ModificationDateXKZ  2021-03-04T05:06:07+00:00${was}" "  AccessDateXKZ        2023-11-14T22:13:20+00:00${was}"
    ERR "filetime: ${missing}: No such file or directory")
foreach(file a b)
    modification_seconds(seconds "${${file}}")
    file(TIMESTAMP "${${file}}" accessed "%s" UTC)
    # CMake's TIMESTAMP of a file is its modification time; the access time is read back through filetime.
    if(NOT seconds EQUAL 1614834367)
        fail("set PATH...: ${file} holds the modification time ${seconds}, not 1614834367")
    endif()
endforeach()
tool_row(STATUS 0 ARGS get "${a}" "${b}" --utc
    OUT "${a}" "  ModificationDateXKZ           2021-03-04T05:06:07+00:00" "  AccessDateXKZ                 2023-11-14T22:13:20+00:00"
        "${b}" "  ModificationDateXKZ           2021-03-04T05:06:07+00:00" "  AccessDateXKZ                 2023-11-14T22:13:20+00:00")
# One time that the platform cannot write does not stop the others.
tool_row(STATUS 1 ARGS set "${a}" "${b}" --created "2020-01-01" --modified "2022-02-02" --utc
    OUT "${a}" "  ModificationDateXKZ  2022-02-02T00:00:00+00:00${was}" "${b}" "  ModificationDateXKZ  2022-02-02T00:00:00+00:00${was}"
    ERR "filetime: ${a}: ${noCreation}" "filetime: ${b}: ${noCreation}")
# get goes on past a path it cannot read, as stat does.
tool_row(STATUS 1 ARGS get "${a}" "${missing}" "${b}" --utc
    OUT "${a}" "  ModificationDateXKZ           2022-02-02T00:00:00+00:00" "${b}" "  ModificationDateXKZ           2022-02-02T00:00:00+00:00"
    ERR "filetime: ${missing}: No such file or directory")
tool_row(STATUS 1 ARGS get "${missing}" "${a}" --json ERR "filetime: ${missing}: No such file or directory")
json_value(firstPath "${RUN_OUT}" items 0 path)
json_value(firstError "${RUN_OUT}" items 0 error)
json_value(secondPath "${RUN_OUT}" items 1 path)
if(NOT firstPath STREQUAL missing OR NOT firstError STREQUAL "${missing}: No such file or directory"
   OR NOT secondPath STREQUAL a)
    fail("${RUN_LINE}: items ${firstPath} (${firstError}) and ${secondPath}")
endif()

# --reference: the modification and access times of the reference, through the getters and setters in UTC.
tool_row(STATUS 0 ARGS set "${c}" --modified "2010-10-10T10:10:10Z" --accessed "2011-11-11T11:11:11Z")
tool_row(STATUS 0 ARGS set "${a}" "${b}" --reference "${c}"
    OUT "${a}" "  ModificationDateXKZ  2010-10-10T10:10:10+00:00${was}" "  AccessDateXKZ        2011-11-11T11:11:11+00:00${was}"
        "${b}" "  ModificationDateXKZ  2010-10-10T10:10:10+00:00${was}" "  AccessDateXKZ        2011-11-11T11:11:11+00:00${was}")
tool_row(STATUS 0 ARGS set "${a}" --reference "${c}" --datetime
    OUT "${a}" "  ModificationDateTimeXKZ  2010-10-10T10:10:10+00:00${was}" "  AccessDateTimeXKZ        2011-11-11T11:11:11+00:00${was}")
tool_row(STATUS 1 ARGS set "${a}" --reference "${c}" --created "2020-01-01"
    OUT "${a}" "  ModificationDateXKZ  2010-10-10T10:10:10+00:00${was}" "  AccessDateXKZ        2011-11-11T11:11:11+00:00${was}"
    ERR "filetime: ${a}: ${noCreation}")
tool_row(STATUS 1 ARGS set "${a}" --reference "${missing}" NO_OUT ERR "filetime: ${missing}: No such file or directory")
tool_row(STATUS 2 ARGS set "${a}" --reference "${c}" --modified "2020-01-01" NO_OUT
    ERR "filetime: --reference gives the modification and access times; --modified cannot be given with it (see filetime set --help)")
tool_row(STATUS 2 ARGS set "${a}" NO_OUT
    ERR "filetime: 'set' needs --modified, --accessed, --created or --reference (see filetime set --help)")
modification_seconds(seconds "${b}")
if(NOT seconds EQUAL 1286705410)
    fail("set --reference: ${b} holds the modification time ${seconds}, not that of ${c} (1286705410)")
endif()
# A reference whose times lie in Berlin's repeated autumn hour, at its second and its first 02:30: each
# instant is copied, not one of the two the local fields name.
tool_row(STATUS 0 ENV TZ=Europe/Berlin ARGS set "${c}" --modified "@1635643800" --accessed "@1635640200")
tool_row(STATUS 0 ENV TZ=Europe/Berlin ARGS set "${b}" --reference "${c}"
    OUT "${b}" "  ModificationDateXKZ  2021-10-31T01:30:00+00:00${was}" "  AccessDateXKZ        2021-10-31T00:30:00+00:00${was}")
modification_seconds(seconds "${b}")
if(NOT seconds EQUAL 1635643800)
    fail("set --reference in Berlin's repeated hour: ${b} holds ${seconds}, not 1635643800")
endif()
# A zone half an hour off the hour reads with its offset.
tool_row(STATUS 0 ENV TZ=Asia/Kolkata ARGS get "${a}"
    OUT "${a}" "  ModificationDateXKZ           2010-10-10T15:40:10+05:30")

# --- Errors in the system's words -------------------------------------------------------------------------
file(CREATE_LINK "${missing}" "${SCRATCH}/dangling" SYMBOLIC)
tool_row(STATUS 1 ARGS get "${missing}" NO_OUT ERR "filetime: ${missing}: No such file or directory")
tool_row(STATUS 1 ARGS get missing.txt NO_OUT ERR "filetime: missing.txt: No such file or directory")
tool_row(STATUS 1 ARGS get "${SCRATCH}/dangling" NO_OUT ERR "filetime: ${SCRATCH}/dangling: No such file or directory")
tool_row(STATUS 1 ARGS get "${a}/inside" NO_OUT ERR "filetime: ${a}/inside: Not a directory")
tool_row(STATUS 1 ARGS set "${missing}" --modified now NO_OUT ERR "filetime: ${missing}: No such file or directory")
tool_row(STATUS 1 ARGS exchange "${a}" "${missing}" NO_OUT ERR "filetime: ${missing}: No such file or directory")

set(locked "${SCRATCH}/locked")
set(secret "${locked}/secret")
set(owned "${SCRATCH}/owned-by-another.txt")
set(shared "${SCRATCH}/writable-by-all.txt")
file(MAKE_DIRECTORY "${locked}")
file(WRITE "${secret}" "s\n")
file(WRITE "${owned}" "o\n")
file(WRITE "${shared}" "w\n")
execute_process(COMMAND chmod 000 "${locked}")
file(CHMOD "${shared}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE WORLD_READ WORLD_WRITE)
find_user_without_rights()
if(NOT NOBODY_CAN_RUN)
    message(STATUS "skipped the rows of a user without rights: ${NOBODY_SKIP_REASON}")
else()
    tool_row(STATUS 1 AS_NOBODY ARGS get "${secret}" NO_OUT ERR "filetime: ${secret}: Permission denied")
    tool_row(STATUS 1 AS_NOBODY ARGS set "${secret}" --modified now NO_OUT ERR "filetime: ${secret}: Permission denied")
    if(NOBODY_PREFIX)  # the other two files belong to root: nobody may neither write nor set them
        tool_row(STATUS 1 AS_NOBODY ARGS set "${owned}" --modified "2020-01-01" --utc NO_OUT
            ERR "filetime: ${owned}: Permission denied (the modification time was not changed)")
        tool_row(STATUS 1 AS_NOBODY ARGS set "${shared}" --modified "2020-01-01" --utc NO_OUT
            ERR "filetime: ${shared}: Operation not permitted (only the owner of an item may set its times) (the modification time was not changed)")
    endif()
endif()
file(CHMOD "${locked}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# --- Honest readings --------------------------------------------------------------------------------------
# The repeated hour: 00:30 and 01:30 UTC on 2021-10-31 are both 02:30 in Berlin, first at +02:00, then at
# +01:00. Each reading names its own instant, whatever the order of members and paths.
set(berlin "TZ=Europe/Berlin")
tool_row(STATUS 0 ARGS set "${a}" --modified @1635640200 --accessed @1635643800)
tool_row(STATUS 0 ARGS set "${b}" --modified @1635643800 --accessed @1635640200)
foreach(kind Date DateTime)
    set(switch "")
    if(kind STREQUAL DateTime)
        set(switch --datetime)
    endif()
    tool_row(STATUS 0 ENV ${berlin} ARGS get "${a}" "${b}" ${switch}
        OUT "${a}" "  Modification${kind}XKZ           2021-10-31T02:30:00+02:00"
            "  Access${kind}XKZ                 2021-10-31T02:30:00+01:00"
            "${b}" "  Modification${kind}XKZ           2021-10-31T02:30:00+01:00"
            "  Access${kind}XKZ                 2021-10-31T02:30:00+02:00")
    tool_row(STATUS 0 ENV ${berlin} ARGS get "${b}" "${a}" ${switch}
        OUT "${b}" "  Modification${kind}XKZ           2021-10-31T02:30:00+01:00"
            "${a}" "  Modification${kind}XKZ           2021-10-31T02:30:00+02:00")
endforeach()
# A local date is written as the instant of its own date's offset and reads back as given, in both seasons,
# whatever the date today: Berlin is at +01:00 in winter and +02:00 in summer, Sydney the other way round.
set(mDT "  ModificationDateTimeXKZ  ")
foreach(row "Europe/Berlin|2021-07-04 12:00|+02:00|2021-07-04T10:00:00"
            "Europe/Berlin|2021-01-15 12:00|+01:00|2021-01-15T11:00:00"
            "Australia/Sydney|2021-07-04 12:00|+10:00|2021-07-04T02:00:00"
            "Australia/Sydney|2021-01-15 12:00|+11:00|2021-01-15T01:00:00")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 zone)
    list(GET row 1 date)
    list(GET row 2 offset)
    list(GET row 3 utc)
    string(REPLACE " " "T" shown "${date}:00")
    foreach(switch "" --datetime)
        set(member "${m}")
        set(read "  ModificationDateXKZ           ")
        if(switch)
            set(member "${mDT}")
            set(read "  ModificationDateTimeXKZ           ")
        endif()
        tool_row(STATUS 0 ENV TZ=${zone} ARGS set "${a}" --modified "${date}" ${switch}
            OUT "${a}" "${member}${shown}${offset}${was}")
        expect_lacks("the report" "${RUN_OUT}" "note:")
        tool_row(STATUS 0 ENV TZ=${zone} ARGS get "${a}" --utc ${switch} OUT "${a}" "${read}${utc}+00:00")
        tool_row(STATUS 0 ENV TZ=${zone} ARGS get "${a}" ${switch} OUT "${a}" "${read}${shown}${offset}")
    endforeach()
endforeach()
# In the hour the clock shows twice, and in the hour it skips, the setter writes the instant of the daylight
# offset, and the report says which in one line.
tool_row(STATUS 0 ENV ${berlin} ARGS set "${a}" --modified "2021-10-31 02:30"
    OUT "${a}" "${m}2021-10-31T02:30:00+02:00${was}"
        "  note: local 2021-10-31T02:30:00 comes twice (the clock is put back): written as the first, 2021-10-31T00:30:00+00:00 (+02:00)")
modification_seconds(seconds "${a}")
if(NOT seconds EQUAL 1635640200)
    fail("${RUN_LINE}: the file system holds ${seconds}, not 1635640200 (2021-10-31 00:30:00 UTC)")
endif()
tool_row(STATUS 0 ENV ${berlin} ARGS set "${a}" --modified "2021-03-28 02:30" --datetime
    OUT "${a}" "${mDT}2021-03-28T01:30:00+01:00${was}"
        "  note: local 2021-03-28T02:30:00 never comes (the clock is put forward): written with +02:00, the offset after the change, as 2021-03-28T00:30:00+00:00")
modification_seconds(seconds "${a}")
if(NOT seconds EQUAL 1616891400)
    fail("${RUN_LINE}: the file system holds ${seconds}, not 1616891400 (2021-03-28 00:30:00 UTC)")
endif()
tool_row(STATUS 0 ENV ${berlin} ARGS set "${a}" --modified "2021-03-28 03:00" OUT "${a}" "${m}2021-03-28T03:00:00+02:00${was}")
expect_lacks("the report" "${RUN_OUT}" "note:")
# An offset with seconds: Amsterdam kept its local mean time, +00:19:32, until 1937.
tool_row(STATUS 0 ARGS set "${c}" --modified "1920-01-15T12:00:00Z")
tool_row(STATUS 0 ENV TZ=Europe/Amsterdam ARGS get "${c}"
    OUT "${c}" "  ModificationDateXKZ           1920-01-15T12:19:32+00:19:32")
tool_row(STATUS 0 ENV TZ=Europe/Amsterdam ARGS get "${c}" --datetime
    OUT "${c}" "  ModificationDateTimeXKZ           1920-01-15T12:19:32+00:19:32")

# An existing item whose every time reads nil (the file search does not find a root folder): a failure.
tool_row(STATUS 1 ARGS get / NO_OUT
    ERR "filetime: /: its times cannot be read (every member is nil: the platform's file search does not find this item)")
tool_row(STATUS 1 ARGS get "${a}" / --datetime --utc OUT "${a}" "  ModificationDateTimeXKZ "
    ERR "filetime: /: its times cannot be read (every member is nil: the platform's file search does not find this item)")
# The members without a counterpart stay nil on an item that has times.
tool_row(STATUS 0 ARGS get "${a}" OUT "${a}" "  ModificationDateXKZ " "  CreationDateXKZ " "  BackupDateXKZ                 nil"
    "  AttributeModificationDateXKZ  nil" "  AccessDateXKZ " "  AddedToDirectoryDateXKZ       nil")

# --- Exit statuses, one row each; the table in --help is the README's -----------------------------------
tool_row(STATUS 0 ARGS get "${a}" OUT "${a}")
tool_row(STATUS 1 ARGS get "${missing}" NO_OUT ERR "filetime: ${missing}: No such file or directory")
tool_row(STATUS 2 ARGS bogus NO_OUT ERR "filetime: unknown command 'bogus' (see filetime --help)")
tool_row(STATUS 3 ARGS get "${a}" --datetime --host-version 2019.01 NO_OUT
    ERR "filetime: the plugin registered no FolderItem DateTime members with this host (DateTime members come with hosts from 2019.02 on)")
tool_row(STATUS 3 ARGS set "${a}" --datetime --modified now --host-version 2011 NO_OUT
    ERR "filetime: the plugin did not register FolderItem.ModificationDateTimeXKZ with a getter and a setter (DateTime members come with hosts from 2019.02 on)")
tool_row(STATUS 3 ARGS get "${a}" --trace --host-version 2012.01 NO_OUT
    ERR "filetime: --trace needs the Debugging property, which the plugin does not register with a host of this version")
tool_row(STATUS 3 ARGS --library "${SCRATCH}/nothing-here.so" get "${a}" NO_OUT
    ERR "filetime: cannot load the FileTime library ${SCRATCH}/nothing-here.so (named by --library): No such file or directory; ${wayToTheLibrary}")

run_filetime(--help)
string(FIND "${RUN_OUT}" "Exit status:\n" at)
string(SUBSTRING "${RUN_OUT}" ${at} -1 helpTable)
file(READ "${CMAKE_CURRENT_LIST_DIR}/../../README.md" readme)
string(FIND "${readme}" "${helpTable}" inReadme)
if(at EQUAL -1 OR inReadme EQUAL -1)
    fail("the README does not hold the exit-status table of filetime --help:\n${helpTable}")
endif()
foreach(command members get set exchange demo help)
    run_filetime(help ${command})
    expect_contains("the help of ${command}" "${RUN_OUT}" "${helpTable}")
endforeach()

# --- Host versions, as hosts report them ------------------------------------------------------------------
set(versionForms "a version as hosts report it: the year and two digits for the release, as in 2019.02, the year alone, as in 2011, or none")
tool_row(STATUS 0 ARGS members --host-version 2019.02 OUT "Host version 2019.02, API level" "Registration: modules")
tool_row(STATUS 0 ARGS members --host-version 2020.02 OUT "Host version 2020.02, API level")
tool_row(STATUS 0 ARGS members --host-version 2011 OUT "Host version 2011, API level" "Registration: direct")
tool_row(STATUS 0 ARGS members --host-version 3000 OUT "Registration: direct")
tool_row(STATUS 0 ARGS members --host-version none OUT "Registration: direct")
tool_row(STATUS 2 ARGS members --host-version 2019.2 NO_OUT
    ERR "filetime: not a host version: '2019.2' (the release takes two digits: 2019.02 or 2019.20)")
foreach(text 1e3 2019. .02 2019.002 +2019 -1 inf 20190.02 "2019.02 " abc)
    tool_row(STATUS 2 ARGS members --host-version "${text}" NO_OUT
        ERR "filetime: not a host version: '${text}' (${versionForms})")
endforeach()

# --- exchange: a symbolic link that resolves to the other item is that item -------------------------------
file(CREATE_LINK "${a}" "${SCRATCH}/link.txt" SYMBOLIC)
file(CREATE_LINK "link.txt" "${SCRATCH}/link-to-link.txt" SYMBOLIC)
file(CREATE_LINK "${a}" "${SCRATCH}/hard.txt")
tool_row(STATUS 2 ARGS exchange "${a}" "${SCRATCH}/link.txt" NO_OUT
    ERR "filetime: ${SCRATCH}/link.txt: a symbolic link that resolves to ${a}, the same item (nothing exchanged)")
tool_row(STATUS 2 ARGS exchange "${SCRATCH}/link-to-link.txt" "${a}" NO_OUT
    ERR "filetime: ${SCRATCH}/link-to-link.txt: a symbolic link that resolves to ${a}, the same item (nothing exchanged)")
tool_row(STATUS 2 ARGS exchange "${a}" "${SCRATCH}/hard.txt" NO_OUT
    ERR "filetime: ${SCRATCH}/hard.txt: the same item as ${a} (nothing exchanged)")
file(READ_SYMLINK "${SCRATCH}/link.txt" target)
file(READ "${a}" aContent)
if(NOT target STREQUAL a OR NOT aContent STREQUAL "a\n" OR IS_SYMLINK "${a}")
    fail("a refused exchange moved something: link.txt -> ${target}, a.txt holds '${aContent}'")
endif()
# A link and another item trade names: the link is the name, not what it points to.
tool_row(STATUS 0 ARGS exchange "${SCRATCH}/link.txt" "${b}" OUT "exchanged ${SCRATCH}/link.txt and ${b}: ")
if(NOT IS_SYMLINK "${b}" OR IS_SYMLINK "${SCRATCH}/link.txt")
    fail("${RUN_LINE}: the link and b.txt did not trade names")
endif()

# --- Paths as typed: errors name them so; a backslash is a character of a POSIX name -----------------------
set(typed "${SCRATCH}/typed")
file(MAKE_DIRECTORY "${typed}/sub")
file(WRITE "${typed}/sub/t.txt" "t\n")
tool_row(STATUS 1 IN "${typed}" ARGS get sub/missing.txt NO_OUT ERR "filetime: sub/missing.txt: No such file or directory")
tool_row(STATUS 1 IN "${typed}" ARGS set ./sub/missing.txt --modified now NO_OUT
    ERR "filetime: ./sub/missing.txt: No such file or directory")
tool_row(STATUS 1 IN "${typed}" ARGS set sub/t.txt --created 2020-01-01 --utc NO_OUT ERR "filetime: sub/t.txt: ${noCreation}")
tool_row(STATUS 1 IN "${typed}" ARGS set sub/t.txt --reference sub/none.txt NO_OUT
    ERR "filetime: sub/none.txt: No such file or directory")
tool_row(STATUS 1 IN "${typed}" ARGS exchange sub/t.txt sub/gone.txt NO_OUT ERR "filetime: sub/gone.txt: No such file or directory")
tool_row(STATUS 2 IN "${typed}" ARGS exchange sub/t.txt ./sub/../sub/t.txt NO_OUT
    ERR "filetime: ./sub/../sub/t.txt: the same item as sub/t.txt (nothing exchanged)")
tool_row(STATUS 1 IN "${typed}" ARGS get sub/t.txt/x NO_OUT ERR "filetime: sub/t.txt/x: Not a directory")

set(backslashed "${SCRATCH}/back\\slash.txt")
# Made by cp: CMake's file(WRITE) would first make a folder "back", reading the backslash as a separator.
file(WRITE "${SCRATCH}/plain.txt" "backslash\n")
execute_process(COMMAND cp "${SCRATCH}/plain.txt" "${backslashed}")
tool_row(STATUS 0 ARGS set "${backslashed}" --modified @1600000000 --utc OUT "${backslashed}" "${m}2020-09-13T12:26:40+00:00${was}")
modification_seconds(seconds "${backslashed}")
if(NOT seconds EQUAL 1600000000)
    fail("set on a name with a backslash: the file system holds ${seconds}, not 1600000000")
endif()
tool_row(STATUS 0 IN "${SCRATCH}" ARGS get "back\\slash.txt" --utc --member modified --values LINES "2020-09-13T12:26:40+00:00")
tool_row(STATUS 0 ARGS exchange "${backslashed}" "${c}" OUT "exchanged ${backslashed} and ${c}: ExchangeFilesXKZ returned 0 (exchanged)")
file(READ "${backslashed}" content)
if(NOT content STREQUAL "c\n" OR EXISTS "${SCRATCH}/back")
    fail("exchange with a name with a backslash: that name holds '${content}'")
endif()
tool_row(STATUS 0 ARGS exchange "${c}" "${backslashed}" OUT "exchanged ")

# --- One time of one file, as date -r prints it; only the members asked for --------------------------------
tool_row(STATUS 0 ARGS set "${a}" "${b}" --modified @1600000000 --accessed @1500000000 --utc OUT "${a}" "${b}")
tool_row(STATUS 0 ARGS get "${a}" --member modified --values --utc LINES "2020-09-13T12:26:40+00:00")
tool_row(STATUS 0 ARGS get "${a}" --member modified --values LINES "2020-09-13T15:26:40+03:00")
tool_row(STATUS 0 ARGS get "${a}" "${b}" --values --utc --member accessed --member ModificationDateXKZ
    LINES "2017-07-14T02:40:00+00:00" "2020-09-13T12:26:40+00:00" "2017-07-14T02:40:00+00:00" "2020-09-13T12:26:40+00:00")
tool_row(STATUS 0 ARGS get "${a}" --values --utc --member accessdatexkz --member BackupDateXKZ
    LINES "2017-07-14T02:40:00+00:00" "nil")
tool_row(STATUS 0 ARGS get "${a}" --datetime --values --utc --member modified LINES "2020-09-13T12:26:40+00:00")
tool_row(STATUS 0 ARGS get "${a}" --utc --member accessed --member modified
    LINES "${a}" "  AccessDateXKZ        2017-07-14T02:40:00+00:00" "  ModificationDateXKZ  2020-09-13T12:26:40+00:00")
tool_row(STATUS 1 ARGS get "${a}" "${missing}" --values --utc --member modified LINES "2020-09-13T12:26:40+00:00"
    ERR "filetime: ${missing}: No such file or directory")
# A member that has no counterpart reads nil on every item; the item's other times tell that it was found.
tool_row(STATUS 0 ARGS get "${a}" --values --member AddedToDirectoryDateXKZ LINES "nil")
tool_row(STATUS 1 ARGS get / --values --member modified NO_OUT
    ERR "filetime: /: its times cannot be read (every member is nil: the platform's file search does not find this item)")
# Every member, one value a line in the order of get's report (the creation time is the file's own).
tool_row(STATUS 0 ARGS get "${a}" --values OUT "2020-09-13T15:26:40+03:00" "2" "nil" "nil" "2017-07-14T05:40:00+03:00" "nil")
string(REGEX MATCHALL "\n" newlines "${RUN_OUT}")
list(LENGTH newlines count)
if(NOT count EQUAL 6)
    fail("${RUN_LINE}: ${count} lines, not one for each of the 6 members:\n${RUN_OUT}")
endif()

# --- set --quiet: errors only ------------------------------------------------------------------------------
tool_row(STATUS 0 ARGS set "${a}" "${b}" --modified @1400000000 --quiet NO_OUT)
modification_seconds(seconds "${b}")
if(NOT seconds EQUAL 1400000000)
    fail("set --quiet: ${b} holds ${seconds}, not 1400000000")
endif()
tool_row(STATUS 0 ARGS set "${a}" --modified "2021-03-04T05:06:07.5Z" --quiet NO_OUT)
tool_row(STATUS 1 ARGS set "${a}" "${missing}" --modified @1400000000 --created 2020-01-01 --utc --quiet NO_OUT
    ERR "filetime: ${a}: ${noCreation}" "filetime: ${missing}: No such file or directory")

# --- --json for set and exchange, read by a JSON reader -----------------------------------------------------
# json_expect(<json> <expected> <member|index>...): the value there is the expected one.
function(json_expect json expected)
    json_value(value "${json}" ${ARGN})
    if(NOT "${value}" STREQUAL "${expected}")
        string(REPLACE ";" " " where "${ARGN}")
        fail("${RUN_LINE}: JSON ${where} is '${value}', not '${expected}'")
    endif()
endfunction()
function(json_expect_null json)
    string(JSON type ERROR_VARIABLE error TYPE "${json}" ${ARGN})
    if(NOT type STREQUAL "NULL")
        string(REPLACE ";" " " where "${ARGN}")
        fail("${RUN_LINE}: JSON ${where} is a ${type} ${error}, not null")
    endif()
endfunction()

tool_row(STATUS 1 ARGS set "${a}" "${missing}" --modified @1600000000 --created 2020-01-01 --utc --json
    ERR "filetime: ${a}: ${noCreation}" "filetime: ${missing}: No such file or directory")
expect_json_document()
json_expect("${RUN_OUT}" "2020.02" hostVersion)
json_expect("${RUN_OUT}" "Date" type)
json_expect("${RUN_OUT}" "ON" utc)
json_expect("${RUN_OUT}" "${a}" items 0 path)
json_expect("${RUN_OUT}" "2020-09-13T12:26:40+00:00" items 0 members ModificationDateXKZ)
json_expect("${RUN_OUT}" "2014-05-13T16:53:20+00:00" items 0 was ModificationDateXKZ)
json_expect("${RUN_OUT}" "${a}: ${noCreation}" items 0 errors CreationDateXKZ)
json_expect("${RUN_OUT}" "${missing}" items 1 path)
json_expect("${RUN_OUT}" "${missing}: No such file or directory" items 1 error)
string(JSON written ERROR_VARIABLE error LENGTH "${RUN_OUT}" items 0 members)
if(NOT written EQUAL 1)
    fail("${RUN_LINE}: ${written} members written, not the one that was")
endif()
# A local time and a DateTime, as get --json shows them.
tool_row(STATUS 0 ARGS set "${a}" --accessed "2021-03-04 05:06:07" --datetime --json)
expect_json_document()
json_expect("${RUN_OUT}" "DateTime" type)
json_expect("${RUN_OUT}" "OFF" utc)
json_expect("${RUN_OUT}" "2021-03-04T05:06:07+03:00" items 0 members AccessDateTimeXKZ)
tool_row(STATUS 0 ARGS get "${a}" --datetime --json --member accessed)
json_expect("${RUN_OUT}" "2021-03-04T05:06:07+03:00" items 0 members AccessDateTimeXKZ)
json_expect("${RUN_OUT}" "2020.02" hostVersion)

set(x "${SCRATCH}/x.txt")
set(y "${SCRATCH}/y.txt")
file(WRITE "${x}" "x\n")
file(WRITE "${y}" "y\n")
tool_row(STATUS 0 ARGS exchange "${x}" "${y}" --json)
expect_json_document()
json_expect("${RUN_OUT}" "0" result)
json_expect("${RUN_OUT}" "exchanged" meaning)
json_expect("${RUN_OUT}" "ON" exchanged)
json_expect("${RUN_OUT}" "${x}" items 0 path)
json_expect("${RUN_OUT}" "second item" items 0 holds)
json_expect("${RUN_OUT}" "${y}" items 1 path)
json_expect("${RUN_OUT}" "first item" items 1 holds)
file(READ "${x}" content)
if(NOT content STREQUAL "y\n")
    fail("${RUN_LINE}: x.txt holds '${content}'")
endif()
tool_row(STATUS 1 ARGS exchange "${x}" "${missing}" --json ERR "filetime: ${missing}: No such file or directory")
expect_json_document()
json_expect_null("${RUN_OUT}" result)
json_expect("${RUN_OUT}" "OFF" exchanged)
json_expect("${RUN_OUT}" "${missing}: No such file or directory" items 1 error)
tool_row(STATUS 2 ARGS exchange "${x}" "${x}" --json NO_OUT ERR "filetime: ${x}: the same item as ${x} (nothing exchanged)")

# An exchange the shell refuses: in a folder the user may not write.
set(readOnly "${SCRATCH}/read-only")
file(MAKE_DIRECTORY "${readOnly}")
file(WRITE "${readOnly}/p.txt" "p\n")
file(WRITE "${readOnly}/q.txt" "q\n")
file(CHMOD "${readOnly}" PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(NOBODY_CAN_RUN)
    tool_row(STATUS 1 AS_NOBODY ARGS exchange "${readOnly}/p.txt" "${readOnly}/q.txt" --json
        ERR "filetime: ${readOnly}/p.txt: access denied (ExchangeFilesXKZ returned 5; not exchanged with ${readOnly}/q.txt: both items are where they were)")
    expect_json_document()
    json_expect("${RUN_OUT}" "5" result)
    json_expect("${RUN_OUT}" "access denied" meaning)
    json_expect("${RUN_OUT}" "OFF" exchanged)
    json_expect("${RUN_OUT}" "first item" items 0 holds)
    json_expect("${RUN_OUT}" "second item" items 1 holds)
endif()
file(CHMOD "${readOnly}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# --- Options before the command, --, --opt=value, short options --------------------------------------------
tool_row(STATUS 0 ARGS --utc get "${a}" --member modified --values LINES "2020-09-13T12:26:40+00:00")
tool_row(STATUS 0 ARGS --utc --member=modified --values get "${a}" LINES "2020-09-13T12:26:40+00:00")
tool_row(STATUS 0 ARGS --host-version=2011 members OUT "Host version 2011, API level")
tool_row(STATUS 0 ARGS --json members)
expect_json_document()
tool_row(STATUS 2 ARGS --utc exchange "${a}" "${b}" NO_OUT
    ERR "filetime: unknown option '--utc' for 'exchange' (see filetime exchange --help)")
file(WRITE "${SCRATCH}/-dash.txt" "dash\n")
tool_row(STATUS 0 IN "${SCRATCH}" ARGS set --utc --modified @1300000000 -- -dash.txt OUT "${SCRATCH}/-dash.txt")
tool_row(STATUS 0 IN "${SCRATCH}" ARGS get --utc --values --member modified -- -dash.txt LINES "2011-03-13T07:06:40+00:00")
tool_row(STATUS 2 IN "${SCRATCH}" ARGS get -dash.txt NO_OUT ERR "filetime: unknown option '-d' for 'get' (see filetime get --help)")
tool_row(STATUS 0 ARGS get --member=modified --values --utc -- "${a}" LINES "2020-09-13T12:26:40+00:00")
# -r FILE, -rFILE and --reference=FILE, as touch takes them.
tool_row(STATUS 0 ARGS set "${c}" --modified @1200000000 --accessed @1100000000 --utc --quiet NO_OUT)
foreach(reference "-r;${c}" "-r${c}" "--reference=${c}")
    tool_row(STATUS 0 ARGS set "${b}" ${reference} OUT "${b}" "  ModificationDateXKZ  2008-01-10T21:20:00+00:00${was}"
        "  AccessDateXKZ        2004-11-09T11:33:20+00:00${was}")
    tool_row(STATUS 0 ARGS set "${b}" --modified @1 --accessed @1 --quiet NO_OUT)
endforeach()
tool_row(STATUS 0 ARGS -h OUT "Usage: filetime [OPTIONS] COMMAND")
tool_row(STATUS 0 ARGS -h get OUT "Usage: filetime get PATH...")
tool_row(STATUS 0 ARGS set -h OUT "Usage: filetime set PATH...")
tool_row(STATUS 0 ARGS -V OUT "filetime ")
tool_row(STATUS 0 ARGS -hV OUT "Usage: filetime [OPTIONS] COMMAND")

# --- A library that cannot be had: --version says so and succeeds; a command names the way out -------------
tool_row(STATUS 0 ARGS --version --library "${SCRATCH}/nothing-here.so" OUT "filetime "
    "library: none that can be loaded: ${SCRATCH}/nothing-here.so (named by --library): No such file or directory (${wayToTheLibrary})")
tool_row(STATUS 0 ENV "FILETIME_LIBRARY=${SCRATCH}/nothing-here.so" ARGS -V --host-version bogus OUT "filetime "
    "library: none that can be loaded: ${SCRATCH}/nothing-here.so (named by FILETIME_LIBRARY): No such file or directory (")
tool_row(STATUS 3 ENV "FILETIME_LIBRARY=${SCRATCH}/nothing-here.so" ARGS get "${a}" NO_OUT
    ERR "filetime: cannot load the FileTime library ${SCRATCH}/nothing-here.so (named by FILETIME_LIBRARY): No such file or directory; ${wayToTheLibrary}")
# Another library, loaded but not the plugin: the C library filetime itself runs with.
execute_process(COMMAND ldd "${FILETIME}" OUTPUT_VARIABLE linked ERROR_QUIET)
if(linked MATCHES "libc\\.so\\.6 => ([^ ]+) ")
    set(otherLibrary "${CMAKE_MATCH_1}")
    tool_row(STATUS 3 ARGS --library "${otherLibrary}" members NO_OUT
        ERR "filetime: cannot load the FileTime library ${otherLibrary} (named by --library): it is not the FileTime library: it exports no REALPluginMain; ${wayToTheLibrary}")
    tool_row(STATUS 0 ARGS --version --library "${otherLibrary}" OUT "filetime "
        "library: none that can be loaded: ${otherLibrary} (named by --library): it is not the FileTime library: it exports no REALPluginMain (")
endif()

# --- --version and help -----------------------------------------------------------------------------------
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../../CMakeLists.txt" projectLine REGEX "^project\\(")
string(REGEX MATCH "VERSION ([0-9.]+)" matched "${projectLine}")
get_filename_component(programFolder "${FILETIME}" DIRECTORY)
file(GLOB library "${programFolder}/libFileTime.so")
tool_row(STATUS 0 ARGS --version OUT "filetime ${CMAKE_MATCH_1}" "library ${library}")
tool_row(STATUS 0 ARGS get --version OUT "filetime ${CMAKE_MATCH_1}")
tool_row(STATUS 0 ARGS help OUT "Usage: filetime [OPTIONS] COMMAND [OPTIONS] [ARGUMENTS]")
tool_row(STATUS 0 ARGS help set OUT "Usage: filetime set PATH... [--modified DATE]")
tool_row(STATUS 0 ARGS help help OUT "Usage: filetime help [COMMAND]")
tool_row(STATUS 2 ARGS help bogus NO_OUT ERR "filetime: unknown command 'bogus' (see filetime --help)")
tool_row(STATUS 2 ARGS help get set NO_OUT ERR "filetime: unexpected argument 'set' for 'help' (see filetime help --help)")

report_failures()

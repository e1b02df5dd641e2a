# The demo tells its story on a scratch folder of its own and cleans up: what a program gets, in its own
# words, a set read back, a local reading (in a zone of its choosing where the machine runs in UTC) and a UTC
# reading as JSON, the times through the DateTime members, a local time set across a daylight-saving change
# and read back unchanged, the creation-time limit, an exchange there and back. Each step shows the line of a
# host program that does the same; the options the demo is given go to, and are shown with, every step.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
fresh_scratch()
set(ENV{TMPDIR} "${SCRATCH}")

# What a screen holds: the first screen of the demo speaks the words of those who write host programs.
set(SCREEN_LINES 24)
set(INSIDER_WORDS "API level" "module" "registered" "start-up" "stand-in" "REALPluginMain" "getter" "setter"
    "flags")

# Every command line the demo shows ends with these options.
function(expect_every_step_with options)
    string(REGEX MATCHALL "\n\\$ filetime [^\n]*" steps "${RUN_OUT}")
    list(LENGTH steps count)
    if(count LESS 6)
        fail("${RUN_LINE}: ${count} steps shown:\n${RUN_OUT}")
    endif()
    foreach(step IN LISTS steps)
        string(FIND "${step}" "${options}" at)
        string(LENGTH "${step}" stepLength)
        string(LENGTH "${options}" optionsLength)
        math(EXPR end "${stepLength} - ${optionsLength}")
        if(NOT at EQUAL end)
            fail("${RUN_LINE}: a step is shown without '${options}' at its end: ${step}")
        endif()
    endforeach()
endfunction()

# Under every command the demo shows (filetime, cd, export) stands the line of a host program.
function(expect_program_line_under_every_step)
    lines_of(lines "${RUN_OUT}")
    list(LENGTH lines count)
    set(steps 0)
    set(at 0)
    while(at LESS count)
        list(GET lines ${at} line)
        math(EXPR at "${at} + 1")
        if(NOT line MATCHES "^\\$ ")
            continue()
        endif()
        math(EXPR steps "${steps} + 1")
        set(next "")
        if(at LESS count)
            list(GET lines ${at} next)
        endif()
        if(NOT next MATCHES "^  in a program: [^ ]")
            fail("${RUN_LINE}: no host program's line under the step ${line}")
        endif()
    endwhile()
    if(steps LESS 8)
        fail("${RUN_LINE}: ${steps} steps shown:\n${RUN_OUT}")
    endif()
endfunction()

# The first screen holds none of the words only the plugin's own developers use.
function(expect_plain_first_screen)
    lines_of(lines "${RUN_OUT}")
    list(SUBLIST lines 0 ${SCREEN_LINES} screen)
    string(REPLACE ";" "" screen "${screen}")
    foreach(word IN LISTS INSIDER_WORDS)
        string(TOLOWER "${screen}" lowerScreen)
        string(TOLOWER "${word}" lowerWord)
        string(FIND "${lowerScreen}" "${lowerWord}" where)
        if(NOT where EQUAL -1)
            fail("${RUN_LINE}: the first screen says '${word}':\n${screen}")
        endif()
    endforeach()
endfunction()

# The UTC reading as JSON: one document after its step, with the time set in UTC.
function(expect_json_reading)
    set(stepLine "\n$ filetime get first.txt --utc --json\n")
    string(FIND "${RUN_OUT}" "${stepLine}" at)
    if(at EQUAL -1)
        fail("${RUN_LINE}: no JSON reading:\n${RUN_OUT}")
        return()
    endif()
    string(SUBSTRING "${RUN_OUT}" ${at} -1 rest)
    string(FIND "${rest}" "\n{\n" begin)
    string(FIND "${rest}" "\n}\n" end)
    if(begin EQUAL -1 OR end LESS begin)
        fail("${RUN_LINE}: the JSON reading is not a document of its own:\n${rest}")
        return()
    endif()
    math(EXPR length "${end} + 2 - ${begin}")
    string(SUBSTRING "${rest}" ${begin} ${length} document)
    json_value(modified "${document}" items 0 members ModificationDateXKZ)
    if(NOT modified STREQUAL "2021-07-04T05:06:07+00:00")
        fail("${RUN_LINE}: the JSON reading gives ModificationDateXKZ '${modified}':\n${document}")
    endif()
endfunction()

# The local time set on a day whose offset is not today's reads back as typed, with that day's offset, and
# the demo says so.
function(expect_local_time_unchanged)
    set(typed "([0-9-]+) 12:00:00")
    if(NOT RUN_OUT MATCHES "\n\\$ filetime set first.txt --modified \"${typed}\"[^\n]*\n  in a program: f.ModificationDateXKZ = New Date\\(([0-9, ]+)\\)\n[^\n]*first.txt\n  ModificationDateXKZ  ([0-9T:-]+)([+-][0-9:]+)  \\(was [^\n]*\n# a local time read back unchanged, with the offset of its date \\(([+-][0-9:]+)\\) where today's is ([+-][0-9:]+)\n")
        fail("${RUN_LINE}: no local time set and read back unchanged across a daylight-saving change:\n${RUN_OUT}")
        return()
    endif()
    set(day "${CMAKE_MATCH_1}")
    set(newDate "${CMAKE_MATCH_2}")
    set(readBack "${CMAKE_MATCH_3}")
    set(offsetRead "${CMAKE_MATCH_4}")
    set(offsetOfDay "${CMAKE_MATCH_5}")
    set(offsetToday "${CMAKE_MATCH_6}")
    if(NOT readBack STREQUAL "${day}T12:00:00" OR NOT offsetRead STREQUAL offsetOfDay)
        fail("${RUN_LINE}: ${day} 12:00:00 set, ${readBack}${offsetRead} read back (its day's offset ${offsetOfDay})")
    endif()
    if(offsetOfDay STREQUAL offsetToday)
        fail("${RUN_LINE}: no daylight-saving change lies between ${day} (${offsetOfDay}) and today (${offsetToday})")
    endif()
    string(REGEX REPLACE "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" "\\1, \\2, \\3" fields "${day}")
    if(NOT newDate STREQUAL "${fields}, 12, 0, 0")
        fail("${RUN_LINE}: the program's line makes New Date(${newDate}) for ${day} 12:00:00")
    endif()
endfunction()

# The story from a machine in UTC (TZ empty, as glibc reads it; UTC0 in POSIX form): the demo picks a zone
# with daylight saving, says so, and the local readings differ from the UTC ones.
foreach(utc "" "UTC0")
    set(ENV{TZ} "${utc}")
    run_filetime(demo)
    set(RUN_LINE "TZ=${utc} ${RUN_LINE}")
    expect_status(0)
    lines_of(lines "${RUN_OUT}")
    list(SUBLIST lines 0 5 opening)
    string(REPLACE ";" "" opening "${opening}")
    # What a program gets, in a few lines; the declarations are the members command's.
    expect_lines_begun("the opening" "${opening}"
        "What FileTime gives a program on a host of version 2020.02 (in full: filetime members):"
        "  FolderItem: 6 Date members (ModificationDateXKZ, ...), 6 DateTime members (ModificationDateTimeXKZ, ...)"
        "  ExchangeFilesXKZ, which swaps two files, Debugging, which switches a trace on and off"
        "The library: ")
    expect_plain_first_screen()
    expect_program_line_under_every_step()
    expect_lacks("the demo" "${RUN_OUT}" "0x")
    expect_lines_begun("the demo" "${RUN_OUT}"
        "$ cd "
        "  in a program: Dim f As FolderItem = ..."
        "$ export TZ=CET-1CEST,M3.5.0,M10.5.0/3    # Central European time, with daylight saving"
        "$ filetime set first.txt --modified \"2021-07-04 05:06:07\" --utc"
        "  in a program: f.ModificationDateXKZ(True) = New Date(2021, 7, 4, 5, 6, 7, 0.0)"
        "  ModificationDateXKZ  2021-07-04T05:06:07+00:00"
        "$ filetime get first.txt"
        "  in a program: Dim d As Date = f.ModificationDateXKZ"
        "  ModificationDateXKZ           2021-07-04T07:06:07+02:00"
        "$ filetime get first.txt --utc --json"
        "  in a program: Dim d As Date = f.ModificationDateXKZ(True)"
        "$ filetime set second.txt --reference first.txt --datetime"
        "  in a program: g.ModificationDateTimeXKZ(True) = f.ModificationDateTimeXKZ(True)"
        "  ModificationDateTimeXKZ  2021-07-04T05:06:07+00:00"
        "$ filetime set first.txt --modified "
        "$ filetime set first.txt --created \"2020-01-01 00:00:00\" --utc"
        "  in a program: f.CreationDateXKZ(True) = New Date(2020, 1, 1, 0, 0, 0, 0.0)"
        "# exit status 1, as expected: Linux keeps a creation time, but no program can set it"
        "$ filetime exchange first.txt second.txt"
        "  in a program: Dim r As Integer = ExchangeFilesXKZ(f, g)"
        "exchanged "
        "# first.txt now holds \"second\", second.txt holds \"first\""
        "$ filetime exchange first.txt second.txt"
        "exchanged "
        "# first.txt now holds \"first\", second.txt holds \"second\""
        "Demo done.")
    expect_json_reading()
    expect_local_time_unchanged()
    expect_lacks("the demo" "${RUN_OUT}" "183")
    if(NOT "${RUN_ERR}" MATCHES "^filetime: first.txt: Linux cannot set the creation time of a file or folder \\(the creation time was not changed\\)\n$")
        fail("${RUN_LINE}: standard error: ${RUN_ERR}")
    endif()
endforeach()

# In a zone of its own the machine's zone stays, and the local time is set across its own change.
set(ENV{TZ} "America/New_York")
if(EXISTS /usr/share/zoneinfo/America/New_York)
    run_filetime(demo)
    expect_status(0)
    expect_lacks("the demo" "${RUN_OUT}" "export TZ")
    expect_lines_begun("the demo" "${RUN_OUT}"
        "$ filetime get first.txt"
        "  ModificationDateXKZ           2021-07-04T01:06:07-04:00")
    expect_local_time_unchanged()
endif()
set(ENV{TZ} "UTC0")

file(GLOB left "${SCRATCH}/filetime-demo-*")
if(left)
    fail("${RUN_LINE}: the scratch folder stays behind: ${left}")
endif()

# A host without DateTime members: those steps are skipped with a note, the rest runs, with the option.
run_filetime(demo --host-version 2011)
expect_status(0)
expect_every_step_with("--host-version 2011")
expect_program_line_under_every_step()
expect_lines_begun("the demo" "${RUN_OUT}"
    "  FolderItem: 6 Date members (ModificationDateXKZ, ...), no DateTime members (they come with hosts from 2019.02 on)"
    "  ExchangeFilesXKZ, which swaps two files, no Debugging switch (it comes with hosts from 2013 up to 3000)"
    "$ filetime get first.txt --utc --json --host-version 2011"
    "# skipped: a host of version 2011 gets no DateTime members (they come with hosts from 2019.02 on):"
    "# $ filetime set second.txt --reference first.txt --datetime --host-version 2011"
    "#   in a program: g.ModificationDateTimeXKZ(True) = f.ModificationDateTimeXKZ(True)"
    "$ filetime exchange first.txt second.txt --host-version 2011"
    "Demo done.")
expect_lacks("the demo" "${RUN_OUT}" "with failures")

# Every option of every command goes to every step: the library as the absolute path it was loaded from,
# since the steps run in the scratch folder.
get_filename_component(library "${FILETIME}" DIRECTORY)
file(GLOB library "${library}/libFileTime.so")
run_filetime(demo --trace --library "${library}" --host-version 2019.02 --keep)
expect_status(0)
expect_every_step_with("--library ${library} --host-version 2019.02 --trace")
expect_contains("the trace" "${RUN_ERR}" "XKZ Debug: ")
expect_lines_begun("the demo" "${RUN_OUT}" "$ filetime set second.txt --reference first.txt --datetime --library")
expect_lacks("the demo" "${RUN_OUT}" "--keep")
file(GLOB kept "${SCRATCH}/filetime-demo-*")
list(LENGTH kept count)
if(NOT count EQUAL 1 OR NOT EXISTS "${kept}/first.txt")
    fail("${RUN_LINE}: kept ${kept}")
endif()
expect_contains("the demo" "${RUN_OUT}" "The scratch folder stays: ${kept}")

report_failures()

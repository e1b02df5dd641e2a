# The demo tells its story on a scratch folder of its own and cleans up: what start-up registered in short,
# a set read back, a local and a UTC reading that differ (in a zone of its choosing where the machine runs in
# UTC), the times through the DateTime members, the creation-time limit, an exchange there and back; the
# options it is given go to, and are shown with, every step.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
fresh_scratch()
set(ENV{TMPDIR} "${SCRATCH}")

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

# The story from a machine in UTC (TZ empty, as glibc reads it; UTC0 in POSIX form): the demo picks a zone
# with daylight saving, says so, and the local readings differ from the UTC ones, in summer and in winter.
foreach(utc "" "UTC0")
    set(ENV{TZ} "${utc}")
    run_filetime(demo)
    set(RUN_LINE "TZ=${utc} ${RUN_LINE}")
    expect_status(0)
    lines_of(lines "${RUN_OUT}")
    list(SUBLIST lines 0 4 opening)
    string(REPLACE ";" "" opening "${opening}")
    # What start-up registered, in two lines after the heading; the declarations and flag words are the
    # members command's.
    expect_lines_begun("the opening" "${opening}" "FileTime (" "  FolderItem: 6 Date members (" "  the global method ExchangeFilesXKZ, the hidden property Debugging")
    expect_lacks("the demo" "${RUN_OUT}" "0x")
    expect_lines_begun("the demo" "${RUN_OUT}"
        "$ cd "
        "$ export TZ=CET-1CEST,M3.5.0,M10.5.0/3    # Central European time, with daylight saving"
        "$ filetime set first.txt --modified \"2021-07-04 05:06:07\" --accessed \"2022-01-02 03:04:05\" --utc"
        "  ModificationDateXKZ  2021-07-04T05:06:07+00:00"
        "  AccessDateXKZ        2022-01-02T03:04:05+00:00"
        "$ filetime get first.txt"
        "  ModificationDateXKZ           2021-07-04T07:06:07+02:00"
        "  AccessDateXKZ                 2022-01-02T04:04:05+01:00"
        "$ filetime get first.txt --utc"
        "  ModificationDateXKZ           2021-07-04T05:06:07+00:00"
        "  AccessDateXKZ                 2022-01-02T03:04:05+00:00"
        "$ filetime set second.txt --reference first.txt --datetime"
        "  ModificationDateTimeXKZ  2021-07-04T05:06:07+00:00"
        "  AccessDateTimeXKZ        2022-01-02T03:04:05+00:00"
        "$ filetime set first.txt --created \"2020-01-01 00:00:00\" --utc"
        "# exit status 1, as expected: Linux keeps a creation time, but no program can set it"
        "$ filetime exchange first.txt second.txt"
        "exchanged "
        "# first.txt now holds \"second\", second.txt holds \"first\""
        "$ filetime exchange first.txt second.txt"
        "exchanged "
        "# first.txt now holds \"first\", second.txt holds \"second\""
        "Demo done.")
    expect_lacks("the demo" "${RUN_OUT}" "183")
    if(NOT "${RUN_ERR}" MATCHES "^filetime: first.txt: Linux cannot set the creation time of a file or folder \\(the creation time was not changed\\)\n$")
        fail("${RUN_LINE}: standard error: ${RUN_ERR}")
    endif()
endforeach()

# In a zone of its own the machine's zone stays.
set(ENV{TZ} "America/New_York")
if(EXISTS /usr/share/zoneinfo/America/New_York)
    run_filetime(demo)
    expect_status(0)
    expect_lacks("the demo" "${RUN_OUT}" "export TZ")
    expect_lines_begun("the demo" "${RUN_OUT}"
        "$ filetime get first.txt"
        "  ModificationDateXKZ           2021-07-04T01:06:07-04:00"
        "  AccessDateXKZ                 2022-01-01T22:04:05-05:00")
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
expect_lines_begun("the demo" "${RUN_OUT}"
    "  FolderItem: 6 Date members (ModificationDateXKZ, ...), no DateTime members (they come with hosts from 2019.02 on)"
    "$ filetime get first.txt --utc --host-version 2011"
    "# skipped: a host of version 2011 gets no DateTime members (they come with hosts from 2019.02 on):"
    "# $ filetime set second.txt --reference first.txt --datetime --host-version 2011"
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

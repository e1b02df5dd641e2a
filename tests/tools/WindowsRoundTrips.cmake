# filetime.exe under Wine: a time written in UTC and one written in local time reach the file system as the
# instants they name, and read back as written. The zone has no daylight saving, so that the offset in force
# now is the offset of every date, and a sign or unit slip in the program's own offset shows.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
fresh_scratch()
set(ENV{TZ} "XYZ-3")  # three hours east of UTC all year; Wine follows TZ

set(file "${SCRATCH}/a.txt")
file(WRITE "${file}" "a\n")
# The same file as the program sees it, on Wine's drive for the root of the file system.
string(REPLACE "/" "\\" windowsPath "Z:${file}")

# expect_written(<seconds since 1970>): the file system holds this modification time.
function(expect_written seconds)
    modification_seconds(held "${file}")
    if(NOT held EQUAL seconds)
        fail("${RUN_LINE}: the file system holds ${held}, not ${seconds}")
    endif()
endfunction()

# UTC.
run_filetime(set "${windowsPath}" --utc --modified "2021-03-04 05:06:07")
expect_success()
expect_contains("the report" "${RUN_OUT}" "ModificationDateXKZ  2021-03-04T05:06:07+00:00")
expect_written(1614834367)
run_filetime(get "${windowsPath}" --utc --json)
expect_success()
expect_json_document()
json_value(modified "${RUN_OUT}" items 0 members ModificationDateXKZ)
if(NOT modified STREQUAL "2021-03-04T05:06:07+00:00")
    fail("${RUN_LINE}: reads '${modified}'")
endif()

# Local time, three hours ahead: 09:07:08 there is 06:07:08 UTC.
run_filetime(set "${windowsPath}" --modified "2021-03-04 09:07:08")
expect_success()
expect_contains("the report" "${RUN_OUT}" "ModificationDateXKZ  2021-03-04T09:07:08+03:00")
expect_written(1614838028)
run_filetime(get "${windowsPath}")
expect_success()
expect_contains("the report" "${RUN_OUT}" "  ModificationDateXKZ           2021-03-04T09:07:08+03:00\n")
run_filetime(get "${windowsPath}" --utc)
expect_success()
expect_contains("the report" "${RUN_OUT}" "  ModificationDateXKZ           2021-03-04T06:07:08+00:00\n")

report_failures()

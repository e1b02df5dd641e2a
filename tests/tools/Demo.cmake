# The demo shows a get, a set and an exchange round trip on a scratch folder of its own, and cleans up.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
fresh_scratch()
set(ENV{TMPDIR} "${SCRATCH}")

run_filetime(demo)
expect_status(0)
foreach(piece "$ filetime get " "$ filetime set " "--modified \"2021-03-04 05:06:07\" --utc"
        "ModificationDateXKZ  2021-03-04T05:06:07+00:00" "$ filetime exchange "
        "ExchangeFilesXKZ returned 0 (exchanged)" "first.txt now holds \"second\", second.txt holds \"first\""
        "first.txt now holds \"first\", second.txt holds \"second\"" "Demo done.\n")
    expect_contains("the demo" "${RUN_OUT}" "${piece}")
endforeach()
expect_contains("the demo's errors" "${RUN_ERR}" "Linux cannot set the creation time")
file(GLOB left "${SCRATCH}/filetime-demo-*")
if(left)
    fail("${RUN_LINE}: the scratch folder stays behind: ${left}")
endif()

run_filetime(demo --keep)
expect_status(0)
file(GLOB kept "${SCRATCH}/filetime-demo-*")
list(LENGTH kept count)
if(NOT count EQUAL 1 OR NOT EXISTS "${kept}/first.txt")
    fail("${RUN_LINE}: kept ${kept}")
endif()

report_failures()

# --help on every level, and --trace: Debugging switched on through the registered property, the plugin's
# trace lines on standard error beside the report.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
fresh_scratch()
set(a "${SCRATCH}/a.txt")
set(b "${SCRATCH}/b.txt")
file(WRITE "${a}" "a\n")
file(WRITE "${b}" "b\n")

run_filetime(--help)
expect_success()
expect_contains("the help" "${RUN_OUT}" "Usage: filetime [OPTIONS] COMMAND")
foreach(command members get set exchange demo)
    foreach(help --help -h)
        run_filetime(${command} ${help})
        expect_success()
        expect_contains("the help" "${RUN_OUT}" "Usage: filetime ${command}")
        expect_contains("the help" "${RUN_OUT}" "--host-version V")
    endforeach()
endforeach()
# Help wins over missing operands and options after it.
run_filetime(set --help --modified)
expect_success()
expect_contains("the help" "${RUN_OUT}" "Usage: filetime set")
run_filetime(exchange --help)
expect_contains("the help" "${RUN_OUT}" "    183  0xB7     a name is taken")

run_filetime(get "${a}")
expect_success()
expect_lacks("standard error" "${RUN_ERR}" "XKZ Debug:")

run_filetime(get "${a}" --trace)
expect_status(0)
expect_contains("the report" "${RUN_OUT}" "  ModificationDateXKZ ")
expect_lacks("the report" "${RUN_OUT}" "XKZ Debug:")
expect_contains("the trace" "${RUN_ERR}" "XKZ Debug: getModificationDateXKZ\nXKZ Debug: path ${a}\n")
expect_contains("the trace" "${RUN_ERR}" "XKZ Debug: getBackupDateXKZ\n")

run_filetime(--trace exchange "${a}" "${b}")
expect_status(0)
expect_contains("the trace" "${RUN_ERR}" "XKZ Debug: ExchangeFilesXKZ\n")
expect_contains("the trace" "${RUN_ERR}" "XKZ Debug: Rename1\n")
expect_contains("the trace" "${RUN_ERR}" "XKZ Debug: Rename3\n")
expect_contains("the trace" "${RUN_ERR}" "XKZ Debug: result 0\n")

# With the trace on, a path the system cannot examine is told before any member is called: the trace shows
# no call on it, and the error is the one given without the trace.
set(missing "${SCRATCH}/missing.txt")
foreach(command "get" "set;--utc;--modified;2021-03-04T05:06:07Z")
    run_filetime(${command} "${missing}" --trace)
    expect_status(1)
    expect_contains("standard error" "${RUN_ERR}" "filetime: ${missing}: No such file or directory\n")
    expect_lacks("the trace" "${RUN_ERR}" "XKZ Debug: getModificationDateXKZ")
    expect_lacks("the trace" "${RUN_ERR}" "XKZ Debug: setModificationDateXKZ")
    expect_lacks("the trace" "${RUN_ERR}" "XKZ Debug: path ")
endforeach()
# Its JSON item names it as given, as without the trace.
foreach(trace "" "--trace")
    tool_row(STATUS 1 IN "${SCRATCH}" ARGS get missing.txt --json ${trace}
        ERR "filetime: missing.txt: No such file or directory")
    json_value(path "${RUN_OUT}" items 0 path)
    if(NOT path STREQUAL "missing.txt")
        fail("${RUN_LINE}: the item names '${path}', not the path as given")
    endif()
endforeach()

report_failures()

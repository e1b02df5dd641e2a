# Shared by the tests of the command-line host: run the built filetime, collect every failed check, and
# report them all at the end. Each test script runs with -DFILETIME=<program> -DSCRATCH=<folder>.
if(NOT FILETIME OR NOT SCRATCH)
    message(FATAL_ERROR "run with -DFILETIME=<path of filetime> -DSCRATCH=<scratch folder>")
endif()

set_property(GLOBAL PROPERTY TOOL_TEST_FAILURES "")
set_property(GLOBAL PROPERTY TOOL_TEST_FAILURE_COUNT 0)

# Starts the scratch folder afresh.
function(fresh_scratch)
    file(REMOVE_RECURSE "${SCRATCH}")
    file(MAKE_DIRECTORY "${SCRATCH}")
endfunction()

function(fail text)
    get_property(failures GLOBAL PROPERTY TOOL_TEST_FAILURES)
    get_property(count GLOBAL PROPERTY TOOL_TEST_FAILURE_COUNT)
    math(EXPR count "${count} + 1")
    set_property(GLOBAL PROPERTY TOOL_TEST_FAILURES "${failures}\n\n${text}")
    set_property(GLOBAL PROPERTY TOOL_TEST_FAILURE_COUNT ${count})
endfunction()

# run_filetime(arg...): sets RUN_RC, RUN_OUT, RUN_ERR and RUN_LINE (the command, for messages).
function(run_filetime)
    execute_process(COMMAND "${FILETIME}" ${ARGN}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
    string(REPLACE ";" " " line "filetime ${ARGN}")
    set(RUN_RC "${rc}" PARENT_SCOPE)
    set(RUN_OUT "${out}" PARENT_SCOPE)
    set(RUN_ERR "${err}" PARENT_SCOPE)
    set(RUN_LINE "${line}" PARENT_SCOPE)
endfunction()

# The last run ended with this exit status.
function(expect_status status)
    if(NOT "${RUN_RC}" STREQUAL "${status}")
        fail("${RUN_LINE}: exit status ${RUN_RC}, expected ${status}\n  stdout: ${RUN_OUT}\n  stderr: ${RUN_ERR}")
    endif()
endfunction()

# The last run succeeded and wrote nothing to standard error.
function(expect_success)
    expect_status(0)
    if(NOT "${RUN_ERR}" STREQUAL "")
        fail("${RUN_LINE}: unexpected standard error: ${RUN_ERR}")
    endif()
endfunction()

# The text holds the piece.
function(expect_contains what text piece)
    string(FIND "${text}" "${piece}" at)
    if(at EQUAL -1)
        fail("${RUN_LINE}: ${what} lacks '${piece}':\n${text}")
    endif()
endfunction()

function(expect_lacks what text piece)
    string(FIND "${text}" "${piece}" at)
    if(NOT at EQUAL -1)
        fail("${RUN_LINE}: ${what} holds '${piece}':\n${text}")
    endif()
endfunction()

# The last run failed with this status, said nothing on standard output, and gave one line on standard
# error: "filetime: " and a message holding `piece`.
function(expect_one_line_error status piece)
    expect_status(${status})
    if(NOT "${RUN_OUT}" STREQUAL "")
        fail("${RUN_LINE}: a failed command printed a report:\n${RUN_OUT}")
    endif()
    string(REGEX MATCHALL "\n" newlines "${RUN_ERR}")
    list(LENGTH newlines lines)
    if(NOT lines EQUAL 1 OR NOT "${RUN_ERR}" MATCHES "^filetime: [^\n]+\n$")
        fail("${RUN_LINE}: not a one-line error: '${RUN_ERR}'")
    endif()
    expect_contains("standard error" "${RUN_ERR}" "${piece}")
endfunction()

# JSON_VALUE(<out-var> <json> <member|index>...): the value, failing the test when it is not there.
function(json_value out json)
    string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
    if(error)
        fail("${RUN_LINE}: JSON ${ARGN}: ${error}")
        set(value "")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The last run's standard output is one JSON document (checked by CMake's parser, and by Python's when
# there is one).
function(expect_json_document)
    string(JSON type ERROR_VARIABLE error TYPE "${RUN_OUT}")
    if(error OR NOT type STREQUAL "OBJECT")
        fail("${RUN_LINE}: standard output is not a JSON object (${error}):\n${RUN_OUT}")
        return()
    endif()
    find_program(PYTHON3 python3)
    if(PYTHON3)
        file(WRITE "${SCRATCH}.json" "${RUN_OUT}")
        execute_process(COMMAND "${PYTHON3}" -m json.tool "${SCRATCH}.json"
            RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
        if(NOT rc EQUAL 0)
            fail("${RUN_LINE}: python3 -m json.tool rejects the output: ${err}")
        endif()
    endif()
endfunction()

# The modification time of a file in seconds since 1970 (UTC), as the file system tells it.
function(modification_seconds out path)
    file(TIMESTAMP "${path}" seconds "%s" UTC)
    set(${out} "${seconds}" PARENT_SCOPE)
endfunction()

function(report_failures)
    get_property(failures GLOBAL PROPERTY TOOL_TEST_FAILURES)
    get_property(count GLOBAL PROPERTY TOOL_TEST_FAILURE_COUNT)
    if(count GREATER 0)
        message(FATAL_ERROR "${count} check(s) failed:${failures}")
    endif()
endfunction()

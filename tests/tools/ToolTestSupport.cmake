# Shared by the tests of the command-line host: run the built filetime, collect every failed check, and
# report them all at the end. Each test script runs with -DFILETIME=<program> -DSCRATCH=<folder>, and
# -DFILETIME_LAUNCHER=<program>|<argument>... for a program that runs it (Wine, for filetime.exe).
if(NOT FILETIME OR NOT SCRATCH)
    message(FATAL_ERROR "run with -DFILETIME=<path of filetime> -DSCRATCH=<scratch folder>")
endif()
string(REPLACE "|" ";" FILETIME_LAUNCHER "${FILETIME_LAUNCHER}")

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
    execute_process(COMMAND ${FILETIME_LAUNCHER} "${FILETIME}" ${ARGN}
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

# The lines of a text, each with its newline (so that a blank line is an element too); a semicolon, which
# would split an element, reads as a comma.
function(lines_of out text)
    string(REPLACE ";" "," text "${text}")
    string(REGEX MATCHALL "[^\n]*\n" lines "${text}\n")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# expect_lines_begun(<what> <text> <piece>...): each piece begins a line of the text, in this order (a
# semicolon of the text matches a comma of a piece).
function(expect_lines_begun what text)
    lines_of(lines "${text}")
    set(pieces ${ARGN})
    set(at 0)
    list(LENGTH lines count)
    foreach(piece IN LISTS pieces)
        set(found FALSE)
        while(at LESS count)
            list(GET lines ${at} line)
            math(EXPR at "${at} + 1")
            string(FIND "${line}" "${piece}" where)
            if(where EQUAL 0)
                set(found TRUE)
                break()
            endif()
        endwhile()
        if(NOT found)
            fail("${RUN_LINE}: ${what} has no line (after the ones before) beginning '${piece}':\n${text}")
            return()
        endif()
    endforeach()
endfunction()

# A row of a command table:
#   tool_row(STATUS <status> [ENV NAME=VALUE...] [AS_NOBODY] [IN <folder>] ARGS <argument>...
#            [OUT <piece>...] [LINES <line>...] [NO_OUT] [ERR <line>...])
# runs filetime with ARGS (in the folder IN, else where the test runs; with the variables of ENV for that
# run) and expects the exit status, each OUT piece to begin a line of standard output in that order,
# standard output to be exactly the LINES (NO_OUT: nothing there), and standard error to be exactly the ERR
# lines (nothing when none are given). AS_NOBODY runs it as the user nobody through setpriv (for a root test
# run, where no permission stops the program); the caller checks NOBODY_CAN_RUN first.
function(tool_row)
    cmake_parse_arguments(PARSE_ARGV 0 ROW "NO_OUT;AS_NOBODY" "STATUS;IN" "ENV;ARGS;OUT;LINES;ERR")
    set(TOOL_WORKING_DIRECTORY "${ROW_IN}")
    set(saved "")
    foreach(assignment IN LISTS ROW_ENV)
        string(REGEX MATCH "^([^=]+)=(.*)$" matched "${assignment}")
        set(name "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        if(DEFINED ENV{${name}})
            list(APPEND saved "${name}=$ENV{${name}}")
        else()
            list(APPEND saved "${name}")
        endif()
        set(ENV{${name}} "${value}")
    endforeach()
    if(ROW_AS_NOBODY)
        run_command_line(${NOBODY_PREFIX} "${FILETIME}" ${ROW_ARGS})
    else()
        run_command_line("${FILETIME}" ${ROW_ARGS})
    endif()
    foreach(assignment IN LISTS saved)
        if(assignment MATCHES "^([^=]+)=(.*)$")
            set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
        else()
            unset(ENV{${assignment}})
        endif()
    endforeach()
    if(ROW_ENV)
        string(REPLACE ";" " " envText "${ROW_ENV}")
        set(RUN_LINE "${envText} ${RUN_LINE}")
    endif()

    expect_status(${ROW_STATUS})
    if(ROW_OUT)
        expect_lines_begun("standard output" "${RUN_OUT}" ${ROW_OUT})
    endif()
    if(ROW_NO_OUT AND NOT "${RUN_OUT}" STREQUAL "")
        fail("${RUN_LINE}: standard output is not empty:\n${RUN_OUT}")
    endif()
    if(ROW_LINES)
        set(expectedOut "")
        foreach(line IN LISTS ROW_LINES)
            string(APPEND expectedOut "${line}\n")
        endforeach()
        if(NOT "${RUN_OUT}" STREQUAL "${expectedOut}")
            fail("${RUN_LINE}: standard output is\n'${RUN_OUT}'\nnot\n'${expectedOut}'")
        endif()
    endif()
    set(expectedErr "")
    foreach(line IN LISTS ROW_ERR)
        string(APPEND expectedErr "${line}\n")
    endforeach()
    if(NOT "${RUN_ERR}" STREQUAL "${expectedErr}")
        fail("${RUN_LINE}: standard error is\n'${RUN_ERR}'\nnot\n'${expectedErr}'")
    endif()
    set(RUN_OUT "${RUN_OUT}" PARENT_SCOPE)
    set(RUN_ERR "${RUN_ERR}" PARENT_SCOPE)
    set(RUN_LINE "${RUN_LINE}" PARENT_SCOPE)
endfunction()

# run_command_line(<program> <arg>...): as run_filetime, for a command that runs filetime through another;
# in the folder TOOL_WORKING_DIRECTORY when that is set.
function(run_command_line)
    set(folder "${TOOL_WORKING_DIRECTORY}")
    if(NOT folder)
        set(folder "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${folder}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
    list(SUBLIST ARGN 1 -1 arguments)
    string(REPLACE ";" " " line "filetime ${arguments}")
    set(RUN_RC "${rc}" PARENT_SCOPE)
    set(RUN_OUT "${out}" PARENT_SCOPE)
    set(RUN_ERR "${err}" PARENT_SCOPE)
    set(RUN_LINE "${line}" PARENT_SCOPE)
endfunction()

# Whether this run can stand for a user without rights: NOBODY_CAN_RUN, with NOBODY_PREFIX the command
# that runs a program as nobody (empty when the tests do not run as root: the permissions apply already).
# NOBODY_SKIP_REASON says why not.
function(find_user_without_rights)
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    set(NOBODY_PREFIX "" PARENT_SCOPE)
    if(NOT rc EQUAL 0 OR NOT uid STREQUAL "0")
        set(NOBODY_CAN_RUN TRUE PARENT_SCOPE)
        return()
    endif()
    find_program(SETPRIV setpriv)
    if(NOT SETPRIV)
        set(NOBODY_CAN_RUN FALSE PARENT_SCOPE)
        set(NOBODY_SKIP_REASON "running as root without setpriv to act as nobody" PARENT_SCOPE)
        return()
    endif()
    set(prefix "${SETPRIV}" --reuid=65534 --regid=65534 --clear-groups)
    execute_process(COMMAND ${prefix} "${FILETIME}" --version RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc EQUAL 0)
        set(NOBODY_CAN_RUN FALSE PARENT_SCOPE)
        set(NOBODY_SKIP_REASON "the user nobody cannot run ${FILETIME} (the build folder is closed to it)"
            PARENT_SCOPE)
        return()
    endif()
    set(NOBODY_CAN_RUN TRUE PARENT_SCOPE)
    set(NOBODY_PREFIX ${prefix} PARENT_SCOPE)
endfunction()

function(report_failures)
    get_property(failures GLOBAL PROPERTY TOOL_TEST_FAILURES)
    get_property(count GLOBAL PROPERTY TOOL_TEST_FAILURE_COUNT)
    if(count GREATER 0)
        message(FATAL_ERROR "${count} check(s) failed:${failures}")
    endif()
endfunction()

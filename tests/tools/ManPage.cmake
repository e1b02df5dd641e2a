# The manual page filetime(1): it renders without a warning from man (man-db, through groff with every
# warning on), carries the project's version, and names every option that filetime --help and
# filetime COMMAND --help list. Run with -DMAN_PAGE=<docs/filetime.1> in addition.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
if(NOT MAN_PAGE)
    message(FATAL_ERROR "run with -DMAN_PAGE=<path of filetime.1>")
endif()
find_program(MAN man)
if(NOT MAN)
    message(FATAL_ERROR "man (Debian's man-db) is needed to check the manual page")
endif()

set(ENV{MANWIDTH} 80)
set(ENV{LC_ALL} C.UTF-8)
execute_process(COMMAND "${MAN}" --warnings -E UTF-8 -l "${MAN_PAGE}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings TIMEOUT 60)
set(RUN_LINE "man --warnings -l ${MAN_PAGE}")
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
    fail("${RUN_LINE}: exit status ${rc}, warnings:\n${warnings}")
endif()
expect_contains("the page" "${rendered}" "read and write file times")

file(READ "${MAN_PAGE}" source)
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../../CMakeLists.txt" projectLine REGEX "^project\\(")
string(REGEX MATCH "VERSION ([0-9.]+)" matched "${projectLine}")
set(version "${CMAKE_MATCH_1}")
if(NOT source MATCHES "(^|\n)\\.TH FILETIME 1 [^\n]* \"FileTime ${version}\"")
    fail("the page's .TH line does not carry the version ${version}")
endif()

# In the roff source an option's hyphens are written \-, so that they print as hyphens, not dashes.
foreach(command "" members get set exchange demo help)
    run_filetime(${command} --help)
    string(REGEX MATCHALL "\n  +-[^\n]*" optionLines "${RUN_OUT}")
    foreach(line IN LISTS optionLines)
        string(REGEX MATCHALL "(^|[ ,\n])--?[A-Za-z][-A-Za-z]*" options "${line}")
        foreach(option IN LISTS options)
            string(REGEX REPLACE "^[ ,\n]" "" option "${option}")
            string(REPLACE "-" "\\-" written "${option}")
            string(FIND "${source}" "${written}" at)
            if(at EQUAL -1)
                fail("filetime ${command} --help lists ${option}, which the manual page does not name")
            endif()
        endforeach()
    endforeach()
endforeach()

report_failures()
